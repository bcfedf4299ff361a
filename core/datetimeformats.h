#pragma once

#include <QLocale>
#include <QString>

// Program-wide date-time settings that an empty picture falls back on, and the locale that names the
// months. The tester information screen replaces the short date with "mm'/'dd'/'yy'" once it has read a
// calibration date; it stays so until the program ends.
class DateTimeFormats
{
public:
    static DateTimeFormats &instance();

    // ISO order on Linux by default: the program has no system short date of its own to follow.
    static QString defaultShortDate() { return QStringLiteral("yyyy'-'mm'-'dd'"); }
    static QString defaultLongTime() { return QStringLiteral("hh':'nn':'ss'"); }

    QString shortDate() const { return m_shortDate; }
    void setShortDate(const QString &picture) { m_shortDate = picture; }
    QString longTime() const { return m_longTime; }
    void setLongTime(const QString &picture) { m_longTime = picture; }
    QLocale locale() const { return m_locale; }
    void setLocale(const QLocale &locale) { m_locale = locale; }

    // Back to the start-up state (tests).
    void reset();

private:
    DateTimeFormats();

    QString m_shortDate;
    QString m_longTime;
    QLocale m_locale;
};
