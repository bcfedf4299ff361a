#pragma once

#include "history/record/runrecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Every run's record on its way to the history database, kept in an SQLite file in the program folder: written
// ahead while the run goes (openRun at its header, its verdicts and report lines in batches, finishRun at its
// end), then queued in the order the runs finished until the database takes them. A run id is kept at most once.
// With the bench's key given, every record is sealed as it is finished, chained to the one finished before:
// the spool keeps the head of each key's chain.
class BenchKey;
class QSqlQuery;

class HistorySpool
{
public:
    struct Entry
    {
        qint64 seq = 0;
        RunRecord record;
    };

    explicit HistorySpool(const QString &fileName);
    ~HistorySpool();
    HistorySpool(const HistorySpool &) = delete;
    HistorySpool &operator=(const HistorySpool &) = delete;

    bool add(const RunRecord &record);

    // Seals every record finishRun() finishes from now on.
    void setSealKey(std::shared_ptr<const BenchKey> key) { m_key = std::move(key); }
    // The keys this spool sealed with (or was given to), oldest first; registered with the database before
    // their records.
    std::optional<QList<BenchRecord>> benches();
    // Registers a key with how it came about, when the spool does not know it yet.
    bool addBench(const BenchRecord &bench);

    // A run whose header is written: its record so far (no verdicts), kept until finishRun() replaces it.
    bool openRun(const RunRecord &start);
    // What an open run added since the last call: its verdicts from number `firstSeq` (counted from 0) on and
    // the new bytes of both reports.
    bool appendToRun(const QString &runId, int firstSeq, const QList<RecordedCheck> &checks, const QByteArray &verbose,
                     const QByteArray &terse, const QDateTime &at);
    // The whole record takes the open run's place in the queue, in one transaction.
    bool finishRun(const RunRecord &record);
    // A whole record kept outside the spool at an earlier close joins the queue as finishRun() would queue it
    // (sealed now, taking the place of its open run), once: a move cut short after this leaves it in place.
    bool adoptRun(const RunRecord &record);
    // Runs left open by a program that ended without finishing them are queued as "interrupted" with the
    // verdicts and report lines they had. One message per run.
    std::optional<QStringList> closeInterrupted();
    // Runs open now.
    int openCount();
    // The oldest `limit` entries, oldest first. A record that cannot be read back could never be sent and would
    // hold the queue for ever: it is moved to the file's spool_damaged table, kept there for recovery by hand,
    // and named by takeSetAside().
    QList<Entry> oldest(int limit);
    bool remove(qint64 seq);
    // -1 when the spool cannot be read.
    int count();
    QString lastError() const { return m_error; }
    // One message per record set aside since the last call.
    QStringList takeSetAside();
    QString fileName() const { return m_fileName; }
    // The seal finishRun() gave the last record it finished; empty when it sealed none.
    RecordSeal lastSeal() const { return m_lastSeal; }

private:
    bool open();
    bool setAside(qint64 seq);
    bool begin();
    bool commit();
    bool failed(const QSqlQuery &query);
    int rowCount(const QString &table);
    // Within an open transaction, which it commits.
    bool appendRows(const QString &runId, int firstSeq, const QList<RecordedCheck> &checks, const QByteArray &verbose,
                    const QByteArray &terse, const QDateTime &at);
    bool closeOne(const QString &runId, const QByteArray &start, QStringList *messages);
    bool finish(const RunRecord &record, bool adopting);
    // Within an open transaction: seals the record as the next of the key's chain and moves the chain's head.
    bool seal(RunRecord &record);

    QString m_fileName;
    QString m_name;
    QString m_error;
    QStringList m_setAside;
    std::shared_ptr<const BenchKey> m_key;
    RecordSeal m_lastSeal;
};
