#include "historyrecording.h"

#include "core/eventlog.h"
#include "core/eventpump.h"
#include "core/programfolder.h"
#include "history/record/runjournal.h"
#include "history/seal/benchkey.h"
#include "history/store/historyinterrupt.h"
#include "history/store/historyrecorder.h"
#include "testrun/document/rundocument.h"
#include "testrun/runclock.h"
#include "tformmain.h"
#include "uicontrols/controls.h"
#include "uicontrols/dialogs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLockFile>
#include <QScopeGuard>
#include <QTimer>

#include <future>
#include <utility>

namespace {
// A finished record the disk refused is offered again this often.
constexpr int RetryIntervalMs = 30000;

// At close the delivery under way may go on this long; then the wait for the database is abandoned, and what
// was not sent waits in the spool for the next start. A program that is closed ends within seconds.
constexpr std::chrono::milliseconds CloseBudget(2000);

// A database write can take a moment (a 999-lap run's record, a server far away or gone), so it runs beside
// the window, on a connection of its own, while the window keeps answering. history.conf is read again
// each time, so pointing a bench at a server needs no restart. Once the window is closed, the wait is bound
// by `closeDeadline` (real time: a server's stall is).
template <typename Use>
HistoryRecorder::Result withRecorder(Use use, const std::optional<QDeadlineTimer> &closeDeadline)
{
    const QString folder = programFolder();
    const auto interrupt = std::make_shared<HistoryInterrupt>();
    auto result = std::async(std::launch::async, [folder, use, interrupt] {
        HistoryRecorder recorder(historyConnection(folder), historySpoolFile(folder));
        recorder.store().setInterrupt(interrupt);
        return use(recorder);
    });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        eventPump().processEvents();
        if (closeDeadline && closeDeadline->hasExpired() && !interrupt->isCancelled())
            interrupt->abandon();
    }
    return result.get();
}
} // namespace

HistoryRecording::HistoryRecording(TFormMain &form) : QObject(&form), m_form(form)
{
    // The line at the foot of the window: the waiting records on the left, the warning about history.conf on
    // the right; it shows while either has something to say.
    m_footLine = new QWidget(&form);
    m_status = makeLabel(m_footLine, "StaticTextHistorySpool", QString(), 0, 0, 0, 0);
    setTextColour(m_status, QColor(128, 0, 0));
    m_status->hide();
    m_confWarning = makeLabel(m_footLine, "StaticTextHistoryConfWarning", QString(), 0, 0, 0, 0);
    setTextColour(m_confWarning, QColor(128, 0, 0));
    m_confWarning->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_confWarning->hide();
    auto *layout = new QHBoxLayout(m_footLine);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_status, 3);
    layout->addWidget(m_confWarning, 2);
    m_footLine->hide();
    form.setFootLine(m_footLine);
    m_retry = new QTimer(this);
    m_retry->setInterval(RetryIntervalMs);
    m_journal = new RunJournal(form.runDocument(), programFolder(), runClockNow, this);
    connect(m_journal, &RunJournal::writeAheadFailed, this, [this](const QString &serialNumber, const QString &error) {
        log("Test history: run of SN %s cannot be written ahead: %s\r\n", {serialNumber, error});
    });
    connect(m_journal, &RunJournal::kept, this, [this](const QString &runId) { m_lastFinished = runId; });
    connect(m_journal, &RunJournal::notKept, this, &HistoryRecording::notKept);
    connect(&form.runDocument(), &RunDocument::ended, this, [this] { deliver(true); });
    connect(m_retry, &QTimer::timeout, this, [this] {
        // Not in the middle of a run: its own end sends everything anyway.
        if (!m_journal->isRecording())
            flushSpool();
    });
    // Records left from an earlier session go out once the window is up, not before it shows.
    QTimer::singleShot(0, this, &HistoryRecording::recover);
    form.installEventFilter(this);
}

bool HistoryRecording::eventFilter(QObject *watched, QEvent *event)
{
    // Seen before the window's own close handling, which ends a running run and delivers its record.
    if (watched == &m_form && event->type() == QEvent::Close && !m_closeDeadline) {
        m_closeDeadline = QDeadlineTimer(CloseBudget);
        m_retry->stop();
    }
    return QObject::eventFilter(watched, event);
}

