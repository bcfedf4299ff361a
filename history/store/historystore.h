#pragma once

#include "history/record/runrecord.h"
#include "history/seal/recordseal.h"
#include "historyconnection.h"
#include "historyfilter.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class HistoryInterrupt;
class QSqlDatabase;

// How long a bench waits for the history database before the record waits in the spool instead: for a server
// to answer a connection, for one statement, for a lock another bench holds.
namespace HistoryTimeouts {
constexpr int connectS = 3;
constexpr int statementMs = 10000;
constexpr int lockMs = 3000;
} // namespace HistoryTimeouts

// The history database through Qt SQL, SQLite or PostgreSQL alike. Opening migrates the schema forward.
// A write that fails closes the connection; the next open() connects anew.
class HistoryStore
{
public:
    enum class Write { Stored, AlreadyStored, Failed };

    explicit HistoryStore(const HistoryConnection &connection);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    bool open();
    bool isOpen() const;
    void close();
    QString lastError() const { return m_error; }
    const HistoryConnection &connection() const { return m_connection; }
    // Lets another thread stop what the store is doing; an interrupt that was used makes open() fail.
    void setInterrupt(std::shared_ptr<HistoryInterrupt> interrupt) { m_interrupt = std::move(interrupt); }

    // One run and its verdicts in one transaction; a run id already stored is left as it is.
    Write record(const RunRecord &record);
    // Matching runs, newest first; nullopt when the database cannot answer.
    std::optional<QList<RunSummary>> search(const HistoryFilter &filter);
    std::optional<RunRecord> load(const QString &runId);
    // The rows of one reading statement, prepared, with `values` bound in order: for the shop's figures, whose
    // statements differ by engine. nullopt when the database cannot answer.
    std::optional<QList<QVariantList>> rows(const QString &statement, const QVariantList &values);
    // A bench's key, registered once; a fingerprint already registered is left as it is.
    bool registerBench(const BenchRecord &bench);
    std::optional<QList<BenchRecord>> benches();
    // Every record's run id, serial number and seal (its public key left out), without reports or verdicts:
    // enough to follow the benches' chains. Records from before sealing come with an empty seal.
    std::optional<QList<RunRecord>> seals();
    // Every sealed record whole, one after the other in run id order, handed to `use` (which returns false to
    // stop); only `runId` or only the records of `bench` when given. The bench's public key is not filled in.
    bool forEachSealed(const std::function<bool(const RunRecord &)> &use, const QString &runId = QString(),
                       const QString &bench = QString());
    // The same records for checking their seals: on SQLite read with SQLite's own calls, their verdicts already
    // written as the seal's form writes them. A record whose verdicts lie away from the others in the file
    // (only hand edits leave them so) is handed a second time, whole, after all the others: the last record
    // handed for a run id is the one to go by.
    bool forEachSealedToCheck(const std::function<bool(SealedRecord &&)> &use, const QString &runId = QString(),
                              const QString &bench = QString());

private:
    QSqlDatabase database() const;
    bool fail(const QString &error);
    // The interrupt was used; nothing more is begun.
    bool cancelled();
    bool insertChecks(const RunRecord &record);

    HistoryConnection m_connection;
    std::shared_ptr<HistoryInterrupt> m_interrupt;
    QString m_name;
    QString m_error;
};
