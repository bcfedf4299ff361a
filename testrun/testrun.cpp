/*
 * Drives one run against the tester over its port. run reads the window's inputs; prepare opens
 * the port, identifies the tester and writes both headers; sequence checks the model and test key
 * and then runs each lap's checks; endRun writes the completion lines, finishes the document,
 * powers down and saves the last-report files. A step that must stop returns Flow::End after
 * storing the reason in m_end.how and setting the window's cancel flag to 1, and endRun reads that
 * flag to pick "not completed". All text goes to the RunDocument, and the window is reached only
 * through RunWindow. Every read fills m_line, which trimmedLine and CheckExchange then read.
 */
#include "testrun.h"

#include "checkexchange.h"
#include "checkselection.h"
#include "core/datetimepicture.h"
#include "core/eventlog.h"
#include "core/eventpump.h"
#include "core/programfolder.h"
#include "lastreportfiles.h"
#include "modelfamily.h"
#include "reporttext.h"
#include "runclock.h"
#include "runwindow.h"
#include "tester/testerport.h"
#include "tester/testerreply.h"
#include "testrun/document/rundocument.h"

namespace {
// The port is closed on every way out of a run, an escaping exception included.
struct TesterPortCloser
{
    ~TesterPortCloser() { CloseTesterPort(); }
};
} // namespace

TestRun::TestRun(RunWindow &window, RunDocument &document) : m_window(window), m_document(document) {}

void TestRun::run()
{
    // The closer's destructor runs on every exit from run, including the early return after a
    // failed prepare.
    const TesterPortCloser closer;
    m_inputs = m_window.inputs();
    // When prepare fails there is no endRun: no completion lines, no finish signal and no
    // last-report files.
    if (!prepare())
        return;
    // The Flow result is not needed here, because every ending step has already recorded its
    // reason in m_end and the cancel flag.
    sequence();
    endRun();
}

bool TestRun::prepare()
{
    // A log that cannot be rotated only brings up a message; the run goes on.
    if (EventLog(m_inputs.logFileName).rotate() == LogRotation::Unreadable)
        m_window.showMessage(QStringLiteral("Can't rename log file"));
    m_programFolder = programFolder();
    m_window.showRunScreen();
    // The document is reset before the "Calling" lines. When the tester answers, writeHeaders
    // replaces these lines; when it does not, they stay, followed by the failure text.
    m_document.start(plan());
    m_document.write(Report::Terse, ReportLine{ReportText::callingTester(Report::Terse)});
    m_document.write(Report::Verbose, ReportLine{ReportText::callingTester(Report::Verbose)});

    // Any nonzero result means the port did not open.
    if (OpenTesterPort() != 0) {
        failBeforeHeader(ReportText::couldNotConnect(), "Could not open USB port\r\n");
        return false;
    }
    if (TesterPortDetachedKernelDriver())
        EventLog(m_inputs.logFileName).append("Kernel serial driver detached from the VEKO USB port\r\n", {});
    if (!ProbeTesterPresence(m_line, LineBufferSize)) {
        failBeforeHeader(ReportText::notResponding(), "VEKO did not respond with %%z\r\n");
        return false;
    }
    m_picture = pickDateTimePicture(m_inputs.dateFormatIndex, m_inputs.timeFormatIndex, PictureForm::Display)
                    .value_or(QString());
    identifyTester();
    writeHeaders();
    // m_end is rebuilt from here on; the outcome defaults to Completed until some step changes it.
    m_end = RunEnd();
    m_end.startedAt = runClockNow();
    // The laps field is read again in sequence, in runLap and in endRun, since it can be edited
    // while the run goes.
    m_end.laps = lapCount(m_window.lapsText());
    m_end.selectedCommands = selectedCommands();
    m_end.testerSerial = m_testerSerialNumber;
    m_end.testerFirmware = m_testerFirmwareVersion;
    m_document.open(m_end);

    const RunHeader &fields = m_inputs.header;
    EventLog(m_inputs.logFileName)
        .append(formatLogEntry("\r\nTest Started %s\r\n", {m_startTime}) +
                formatLogEntry(
                    "Model: %s, Mfg: %s, SN: %s, Test Type %s\r\n",
                    {fields.model, fields.manufacturer, fields.serialNumber, QString::number(m_inputs.testTypeIndex)}));

    // Clearing the flag keeps a 1 left over from the previous run from marking this one as
    // cancelled.
    m_window.setCancelFlag(0);
    m_window.startProgress();
    return true;
}

