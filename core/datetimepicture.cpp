/*
 * Turns a picture into text in two passes: tokenize() splits it into quoted literals, am/pm
 * markers, runs of one field letter and single copied characters, then render() prints each token
 * from the date-time and DateTimeFormats' locale. formatPicture() first checks all tokens for
 * am/pm, so every hour token follows the same clock. pickDateTimePicture() reads a fixed table,
 * and formatDateTime() falls back on the shared short date and long time.
 */
#include "datetimepicture.h"

#include "datetimeformats.h"

#include <vector>

namespace {

// One report format choice: its two indexes, and the same picture for display and for a file name,
// where blanks and colons become underscores.
struct PictureRow
{
    int dateIndex;
    int timeIndex;
    const char *display;
    const char *fileName;
};

// Tested in this order wherever a picture is chosen.
const PictureRow pictureRows[] = {
    {0, 0, "dd' 'mmm' 'yyyy' 'hh':'nn' 'am/pm'", "dd'_'mmm'_'yyyy'_'hh'_'nn'_'am/pm'"},
    {0, 1, "dd' 'mmm' 'yyyy' 'hh':'nn'", "dd'_'mmm'_'yyyy'_'hh'_'nn'"},
    {1, 1, "mmm' 'dd' 'yyyy' 'hh':'nn'", "mmm'_'dd'_'yyyy'_'hh'_'nn'"},
    {1, 0, "mmm' 'dd' 'yyyy' 'hh':'nn' 'am/pm'", "mmm'_'dd'_'yyyy'_'hh'_'nn'_'am/pm'"},
};

struct Token
{
    QChar field; // lower-case field letter, 'a' for am/pm, or null for literal text
    int count = 0;
    QString text; // literal text, or the am/pm token as written
};

const QString amPm = QStringLiteral("am/pm");

std::vector<Token> tokenize(const QString &picture)
{
    std::vector<Token> tokens;
    int i = 0;
    const int size = picture.size();
    while (i < size) {
        const QChar c = picture.at(i);
        if (c == u'\'' || c == u'"') {
            // The search starts after the opening quote, so '' gives an empty literal and the
            // quote characters themselves are never copied.
            const int close = picture.indexOf(c, i + 1);
            const int end = close < 0 ? size : close;
            tokens.push_back({QChar(), 0, picture.mid(i + 1, end - i - 1)});
            i = close < 0 ? size : close + 1;
            continue;
        }
        // Matched in any case and kept as written so render() can take its halves; a quoted am/pm
        // is literal text and leaves the hour on the 24-hour clock.
        if (QStringView(picture).mid(i, amPm.size()).compare(amPm, Qt::CaseInsensitive) == 0) {
            tokens.push_back({u'a', 1, picture.mid(i, amPm.size())});
            i += amPm.size();
            continue;
        }
        const QChar field = c.toLower();
        if (QStringView(u"dmyhns").contains(field)) {
            // The run is counted without regard to case, so "Dd" is one day token of count 2.
            int run = 1;
            while (i + run < size && picture.at(i + run).toLower() == field)
                ++run;
            tokens.push_back({field, run, QString()});
            i += run;
            continue;
        }
        tokens.push_back({QChar(), 0, QString(c)});
        ++i;
    }
    return tokens;
}

QString number(int value, int count)
{
    // Two or more only pads to two digits: 5 with count 2 gives "05", while 123 stays "123".
    return count >= 2 ? QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')) : QString::number(value);
}

QString render(const Token &token, const QDateTime &local, bool twelveHour, const QLocale &locale)
{
    const QDate date = local.date();
    const QTime time = local.time();
    switch (token.field.unicode()) {
    case u'd':
        return number(date.day(), token.count);
    case u'm':
        if (token.count == 3)
            return locale.monthName(date.month(), QLocale::ShortFormat);
        if (token.count > 3)
            return locale.monthName(date.month(), QLocale::LongFormat);
        return number(date.month(), token.count);
    case u'y':
        // Counts 1 and 2 both give the last two digits padded, so 2005 gives "05"; three or more
        // give at least four digits.
        if (token.count <= 2)
            return number(date.year() % 100, 2);
        return QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    case u'h': {
        int hour = time.hour();
        if (twelveHour)
            hour = hour % 12 == 0 ? 12 : hour % 12;
        return number(hour, token.count);
    }
    case u'n':
        return number(time.minute(), token.count);
    case u's':
        return number(time.second(), token.count);
    case u'a':
        // The first two characters before noon, else the two after the slash: "AM/PM" at 15:00
        // gives "PM".
        return time.hour() < 12 ? token.text.left(2) : token.text.mid(3, 2);
    default:
        return token.text;
    }
}

QString formatPicture(const QString &picture, const QDateTime &local, const QLocale &locale)
{
    const std::vector<Token> tokens = tokenize(picture);
    bool twelveHour = false;
    for (const Token &token : tokens)
        twelveHour = twelveHour || token.field == u'a';
    QString out;
    for (const Token &token : tokens)
        out += render(token, local, twelveHour, locale);
    return out;
}

} // namespace

std::optional<QString> pickDateTimePicture(int dateIndex, int timeIndex, PictureForm form)
{
    for (const PictureRow &row : pictureRows) {
        if (row.dateIndex != dateIndex || row.timeIndex != timeIndex)
            continue;
        // The first row with both indexes wins; no two rows share a pair.
        return QString::fromLatin1(form == PictureForm::Display ? row.display : row.fileName);
    }
    return std::nullopt;
}

QString logTimePicture()
{
    return QStringLiteral("mmm' 'dd' 'yyyy' 'hh':'nn' 'am/pm'");
}

QString formatDateTime(const QString &picture, const QDateTime &local)
{
    const DateTimeFormats &formats = DateTimeFormats::instance();
    if (!picture.isEmpty())
        return formatPicture(picture, local, formats.locale());
    return formatPicture(formats.shortDate(), local, formats.locale()) + QLatin1Char(' ') +
           formatPicture(formats.longTime(), local, formats.locale());
}
