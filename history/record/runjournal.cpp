/*
 * Keeps a spool copy of the run a RunDocument holds, following the document's opened,
 * checkFinished and finished signals. open builds a provisional record marked Interrupted and
 * opens it in the spool at once. verdict adds each result to that record and to a running digest,
 * and writes a batch once BatchIntervalMs has passed since the last one. writeBatch sends only
 * what was added since the last successful write, which three counters track. finish rebuilds the
 * record from the run's end under the same run id, finishes it in the spool on a pumped job, and
 * puts the seal's verification code into the document.
 */
#include "runjournal.h"

#include "core/eventpump.h"
#include "core/pumpedjob.h"
#include "history/seal/recordseal.h"
#include "history/store/historyrecorder.h"
#include "history/store/historyspool.h"
#include "runrecordbuilder.h"
#include "testrun/document/rundocument.h"

#include <QLockFile>

#include <utility>

RunJournal::RunJournal(RunDocument &document, const QString &folder, std::function<QDateTime()> clock, QObject *parent)
    : QObject(parent), m_document(document), m_folder(folder), m_clock(std::move(clock))
{
    connect(&document, &RunDocument::opened, this, &RunJournal::open);
    connect(&document, &RunDocument::checkFinished, this, &RunJournal::verdict);
    connect(&document, &RunDocument::finished, this, &RunJournal::finish);
}

RunJournal::~RunJournal() = default;

void RunJournal::open(const RunEnd &start)
{
    // The start's record is built from the RunEnd given at open; the checks it carries are the
    // start's, and later verdicts are appended to them one by one.
    m_run = buildRunRecord(start, m_document.header(Report::Terse), m_document.reportText(Report::Verbose),
                           m_document.reportText(Report::Terse), m_document.plan().memoryKeyOption, m_folder);
    // A spool record that is never finished keeps this outcome, so a run cut short reads as
    // interrupted.
    m_run->outcome = RunOutcome::Interrupted;
    // Clears the code of a previous run, so the document shows none until this run is sealed.
    m_document.setVerificationCode(QString());
    // The per-run state starts over: with the three counters at zero, the first batch sends
    // everything.
    m_open = false;
    m_writeAheadFailed = false;
    m_checksWritten = 0;
    m_verboseWritten = 0;
    m_terseWritten = 0;
    m_verboseDigest = ReportDigest();
    m_terseDigest = ReportDigest();
    m_checksDigest = ChecksDigest();
    m_spool = std::make_unique<HistorySpool>(historySpoolFile(m_folder));
    // Held while the run is open, so that a second copy of the program started on this folder leaves it open.
    m_runLock = std::make_unique<QLockFile>(historySpoolFile(m_folder) + QStringLiteral(".lock"));
    // The zero timeout returns at once, and the result is not checked, so the run is recorded
    // whether or not the lock was taken.
    m_runLock->tryLock(0);
    // The first batch opens the run in the spool straight away, before any verdict arrives.
    writeBatch();
}

void RunJournal::verdict(const CheckResult &result)
{
    if (!m_run)
        return;
    m_run->checks << RecordedCheck{result.lap, result.command, result.name, result.passed};
    m_checksDigest.follow(m_run->checks.last());
    // Example: last batch at 4000 ms and a verdict at 4700 ms writes nothing; a verdict at 5000 ms
    // or later writes a batch.
    if (eventPump().elapsedMs() - m_lastBatchMs >= BatchIntervalMs)
        writeBatch();
}

void RunJournal::writeBatch()
{
    // Stamped before the write, so a failed write also waits a full interval before the next try.
    m_lastBatchMs = eventPump().elapsedMs();
    const QByteArray verbose = m_document.reportText(Report::Verbose);
    const QByteArray terse = m_document.reportText(Report::Terse);
    m_verboseDigest.follow(verbose);
    m_terseDigest.follow(terse);
    // Once open, only the tails past the written counters go: with 1200 verbose bytes written and
    // 1500 now, mid(1200) sends 300 bytes. The verdicts go from index m_checksWritten on.
    const bool written = m_open
                             ? m_spool->appendToRun(m_run->runId, m_checksWritten, m_run->checks.mid(m_checksWritten),
                                                    verbose.mid(m_verboseWritten), terse.mid(m_terseWritten), m_clock())
                             : [&] {
                                   // Opened with everything so far, also when an earlier try found the disk full.
                                   RunRecord start = *m_run;
                                   start.verboseReport = verbose;
                                   start.terseReport = terse;
                                   return m_spool->openRun(start);
                               }();
    // A failed write leaves the counters alone, so the next batch resends the same tail plus
    // whatever is new. If the opening failed, m_open stays false and the next batch tries to open
    // the run again.
    if (!written) {
        // Said once a run, not once a second.
        if (!m_writeAheadFailed)
            emit writeAheadFailed(m_run->serialNumber, m_spool->lastError());
        m_writeAheadFailed = true;
        return;
    }
    // Only a successful write moves the counters to the sizes that were just sent.
    m_open = true;
    m_checksWritten = int(m_run->checks.size());
    m_verboseWritten = verbose.size();
    m_terseWritten = terse.size();
}

void RunJournal::finish(const RunEnd &end)
{
    if (!m_run)
        return;
    // buildRunRecord makes a fresh UUID, which the next line replaces, so the finished record
    // matches the one opened in the spool.
    RunRecord record =
        buildRunRecord(end, m_document.header(Report::Terse), m_document.reportText(Report::Verbose),
                       m_document.reportText(Report::Terse), m_document.plan().memoryKeyOption, m_folder);
    record.runId = m_run->runId;
    // Named as it was when it started, whatever history.conf says now.
    record.bench = m_run->bench;
    // The digests came from following the reports and verdicts during the run; digestOf is given
    // the final text to finish them.
    record.verboseDigest = m_verboseDigest.digestOf(record.verboseReport);
    record.terseDigest = m_terseDigest.digestOf(record.terseReport);
    record.checksDigest = m_checksDigest.digestOf(record.checks);
    // Their copies of the reports and verdicts are not needed past the run.
    m_verboseDigest = ReportDigest();
    m_terseDigest = ReportDigest();
    m_checksDigest = ChecksDigest();
    // The lock and the spool are released before the finish job opens its own spool on the same
    // file. With m_run cleared, isRecording turns false and later verdicts are ignored.
    m_runLock.reset();
    m_spool.reset();
    m_run.reset();
    const QString file = historySpoolFile(m_folder);
    const std::shared_ptr<const BenchKey> key = m_key;
    // The job captures copies of the file name, the record and the key, so it uses none of the
    // journal's members while events are pumped.
    const auto [error, seal] = runWhilePumping([file, record, key] {
        HistorySpool spool(file);
        spool.setSealKey(key);
        const bool kept = spool.finishRun(record);
        return std::pair{kept ? QString() : spool.lastError(), spool.lastSeal()};
    });
    // On failure no verification code is set, and the record goes out with notKept.
    if (!error.isEmpty()) {
        emit notKept(record, error);
        return;
    }
    // The verification code is derived from the record together with the seal the spool reports.
    RunRecord sealed = record;
    sealed.seal = seal;
    m_document.setVerificationCode(verificationCode(sealed));
    emit kept(record.runId);
}
