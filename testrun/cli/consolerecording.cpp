/*
 * Records a console run in the test history. The constructor opens the bench key, gives it to the
 * run journal as its seal key and sends the journal's failure signals to the event log; a record
 * the journal could not keep is held in m_unkept. After the run, deliver builds a recorder over
 * the program folder's database and spool and either records the held record or flushes what
 * waits. A held record that neither took goes to an overflow file, and is reported as not recorded
 * only if that fails too.
 */
#include "consolerecording.h"

#include "core/eventlog.h"
#include "core/programfolder.h"
#include "history/seal/benchkey.h"
#include "history/store/historyconnection.h"
#include "history/store/historyrecorder.h"
#include "history/store/historyspool.h"
#include "testrun/runclock.h"

ConsoleRecording::ConsoleRecording(RunDocument &document, const QString &logFileName)
    : m_logFileName(logFileName), m_journal(document, programFolder(), runClockNow)
{
    const BenchKey::Opened opened = BenchKey::open(programFolder());
    m_key = opened.key;
    // A null key does not stop the run: the journal here and the spool in deliver both get the
    // null pointer.
    if (!m_key)
        log("Test history: no bench key can be made, runs are recorded without a seal: %s\r\n", opened.error);
    else if (opened.origin != BenchKey::Origin::Loaded)
        log("Test history: a new bench key was made, fingerprint %s: %s\r\n", m_key->fingerprint(),
            QStringLiteral("made by veko5000-run"));
    m_journal.setSealKey(m_key);
    QObject::connect(&m_journal, &RunJournal::writeAheadFailed,
                     [this](const QString &serialNumber, const QString &error) {
                         log("Test history: run of SN %s cannot be written ahead: %s\r\n", serialNumber, error);
                     });
    // The handler only stores the record; nothing is tried again until deliver runs.
    QObject::connect(&m_journal, &RunJournal::notKept, [this](const RunRecord &record, const QString &error) {
        m_unkept = record;
        log("Test history: run of SN %s cannot be kept on disk: %s\r\n", record.serialNumber, error);
    });
}

ConsoleRecording::~ConsoleRecording() = default;

void ConsoleRecording::deliver()
{
    HistoryRecorder recorder(historyConnection(programFolder()), historySpoolFile(programFolder()));
    recorder.spool().setSealKey(m_key);
    // With no held record and nothing waiting, the method returns before recording or flushing
    // anything.
    if (!m_unkept && recorder.waiting() == 0)
        return;
    const HistoryRecorder::Result result = m_unkept ? recorder.record(*m_unkept) : recorder.flush();
    // Only the held record falls back to the overflow file; records still in the spool stay there
    // and are only counted below, e.g. "2 run record(s) wait in the spool" followed by the
    // recorder's error.
    if (m_unkept && !result.kept)
        keepUnkept(result.error);
    for (const QString &message : result.setAside)
        log("Test history: %s\r\n", message);
    if (result.waiting > 0)
        log("Test history: %s run record(s) wait in the spool: %s\r\n", QString::number(result.waiting), result.error);
}

void ConsoleRecording::keepUnkept(const QString &databaseError)
{
    // Neither the spool nor the database took it, and the process ends now: a file out of the program folder
    // that the next start of the window or of veko5000-run takes back, as the window does at its close.
    const QString overflow = historyOverflowFile(programFolder());
    QString error;
    // On failure keepInOverflow fills error, and the log joins the database error and this one
    // with "; ".
    if (keepInOverflow(*m_unkept, overflow, &error)) {
        log("Test history: run of SN %s is kept in %s until the next start\r\n", m_unkept->serialNumber, overflow);
        return;
    }
    log("Test history: run of SN %s not recorded: %s\r\n", m_unkept->serialNumber,
        databaseError + QStringLiteral("; ") + error);
}

void ConsoleRecording::log(const char *format, const QString &first, const QString &second) const
{
    EventLog(m_logFileName).append(format, {historyLogText(first), historyLogText(second)});
}
