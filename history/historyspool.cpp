/*
 * Keeps records that could not reach the history in a local SQLite file and hands them back oldest
 * first. Each spool owns its own named Qt SQL connection, which add, oldest, remove and count open
 * on demand and the destructor closes. Records go in as compact JSON under an autoincrement seq,
 * so seq order is arrival order, and a sender deletes each entry by its seq once it is stored. A
 * record that no longer parses is moved to a side table and reported through takeSetAside.
 */
#include "historyspool.h"

#include "runrecordjson.h"

#include <QAtomicInt>
#include <QFile>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <utility>

namespace {
// Gives each spool a distinct connection name, because Qt SQL registers connections by name for
// the whole process; two spools on one file never share one.
QAtomicInt spoolCounter;
}

HistorySpool::HistorySpool(const QString &fileName)
    : m_fileName(fileName), m_name(QStringLiteral("veko-history-spool-%1").arg(spoolCounter.fetchAndAddOrdered(1)))
{}

HistorySpool::~HistorySpool()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    // The handle is a temporary, so no copy of it is alive when removeDatabase drops the
    // connection.
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

bool HistorySpool::open()
{
    if (QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen())
        return true;
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(m_fileName);
    // SQLite waits up to five seconds for a lock another connection holds before a statement
    // fails.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        m_error = db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    // The UNIQUE run_id makes add's INSERT OR IGNORE keep only the first record of a run id;
    // adding it again returns true and changes nothing. spool_damaged has no autoincrement, so a
    // row there keeps the seq it had in spool.
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS spool (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                                   "run_id TEXT NOT NULL UNIQUE, record TEXT NOT NULL)")) ||
        !query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS spool_damaged (seq INTEGER PRIMARY KEY, "
                                   "run_id TEXT, record TEXT)"))) {
        m_error = query.lastError().text();
        db.close();
        return false;
    }
    return true;
}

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

QList<HistorySpool::Entry> HistorySpool::oldest(int limit)
{
    QList<Entry> entries;
    // A spool file that does not exist is not opened, because opening an SQLite file creates it;
    // an empty list comes back instead.
    if (!QFile::exists(m_fileName) || !open())
        return entries;
    // Example with limit 10: ten damaged rows are set aside and the next ten are read; three good
    // rows and two damaged ones return the three, without refilling the batch.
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
                const auto record =
                    recordFromJson(QJsonDocument::fromJson(query.value(1).toByteArray()).object());
                if (record)
                    entries << Entry{seq, *record};
                else
                    damaged << seq;
            }
        }
        for (const qint64 seq : damaged) {
            // A record that cannot be set aside stays in spool, and the entries read so far are
            // returned.
            if (!setAside(seq))
                return entries;
        }
        // A batch of nothing but damaged records says nothing about what follows them.
        if (!entries.isEmpty() || damaged.isEmpty())
            return entries;
    }
}

bool HistorySpool::setAside(qint64 seq)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    QSqlQuery query(db);
    // Copy and delete commit together, so a record is never in both tables or in neither; INSERT
    // OR REPLACE overwrites a damaged row already kept under the same seq.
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

QStringList HistorySpool::takeSetAside()
{
    // Returns the messages and leaves the list empty, so each one is reported only once.
    return std::exchange(m_setAside, {});
}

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
    // No file means nothing waits: 0, not the -1 of a spool that cannot be read.
    if (!QFile::exists(m_fileName))
        return 0;
    if (!open())
        return -1;
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM spool")) || !query.next()) {
        m_error = query.lastError().text();
        return -1;
    }
    return query.value(0).toInt();
}
