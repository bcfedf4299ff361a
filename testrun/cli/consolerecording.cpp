#include "consolerecording.h"

#include "core/eventlog.h"
#include "core/programfolder.h"
#include "history/record/runrecordbuilder.h"
#include "history/seal/benchkey.h"
#include "history/seal/checksdigest.h"
#include "history/seal/recordseal.h"
#include "history/seal/reportdigest.h"
#include "history/store/historyconnection.h"
#include "history/store/historyrecorder.h"
#include "history/store/historyspool.h"
#include "testrun/runwindow.h"

ConsoleRecording::ConsoleRecording(const RunWindow &window) : m_window(window)
{
    const BenchKey::Opened opened = BenchKey::open(programFolder());
    m_key = opened.key;
    if (!m_key)
        log("Test history: no bench key can be made, runs are recorded without a seal: %s\r\n", opened.error);
    else if (opened.origin != BenchKey::Origin::Loaded)
        log("Test history: a new bench key was made, fingerprint %s: %s\r\n", m_key->fingerprint(),
            QStringLiteral("made by veko5000-run"));
}

ConsoleRecording::~ConsoleRecording() = default;

void ConsoleRecording::open(const RunEnd &start)
{
    m_run = buildRunRecord(start, m_window.headerFields(), m_window.reportText(Report::Verbose),
                           m_window.reportText(Report::Terse), m_window.memoryKeyOption(), programFolder());
    m_run->outcome = RunOutcome::Interrupted;
    // Held while the run is open, so that a window started on this folder meanwhile leaves the record open.
    m_runLock = std::make_unique<QLockFile>(historySpoolFile(programFolder()) + QStringLiteral(".lock"));
    m_runLock->tryLock(0);
    HistorySpool spool(historySpoolFile(programFolder()));
    if (!spool.openRun(*m_run))
        log("Test history: run of SN %s cannot be written ahead: %s\r\n", m_run->serialNumber, spool.lastError());
}

void ConsoleRecording::finish(const RunEnd &end)
{
    if (!m_run)
        return;
    RunRecord record = buildRunRecord(end, m_window.headerFields(), m_window.reportText(Report::Verbose),
                                      m_window.reportText(Report::Terse), m_window.memoryKeyOption(), programFolder());
    record.runId = m_run->runId;
    record.bench = m_run->bench;
    record.verboseDigest = ReportDigest().digestOf(record.verboseReport);
    record.terseDigest = ReportDigest().digestOf(record.terseReport);
    record.checksDigest = ChecksDigest().digestOf(record.checks);
    m_run.reset();
    HistorySpool spool(historySpoolFile(programFolder()));
    spool.setSealKey(m_key);
    const bool kept = spool.finishRun(record);
    m_runLock.reset();
    if (!kept) {
        log("Test history: run of SN %s cannot be kept on disk: %s\r\n", record.serialNumber, spool.lastError());
        return;
    }
    record.seal = spool.lastSeal();
    m_verificationCode = ::verificationCode(record);
}

void ConsoleRecording::deliver()
{
    HistoryRecorder recorder(historyConnection(programFolder()), historySpoolFile(programFolder()));
    recorder.spool().setSealKey(m_key);
    if (recorder.waiting() == 0)
        return;
    const HistoryRecorder::Result result = recorder.flush();
    for (const QString &message : result.setAside)
        log("Test history: %s\r\n", message);
    if (result.waiting > 0)
        log("Test history: %s run record(s) wait in the spool: %s\r\n", QString::number(result.waiting), result.error);
}

void ConsoleRecording::log(const char *format, const QString &first, const QString &second) const
{
    EventLog(m_window.logFileName()).append(format, {historyLogText(first), historyLogText(second)});
}
