/*
 * Keeps run records in a local SQLite file until the history database takes them. A run in
 * progress is written piece by piece: openRun() stores its header in spool_open with its first
 * verdicts and report chunks, appendToRun() adds more in later transactions, and finishRun() turns
 * it into one whole record in the spool queue and deletes the open rows, while closeInterrupted()
 * rebuilds whole records from runs a kill left open. The queue is read oldest first by seq, and
 * damaged JSON is moved to spool_damaged with a message kept until takeSetAside(). When a key is
 * held, finish() seals each record into that bench's chain, whose head lives in spool_benches.
 */
#include "historyspool.h"

#include "history/record/runrecordjson.h"
#include "history/seal/benchkey.h"
#include "history/seal/recordseal.h"
#include "historyconnection.h"

#include <QAtomicInt>
#include <QFile>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

#include <utility>

namespace {
// Gives each HistorySpool its own connection name, so two spools in one process (the spool and an
// overflow file in adoptOverflow) never share a QSqlDatabase connection; the atomic add keeps
// names distinct across threads.
QAtomicInt spoolCounter;

// Uses the caller's query and opens no transaction of its own: it stops at the first failed DELETE
// and leaves the rollback to the caller, so an open run is removed from all three tables or, after
// the rollback, from none.
bool deleteOpenRun(QSqlQuery &query, const QString &runId)
{
    for (const char *table : {"spool_open", "spool_open_checks", "spool_open_text"}) {
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE run_id = ?").arg(QLatin1String(table)));
        query.addBindValue(runId);
        if (!query.exec())
            return false;
    }
    return true;
}
} // namespace

HistorySpool::HistorySpool(const QString &fileName)
    : m_fileName(fileName), m_name(QStringLiteral("veko-history-spool-%1").arg(spoolCounter.fetchAndAddOrdered(1)))
{}

// Only a spool whose open() ever ran has a named connection; database(m_name, false) fetches it
// without reopening before it is closed and removed.
HistorySpool::~HistorySpool()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

bool HistorySpool::open()
{
    if (QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen())
        return true;
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    createOwnerOnlyFile(m_fileName);
    db.setDatabaseName(m_fileName);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        m_error = db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    // A batch of verdicts is committed without waiting for the disk (the write-ahead log keeps it whole through
    // a kill); finishRun() waits for it.
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    for (const char *table :
         {"CREATE TABLE IF NOT EXISTS spool (seq INTEGER PRIMARY KEY AUTOINCREMENT, run_id TEXT NOT NULL UNIQUE, "
          "record TEXT NOT NULL)",
          "CREATE TABLE IF NOT EXISTS spool_damaged (seq INTEGER PRIMARY KEY, run_id TEXT, record TEXT)",
          "CREATE TABLE IF NOT EXISTS spool_open (run_id TEXT PRIMARY KEY, record TEXT NOT NULL, "
          "last_seen TEXT NOT NULL)",
          "CREATE TABLE IF NOT EXISTS spool_open_checks (run_id TEXT NOT NULL, seq INTEGER NOT NULL, "
          "lap INTEGER NOT NULL, command INTEGER NOT NULL, name TEXT NOT NULL, passed INTEGER NOT NULL, "
          "PRIMARY KEY (run_id, seq))",
          "CREATE TABLE IF NOT EXISTS spool_open_text (seq INTEGER PRIMARY KEY AUTOINCREMENT, run_id TEXT NOT NULL, "
          "report INTEGER NOT NULL, chunk BLOB NOT NULL)",
          "CREATE TABLE IF NOT EXISTS spool_benches (fingerprint TEXT PRIMARY KEY, public_key TEXT NOT NULL, "
          "created TEXT NOT NULL, note TEXT NOT NULL, head_position INTEGER NOT NULL DEFAULT 0, "
          "head_hash TEXT NOT NULL DEFAULT '')",
          "CREATE TABLE IF NOT EXISTS spool_adopted (run_id TEXT PRIMARY KEY)"}) {
        // Tables are created on every open with IF NOT EXISTS, so an older file gains the tables
        // added since. On failure the connection is closed, so the next open() starts again from
        // the top.
        if (!query.exec(QString::fromLatin1(table))) {
            m_error = query.lastError().text();
            db.close();
            return false;
        }
    }
    return true;
}

// Only opens a transaction; appendRows(), finish() and closeOne() end it through commit() or
// failed().
bool HistorySpool::begin()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.transaction())
        return true;
    m_error = db.lastError().text();
    return false;
}

