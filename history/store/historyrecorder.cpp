#include "historyrecorder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {
// One record at a time: a 999-lap run's record holds megabytes of reports, and a spool that filled while the
// server was away for a week holds hundreds of them.
constexpr int FlushBatch = 1;
} // namespace

QString historySpoolFile(const QString &programFolder)
{
    return programFolder + QStringLiteral("history_spool.sqlite");
}

QString historyOverflowFile(const QString &programFolder)
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    // One file per program folder: two benches on one computer send to their own databases.
    const QByteArray folderKey =
        QCryptographicHash::hash(programFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return state + QStringLiteral("/veko5000/history_overflow_") + QString::fromLatin1(folderKey) +
           QStringLiteral(".sqlite");
}

bool keepInOverflow(const RunRecord &record, const QString &overflowFile, QString *error)
{
    const QString folder = QFileInfo(overflowFile).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make ") + folder;
        return false;
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    HistorySpool overflow(overflowFile);
    if (overflow.add(record))
        return true;
    *error = overflow.lastError();
    return false;
}

HistoryRecorder::HistoryRecorder(const QString &programFolder)
    : HistoryRecorder(historyConnection(programFolder), historySpoolFile(programFolder))
{}

HistoryRecorder::HistoryRecorder(const HistoryConnection &connection, const QString &spoolFile)
    : m_store(connection), m_spool(spoolFile)
{}

HistoryRecorder::Result HistoryRecorder::record(const RunRecord &record)
{
    // With older records waiting this one queues behind them. A spool that cannot be read keeps no order
    // to honour, and must not keep the record from the database.
    const int waiting = m_spool.count();
    if (waiting <= 0 && m_store.record(record) != HistoryStore::Write::Failed)
        return Result{true, true, 0, waiting < 0 ? m_spool.lastError() : QString(), {}, {}};
    const QString storeError = m_store.lastError();
    if (!m_spool.add(record))
        return Result{false, false, m_spool.count(), m_spool.lastError(), {}, {}};
    Result result = flush();
    result.sent.removeIf([&](const Result::Sent &sent) { return sent.runId == record.runId; });
    if (result.error.isEmpty())
        result.error = storeError;
    result.stored = result.waiting == 0;
    return result;
}

HistoryRecorder::Result HistoryRecorder::flush()
{
    Result result{false, true, 0, QString(), {}, {}};
    bool benchesRegistered = false;
    for (;;) {
        const QList<HistorySpool::Entry> entries = m_spool.oldest(FlushBatch);
        if (entries.isEmpty())
            break;
        // The keys first, with how each came about, so that their records are never without them.
        if (!std::exchange(benchesRegistered, true)) {
            for (const BenchRecord &bench : m_spool.benches().value_or(QList<BenchRecord>())) {
                if (!m_store.registerBench(bench)) {
                    result.error = m_store.lastError();
                    result.waiting = m_spool.count();
                    result.setAside = m_spool.takeSetAside();
                    return result;
                }
            }
        }
        for (const HistorySpool::Entry &entry : entries) {
            if (m_store.record(entry.record) == HistoryStore::Write::Failed) {
                result.error = m_store.lastError();
                result.waiting = m_spool.count();
                result.setAside = m_spool.takeSetAside();
                return result;
            }
            if (!m_spool.remove(entry.seq)) {
                result.error = m_spool.lastError();
                result.waiting = m_spool.count();
                result.setAside = m_spool.takeSetAside();
                return result;
            }
            result.sent << Result::Sent{entry.record.runId, entry.record.serialNumber, entry.record.startedAt};
        }
    }
    result.waiting = m_spool.count();
    result.stored = result.waiting == 0;
    result.setAside = m_spool.takeSetAside();
    return result;
}

QStringList HistoryRecorder::adoptOverflow(const QString &overflowFile)
{
    QStringList messages;
    if (!QFile::exists(overflowFile))
        return messages;
    HistorySpool overflow(overflowFile);
    for (;;) {
        const QList<HistorySpool::Entry> entries = overflow.oldest(FlushBatch);
        if (entries.isEmpty())
            break;
        const RunRecord &record = entries.first().record;
        if (!m_spool.adoptRun(record)) {
            messages << QStringLiteral("runs kept in %1 at the last close cannot join the spool: %2")
                            .arg(overflowFile, m_spool.lastError());
            return messages;
        }
        // Left in the file, it is offered again next time, and the spool, which knows it, takes it once.
        if (!overflow.remove(entries.first().seq))
            return messages;
        messages << QStringLiteral("run of SN %1 started %2, kept in %3 at the last close, waits in the spool")
                        .arg(record.serialNumber, record.startedAt.toString(Qt::ISODate), overflowFile);
    }
    // A damaged record stays in the file's spool_damaged table, for recovery by hand as in the spool.
    messages << overflow.takeSetAside();
    return messages;
}
