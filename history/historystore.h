#pragma once

#include "historyconnection.h"
#include "historyfilter.h"
#include "runrecord.h"

#include <QString>
#include <QVariantList>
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