HistoryRecording::~HistoryRecording()
{
    if (!m_unkept)
        return;
    // The last chance for a record the disk refused: the spool, else a file out of the program folder that the
    // next start takes back, else the database within the close's bound.
    const QString folder = programFolder();
    HistorySpool spool(historySpoolFile(folder));
    spool.setSealKey(m_key);
    if (spool.finishRun(*m_unkept))
        return;
    const QString overflow = historyOverflowFile(folder);
    QString error;
    if (keepInOverflow(*m_unkept, overflow, &error)) {
        log("Test history: run of SN %s is kept in %s until the next start\r\n", {m_unkept->serialNumber, overflow});
        return;
    }
    const auto interrupt = std::make_shared<HistoryInterrupt>();
    auto stored = std::async(std::launch::async, [record = *m_unkept, folder, interrupt] {
        HistoryStore store(historyConnection(folder));
        store.setInterrupt(interrupt);
        return store.record(record) != HistoryStore::Write::Failed;
    });
    if (stored.wait_for(CloseBudget) != std::future_status::ready)
        interrupt->abandon();
    if (stored.get())
        return;
    log("Test history: run of SN %s is lost at close: %s; %s\r\n", {m_unkept->serialNumber, spool.lastError(), error});
}

QString HistoryRecording::benchFingerprint() const
{
    return m_key ? m_key->fingerprint() : QString();
}

void HistoryRecording::openKey()
{
    const BenchKey::Opened opened = BenchKey::open(programFolder());
    m_key = opened.key;
    if (!m_key) {
        log("Test history: no bench key can be made, runs are recorded without a seal: %s\r\n", {opened.error});
        return;
    }
    if (opened.origin == BenchKey::Origin::Loaded)
        return;
    m_keyNote = opened.origin == BenchKey::Origin::Replaced
                    ? QStringLiteral("made because bench_key.pem could not be read (kept as bench_key.pem.damaged)")
                    : QStringLiteral("made because the program folder had no bench_key.pem");
    log("Test history: a new bench key was made, fingerprint %s: %s\r\n", {m_key->fingerprint(), m_keyNote});
}

void HistoryRecording::log(const char *format, const QVariantList &values)
{
    // Every text here can come from a database server: one line each, bounded, and no password.
    std::vector<LogArg> args;
    for (const QVariant &value : values)
        args.emplace_back(historyLogText(value.toString()));
    QByteArray entry;
    switch (args.size()) {
    case 0:
        entry = formatLogEntry(format, {});
        break;
    case 1:
        entry = formatLogEntry(format, {args[0]});
        break;
    case 2:
        entry = formatLogEntry(format, {args[0], args[1]});
        break;
    default:
        entry = formatLogEntry(format, {args[0], args[1], args[2]});
        break;
    }
    EventLog(m_logFile.isEmpty() ? m_form.logFileName() : m_logFile).append(entry);
}

void HistoryRecording::checkConf()
{
    const bool readable = historyConfReadableByOthers(programFolder());
    if (readable && m_confWarning->isHidden())
        log("Test history: history.conf can be read by other users of this computer; make it readable by its "
            "owner only (chmod 600 history.conf)\r\n",
            {});
    m_confWarning->setText(readable ? QStringLiteral("history.conf can be read by other users") : QString());
    m_confWarning->setVisible(readable);
    updateFootLine();
}

void HistoryRecording::recover()
{
    // Named once the window has made it, and kept for the close, which comes after the window's own fields are gone.
    m_logFile = m_form.logFileName();
    // Once the window is up, where the log is open; no run starts before.
    openKey();
    m_journal->setSealKey(m_key);
    QStringList interrupted;
    QString error;
    // A run is left open only by a program that has ended: one that still runs holds the lock.
    QLockFile runLock(historySpoolFile(programFolder()) + QStringLiteral(".lock"));
    const bool noRunOpen = runLock.tryLock(0);
    const QString overflow = historyOverflowFile(programFolder());
    QStringList adopted;
    const std::shared_ptr<const BenchKey> key = m_key;
    const QString keyNote = std::exchange(m_keyNote, QString());
    QString keyError;
    const HistoryRecorder::Result result = withRecorder(
        [&interrupted, &error, &adopted, &keyError, noRunOpen, overflow, key, keyNote](HistoryRecorder &recorder) {
            recorder.spool().setSealKey(key);
            // The history says how a new key came about: the spool hands the note to the database with the key.
            if (key && !keyNote.isEmpty() &&
                !recorder.spool().addBench(
                    BenchRecord{key->fingerprint(), key->publicKey(), QDateTime::currentDateTimeUtc(), keyNote}))
                keyError = recorder.spool().lastError();
            adopted = recorder.adoptOverflow(overflow);
            if (noRunOpen) {
                if (const auto closed = recorder.spool().closeInterrupted())
                    interrupted = *closed;
                else
                    error = recorder.spool().lastError();
            }
            if (recorder.waiting() == 0)
                return HistoryRecorder::Result{true, true, 0, QString(), {}, {}};
            return recorder.flush();
        },
        m_closeDeadline);
    for (const QString &message : adopted)
        log("Test history: %s\r\n", {message});
    for (const QString &message : interrupted)
        log("Test history: %s\r\n", {message});
    if (!error.isEmpty())
        log("Test history: interrupted runs cannot be read from the spool: %s\r\n", {error});
    if (!keyError.isEmpty())
        log("Test history: the new bench key cannot be noted in the spool: %s\r\n", {keyError});
    m_delivering = false;
    report(result, QString());
}

