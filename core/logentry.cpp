/*
 * Builds event-log entries as raw bytes: each LogArg turns into its bytes once, when it is
 * constructed, and formatLogEntry walks the format and splices those bytes in order at each %s or
 * %d.
 */
#include "logentry.h"

#include "singlebytetext.h"

#include <cstring>

LogArg::LogArg(const QString &text) : m_bytes(toSingleByte(text, latin1Highest)) {}

LogArg::LogArg(const char *utf8) : LogArg(QString::fromUtf8(utf8)) {}

LogArg::LogArg(int value) : m_bytes(QByteArray::number(value)) {}

LogArg::LogArg(qint64 value) : m_bytes(QByteArray::number(value)) {}

QByteArray formatLogEntry(const char *format, std::initializer_list<LogArg> args)
{
    QByteArray out;
    auto next = args.begin();
    const size_t size = std::strlen(format);
    for (size_t i = 0; i < size; ++i) {
        const char c = format[i];
        const char directive = i + 1 < size ? format[i + 1] : '\0';
        // A lone '%' at the end, or one before any other character, is copied as it is, so "%x"
        // stays "%x".
        if (c != '%' || (directive != 's' && directive != 'd' && directive != '%')) {
            out.append(c);
            continue;
        }
        ++i;
        if (directive == '%') {
            out.append('%');
            continue;
        }
        // Extra arguments are ignored; "%s=%d%%" with {"a", 5} gives "a=5%".
        if (next == args.end())
            continue;
        out.append(next->bytes());
        ++next;
    }
    return out;
}
