/*
 * Writes entries to a log file and moves it aside to log_old.txt in the same folder once it grows
 * too large. append() writes raw bytes or a formatted entry, and the start and close entries use
 * the fixed log picture; rotate() decides from the size and, below it, from a line count.
 */
#include "eventlog.h"

#include "datetimepicture.h"
#include "filereplacement.h"
#include "programfolder.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// Counts lines as a line list would: every CR LF, lone CR and lone LF ends one, and text after the last
// line end is one more. Stops counting once past `limit`; nullopt when the file cannot be read.
std::optional<qint64> countLines(const QString &fileName, qint64 limit)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    qint64 lines = 0;
    bool afterCr = false;
    bool atLineStart = true;
    char buffer[65536];
    // The limit is checked after each 64 KiB read, and afterCr carries across reads so a CR LF
    // split between them counts once. For "a\r\nb": the CR counts 1, the LF is skipped, the
    // trailing "b" adds 1, giving 2; an empty file gives 0.
    while (lines <= limit) {
        const qint64 got = file.read(buffer, sizeof buffer);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        for (qint64 i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (c == '\n' && afterCr) {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            atLineStart = c == '\r' || c == '\n';
            if (atLineStart)
                ++lines;
        }
    }
    if (!atLineStart)
        ++lines;
    return lines;
}

} // namespace

QString EventLog::defaultFileName()
{
    return programFolder() + QStringLiteral("log.txt");
}

EventLog::EventLog(const QString &fileName) : m_fileName(fileName) {}

QString EventLog::oldFileName() const
{
    const QString name = QFileInfo(m_fileName).fileName();
    // Keeps the folder part with its separator: "/x/log.txt" gives "/x/log_old.txt".
    return m_fileName.left(m_fileName.size() - name.size()) + QStringLiteral("log_old.txt");
}

bool EventLog::append(const QByteArray &entry) const
{
    return appendToFile(m_fileName, entry);
}

bool EventLog::append(const char *format, std::initializer_list<LogArg> args) const
{
    return append(formatLogEntry(format, args));
}

bool EventLog::appendStarted(const QDateTime &local) const
{
    return append("Software started %s\r\n\r\n", {formatDateTime(logTimePicture(), local)});
}

bool EventLog::appendClosed(const QDateTime &local) const
{
    return append("Software closed %s\r\n\r\n", {formatDateTime(logTimePicture(), local)});
}

LogRotation EventLog::rotate() const
{
    const QFileInfo info(m_fileName);
    // A file over rotationBytes rotates without counting; otherwise only more than rotationLines
    // lines rotates it, and a missing or unreadable file reports Unreadable.
    if (!info.isFile() || info.size() <= rotationBytes) {
        const std::optional<qint64> lines = countLines(m_fileName, rotationLines);
        if (!lines)
            return LogRotation::Unreadable;
        if (*lines <= rotationLines)
            return LogRotation::Kept;
    }
    const QString old = oldFileName();
    if (QFileInfo::exists(old))
        QFile::remove(old);
    return QFile::rename(m_fileName, old) ? LogRotation::Rotated : LogRotation::Kept;
}
