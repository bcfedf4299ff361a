#include "reportlines.h"

#include <QTest>

// The compact copy of a report beside its view: lines, colours, the document's text in colour runs, and
// the whole-word search that Failures uses.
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

    // Joined, the runs are the document's text from a line on, so positions agree with the document's.
    void runsRebuildTheTextFromAnyLine_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("runCount");
        QTest::newRow("all") << 0 << "Header\nCheck A   Fail**\n\nCheck B   Pass\nxFail** fail** FAIL**9" << 3;
        QTest::newRow("from a red line") << 2 << "\n\nCheck B   Pass\nxFail** fail** FAIL**9" << 2;
        QTest::newRow("the last") << 4 << "\nxFail** fail** FAIL**9" << 1;
        QTest::newRow("none left") << 5 << "" << 0;
    }
    void runsRebuildTheTextFromAnyLine()
    {
        QFETCH(int, first);
        QFETCH(QString, text);
        QFETCH(int, runCount);
        const auto runs = sample().runsFrom(first);
        QString joined;
        for (const auto &run : runs)
            joined += run.first;
        QCOMPARE(joined, text);
        QCOMPARE(runs.size(), runCount);
        if (first == 0)
            QCOMPARE(runs.at(1), (std::pair<QString, QRgb>{"\nCheck A   Fail**\n", Red}));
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

    void searchSeesLinesAddedAfterTheFirstSearch()
    {
        ReportLines lines = sample();
        const int lower = lines.findWord("Fail**", 20);
        QVERIFY(lower > 0);
        QCOMPARE(lines.findWord("Fail**", lower + 1), -1);
        lines.append("Check C   Fail**", Red);
        QString text;
        for (const auto &run : lines.runsFrom(0))
            text += run.first;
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
