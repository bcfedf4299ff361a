/*
 * Parses the tester's month/day[/year] text into a QDate, windowing short years against today, and
 * judges how old the date is. Month and day ranges are left to QDate, which gives an invalid date
 * for text such as 13/40.
 */
#include "calibrationdate.h"

#include <QList>

namespace {
constexpr int MaxYearDigits = 4;
// Nine digits stay below 10^9, so toInt cannot overflow an int.
constexpr int MaxFieldDigits = 9;
constexpr int WindowYears = 50;
constexpr qint64 OverdueAfterDays = 365;

// A number with optional leading blanks; *digits tells how many digits it had.
bool parseField(const QByteArray &field, int *value, int *digits)
{
    int i = 0;
    while (i < field.size() && field.at(i) == ' ')
        ++i;
    const QByteArray number = field.mid(i);
    if (number.isEmpty() || number.size() > MaxFieldDigits)
        return false;
    for (char c : number) {
        if (c < '0' || c > '9')
            return false;
    }
    *value = number.toInt();
    *digits = number.size();
    return true;
}

int windowedYear(int twoDigitYear, int currentYear)
{
    const int windowStart = currentYear - WindowYears;
    // With current year 2024 the window starts at 1974: "05" gives 1974 - 74 + 5 = 1905, below the
    // start, so 2005; "99" gives 1999.
    int year = windowStart - windowStart % 100 + twoDigitYear;
    if (year < windowStart)
        year += 100;
    return year;
}
} // namespace

QDate parseCalibrationDate(const QByteArray &text, const QDate &today)
{
    const QList<QByteArray> fields = text.split('/');
    if (fields.size() != 2 && fields.size() != 3)
        return QDate();
    int month = 0;
    int day = 0;
    int digits = 0;
    if (!parseField(fields.at(0), &month, &digits) || !parseField(fields.at(1), &day, &digits))
        return QDate();
    int year = today.year();
    if (fields.size() == 3) {
        // digits now holds the year field's count only, so a five-digit year is rejected.
        if (!parseField(fields.at(2), &year, &digits) || digits > MaxYearDigits)
            return QDate();
        if (digits <= 2)
            year = windowedYear(year, today.year());
    }
    // A three- or four-digit year of 0 is refused; QDate has no year 0.
    if (year < 1)
        return QDate();
    return QDate(year, month, day);
}

qint64 calibrationAgeDays(const QDate &calibration, const QDate &today)
{
    const qint64 days = calibration.daysTo(today);
    return days < 0 ? -days : days;
}

bool calibrationOverdue(const QDate &calibration, const QDate &today)
{
    if (!calibration.isValid())
        return true;
    return calibrationAgeDays(calibration, today) > OverdueAfterDays;
}

QString formatCalibrationDate(const QDate &date)
{
    return date.toString(QStringLiteral("MM/dd/yy"));
}
