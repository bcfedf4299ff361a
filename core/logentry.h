#pragma once

#include <QByteArray>
#include <QString>

#include <initializer_list>

// One argument of a log entry. Texts are written in Latin-1, one byte per character, with '?' for every
// character outside it; numbers in decimal.
class LogArg
{
public:
    LogArg(const QString &text);
    LogArg(const char *utf8);
    LogArg(int value);
    LogArg(qint64 value);

    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// printf-style entry: "%s" and "%d" take the next argument, "%%" is one percent sign, anything else is
// copied byte for byte (the "\r\n" of a format stays CR LF). A missing argument adds nothing, so a wrong
// format can garble an entry but never read past the arguments.
QByteArray formatLogEntry(const char *format, std::initializer_list<LogArg> args = {});
