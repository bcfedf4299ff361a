#include "unitchart.h"

#include "history/store/historyschema.h"
#include "history/store/historystore.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>

std::optional<QList<RunSummary>> unitRuns(HistoryStore &store, const QString &serial)
{
    HistoryFilter filter;
    filter.serialPrefix = serial;
    auto runs = store.search(filter);
    if (!runs)
        return runs;
    // The prefix also finds longer serials that begin with this one.
    const QString key = serialKey(serial);
    runs->erase(std::remove_if(runs->begin(), runs->end(),
                               [&](const RunSummary &run) { return serialKey(run.serialNumber) != key; }),
                runs->end());
    std::reverse(runs->begin(), runs->end());
    return runs;
}

QColor outcomeColour(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Passed:
        return QColor(0, 160, 0);
    case RunOutcome::Failed:
        return QColor(220, 0, 0);
    case RunOutcome::TesterLost:
    case RunOutcome::Stopped:
    case RunOutcome::Interrupted:
        return QColor(230, 140, 0);
    case RunOutcome::Cancelled:
    case RunOutcome::Closed:
        return QColor(128, 128, 128);
    }
    return QColor(Qt::black);
}

namespace {
// A step of 1, 2 or 5 times a power of ten that spans `most` in at most ten steps: ticks on whole counts only.
int countStep(int most)
{
    for (int power = 1;; power *= 10) {
        for (int step : {1, 2, 5}) {
            if (most <= 10 * step * power)
                return step * power;
        }
    }
}

// The time axis reaches a little past the first and the last run, so each run stands clear of the edges and of
// its neighbours however close in time they are; its labels name the day, or the time of day as well when ticks
// are less than a day apart, so no two ticks read alike.
void fitTimeAxis(QDateTimeAxis *axis, const QList<RunSummary> &runs)
{
    const qint64 first = runs.first().startedAt.toMSecsSinceEpoch();
    const qint64 last = runs.last().startedAt.toMSecsSinceEpoch();
    constexpr qint64 Minute = 60 * 1000;
    constexpr qint64 Day = 24 * 60 * Minute;
    // Runs last minutes: five minutes either side keeps runs a minute apart clear of each other.
    const qint64 margin = std::max((last - first) / 10, qint64(5) * Minute);
    const qint64 from = first - margin;
    const qint64 to = last + margin;
    const int ticks = 5;
    const qint64 apart = (to - from) / (ticks - 1);
    axis->setTickCount(ticks);
    // The margins keep ticks minutes apart, which the minutes tell apart.
    axis->setFormat(apart >= Day ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("MM-dd hh:mm"));
    axis->setRange(QDateTime::fromMSecsSinceEpoch(from).toLocalTime(),
                   QDateTime::fromMSecsSinceEpoch(to).toLocalTime());
}
} // namespace

QChart *makeUnitChart(const QString &serial, const QList<RunSummary> &runs)
{
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Failures per run of %1").arg(serial));
    auto *line = new QLineSeries;
    line->setName(QStringLiteral("failures"));
    line->setColor(QColor(0, 0, 128));
    QList<QScatterSeries *> points(RunOutcomeCount, nullptr);
    int most = 1;
    for (const RunSummary &run : runs) {
        const qreal x = run.startedAt.toMSecsSinceEpoch();
        line->append(x, run.failures);
        most = std::max(most, run.failures);
        QScatterSeries *&series = points[int(run.outcome)];
        if (!series) {
            series = new QScatterSeries;
            series->setName(outcomeName(run.outcome));
            series->setColor(outcomeColour(run.outcome));
            series->setMarkerSize(10);
        }
        series->append(x, run.failures);
    }
    auto *time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("yyyy-MM-dd"));
    auto *count = new QValueAxis;
    count->setLabelFormat(QStringLiteral("%d"));
    // Failures are counted: every tick a whole number from 0, the top a step above the most failures.
    const int step = countStep(most + 1);
    count->setTickType(QValueAxis::TicksDynamic);
    count->setTickAnchor(0);
    count->setTickInterval(step);
    count->setMinorTickCount(0);
    count->setRange(0, (most / step + 1) * step); // NOLINT(bugprone-integer-division): whole steps on purpose
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(count, Qt::AlignLeft);
    chart->addSeries(line);
    line->attachAxis(time);
    line->attachAxis(count);
    for (QScatterSeries *series : points) {
        if (!series)
            continue;
        chart->addSeries(series);
        series->attachAxis(time);
        series->attachAxis(count);
    }
    if (!runs.isEmpty())
        fitTimeAxis(time, runs);
    return chart;
}
