// A recorded run's verdicts found again in its stored verbose text: each check's lines of each lap.
#include "history/record/historyoverview.h"

#include <QTest>

Q_DECLARE_METATYPE(QList<RecordedCheck>)

namespace {
const QStringList Head = {"ZAD Cabinet Monitor Unit (CMU) Diagnostics Test Report",
                          " ",
                          "Note1         : SB#1 Valid Response Test",
                          " ",
                          "Testing Started: 05 Mar 2021 14:07",
                          " "};
const QStringList Tail = {" ", "Testing Completed: 05 Mar 2021 14:07", "Failure count = 1"};
const QString Sb = QStringLiteral("SB#1 Valid Response Test");
const QString Lf = QStringLiteral("LF Status Fault Test");

QStringList checkLines(const QString &name, bool passed)
{
    const QString what = name.chopped(5);
    return {name, "   " + what + (passed ? ": response within limits   Pass" : ": response out of limits   Fail**")};
}

// Each span as "first+count", in the order of the verdicts.
QStringList spans(const QList<CheckResult> &results)
{
    QStringList texts;
    for (const CheckResult &r : results)
        texts << QStringLiteral("%1+%2").arg(r.firstVerboseLine).arg(r.verboseLineCount);
    return texts;
}
} // namespace

class TestHistoryOverview : public QObject
{
    Q_OBJECT

private slots:
    void spansOfTheChecks_data()
    {
        QTest::addColumn<QStringList>("verbose");
        QTest::addColumn<QList<RecordedCheck>>("checks");
        QTest::addColumn<QStringList>("expected");

        // Head is 6 lines; a lap header is two ("Lap 1 of 2", " ").
        QTest::newRow("one lap, no header")
            << Head + checkLines(Sb, true) + checkLines(Lf, false) + Tail
            << QList<RecordedCheck>{{0, 1002, Sb, true}, {0, 1007, Lf, false}} << QStringList{"6+2", "8+2"};
        QTest::newRow("two laps, the same names in each")
            << Head + QStringList{"Lap 1 of 2", " "} + checkLines(Sb, true) + checkLines(Lf, false) +
                   QStringList{"Lap 2 of 2", " "} + checkLines(Sb, true) + checkLines(Lf, true) + Tail
            << QList<RecordedCheck>{{0, 1002, Sb, true}, {0, 1007, Lf, false}, {1, 1002, Sb, true}, {1, 1007, Lf, true}}
            << QStringList{"8+2", "10+2", "14+2", "16+2"};
        QTest::newRow("a reply of several lines belongs to its check")
            << Head + QStringList{Sb, "   step 1", "   step 2   Fail**"} + checkLines(Lf, true) + Tail
            << QList<RecordedCheck>{{0, 1002, Sb, false}, {0, 1007, Lf, true}} << QStringList{"6+3", "9+2"};
        QTest::newRow("a reply reading like a lap header out of order is no header")
            << Head + QStringList{"Lap 1 of 2", " ", Sb, "Lap 5 of 9", "   Pass"} + QStringList{"Lap 2 of 2", " "} +
                   checkLines(Sb, true) + Tail
            << QList<RecordedCheck>{{0, 1002, Sb, true}, {1, 1002, Sb, true}} << QStringList{"8+3", "13+2"};
        QTest::newRow("a check of a lap that is not in the text, or never named, has no lines")
            << Head + QStringList{"Lap 1 of 3", " "} + checkLines(Sb, true) + QStringList{"Lap 2 of 3", " "} +
                   checkLines(Lf, false) + Tail
            << QList<RecordedCheck>{{0, 1002, Sb, true},
                                    {1, 1002, Sb, true},
                                    {1, 1007, Lf, false},
                                    {2, 1002, Sb, false},
                                    {2, 1022, QString(), false}}
            << QStringList{"8+2", "0+0", "12+2", "0+0", "0+0"};
        QTest::newRow("a cancelled run ends at its last line")
            << Head + checkLines(Sb, true) + QStringList{Lf}
            << QList<RecordedCheck>{{0, 1002, Sb, true}, {0, 1007, Lf, false}} << QStringList{"6+2", "8+1"};
    }

    void spansOfTheChecks()
    {
        QFETCH(QStringList, verbose);
        QFETCH(QList<RecordedCheck>, checks);
        QFETCH(QStringList, expected);
        const QList<CheckResult> results = recordedResults(checks, verbose);
        QCOMPARE(spans(results), expected);
        for (int i = 0; i < results.size(); ++i) {
            QCOMPARE(results.at(i).lap, checks.at(i).lap);
            QCOMPARE(results.at(i).command, checks.at(i).command);
            QCOMPARE(results.at(i).passed, checks.at(i).passed);
            QCOMPARE(results.at(i).name, checks.at(i).name);
        }
    }

    void recordTextSplitsAtLineEnds()
    {
        RunRecord record;
        record.verboseReport = ((Head + checkLines(Sb, false) + Tail).join("\r\n") + "\r\n").toUtf8();
        record.checks = {{0, 2016, Sb, false}};
        const QList<CheckResult> results = recordedResults(record);
        QCOMPARE(spans(results), QStringList{"6+2"});
        QCOMPARE(results.first().checkIndex, 16);
    }
};

QTEST_MAIN(TestHistoryOverview)
#include "tst_historyoverview.moc"