// A failed commit is rolled back so the connection is not left inside the transaction for the next
// call.
bool HistorySpool::commit()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.commit())
        return true;
    m_error = db.lastError().text();
    db.rollback();
    return false;
}

// Always false, so a caller inside a transaction can end with `return failed(query)` and have its
// error recorded and its writes rolled back in one step.
bool HistorySpool::failed(const QSqlQuery &query)
{
    m_error = query.lastError().text();
    QSqlDatabase::database(m_name, false).rollback();
    return false;
}

// The stored header has no verdicts or reports and says Interrupted: closeOne() reads it back as
// the run's start and adds what the row tables hold, so nothing is kept twice. last_seen starts at
// the start time. The transaction begun here is ended inside appendRows().
bool HistorySpool::openRun(const RunRecord &start)
{
    if (!open())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    RunRecord header = start;
    header.checks.clear();
    header.verboseReport.clear();
    header.terseReport.clear();
    header.outcome = RunOutcome::Interrupted;
    // The run and what it has so far in one transaction: an open run always has its report headers.
    if (!begin())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO spool_open (run_id, record, last_seen) "
                                 "VALUES (?, CAST(? AS TEXT), ?)"));
    query.addBindValue(start.runId);
    query.addBindValue(QJsonDocument(recordToJson(header)).toJson(QJsonDocument::Compact));
    query.addBindValue(start.startedAt.toUTC().toString(Qt::ISODateWithMs));
    if (!query.exec())
        return failed(query);
    return appendRows(start.runId, 0, start.checks, start.verboseReport, start.terseReport, start.startedAt);
}

// firstSeq must continue the numbering of the verdicts already appended: after an openRun() with
// three checks (seq 0 to 2) the next call passes 3. A repeated seq breaks the (run_id, seq)
// primary key and the whole batch, reports included, is rolled back.
bool HistorySpool::appendToRun(const QString &runId, int firstSeq, const QList<RecordedCheck> &checks,
                               const QByteArray &verbose, const QByteArray &terse, const QDateTime &at)
{
    if (!open())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!begin())
        return false;
    return appendRows(runId, firstSeq, checks, verbose, terse, at);
}

// Expects the caller's transaction to be open and always ends it. The last_seen update doubles as
// the check that the run is open: zero rows changed means no such run, and nothing of the batch is
// written.
bool HistorySpool::appendRows(const QString &runId, int firstSeq, const QList<RecordedCheck> &checks,
                              const QByteArray &verbose, const QByteArray &terse, const QDateTime &at)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE spool_open SET last_seen = ? WHERE run_id = ?"));
    query.addBindValue(at.toUTC().toString(Qt::ISODateWithMs));
    query.addBindValue(runId);
    if (!query.exec())
        return failed(query);
    if (query.numRowsAffected() == 0) {
        m_error = QStringLiteral("Run %1 is not open in the spool").arg(runId);
        db.rollback();
        return false;
    }
    query.prepare(QStringLiteral("INSERT INTO spool_open_checks (run_id, seq, lap, command, name, passed) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"));
    int seq = firstSeq;
    for (const RecordedCheck &check : checks) {
        query.bindValue(0, runId);
        query.bindValue(1, seq++);
        query.bindValue(2, check.lap);
        query.bindValue(3, check.command);
        // A null QString binds as SQL NULL, which the NOT NULL name column would refuse; an empty
        // string is bound instead.
        query.bindValue(4, check.name.isNull() ? QString(QLatin1String("")) : check.name);
        query.bindValue(5, check.passed ? 1 : 0);
        if (!query.exec())
            return failed(query);
    }
    query.prepare(QStringLiteral("INSERT INTO spool_open_text (run_id, report, chunk) VALUES (?, ?, ?)"));
    // Verbose text is report 0 and terse text report 1; empty chunks add no row. Chunks keep their
    // order by the table's autoincrement seq, which closeOne() concatenates in.
    for (const auto &[report, bytes] : {std::pair{0, &verbose}, std::pair{1, &terse}}) {
        if (bytes->isEmpty())
            continue;
        query.bindValue(0, runId);
        query.bindValue(1, report);
        query.bindValue(2, *bytes);
        if (!query.exec())
            return failed(query);
    }
    return commit();
}

bool HistorySpool::finishRun(const RunRecord &record)
{
    return finish(record, false);
}

bool HistorySpool::adoptRun(const RunRecord &record)
{
    return finish(record, true);
}

