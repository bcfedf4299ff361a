/*
 * Finds one unit's runs and draws them as a chart. unitRuns searches by serial prefix, keeps only
 * runs whose serial key equals the one asked for, and reverses the store's order. makeUnitChart
 * plots failures per run as a line, then puts one scatter series per outcome on top of it,
 * coloured by outcomeColour. The axes and series are added to the returned chart, which the caller
 * takes.
 */
#include "unitchart.h"

#include "historyschema.h"
#include "historystore.h"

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
    // Reversing the store's order puts a newest-first result oldest first, which the time range
    // below needs: it reads first as earliest and last as latest.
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
    // Reached only for a value no case names.
    return QColor(Qt::black);
}

QChart *makeUnitChart(const QString &serial, const QList<RunSummary> &runs)
{
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Failures per run of %1").arg(serial));
    auto *line = new QLineSeries;
    line->setName(QStringLiteral("failures"));
    line->setColor(QColor(0, 0, 128));
    // One slot per outcome, indexed by the outcome's number, so the legend lists only outcomes
    // that occur.
    QList<QScatterSeries *> points(RunOutcomeCount, nullptr);
    // Starts at 1, so a unit with no failures still gets an axis from 0 to 2.
    int most = 1;
    for (const RunSummary &run : runs) {
        const qreal x = run.startedAt.toMSecsSinceEpoch();
        line->append(x, run.failures);
        most = std::max(most, run.failures);
        // A reference into the slot, so a series created here stays in points for the loop below.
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
    // Example: a worst run of 3 failures gives a range of 0 to 4, leaving room above the highest
    // point.
    count->setRange(0, most + 1);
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
    // With no runs, the time axis keeps the range Qt gives it by default.
    if (!runs.isEmpty()) {
        // A single run still gets a day either side to sit in.
        time->setRange(runs.first().startedAt.addDays(-1).toLocalTime(),
                       runs.last().startedAt.addDays(1).toLocalTime());
    }
    return chart;
}
