#include "consolerun.h"

#include "consolerecording.h"
#include "consolerunwindow.h"
#include "core/programfolder.h"
#include "interruptsignal.h"
#include "reportpdfs.h"
#include "runoptions.h"
#include "testrun/runclock.h"
#include "testrun/testrun.h"

#include <QDir>

namespace {
// Records the run in the history as the window's recording does, at the same moments of the run.
class RecordedWindow : public ConsoleRunWindow
{
public:
    using ConsoleRunWindow::ConsoleRunWindow;
    ConsoleRecording *recording = nullptr;

    void runOpened(const RunEnd &start) override
    {
        ConsoleRunWindow::runOpened(start);
        recording->open(start);
    }
    void runFinished(const RunEnd &end) override
    {
        ConsoleRunWindow::runFinished(end);
        recording->finish(end);
    }
};

void savePdfs(const ConsoleRunWindow &window, const RunSetup &setup, const QString &verificationCode,
              std::FILE *progress)
{
    QDir().mkpath(setup.reportFolder);
    for (Report report : {Report::Verbose, Report::Terse}) {
        const QString path =
            setup.reportFolder + proposedPdfName(report, setup.header.serialNumber, setup.dateFormatIndex,
                                                 setup.timeFormatIndex, runClockNow());
        const QString error = saveReportPdf(report, window.lines(report), path, verificationCode);
        if (error.isEmpty())
            std::fprintf(stdout, "%s\n", path.toLocal8Bit().constData());
        else
            std::fprintf(progress, "%s\n", error.toLocal8Bit().constData());
    }
    std::fflush(stdout);
}
} // namespace

RunExitCode runExitCode(bool reachedHeaders, const RunEnd &end)
{
    if (!reachedHeaders || end.how != RunEnd::How::Completed)
        return RunStopped;
    return end.failures == 0 ? AllPassed : CheckFailed;
}

RunExitCode runOnConsole(const RunOptions &options, std::FILE *progress)
{
    if (!options.folder.isEmpty())
        setProgramFolderOverride(QDir(options.folder).absolutePath());
    bool settingsError = false;
    const RunSetup setup = runSetup(options, &settingsError);
    if (settingsError)
        std::fprintf(progress, "Can't read user settings\n");
    RecordedWindow window(setup, options.keyInserted, progress);
    ConsoleRecording recording(window);
    window.recording = &recording;
    InterruptSignal interrupt;
    QObject::connect(&interrupt, &InterruptSignal::interrupted, [&window] { window.interrupt(); });
    TestRun(window).run();
    if (!window.reachedHeaders())
        return RunStopped;
    recording.deliver();
    if (options.pdf)
        savePdfs(window, setup, recording.verificationCode(), progress);
    return runExitCode(true, window.end());
}