// finishRun() and adoptRun() share this. Both write the whole record and drop any open rows of its
// run id in one transaction, so a run is never both open and queued.
bool HistorySpool::finish(const RunRecord &record, bool adopting)
{
    if (!open())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    QSqlQuery query(db);
    // The end of a run is worth waiting for the disk: it is kept even through a power cut that follows.
    query.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    // The guard puts the cheaper sync mode back on every return, failures included.
    const auto restore = qScopeGuard([&] { QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL")); });
    if (!begin())
        return false;
    if (adopting) {
        // Adopted before, it may have been sealed and sent since: sealed again it would take a second place in
        // the chain that no record in the history holds.
        query.prepare(QStringLiteral("INSERT OR IGNORE INTO spool_adopted (run_id) VALUES (?)"));
        query.addBindValue(record.runId);
        if (!query.exec())
            return failed(query);
        // No row inserted means this run id was adopted before, so nothing is queued again; the
        // empty transaction is committed and the call still succeeds.
        if (query.numRowsAffected() == 0)
            return commit();
    }
    RunRecord finished = record;
    // A record already sealed, as one adopted from the overflow file may be, keeps its seal;
    // seal() rolls the transaction back when it fails.
    if (m_key && !finished.seal.isSealed() && !seal(finished))
        return false;
    // The whole record wins over an "interrupted" one that waits under the same run id.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO spool (run_id, record) VALUES (?, CAST(? AS TEXT))"));
    query.addBindValue(finished.runId);
    query.addBindValue(QJsonDocument(recordToJson(finished)).toJson(QJsonDocument::Compact));
    if (!query.exec())
        return failed(query);
    // Its open run, left when the disk refused the end, is not closed as interrupted over it.
    if (!deleteOpenRun(query, record.runId))
        return failed(query);
    if (!commit())
        return false;
    // An adopted record's seal is not reported as this bench's latest.
    if (!adopting)
        m_lastSeal = finished.seal;
    return true;
}

// Runs inside finish()'s transaction, so the chain's head moves only if the record is queued too;
// a later failure rolls both back. The bench is registered on first use, and its head then reads
// position 0 and an empty hash, so its first record gets position 1 with an empty previous hash;
// the next gets 2 and the first record's hash.
bool HistorySpool::seal(RunRecord &record)
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    const QString fingerprint = m_key->fingerprint();
    const BenchRecord bench{fingerprint, m_key->publicKey(), QDateTime::currentDateTimeUtc(), QString()};
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO spool_benches (fingerprint, public_key, created, note) "
                                 "VALUES (?, ?, ?, '')"));
    query.addBindValue(fingerprint);
    query.addBindValue(QString::fromLatin1(bench.publicKey.toBase64()));
    query.addBindValue(bench.created.toString(Qt::ISODateWithMs));
    if (!query.exec())
        return failed(query);
    query.prepare(QStringLiteral("SELECT head_position, head_hash FROM spool_benches WHERE fingerprint = ?"));
    query.addBindValue(fingerprint);
    if (!query.exec() || !query.next())
        return failed(query);
    const qint64 position = query.value(0).toLongLong() + 1;
    const QByteArray previous = QByteArray::fromHex(query.value(1).toString().toLatin1());
    // Releases the SELECT's result before the same query object is prepared again.
    query.finish();
    if (!sealRecord(record, *m_key, position, previous)) {
        m_error = QStringLiteral("The run's record cannot be sealed: libcrypto failed");
        QSqlDatabase::database(m_name, false).rollback();
        return false;
    }
    query.prepare(QStringLiteral("UPDATE spool_benches SET head_position = ?, head_hash = ? WHERE fingerprint = ?"));
    query.addBindValue(position);
    query.addBindValue(QString::fromLatin1(record.seal.hash.toHex()));
    query.addBindValue(fingerprint);
    // Returns true when the head moved; otherwise failed() records the error, rolls back and gives
    // false.
    return query.exec() || failed(query);
}

// INSERT OR IGNORE leaves a known bench's row, and with it its chain head, as it was. No
// transaction is opened.
bool HistorySpool::addBench(const BenchRecord &bench)
{
    if (!open())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO spool_benches (fingerprint, public_key, created, note) "
                                 "VALUES (?, ?, ?, ?)"));
    query.addBindValue(bench.fingerprint);
    query.addBindValue(QString::fromLatin1(bench.publicKey.toBase64()));
    query.addBindValue(bench.created.toUTC().toString(Qt::ISODateWithMs));
    query.addBindValue(bench.note.isNull() ? QString(QLatin1String("")) : bench.note);
    if (query.exec())
        return true;
    m_error = query.lastError().text();
    return false;
}

