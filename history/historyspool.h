#pragma once

#include "runrecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// Records that could not reach the history database, kept in an SQLite file in the program folder in the
// order they came. A run id is kept at most once.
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

private:
    bool open();
    bool setAside(qint64 seq);

    QString m_fileName;
    QString m_name;
    QString m_error;
    QStringList m_setAside;
};
