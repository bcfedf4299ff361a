#pragma once

#include "historyspool.h"
#include "historystore.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Keeps every run: straight into the history database when it answers, otherwise into the spool, from
// where flush() sends the waiting records in their order. The run id makes a resend harmless, so a record
// reaches the database exactly once even when the program stops between the write and the spool's clean-up.
class HistoryRecorder
{
public:
    struct Result
    {
        bool stored = false;  // in the database now
        bool kept = false;    // in the database or waiting in the spool
        int waiting = 0;      // records in the spool
        QString error;        // why the database or the spool refused, when one did
        QStringList setAside; // damaged spooled records moved out of the queue, one message each
        struct Sent
        {
            QString runId;
            QString serialNumber;
            QDateTime startedAt;
        };
        QList<Sent> sent; // spooled records the database took, oldest first
    };

    explicit HistoryRecorder(const QString &programFolder);
    HistoryRecorder(const HistoryConnection &connection, const QString &spoolFile);

    Result record(const RunRecord &record);
    // Sends what waits, oldest first, and stops at the first refusal so the order is kept.
    Result flush();
    // Moves the records kept in `overflowFile` at an earlier close into the spool's queue. One message per
    // record moved, record set aside, or refusal of the spool (which ends the move until the next time).
    QStringList adoptOverflow(const QString &overflowFile);
    int waiting() { return m_spool.count(); }
    HistorySpool &spool() { return m_spool; }
    HistoryStore &store() { return m_store; }

private:
    HistoryStore m_store;
    HistorySpool m_spool;
};

// "history_spool.sqlite" in the program folder.
QString historySpoolFile(const QString &programFolder);

// Where a record the program folder's disk refused at close is kept until the next start: a file of that
// folder's own in the user's state folder ($XDG_STATE_HOME, else ~/.local/state), which is often on another
// disk and has some room left when the program folder's has none.
QString historyOverflowFile(const QString &programFolder);

// Keeps `record` in the overflow file; false with why.
bool keepInOverflow(const RunRecord &record, const QString &overflowFile, QString *error);