void HistoryRecording::notKept(const RunRecord &record, const QString &error)
{
    m_lastFinished = record.runId;
    // Kept here until the spool or the database takes it.
    m_unkept = record;
    log("Test history: run of SN %s cannot be kept on disk: %s\r\n", {record.serialNumber, error});
}

void HistoryRecording::flushSpool()
{
    deliver(false);
}

void HistoryRecording::deliver(bool afterRun)
{
    if (m_delivering) {
        // Another delivery is pumping further down the stack; it is done again once that one returns.
        m_deliverAgain = true;
        return;
    }
    m_delivering = true;
    const std::optional<RunRecord> unkept = m_unkept;
    const std::shared_ptr<const BenchKey> key = m_key;
    const HistoryRecorder::Result result = withRecorder(
        [unkept, key](HistoryRecorder &recorder) {
            recorder.spool().setSealKey(key);
            if (unkept) {
                // Into its place in the queue when the disk takes it now, straight to the database otherwise.
                if (recorder.spool().finishRun(*unkept))
                    return recorder.flush();
                return recorder.record(*unkept);
            }
            if (recorder.waiting() == 0)
                return HistoryRecorder::Result{true, true, 0, QString(), {}, {}};
            return recorder.flush();
        },
        m_closeDeadline);
    m_delivering = false;
    if (unkept) {
        if (result.kept) {
            m_unkept.reset();
            m_retry->stop();
        } else {
            if (afterRun) {
                log("Test history: run of SN %s not recorded: %s\r\n", {unkept->serialNumber, result.error});
                // A window that is closing asks nothing more; the record is kept at its end.
                if (!m_closeDeadline)
                    dialogs().message(&m_form, QStringLiteral("Can't record the run in the test history"));
            }
            if (!m_closeDeadline)
                m_retry->start();
        }
    }
    report(result, afterRun ? m_lastFinished : QString());
    if (std::exchange(m_deliverAgain, false) && !m_closeDeadline)
        QTimer::singleShot(0, this, &HistoryRecording::flushSpool);
}

void HistoryRecording::report(const HistoryRecorder::Result &result, const QString &justRecorded)
{
    checkConf();
    for (const HistoryRecorder::Result::Sent &sent : result.sent) {
        if (sent.runId == justRecorded)
            continue;
        log("Test history: spooled run of SN %s started %s was sent\r\n",
            {sent.serialNumber, sent.startedAt.toString(Qt::ISODate)});
    }
    logSetAside(result.setAside);
    showWaiting(result.waiting, result.error);
}

void HistoryRecording::logSetAside(const QStringList &messages)
{
    for (const QString &message : messages)
        log("Test history: %s\r\n", {message});
}

void HistoryRecording::showWaiting(int waiting, const QString &error)
{
    if (waiting <= 0) {
        if (m_loggedWaiting > 0)
            log("Test history: every waiting run record was sent\r\n", {});
        m_loggedWaiting = 0;
        m_status->hide();
        updateFootLine();
        return;
    }
    if (waiting != m_loggedWaiting)
        log("Test history: %s run record(s) wait in the spool: %s\r\n", {QString::number(waiting), error});
    m_loggedWaiting = waiting;
    m_status->setText(waiting == 1 ? QStringLiteral("1 run record waits to be sent to the test history")
                                   : QStringLiteral("%1 run records wait to be sent to the test history").arg(waiting));
    m_status->setToolTip(historyLogText(error));
    m_status->show();
    updateFootLine();
}

void HistoryRecording::updateFootLine()
{
    m_footLine->setVisible(!m_status->isHidden() || !m_confWarning->isHidden());
    m_form.footLineChanged();
}
