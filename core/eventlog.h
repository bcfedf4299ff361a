#pragma once

#include "logentry.h"

#include <QDateTime>
#include <QString>

enum class LogRotation {
    Kept,      // short enough, or the move failed (tried again at the next run)
    Rotated,   // log.txt became log_old.txt
    Unreadable // missing or cannot be opened: the caller shows "Can't rename log file" and goes on
};

// The event log: one entry per append, the file opened, written and closed each time so that it can be
// read or uploaded while the program runs. An entry that cannot be written is dropped without a message;
// append() says so only for callers that want to know.
class EventLog
{
public:
    static constexpr int rotationLines = 10000;
    // A log whose entries lack line ends never reaches rotationLines; this size rotates it as well.
    static constexpr qint64 rotationBytes = qint64(10) * 1024 * 1024;

    // LogFileName: program folder + "log.txt".
    static QString defaultFileName();

    explicit EventLog(const QString &fileName = defaultFileName());

    QString fileName() const { return m_fileName; }
    // "log_old.txt" beside the log.
    QString oldFileName() const;

    bool append(const QByteArray &entry) const;
    bool append(const char *format, std::initializer_list<LogArg> args) const;

    // "Software started <time>" / "Software closed <time>", each followed by an empty line.
    bool appendStarted(const QDateTime &local = QDateTime::currentDateTime()) const;
    bool appendClosed(const QDateTime &local = QDateTime::currentDateTime()) const;

    // Called at every run start: a log of more than rotationLines lines or rotationBytes bytes replaces
    // log_old.txt. Lines are counted in chunks, never reading the whole log into memory.
    LogRotation rotate() const;

private:
    QString m_fileName;
};
