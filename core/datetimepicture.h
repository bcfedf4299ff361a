#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Date-time pictures of reports, log entries and proposed file names, and the formatter of the picture
// language they are written in.
//
// Picture language (letters in either case): d dd day; m mm month number; mmm mmmm month name, short and
// long, from DateTimeFormats' locale; yy yyyy year; h hh hour; n nn minutes; s ss seconds; am/pm. A run
// of one letter gives the number without padding, two (or more) letters two digits; yyy counts as yyyy.
// The hour is on the 12-hour clock (12, 01-11) when the picture holds am/pm anywhere outside quotes;
// am/pm prints the first or the second half as written (am/pm -> "am", AM/PM -> "PM"). Text between
// apostrophes or double quotes is copied, an unclosed quote copies the rest (so a lone apostrophe at the
// end adds nothing), and any other character is copied as it is. "mm" is always the month; minutes are
// "nn".

enum class PictureForm { Display, FileName };

// The picture for the report format's date index (0 "DD MMM YYYY", 1 "MMM DD YYYY") and time index
// (0 "12 hour AM/PM", 1 "24 hour"); no picture for an index outside 0-1.
std::optional<QString> pickDateTimePicture(int dateIndex, int timeIndex, PictureForm form);

// The fixed picture of the event log's start and close entries.
QString logTimePicture();

// An empty picture formats as DateTimeFormats' short date, one blank, its long time.
QString formatDateTime(const QString &picture, const QDateTime &local);
