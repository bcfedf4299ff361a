#include "programentry.h"

#include "terminationclose.h"
#include "vekoapplication.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <optional>

namespace {
void showEscapedException(const QString &message)
{
    // Without an application no box can be shown; the message goes to the console instead.
    if (!QCoreApplication::instance()) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    showExceptionBox(message);
}
} // namespace

int runProgram(int &argc, char **argv, const WindowFactory &createWindow)
{
    // Declared outside the try block so that the application is still alive when the box is shown.
    std::optional<VekoApplication> application;
    try {
        application.emplace(argc, argv);
        int exitCode = 0;
        const std::unique_ptr<QWidget> window = createWindow(&exitCode);
        if (!window)
            return exitCode;
        window->show();
        closeWindowOnTermination(window.get());
        application->exec();
    } catch (const std::exception &error) {
        showEscapedException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showEscapedException(QString());
    }
    return 0;
}
