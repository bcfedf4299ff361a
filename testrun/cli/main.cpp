// veko5000-run: one test run without the window, for scripts and shells; the exit code tells how it ended.
#include "consolerun.h"
#include "runoptions.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The PDFs need fonts, so a GUI application; a display they do not need.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veko5000-run"));
    RunOptions options;
    if (const std::optional<int> answered = readRunOptions(QCoreApplication::arguments(), &options))
        return *answered;
    return runOnConsole(options, stderr);
}
