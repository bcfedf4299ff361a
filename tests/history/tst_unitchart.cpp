// The unit chart's axes: failures are counted on whole-number ticks, and the time axis sets runs apart and
// labels its ticks so that no two read alike, from runs minutes apart to runs years apart.
#include "history/record/runrecord.h"
#include "history/ui/unitchart.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QScatterSeries>
#include <QTest>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// One run per minute offset from a fixed UTC start; failures.value(i) gives 0 past the list's end,
// so an empty list yields all-passed runs, and a run is Failed only when its count is above zero.
QList<RunSummary> runsAt(const QList<int> &minutes, const QList<int> &failures)
{
    const QDateTime base(QDate(2026, 3, 2), QTime(9, 15), Qt::UTC);
    QList<RunSummary> runs;
    for (qsizetype i = 0; i < minutes.size(); ++i) {
        RunSummary run;
        run.startedAt = base.addSecs(qint64(minutes.at(i)) * 60);
        run.failures = failures.value(i);
        run.outcome = run.failures > 0 ? RunOutcome::Failed : RunOutcome::Passed;
        runs << run;
    }
    return runs;
}

// Where the axis draws its ticks, by its own tick rule.
QList<double> tickValues(const QValueAxis *axis)
{
    QList<double> ticks;
    if (axis->tickType() == QValueAxis::TicksDynamic) {
        // Dynamic ticks sit at the anchor plus whole intervals, and the first is the smallest such
        // value not below min: with anchor 0, interval 5 and min 3 it is 0 + ceil(0.6)·5 = 5.
        const double first = axis->tickAnchor() + std::ceil((axis->min() - axis->tickAnchor()) / axis->tickInterval()) *
                                                      axis->tickInterval();
        // The 1e-9 slack keeps a last tick that lands on max despite rounding in the repeated
        // additions.
        for (double tick = first; tick <= axis->max() + 1e-9; tick += axis->tickInterval())
            ticks << tick;
    } else {
        // Fixed ticks split min to max evenly, both ends included: min 0, max 10 and a count of 6
        // give 0, 2, 4, 6, 8, 10.
        for (int i = 0; i < axis->tickCount(); ++i)
            ticks << axis->min() + i * (axis->max() - axis->min()) / (axis->tickCount() - 1);
    }
    return ticks;
}

// AlignLeft asks for the vertical axes, any other alignment for the horizontal ones; the first is
// returned, or nullptr when there is none or it is not an Axis.
template <typename Axis> Axis *axisOf(QChart *chart, Qt::Alignment alignment)
{
    const QList<QAbstractAxis *> axes = chart->axes(alignment == Qt::AlignLeft ? Qt::Vertical : Qt::Horizontal);
    return axes.isEmpty() ? nullptr : qobject_cast<Axis *>(axes.first());
}
} // namespace

class TestUnitChart : public QObject
{
    Q_OBJECT

private slots:
    // Highest counts fall on both sides of ten and well above it.
    void failureTicksAreWholeNumbers_data()
    {
        QTest::addColumn<QList<int>>("failures");
        QTest::newRow("all passed") << QList<int>{0, 0};
        QTest::newRow("three failures") << QList<int>{3, 1};
        QTest::newRow("nine failures") << QList<int>{9, 0};
        QTest::newRow("ten failures") << QList<int>{10, 4};
        QTest::newRow("thirty-seven failures") << QList<int>{37};
        QTest::newRow("a long run's 250 failures") << QList<int>{250, 12};
    }
    void failureTicksAreWholeNumbers()
    {
        QFETCH(QList<int>, failures);
        QList<int> minutes;
        for (qsizetype i = 0; i < failures.size(); ++i)
            minutes << int(i) * 60;
        // The chart is placed in no view here, so the test owns and deletes it.
        const std::unique_ptr<QChart> chart(makeUnitChart("LV-1", runsAt(minutes, failures)));
        auto *count = axisOf<QValueAxis>(chart.get(), Qt::AlignLeft);
        QVERIFY(count);
        // Every row has at least one count, so max_element never returns end.
        const int most = *std::max_element(failures.begin(), failures.end());
        QCOMPARE(count->min(), 0.0);
        QVERIFY(count->max() > most);
        const QList<double> ticks = tickValues(count);
        QVERIFY(ticks.size() >= 2 && ticks.size() <= 11);
        for (double tick : ticks)
            QVERIFY2(tick == std::floor(tick), qPrintable(QString::number(tick)));
        // The top of the axis is a tick, so the most failures sit under a labelled line.
        QCOMPARE(ticks.last(), count->max());
    }

    void timeAxisSetsRunsApart_data()
    {
        QTest::addColumn<QList<int>>("minutes");
        QTest::newRow("one run") << QList<int>{0};
        QTest::newRow("two runs 24 minutes apart") << QList<int>{0, 24};
        QTest::newRow("two runs a minute apart") << QList<int>{0, 1};
        QTest::newRow("three runs in a day") << QList<int>{0, 180, 420};
        QTest::newRow("a week") << QList<int>{0, 60 * 24 * 3, 60 * 24 * 7};
        QTest::newRow("two years") << QList<int>{0, 60 * 24 * 400, 60 * 24 * 760};
    }
    void timeAxisSetsRunsApart()
    {
        QFETCH(QList<int>, minutes);
        const QList<RunSummary> runs = runsAt(minutes, {});
        // The view takes the chart and, shown at a fixed size, lays out the plot area that
        // mapToPosition and the labels rely on.
        QChartView view(makeUnitChart("LV-1", runs));
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QChart *chart = view.chart();
        auto *time = axisOf<QDateTimeAxis>(chart, Qt::AlignBottom);
        QVERIFY(time);

        // Rebuilds the labels as the axis spaces its ticks, evenly from min to max, in local time
        // and the axis's format; a set as large as the list means no two labels read alike.
        QStringList labels;
        const qint64 from = time->min().toMSecsSinceEpoch();
        const qint64 to = time->max().toMSecsSinceEpoch();
        for (int i = 0; i < time->tickCount(); ++i)
            labels << QDateTime::fromMSecsSinceEpoch(from + (to - from) * i / (time->tickCount() - 1))
                          .toLocalTime()
                          .toString(time->format());
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());

        // Each run's point lies inside the plot and clear of the next one's marker.
        auto *series = qobject_cast<QScatterSeries *>(chart->series().value(1));
        // value returns null with fewer than two series, and QVERIFY stops there.
        QVERIFY(series);
        const QRectF plot = chart->plotArea();
        qreal previous = -1e9;
        for (const RunSummary &run : runs) {
            const QPointF at = chart->mapToPosition(QPointF(run.startedAt.toMSecsSinceEpoch(), 0), series);
            QVERIFY2(at.x() > plot.left() && at.x() < plot.right(), qPrintable(labels.join(' ')));
            // Rows list their runs in rising time, so each gap to the previous point must be at
            // least one marker wide.
            QVERIFY2(at.x() - previous >= series->markerSize(), qPrintable(QString::number(at.x() - previous)));
            previous = at.x();
        }
    }
};

QTEST_MAIN(TestUnitChart)
#include "tst_unitchart.moc"
