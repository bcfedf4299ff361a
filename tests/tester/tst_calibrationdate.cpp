/*
 * Tests the calibration date helpers. parseCalibrationDate reads M/D/Y text against a given today,
 * and calibrationAgeDays and calibrationOverdue measure the distance from today.
 * formatCalibrationDate writes a date back, and trimTesterReply cleans a raw tester line. Passing
 * today explicitly keeps the two-digit year window and the overdue limit fixed whenever the tests
 * run.
 */
#include "tester/calibrationdate.h"
#include "tester/testerreply.h"

#include <QtTest>

class TestCalibrationDate : public QObject
{
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("expected");
        const QDate day2024(2024, 6, 1);
        QTest::newRow("03/15/24") << QByteArray("03/15/24") << day2024 << QDate(2024, 3, 15);
        // A missing year takes the year of today.
        QTest::newRow("3/5: this year") << QByteArray("3/5") << day2024 << QDate(2024, 3, 5);
        QTest::newRow("13/01/24: no month 13") << QByteArray("13/01/24") << day2024 << QDate();
        // Two-digit years fall in the hundred years starting at today's year minus 50. For 2024
        // that is 1974 to 2073, so 74 is 1974 and 73 is 2073. In 2026 the window starts at 1976,
        // so 75 becomes 2075.
        QTest::newRow("75 in 2024 is 1975") << QByteArray("1/2/75") << day2024 << QDate(1975, 1, 2);
        QTest::newRow("74 in 2024 is 1974, window start") << QByteArray("1/2/74") << day2024 << QDate(1974, 1, 2);
        QTest::newRow("73 in 2024 is 2073") << QByteArray("1/2/73") << day2024 << QDate(2073, 1, 2);
        QTest::newRow("24 in 2024 is 2024") << QByteArray("1/2/24") << day2024 << QDate(2024, 1, 2);
        // A single digit is read like two digits, so 5 is 2005.
        QTest::newRow("one digit year") << QByteArray("1/2/5") << day2024 << QDate(2005, 1, 2);
        QTest::newRow("75 in 2026 is 2075") << QByteArray("1/2/75") << QDate(2026, 12, 12) << QDate(2075, 1, 2);
        QTest::newRow("four digits as written") << QByteArray("12/31/1999") << day2024 << QDate(1999, 12, 31);
        // Three or four digits are taken literally, so 024 is the year 24. Five digits and year
        // 0000 are rejected.
        QTest::newRow("three digits as written") << QByteArray("12/31/024") << day2024 << QDate(24, 12, 31);
        // Blanks before a number are skipped, but a blank after a number makes the text invalid.
        QTest::newRow("leading blanks") << QByteArray(" 3/ 5/ 2024") << day2024 << QDate(2024, 3, 5);
        QTest::newRow("leap day") << QByteArray("02/29/24") << day2024 << QDate(2024, 2, 29);
        QTest::newRow("no leap day") << QByteArray("02/29/23") << day2024 << QDate();
        QTest::newRow("day 0") << QByteArray("03/00/24") << day2024 << QDate();
        QTest::newRow("blank after a number") << QByteArray("3 /5/24") << day2024 << QDate();
        QTest::newRow("five digit year") << QByteArray("3/5/20245") << day2024 << QDate();
        QTest::newRow("year 0000") << QByteArray("3/5/0000") << day2024 << QDate();
        QTest::newRow("empty field") << QByteArray("03//24") << day2024 << QDate();
        QTest::newRow("other separator") << QByteArray("03-15-24") << day2024 << QDate();
        QTest::newRow("four fields") << QByteArray("03/15/24/1") << day2024 << QDate();
        QTest::newRow("sign") << QByteArray("+3/15/24") << day2024 << QDate();
        QTest::newRow("huge number") << QByteArray("99999999999/1/24") << day2024 << QDate();
        QTest::newRow("nothing") << QByteArray() << day2024 << QDate();
    }

    void parses()
    {
        QFETCH(QByteArray, text);
        QFETCH(QDate, today);
        QFETCH(QDate, expected);
        QCOMPARE(parseCalibrationDate(text, today), expected);
    }

    void overdue_data()
    {
        QTest::addColumn<int>("daysBeforeToday");
        QTest::addColumn<bool>("overdue");
        QTest::newRow("today") << 0 << false;
        // Up to 365 days in either direction is still in date and 366 is overdue. The age is the
        // absolute day count.
        QTest::newRow("365 days ago") << 365 << false;
        QTest::newRow("366 days ago") << 366 << true;
        QTest::newRow("365 days ahead") << -365 << false;
        QTest::newRow("366 days ahead") << -366 << true;
    }

    void overdue()
    {
        QFETCH(int, daysBeforeToday);
        QFETCH(bool, overdue);
        const QDate today(2024, 3, 1); // the year before holds no 29 February, the year after does
        const QDate calibration = today.addDays(-daysBeforeToday);
        QCOMPARE(calibrationAgeDays(calibration, today), qint64(qAbs(daysBeforeToday)));
        QCOMPARE(calibrationOverdue(calibration, today), overdue);
    }

    // A calibration date that was never set counts as overdue.
    void unsetDateIsOverdue() { QVERIFY(calibrationOverdue(QDate(), QDate(2024, 3, 1))); }

    // Month, day and year each take exactly two digits.
    void formatsTwoDigits() { QCOMPARE(formatCalibrationDate(QDate(2024, 3, 5)), QString("03/05/24")); }

    void trimsReply_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("trimmed");
        QTest::newRow("CR LF") << QByteArray("1234\r\n") << QByteArray("1234");
        // Only the tail is trimmed: trailing blanks, tabs and control bytes are removed, while
        // leading blanks and bytes at or above 0x80 stay.
        QTest::newRow("controls and blanks") << QByteArray("  V2.1 \t\x01\r\n") << QByteArray("  V2.1");
        QTest::newRow("only a line end") << QByteArray("\r\n") << QByteArray();
        QTest::newRow("high bytes stay") << QByteArray("x\xff") << QByteArray("x\xff");
    }

    void trimsReply()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, trimmed);
        QCOMPARE(trimTesterReply(line), trimmed);
    }
};

QTEST_GUILESS_MAIN(TestCalibrationDate)
#include "tst_calibrationdate.moc"