void TestRun::failBeforeHeader(const QString &reportText, const char *logEntry)
{
    m_document.write(Report::Verbose, ReportLine{reportText});
    m_document.write(Report::Terse, ReportLine{reportText});
    CloseTesterPort();
    m_window.showConnectionFailure();
    EventLog(m_inputs.logFileName).append(logEntry, {});
}

void TestRun::identifyTester()
{
    // Each identification command is answered by two lines: the first holds the value, and the
    // second is read only to consume it.
    send(QStringLiteral(">9000\n"));
    readLine(8);
    m_testerSerialNumber = QStringLiteral("5000-") + trimmedLine();
    readLine(8);
    send(QStringLiteral(">9002\n"));
    readLine(8);
    m_testerFirmwareVersion = trimmedLine();
    readLine(8);
}

void TestRun::writeHeaders()
{
    for (Report report : {Report::Verbose, Report::Terse}) {
        RunHeader header = m_inputs.header;
        header.testerSerialNumber = m_testerSerialNumber;
        header.testerFirmwareVersion = m_testerFirmwareVersion;
        // Each report takes its own time stamp, so the two start times can differ. m_startTime
        // ends up holding the terse one, because that report comes last in the loop.
        header.startTime = now();
        m_document.startReport(report, header);
        for (const QString &line : ReportText::header(header))
            write(report, ReportLine{line});
        m_startTime = header.startTime;
    }
}

TestRun::Flow TestRun::sequence()
{
    if (m_window.closeRequested())
        return endForClose();
    const ModelFamily family = ModelFamily::of(m_inputs.model);
    m_commandBase = family.commandBase;
    if (checkModel(family.modelCheck) == Flow::End)
        return Flow::End;
    QString key;
    if (readTestKey(family, &key) == Flow::End)
        return Flow::End;
    // The key line goes to the terse report first, then to the verbose one.
    if (family.keyLine)
        writeBoth(Report::Terse, ReportText::keyLine(key));
    // The count is taken again before each lap. Lowering the field from 5 to 2 during the third
    // lap (lap == 2) ends the run after that lap.
    for (int lap = 0; lap < lapCount(m_window.lapsText()); ++lap) {
        if (runLap(lap) == Flow::End)
            return Flow::End;
    }
    return Flow::Go;
}

TestRun::Flow TestRun::checkModel(bool modelCheck)
{
    if (!modelCheck)
        return Flow::Go;
    send(QStringLiteral(">1000\n"));
    // A negative count is a driver error: the tester no longer answers.
    if (readLine(50) < 0)
        return endEarly({ReportText::testerLost()}, RunEnd::How::TesterLost);
    const QString answer = trimmedLine();
    if (readLine(50) < 0)
        return endEarly({ReportText::testerLost()}, RunEnd::How::TesterLost);
    // An HV or CMU-212 model whose unit answers as LV is stopped before any check runs.
    if (unitAnswersAsLowVoltage(answer))
        return endEarly(ReportText::modelMismatch(), RunEnd::How::Stopped);
    return Flow::Go;
}

TestRun::Flow TestRun::readTestKey(const ModelFamily &family, QString *key)
{
    // With several key commands, the key is the answer to the last one.
    for (int command : family.keyCommands) {
        send(QStringLiteral(">%1\n").arg(command));
        if (readLine(100) < 0)
            return endEarly({ReportText::testerLost()}, RunEnd::How::TesterLost);
        *key = trimmedLine();
        if (readLine(50) < 0)
            return endEarly({ReportText::testerLost()}, RunEnd::How::TesterLost);
    }
    // This replaces whatever was read with the text that testKeyFound accepts.
    if (family.keyWithoutAsking)
        *key = QStringLiteral("NILO");
    if (!testKeyFound(*key))
        return endEarly(ReportText::keyMissing(), RunEnd::How::Stopped);
    return Flow::Go;
}

TestRun::Flow TestRun::runLap(int lap)
{
    if (m_window.closeRequested())
        return endForClose();
    const QString lapsText = m_window.lapsText();
    const QString status = ReportText::lapStatus(lap + 1, lapsText);
    m_document.setLapStatus(status);
    // A single-lap run writes no lap header.
    if (lapCount(lapsText) > 1)
        writeBoth(Report::Verbose, ReportText::lapHeader(status));
    for (int check = FirstCheck; check <= LastCheck; ++check) {
        if (runCheck(lap, check) == Flow::End)
            return Flow::End;
    }
    return Flow::Go;
}

