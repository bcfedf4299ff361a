#include "core/eventlog.h"
#include "core/programfolder.h"
#include "programentry.h"
#include "programoptions.h"
#include "tformmain.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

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

std::unique_ptr<QWidget> createWindow(int *exitCode)
{
    ProgramOptions options;
    if (const std::optional<int> answered = readProgramOptions(QCoreApplication::arguments(), &options)) {
        *exitCode = *answered;
        return nullptr;
    }
    QString error;
    QList<QByteArray> notes;
    if (!prepareProgramFolder(&error, &notes))
        QTextStream(stderr) << QCoreApplication::applicationName() << ": " << error << '\n';
    auto window = std::make_unique<TFormMain>();
    // After the start entry the window wrote.
    for (const QByteArray &note : notes)
        EventLog().append(note);
    if (options.quitAfterMs >= 0)
        QTimer::singleShot(options.quitAfterMs, window.get(), &QWidget::close);
    return window;
}
} // namespace

int main(int argc, char *argv[])
{
    useOffscreenWithoutDisplay(argc);
    return runProgram(argc, argv, createWindow);
}
