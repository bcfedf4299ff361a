#pragma once

#include <QVariant>

#include <atomic>
#include <memory>
#include <mutex>

class QSqlDatabase;

// Stops, from another thread, what a store's connection is doing: the screen's Cancel, the window's close.
// The store attaches its connection once it is open and detaches it before closing it; a store given an
// interrupt that was cancelled begins no statement and no connection.
class HistoryInterrupt
{
public:
    HistoryInterrupt() = default;
    ~HistoryInterrupt();
    HistoryInterrupt(const HistoryInterrupt &) = delete;
    HistoryInterrupt &operator=(const HistoryInterrupt &) = delete;

    // The statement running now stops on the server too: PostgreSQL's cancel request (sent on a thread of its
    // own, since a stalled server may not answer it), SQLite's interrupt.
    void cancel();
    // For a program about to end, which must not wait on a server that stalls: no later statement or connection
    // begins, and the wait for the server ends at once (the connection's socket is shut; SQLite's interrupt).
    void abandon();
    bool isCancelled() const { return m_cancelled; }

    void attach(const QSqlDatabase &db);
    void detach();

private:
    void cancelLocked();

    std::mutex m_mutex;
    std::atomic<bool> m_cancelled{false};
    QVariant m_handle;                // the driver's PGconn * or sqlite3 *
    std::shared_ptr<void> m_pgCancel; // libpq's cancel data for the attached connection
};