TestRun::Flow TestRun::runCheck(int lap, int checkIndex)
{
    if (m_window.closeRequested())
        return endForClose();
    const CheckChoice choice = chooseCheck(checkIndex, m_commandBase, m_inputs.model, checkSettings(checkIndex));
    if (!choice.runs)
        return Flow::Go;
    // A window closed while the key prompt is up ends the run as closed, not as cancelled.
    if (choice.promptForKey && !waitForKey())
        return endForClose();

    send(QStringLiteral(">%1\n").arg(m_commandBase + checkIndex));
    // This marks where the check's verbose lines start; finishCheck records that position and how
    // many lines followed.
    const int firstVerboseLine = verboseLines();
    CheckExchange exchange;
    for (int pass = 0; pass < MaxPassesPerCheck; ++pass) {
        const int count = readLine(8);
        // Cancel and close are checked after every read. "a\n" is sent to the tester, a red cancel
        // line goes to both reports, one failure is counted, and the flag is set to 1 even when
        // the stop came from a close.
        if (m_window.cancelFlag() == 1 || m_window.closeRequested()) {
            send(QStringLiteral("a\n"));
            writeBoth(Report::Verbose, {ReportText::cancelLine()});
            countFailure();
            m_window.setCancelFlag(1);
            m_end.how = m_window.closeRequested() ? RunEnd::How::Closed : RunEnd::How::Cancelled;
            return Flow::End;
        }
        // A driver error means the tester has gone (unplugged); waiting on would spin here for hours.
        if (count < 0)
            return endEarly({ReportText::testerLost()}, RunEnd::How::TesterLost);
        // Building the QByteArray from the char buffer copies it up to the first NUL.
        const CheckExchange::Outcome outcome = exchange.take(QByteArray(m_line));
        for (int i = 0; i < outcome.failures; ++i)
            countFailure();
        if (outcome.reply)
            write(Report::Verbose, *outcome.reply);
        if (outcome.finished) {
            write(Report::Terse, *outcome.result);
            // The check passes unless its result text is exactly FailMarker.
            finishCheck(lap, checkIndex, exchange.checkName(), exchange.result() != ReportText::FailMarker,
                        firstVerboseLine);
            return Flow::Go;
        }
        // A short pause between reads; the loop stops after MaxPassesPerCheck passes.
        eventPump().sleep(1);
    }
    // A check that never reported its end has no verdict: counting it as passed could make a unit pass
    // that was never fully tested.
    write(Report::Terse, ReportText::resultLine(exchange.checkName(), ReportText::FailMarker));
    countFailure();
    finishCheck(lap, checkIndex, exchange.checkName(), false, firstVerboseLine);
    return Flow::Go;
}

CheckSettings TestRun::checkSettings(int checkIndex) const
{
    // The Diagnostics list starts at 0 while check indexes start at FirstCheck. An index outside
    // the list reads as not ticked.
    return CheckSettings{m_inputs.testTypeIndex, m_inputs.diagnosticTicked(checkIndex - FirstCheck),
                         m_inputs.memoryKeyOption};
}

RunPlan TestRun::plan() const
{
    RunPlan plan;
    plan.laps = lapCount(m_window.lapsText());
    plan.memoryKeyOption = m_inputs.memoryKeyOption;
    // The base is worked out again here because m_commandBase is only set later, in sequence.
    const int commandBase = ModelFamily::of(m_inputs.model).commandBase;
    for (int check = FirstCheck; check <= LastCheck; ++check) {
        if (chooseCheck(check, commandBase, m_inputs.model, checkSettings(check)).runs)
            plan.checks << PlannedCheck{check, commandBase + check};
    }
    return plan;
}

bool TestRun::waitForKey()
{
    m_window.showKeyPrompt();
    while (!m_window.keyInserted()) {
        // The prompt is gone with the window; nobody is left to press its OK.
        if (m_window.closeRequested())
            break;
        eventPump().processEvents();
        eventPump().sleep(1);
    }
    m_window.hideKeyPrompt();
    // This returns false only when the loop was left because of a close.
    return m_window.keyInserted();
}

