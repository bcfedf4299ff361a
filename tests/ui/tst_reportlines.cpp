#include "reports/ui/reportlines.h"

#include <QTest>

// The compact lines of a report: lines, colours, positions in the joined text, and the whole-word search that
// Failures uses.
class TestReportLines : public QObject
{
    Q_OBJECT

    static constexpr QRgb Black = 0xff000000;
    static constexpr QRgb Red = 0xffff0000;

    static ReportLines sample()
    {
        ReportLines lines;
        lines.append("Header", Black);
        lines.append("Check A   Fail**", Red);
        lines.append("", Red);
        lines.append("Check B   Pass", Black);
        lines.append("xFail** fail** FAIL**9", Black);
        return lines;
    }

private slots:
    void linesAndColours()
    {
        const ReportLines lines = sample();
        QCOMPARE(lines.count(), 5);
        QCOMPARE(lines.all(),
                 (QStringList{"Header", "Check A   Fail**", "", "Check B   Pass", "xFail** fail** FAIL**9"}));
        QCOMPARE(lines.text(2), QString());
        QCOMPARE(lines.text(5), QString());
        const QList<QRgb> colours{lines.colour(0), lines.colour(1), lines.colour(2), lines.colour(3), lines.colour(4)};
        QCOMPARE(colours, (QList<QRgb>{Black, Red, Red, Black, Black}));
    }

    // Positions count the lines joined by one line feed each; a line's line feed belongs to it.
    void positionsOfLines_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("line");
        const QString text = "Header\nCheck A   Fail**\n\nCheck B   Pass\nxFail** fail** FAIL**9";
        QTest::newRow("start") << 0 << 0;
        QTest::newRow("first line feed") << 6 << 0;
        QTest::newRow("second line") << 7 << 1;
        QTest::newRow("the empty line") << int(text.indexOf("\n\n")) + 1 << 2;
        QTest::newRow("the last line") << int(text.lastIndexOf('\n')) + 1 << 4;
        QTest::newRow("end of text") << int(text.size()) << 4;
        QTest::newRow("past the end") << int(text.size()) + 10 << 4;
        QTest::newRow("before the start") << -3 << 0;
    }
    void positionsOfLines()
    {
        QFETCH(int, position);
        QFETCH(int, line);
        const ReportLines lines = sample();
        QCOMPARE(lines.lineAt(position), line);
    }

    void startsOfLines()
    {
        const ReportLines lines = sample();
        const QList<int> starts{lines.start(0), lines.start(1), lines.start(2), lines.start(3), lines.start(4)};
        QCOMPARE(starts, (QList<int>{0, 7, 24, 25, 40}));
        QCOMPARE(lines.start(5), 62);
        QCOMPARE(lines.length(), int(lines.all().join('\n').size()));
        QCOMPARE(ReportLines().length(), 0);
    }

    void findWord_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("found");
        const QString text = "Header\nCheck A   Fail**\n\nCheck B   Pass\nxFail** fail** FAIL**9";
        const int first = int(text.indexOf("Fail**"));
        const int lower = int(text.indexOf("fail**"));
        QTest::newRow("from the start") << 0 << first;
        QTest::newRow("at the marker") << first << first;
        QTest::newRow("just after it: not after a letter, any case") << first + 1 << lower;
        QTest::newRow("after the last whole word") << lower + 1 << -1;
        QTest::newRow("past the end") << int(text.size()) + 10 << -1;
    }
    void findWord()
    {
        QFETCH(int, from);
        QFETCH(int, found);
        QCOMPARE(sample().findWord("Fail**", from), found);
    }

    // Words made only of letters take the other search path.
    void findsWordsOfLettersOnly()
    {
        const ReportLines lines = sample();
        const QString text = "Header\nCheck A   Fail**\n\nCheck B   Pass\nxFail** fail** FAIL**9";
        QCOMPARE(lines.findWord("check", 0), int(text.indexOf("Check A")));
        QCOMPARE(lines.findWord("CHECK", int(text.indexOf("Check A")) + 1), int(text.indexOf("Check B")));
        QCOMPARE(lines.findWord("fai", 0), -1);
        QCOMPARE(lines.findWord("", 0), -1);
    }

    // The watched word is indexed line by line and stays watched when the lines are cleared for a new run.
    void watchedWordIsIndexedAsLinesArrive()
    {
        ReportLines lines;
        lines.append("Fail** before", Black);
        lines.indexWord("Fail**");
        QCOMPARE(lines.findWord("Fail**", 0), 0);
        lines.append("then FAIL** after", Red);
        QCOMPARE(lines.findWord("Fail**", 1), 14 + 5);
        lines.clear();
        lines.append("x", Black);
        lines.append("Fail**", Black);
        QCOMPARE(lines.findWord("Fail**", 0), 2);
    }

    // Lines are kept in UTF-8 but read, counted and searched in the characters the view shows; the whole text
    // is the report as the last-report files and the history keep it.
    void linesPastAsciiKeepTheirCharactersAndPositions()
    {
        const QStringList texts{"Kreuzung \"Süd\" 東", "🚦 Fäil** fail**", "", "plain Fail**"};
        ReportLines lines;
        for (const QString &text : texts)
            lines.append(text, Black);
        QCOMPARE(lines.all(), texts);
        QCOMPARE(lines.text(1), texts.at(1));
        QCOMPARE(lines.utf8Text(), (texts.join("\r\n") + "\r\n").toUtf8());
        const QString joined = texts.join('\n');
        QCOMPARE(lines.length(), int(joined.size()));
        QCOMPARE(lines.start(3), int(joined.indexOf("plain")));
        QCOMPARE(lines.lineAt(int(joined.indexOf("fail**"))), 1);
        // "Fäil**" is another word; the search finds the ASCII marker after the two-unit traffic light.
        QCOMPARE(lines.findWord("Fail**", 0), int(joined.indexOf("fail**")));
        QCOMPARE(lines.findWord("FÄIL**", 0), int(joined.indexOf("Fäil**")));
        QCOMPARE(lines.findWord("süd", 0), int(joined.indexOf("Süd")));
    }

    void searchSeesLinesAddedAfterTheFirstSearch()
    {
        ReportLines lines = sample();
        const int lower = lines.findWord("Fail**", 20);
        QVERIFY(lower > 0);
        QCOMPARE(lines.findWord("Fail**", lower + 1), -1);
        lines.append("Check C   Fail**", Red);
        const QString text = lines.all().join('\n');
        QCOMPARE(lines.findWord("Fail**", lower + 1), int(text.size()) - 6);
        lines.clear();
        QCOMPARE(lines.findWord("Fail**", 0), -1);
        lines.append("Fail**", Black);
        QCOMPARE(lines.findWord("Fail**", 0), 0);
        QCOMPARE(lines.findWord("Pass", 0), -1);
    }
};

QTEST_GUILESS_MAIN(TestReportLines)
#include "tst_reportlines.moc"