// With no file yet, an empty list is returned without creating one; nullopt means the spool could
// not be read. Dates are stored as UTC ISO text of one format, so ordering by the text orders by
// time.
std::optional<QList<BenchRecord>> HistorySpool::benches()
{
    QList<BenchRecord> benches;
    if (!QFile::exists(m_fileName))
        return benches;
    if (!open())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (!query.exec(QStringLiteral("SELECT fingerprint, public_key, created, note FROM spool_benches "
                                   "ORDER BY created"))) {
        m_error = query.lastError().text();
        return std::nullopt;
    }
    while (query.next())
        benches << BenchRecord{query.value(0).toString(), QByteArray::fromBase64(query.value(1).toString().toLatin1()),
                               QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs).toUTC(),
                               query.value(3).toString()};
    return benches;
}

int HistorySpool::openCount()
{
    return rowCount(QStringLiteral("spool_open"));
}

// Empty without a file. All open runs are read before any is closed, so no SELECT stays open while
// closeOne() writes. Ordered by last activity, they join the queue in that order. The first
// failure returns nullopt; runs closed before it stay closed.
std::optional<QStringList> HistorySpool::closeInterrupted()
{
    QStringList messages;
    if (!QFile::exists(m_fileName))
        return messages;
    if (!open())
        return std::nullopt;
    QList<std::pair<QString, QByteArray>> runs;
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT run_id, CAST(record AS BLOB) FROM spool_open ORDER BY last_seen"))) {
            m_error = query.lastError().text();
            return std::nullopt;
        }
        while (query.next())
            runs << std::pair{query.value(0).toString(), query.value(1).toByteArray()};
    }
    for (const auto &[runId, start] : runs) {
        if (!closeOne(runId, start, &messages))
            return std::nullopt;
    }
    return messages;
}

// A header that does not parse is moved whole to spool_damaged with its rows deleted, and the next
// open run is still closed.
bool HistorySpool::closeOne(const QString &runId, const QByteArray &start, QStringList *messages)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    std::optional<RunRecord> record = recordFromJson(QJsonDocument::fromJson(start).object());
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!record) {
        // Kept as it was for recovery by hand, out of the way of every later run.
        if (!begin())
            return false;
        query.prepare(QStringLiteral("INSERT INTO spool_damaged (run_id, record) VALUES (?, CAST(? AS TEXT))"));
        query.addBindValue(runId);
        query.addBindValue(start);
        if (!query.exec())
            return failed(query);
        if (!deleteOpenRun(query, runId))
            return failed(query);
        if (!commit())
            return false;
        *messages << QStringLiteral("Interrupted run %1 cannot be read; it was set aside in the spool's table "
                                    "spool_damaged")
                         .arg(runId);
        return true;
    }
    query.prepare(QStringLiteral("SELECT last_seen FROM spool_open WHERE run_id = ?"));
    query.addBindValue(runId);
    if (!query.exec() || !query.next()) {
        m_error = query.lastError().text();
        return false;
    }
    // The run is taken to have ended at its last activity, the time of its last appended batch.
    record->endedAt = QDateTime::fromString(query.value(0).toString(), Qt::ISODateWithMs).toUTC();
    query.prepare(QStringLiteral("SELECT lap, command, name, passed FROM spool_open_checks WHERE run_id = ? "
                                 "ORDER BY seq"));
    query.addBindValue(runId);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return false;
    }
    record->checks.clear();
    int laps = 0;
    int failures = 0;
    while (query.next()) {
        const RecordedCheck check{query.value(0).toInt(), query.value(1).toInt(), query.value(2).toString(),
                                  query.value(3).toInt() != 0};
        // Laps are counted from 0, so verdicts on laps 0, 0, 1 and 2 give laps = 3 and failures
        // the number of failed verdicts among them.
        laps = std::max(laps, check.lap + 1);
        failures += check.passed ? 0 : 1;
        record->checks << check;
    }
    query.prepare(QStringLiteral("SELECT report, chunk FROM spool_open_text WHERE run_id = ? ORDER BY seq"));
    query.addBindValue(runId);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return false;
    }
    record->verboseReport.clear();
    record->terseReport.clear();
    while (query.next())
        (query.value(0).toInt() == 0 ? record->verboseReport : record->terseReport) += query.value(1).toByteArray();
    record->outcome = RunOutcome::Interrupted;
    record->laps = laps;
    record->failures = failures;
    // Releases the last read before finishRun() writes in its own transaction.
    query.finish();
    // Goes through finishRun(), so an interrupted run is sealed like any other and its open rows
    // are deleted in the same transaction.
    if (!finishRun(*record))
        return false;
    *messages << QStringLiteral("run of SN %1 started %2 was interrupted; it is kept with the %3 verdict(s) it had")
                     .arg(record->serialNumber, record->startedAt.toString(Qt::ISODate))
                     .arg(record->checks.size());
    return true;
}

