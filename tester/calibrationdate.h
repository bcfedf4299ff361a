#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// The tester's calibration date as it answers it: month/day[/year], numbers with leading blanks allowed.
// A missing year is today's; a one- or two-digit year falls in the 50 years window ending 49 years after
// today's year; three or four digits are taken as written. An invalid QDate when the text is not a date.
QDate parseCalibrationDate(const QByteArray &text, const QDate &today);

// Whole days between the two dates, whichever comes first.
qint64 calibrationAgeDays(const QDate &calibration, const QDate &today);

// The calibration warning: more than 365 days away in either direction, or no valid date at all.
bool calibrationOverdue(const QDate &calibration, const QDate &today);

// Two-digit month, day and year, as the information screen shows it (03/15/24).
QString formatCalibrationDate(const QDate &date);