void TestRun::endRun()
{
    // A cancel, a close and every early end all set the flag to 1, so each of them counts as not
    // completed.
    const bool completed = m_window.cancelFlag() != 1;
    const QString prefix = ReportText::completionPrefix(completed);
    m_window.stopProgress(completed ? QStringLiteral("Completed") : QStringLiteral("Canceled"));
    const QString endTime = now();
    m_end.endedAt = runClockNow();
    // A reason already set by endEarly, endForClose or the check's cancel stays. Only a flag set
    // outside those paths, while the outcome still reads Completed, turns into Cancelled.
    if (!completed && m_end.how == RunEnd::How::Completed)
        m_end.how = RunEnd::How::Cancelled;
    // This is the document's count, which every countFailure call has raised, early ends and
    // cancel lines included.
    const int failures = m_document.failures();
    m_window.setFailuresAvailable(failures != 0);
    for (Report report : {Report::Verbose, Report::Terse})
        write(report, ReportText::completion(report, prefix, endTime, failures));
    EventLog(m_inputs.logFileName).append("%s, Error Count = %d, %s\r\n\r\n", {prefix, failures, endTime});
    m_end.failures = failures;
    // These are read again so that the end state matches the settings as they stand when the run
    // ends.
    m_end.laps = lapCount(m_window.lapsText());
    m_end.selectedCommands = selectedCommands();
    m_end.testerSerial = m_testerSerialNumber;
    m_end.testerFirmware = m_testerFirmwareVersion;
    // Kept before anything that can wait on the operator: the power-down question can stay up for minutes.
    m_document.finish(m_end);

    if (completed)
        m_window.showCompletion(failures == 0);
    else
        m_window.handBackAfterCancel();
    // Closing the window ends the run without asking: nobody is there to answer.
    if (!m_window.closeRequested())
        m_window.askPowerDown();
    // Power-down runs after any answer to the question, or right away when the window is closing.
    powerDown();
    QString error;
    // A failed save only logs and brings up a message; markEnded still follows.
    if (!saveLastReports(m_programFolder, m_document.reportText(Report::Verbose), m_document.reportText(Report::Terse),
                         &error)) {
        EventLog(m_inputs.logFileName).append("Can't save report log %s\r\n\r\n", {error});
        m_window.showMessage(QStringLiteral("Can't save report log"));
    }
    m_document.markEnded();
    m_window.focusReport();
}

void TestRun::powerDown()
{
    // All three families' commands are sent whatever the model, and one reply line is read after
    // each.
    for (const char *command : {">1001\n", ">2001\n", ">3001\n"}) {
        WriteTesterText(command);
        readLine(8);
    }
    CloseTesterPort();
}

int TestRun::readLine(int emptyReadLimit)
{
    return ReadTesterLine(m_line, LineBufferSize, emptyReadLimit);
}

QString TestRun::trimmedLine() const
{
    // The trimmed reply is read as Latin-1, so every byte maps to one character.
    return QString::fromLatin1(trimTesterReply(QByteArray(m_line)));
}

void TestRun::send(const QString &text)
{
    // toLatin1 turns characters outside Latin-1 into '?'.
    WriteTesterText(text.toLatin1().constData());
}

void TestRun::write(Report report, const ReportLine &line)
{
    m_document.write(report, line);
}

void TestRun::write(Report report, const ReportBlock &block)
{
    for (const ReportLine &line : block)
        write(report, line);
}

void TestRun::writeBoth(Report first, const ReportBlock &block)
{
    write(first, block);
    // The block goes to the other report next, so each report gets it once.
    write(first == Report::Verbose ? Report::Terse : Report::Verbose, block);
}

void TestRun::finishCheck(int lap, int checkIndex, const QString &name, bool passed, int firstVerboseLine)
{
    // The line count is the number of verbose lines written since the check started: 12 lines
    // before and 19 after gives 7.
    const CheckResult result{lap,    checkIndex,       m_commandBase + checkIndex,       name,
                             passed, firstVerboseLine, verboseLines() - firstVerboseLine};
    m_end.checks << result;
    m_document.addVerdict(result);
}

QList<int> TestRun::selectedCommands() const
{
    const int commandBase = ModelFamily::of(m_inputs.model).commandBase;
    QList<int> commands;
    for (int check = FirstCheck; check <= LastCheck; ++check) {
        if (chooseCheck(check, commandBase, m_inputs.model, checkSettings(check)).runs)
            commands << commandBase + check;
    }
    return commands;
}

void TestRun::countFailure()
{
    m_document.countFailure();
}

TestRun::Flow TestRun::endEarly(const ReportBlock &block, RunEnd::How how)
{
    m_end.how = how;
    // The block goes to the verbose report first, then to the terse one; the early end counts
    // exactly one failure.
    writeBoth(Report::Verbose, block);
    countFailure();
    m_window.setCancelFlag(1);
    return Flow::End;
}

TestRun::Flow TestRun::endForClose()
{
    // A close writes no report line and counts no failure.
    m_end.how = RunEnd::How::Closed;
    m_window.setCancelFlag(1);
    return Flow::End;
}

int TestRun::verboseLines() const
{
    return int(m_document.lines(Report::Verbose).size());
}

QString TestRun::now() const
{
    // The picture chosen in prepare formats every time stamp, so all report times share one
    // format.
    return formatDateTime(m_picture, runClockNow());
}