// INSERT OR IGNORE leaves a run id already queued in its place and still returns true. Unlike
// finish(), the record is stored as given, without a seal.
bool HistorySpool::add(const RunRecord &record)
{
    if (!open())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    // The record's JSON goes in as the UTF-8 it is written in, stored as text: a long run's reports make no
    // trip through UTF-16.
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO spool (run_id, record) VALUES (?, CAST(? AS TEXT))"));
    query.addBindValue(record.runId);
    query.addBindValue(QJsonDocument(recordToJson(record)).toJson(QJsonDocument::Compact));
    if (query.exec())
        return true;
    m_error = query.lastError().text();
    return false;
}

// Returns nothing without a file, and does not create one. Damaged rows are set aside as they are
// met; when a whole batch was damaged the next batch is read, so with limit 1, a damaged seq 4 and
// a readable seq 5, the first pass sets 4 aside and the second returns 5. A failed read or
// setAside returns what was gathered so far.
QList<HistorySpool::Entry> HistorySpool::oldest(int limit)
{
    QList<Entry> entries;
    if (!QFile::exists(m_fileName) || !open())
        return entries;
    for (;;) {
        QList<qint64> damaged;
        {
            QSqlQuery query(QSqlDatabase::database(m_name, false));
            query.prepare(QStringLiteral("SELECT seq, CAST(record AS BLOB) FROM spool ORDER BY seq LIMIT ?"));
            query.addBindValue(limit);
            if (!query.exec()) {
                m_error = query.lastError().text();
                return entries;
            }
            while (query.next()) {
                const qint64 seq = query.value(0).toLongLong();
                const auto record = recordFromJson(QJsonDocument::fromJson(query.value(1).toByteArray()).object());
                if (record)
                    entries << Entry{seq, *record};
                else
                    damaged << seq;
            }
        }
        for (const qint64 seq : damaged) {
            if (!setAside(seq))
                return entries;
        }
        // A batch of nothing but damaged records says nothing about what follows them.
        if (!entries.isEmpty() || damaged.isEmpty())
            return entries;
    }
}

// The row keeps its seq in spool_damaged, replacing one of the same seq there, and leaves the
// queue in the same transaction. The message waits in m_setAside until takeSetAside().
bool HistorySpool::setAside(qint64 seq)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    QSqlQuery query(db);
    db.transaction();
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO spool_damaged (seq, run_id, record) "
                                 "SELECT seq, run_id, record FROM spool WHERE seq = ?"));
    query.addBindValue(seq);
    bool done = query.exec();
    if (done) {
        query.prepare(QStringLiteral("DELETE FROM spool WHERE seq = ?"));
        query.addBindValue(seq);
        done = query.exec();
    }
    if (!done || !db.commit()) {
        m_error = query.lastError().text();
        db.rollback();
        return false;
    }
    m_setAside << QStringLiteral("Spooled record %1 cannot be read; it was set aside in the spool's table "
                                 "spool_damaged")
                      .arg(seq);
    return true;
}

// Hands over the messages gathered since the last call and empties the list, so each is reported
// once.
QStringList HistorySpool::takeSetAside()
{
    return std::exchange(m_setAside, {});
}

// Deleting a seq that is no longer there still succeeds.
bool HistorySpool::remove(qint64 seq)
{
    if (!open())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(QStringLiteral("DELETE FROM spool WHERE seq = ?"));
    query.addBindValue(seq);
    if (query.exec())
        return true;
    m_error = query.lastError().text();
    return false;
}

int HistorySpool::count()
{
    return rowCount(QStringLiteral("spool"));
}

// 0 without a file, so counting never creates one; -1 when the file cannot be opened or read,
// which record() treats as a spool with no order to keep. The table name is joined into the SQL
// and comes only from count() and openCount().
int HistorySpool::rowCount(const QString &table)
{
    if (!QFile::exists(m_fileName))
        return 0;
    if (!open())
        return -1;
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !query.next()) {
        m_error = query.lastError().text();
        return -1;
    }
    return query.value(0).toInt();
}
