/*
 * Checks the date-time pictures: which picture a date index and a time index pick for display and
 * for file names, and how formatDateTime reads letters, quotes and am/pm. It also covers an empty
 * picture and a different locale. Each test starts from reset formats and the C locale, so the
 * results do not depend on the machine.
 */
#include "core/datetimeformats.h"
#include "core/datetimepicture.h"

#include <QTest>

namespace {
// One fixed day, so that only the time of day changes between rows.
QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2018, 5, 15), QTime(hour, minute, second));
}
} // namespace

class TestDateTimePicture : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The formats are one shared instance, so without a reset a setShortDate or setLocale in
        // one test would carry over into the next.
        DateTimeFormats::instance().reset();
        DateTimeFormats::instance().setLocale(QLocale::c());
    }

    void pickedPictures_data()
    {
        QTest::addColumn<int>("dateIndex");
        QTest::addColumn<int>("timeIndex");
        QTest::addColumn<PictureForm>("form");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");

        const auto d = PictureForm::Display;
        const auto f = PictureForm::FileName;
        // Date index 0 puts the day first and index 1 the month first. Time index 0 is 12-hour
        // with am/pm and index 1 is 24-hour, so 14:07 becomes 02:07 pm or 14:07.
        QTest::newRow("0/0 display") << 0 << 0 << d << at(14, 7) << "15 May 2018 02:07 pm";
        QTest::newRow("0/1 display") << 0 << 1 << d << at(14, 7) << "15 May 2018 14:07";
        QTest::newRow("1/1 display") << 1 << 1 << d << at(14, 7) << "May 15 2018 14:07";
        QTest::newRow("1/0 display") << 1 << 0 << d << at(14, 7) << "May 15 2018 02:07 pm";
        // The file-name form gives the same text with its spaces and colons turned into
        // underscores.
        QTest::newRow("0/0 file name") << 0 << 0 << f << at(14, 7) << "15_May_2018_02_07_pm";
        QTest::newRow("0/1 file name") << 0 << 1 << f << at(14, 7) << "15_May_2018_14_07";
        QTest::newRow("1/1 file name") << 1 << 1 << f << at(14, 7) << "May_15_2018_14_07";
        QTest::newRow("1/0 file name") << 1 << 0 << f << at(14, 7) << "May_15_2018_02_07_pm";
        // Midnight and noon are the edges of the 12-hour clock: 00:30 reads 12:30 am, and 12:00
        // reads 12:00 pm.
        QTest::newRow("00:30 12-hour") << 1 << 0 << d << at(0, 30) << "May 15 2018 12:30 am";
        QTest::newRow("00:30 24-hour") << 1 << 1 << d << at(0, 30) << "May 15 2018 00:30";
        QTest::newRow("noon 12-hour") << 0 << 0 << d << at(12, 0) << "15 May 2018 12:00 pm";
        QTest::newRow("noon 24-hour") << 0 << 1 << d << at(12, 0) << "15 May 2018 12:00";
        QTest::newRow("11:59 12-hour") << 0 << 0 << d << at(11, 59) << "15 May 2018 11:59 am";
        QTest::newRow("23:59 12-hour file name") << 0 << 0 << f << at(23, 59) << "15_May_2018_11_59_pm";
    }
    void pickedPictures()
    {
        QFETCH(int, dateIndex);
        QFETCH(int, timeIndex);
        QFETCH(PictureForm, form);
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        const std::optional<QString> picture = pickDateTimePicture(dateIndex, timeIndex, form);
        QVERIFY(picture);
        QCOMPARE(formatDateTime(*picture, when), expected);
    }

    void noPictureOutsideTheLists_data()
    {
        QTest::addColumn<int>("dateIndex");
        QTest::addColumn<int>("timeIndex");
        // Each list has two entries, so -1 and 2 lie just outside it on either side.
        QTest::newRow("date -1") << -1 << 0;
        QTest::newRow("date 2") << 2 << 1;
        QTest::newRow("time -1") << 0 << -1;
        QTest::newRow("time 2") << 1 << 2;
    }
    void noPictureOutsideTheLists()
    {
        QFETCH(int, dateIndex);
        QFETCH(int, timeIndex);
        QVERIFY(!pickDateTimePicture(dateIndex, timeIndex, PictureForm::Display));
        QVERIFY(!pickDateTimePicture(dateIndex, timeIndex, PictureForm::FileName));
    }

    void language_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");

        const QDateTime morning(QDate(2009, 3, 5), QTime(9, 7, 3));
        QTest::newRow("log picture keeps leading zeros") << logTimePicture() << morning << "Mar 05 2009 09:07 am";
        // Text in single quotes is copied as it is, so the slashes stay.
        QTest::newRow("short date of the tester screen") << "mm'/'dd'/'yy'" << morning << "03/05/09";
        // A single letter is not padded: minute 7 prints as 7 here, and as 07 with two letters.
        QTest::newRow("single letters unpadded") << "d/m/yy h:n:s" << morning << "5/3/09 9:7:3";
        QTest::newRow("letters in upper case") << "DD MMM YYYY HH:NN:SS" << morning << "05 Mar 2009 09:07:03";
        QTest::newRow("long month name") << "mmmm" << morning << "March";
        QTest::newRow("upper-case am/pm") << "hh AM/PM" << at(13, 0) << "01 PM";
        QTest::newRow("quoted letters are text") << "'dd mm' \"hh\"dd" << morning << "dd mm hh05";
        // An unclosed quote turns everything after it into plain text.
        QTest::newRow("unclosed quote copies the rest") << "dd'mm yy" << morning << "05mm yy";
        QTest::newRow("am/pm inside quotes is text") << "hh'am/pm'" << at(13, 0) << "13am/pm";
    }
    void language()
    {
        QFETCH(QString, picture);
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        QCOMPARE(formatDateTime(picture, when), expected);
    }

    void emptyPictureUsesShortDateAndLongTime()
    {
        // With the defaults that init leaves, an empty picture gives the short date followed by
        // the long time.
        QCOMPARE(formatDateTime(QString(), at(14, 7, 9)), QStringLiteral("2018-05-15 14:07:09"));
        DateTimeFormats::instance().setShortDate(QStringLiteral("mm'/'dd'/'yy'"));
        // After the short date changes, the empty picture's output changes with it, so the short
        // date is read each time a date is formatted.
        QCOMPARE(formatDateTime(QString(), at(14, 7, 9)), QStringLiteral("05/15/18 14:07:09"));
    }

    void monthNamesFollowTheLocale()
    {
        // Month names come from the locale that is set, so German gives Mai.
        DateTimeFormats::instance().setLocale(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(formatDateTime(QStringLiteral("dd mmm"), at(14, 7)), QStringLiteral("15 Mai"));
    }
};

QTEST_GUILESS_MAIN(TestDateTimePicture)
#include "tst_datetimepicture.moc"
