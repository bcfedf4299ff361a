#include "programfolder.h"
#include "programoptions.h"
#include "tformmain.h"
#include "vekoapplication.h"

#include <QTextStream>
#include <QTimer>

#include <exception>

namespace {
// Answering --help or --version needs no display, but Qt ends the program when it finds none: a command line
// typed on a console without a desktop is read on the offscreen platform.
void useOffscreenWithoutDisplay(int argc)
{
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                           qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (argc > 1 && noDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
} // namespace

int main(int argc, char *argv[])
{
    useOffscreenWithoutDisplay(argc);
    try {
        VekoApplication application(argc, argv);
        ProgramOptions options;
        if (const std::optional<int> answered = readProgramOptions(QCoreApplication::arguments(), &options))
            return *answered;
        QString error;
        if (!prepareProgramFolder(&error))
            QTextStream(stderr) << QCoreApplication::applicationName() << ": " << error << '\n';
        TFormMain window;
        window.show();
        if (options.quitAfterMs >= 0)
            QTimer::singleShot(options.quitAfterMs, &window, &QWidget::close);
        application.exec();
    } catch (const std::exception &error) {
        showExceptionBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showExceptionBox(QString());
    }
    return 0;
}
