/*
 * Runs one test from the command line. It chooses the program folder: a given one, or the
 * installed folder prepared with its templates. It then builds the run setup from options and
 * settings and sets a console window, the history recording and SIGINT handling around one
 * document before running the test. Only a finished document gets its history delivered, the
 * optional PDFs saved and an exit code from how it ended; any other run returns stopped.
 */
#include "consolerun.h"

#include "consolerecording.h"
#include "consolerunwindow.h"
#include "core/eventlog.h"
#include "core/programfolder.h"
#include "interruptsignal.h"
#include "reportpdfs.h"
#include "runoptions.h"
#include "testrun/document/rundocument.h"
#include "testrun/runclock.h"
#include "testrun/savedreport.h"
#include "testrun/testrun.h"

#include <QDir>

namespace {
// An installed copy's program folder gets its templates as the window's start gives them.
void prepareInstalledFolder(std::FILE *progress)
{
    QString error;
    QList<QByteArray> notes;
    if (!prepareProgramFolder(&error, &notes))
        std::fprintf(progress, "veko5000-run: %s\n", error.toLocal8Bit().constData());
    for (const QByteArray &note : notes)
        EventLog().append(note);
}

void savePdfs(const RunDocument &document, const RunSetup &setup, std::FILE *progress)
{
    QDir().mkpath(setup.reportFolder);
    // Both reports are saved, and each saved PDF path is printed on stdout so a script can collect
    // the files, while errors go to the progress stream.
    for (Report report : {Report::Verbose, Report::Terse}) {
        const RunInputs &in = setup.inputs;
        const QString path = setup.reportFolder + proposedPdfName(report, in.header.serialNumber, in.dateFormatIndex,
                                                                  in.timeFormatIndex, runClockNow());
        const QString error = saveReportPdf(report, document.lineTexts(report), path, document.verificationCode());
        if (error.isEmpty())
            std::fprintf(stdout, "%s\n", path.toLocal8Bit().constData());
        else
            std::fprintf(progress, "%s\n", error.toLocal8Bit().constData());
    }
    std::fflush(stdout);
}

RunExitCode exitCodeOf(const RunEnd &end)
{
    if (end.how != RunEnd::How::Completed)
        return RunStopped;
    // Completed with 0 failures gives AllPassed (0), completed with 3 failures gives CheckFailed
    // (1), and any other end gives RunStopped (3).
    return end.failures == 0 ? AllPassed : CheckFailed;
}
} // namespace

RunExitCode runOnConsole(const RunOptions &options, std::FILE *progress)
{
    if (!options.folder.isEmpty())
        setProgramFolderOverride(QDir(options.folder).absolutePath());
    else
        prepareInstalledFolder(progress);
    bool settingsError = false;
    const RunSetup setup = runSetup(options, &settingsError);
    if (settingsError)
        std::fprintf(progress, "Can't read user settings\n");
    RunDocument document;
    ConsoleRunWindow window(setup, options.keyInserted, document, progress);
    // It is constructed on the document before the run starts, so its journal is in place while
    // the run goes on; deliver is called only after the run.
    ConsoleRecording recording(document, setup.inputs.logFileName);
    InterruptSignal interrupt;
    QObject::connect(&interrupt, &InterruptSignal::interrupted, [&window] { window.interrupt(); });
    TestRun(window, document).run();
    if (!document.isFinished())
        return RunStopped;
    recording.deliver();
    if (options.pdf)
        savePdfs(document, setup, progress);
    return exitCodeOf(document.end());
}
