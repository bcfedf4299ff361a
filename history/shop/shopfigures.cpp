#include "shopfigures.h"

#include "fisherexact.h"
#include "history/store/historyconditions.h"
#include "history/store/historystore.h"

#include <QHash>

#include <algorithm>

namespace {
// The filter's conditions and more, joined by AND.
HistoryConditions withMore(HistoryConditions where, const QString &more, const QVariantList &values)
{
    where.sql += (where.sql.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + more;
    where.values << values;
    return where;
}

// The Monday of the week of a day written yyyy-MM-dd, the same way, in each engine's terms.
QString weekOf(HistoryEngine engine)
{
    if (engine == HistoryEngine::SQLite)
        return QStringLiteral("date(day, 'weekday 0', '-6 days')");
    return QStringLiteral("to_char(date_trunc('week', CAST(day AS timestamp)), 'YYYY-MM-DD')");
}

int count(const QVariant &value)
{
    return value.isNull() ? 0 : value.toInt();
}

void add(YieldRow &to, const YieldRow &row)
{
    to.unitsCertified += row.unitsCertified;
    to.firstPassUnits += row.firstPassUnits;
    to.finalPassUnits += row.finalPassUnits;
    to.certifications += row.certifications;
}
} // namespace

std::optional<YieldFigures> shopYield(HistoryStore &store, const HistoryFilter &filter)
{
    const HistoryConditions where = withMore(
        historyConditions(filter, store.connection().engine), QStringLiteral("test_type = ? AND outcome IN (?, ?)"),
        {testTypeName(true), outcomeName(RunOutcome::Passed), outcomeName(RunOutcome::Failed)});
    // Each unit's certifications in order, one window and so one sort: each row learns its unit's first day, and
    // the first row its outcome, the last one's and their number; then per UTC day of the unit's first
    // certification (the start of the stored text, cheaper than reading the time), then per week of those few
    // hundred days. The unit is partitioned by serial key first, so the sort tells most rows apart by their
    // first column, not after the model most units share. The days group every row, not only the
    // first ones, so the server sees as many rows as there are and groups them by hashing instead of sorting.
    const QString statement =
        QStringLiteral("WITH certifications AS (SELECT FIRST_VALUE(substr(started_at, 1, 10)) OVER unit AS day, "
                       "outcome, ROW_NUMBER() OVER unit AS from_first, LAST_VALUE(outcome) OVER unit AS last_outcome, "
                       "COUNT(*) OVER unit AS certifications FROM runs%2 "
                       "WINDOW unit AS (PARTITION BY serial_key, model ORDER BY started_at, run_id "
                       "ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)), "
                       "days AS (SELECT day, SUM(CASE WHEN from_first = 1 THEN 1 ELSE 0 END) AS units, "
                       "SUM(CASE WHEN from_first = 1 AND outcome = ? THEN 1 ELSE 0 END) AS first_passed, "
                       "SUM(CASE WHEN from_first = 1 AND last_outcome = ? THEN 1 ELSE 0 END) AS last_passed, "
                       "SUM(CASE WHEN from_first = 1 THEN certifications ELSE 0 END) AS certifications "
                       "FROM certifications GROUP BY day) "
                       "SELECT %1 AS week, SUM(units), SUM(first_passed), SUM(last_passed), SUM(certifications) "
                       "FROM days GROUP BY 1 ORDER BY 1")
            .arg(weekOf(store.connection().engine), where.sql);
    const auto rows = store.rows(statement, QVariantList(where.values)
                                                << outcomeName(RunOutcome::Passed) << outcomeName(RunOutcome::Passed));
    if (!rows)
        return std::nullopt;
    YieldFigures figures;
    for (const QVariantList &row : *rows) {
        YieldRow week;
        week.week = QDate::fromString(row.at(0).toString(), Qt::ISODate);
        week.unitsCertified = count(row.at(1));
        week.firstPassUnits = count(row.at(2));
        week.finalPassUnits = count(row.at(3));
        week.certifications = count(row.at(4));
        // A trend shows the weeks in which no unit was certified as such.
        while (!figures.weeks.isEmpty() && figures.weeks.last().week.addDays(7) < week.week) {
            YieldRow empty;
            empty.week = figures.weeks.last().week.addDays(7);
            figures.weeks << empty;
        }
        figures.weeks << week;
        add(figures.total, week);
    }
    return figures;
}

std::optional<QList<ParetoRow>> failurePareto(HistoryStore &store, const HistoryFilter &filter)
{
    const HistoryConditions where =
        withMore(historyConditions(filter, store.connection().engine), QStringLiteral("failed_checks IS NOT NULL"), {});
    // The runs grouped by the checks they failed and how often, then each set's checks counted once per group.
    const auto rows = store.rows(
        QStringLiteral(
            "SELECT i.command, MIN(i.name), SUM(g.runs), SUM(g.runs * i.verdicts) FROM (SELECT "
            "failed_checks, COUNT(*) AS runs FROM runs%1 GROUP BY failed_checks) AS g JOIN check_set_items i "
            "ON i.set_id = g.failed_checks GROUP BY i.command ORDER BY 4 DESC, 3 DESC, 1")
            .arg(where.sql),
        where.values);
    if (!rows)
        return std::nullopt;
    QList<ParetoRow> pareto;
    int all = 0;
    for (const QVariantList &row : *rows) {
        ParetoRow check;
        check.command = row.at(0).toInt();
        check.name = row.at(1).toString();
        check.runsFailed = count(row.at(2));
        check.failedVerdicts = count(row.at(3));
        all += check.failedVerdicts;
        pareto << check;
    }
    int cumulative = 0;
    for (ParetoRow &check : pareto) {
        cumulative += check.failedVerdicts;
        check.share = double(check.failedVerdicts) / all;
        check.cumulativeShare = double(cumulative) / all;
    }
    return pareto;
}

std::optional<QList<BenchRow>> benchComparison(HistoryStore &store, const HistoryFilter &filter)
{
    // The rest of the shop is every other bench under the same filter.
    HistoryFilter shop = filter;
    shop.bench.clear();
    const HistoryConditions where = historyConditions(shop, store.connection().engine);
    // A run's first lap names every check it ran (its checks are the same in every lap): the runs of each
    // bench grouped by their first lap's set count the runs of each check, and by their failed set the runs in
    // which it failed.
    const auto perBench = [&](const char *set, const char *counted) {
        const HistoryConditions grouped = withMore(where, QStringLiteral("%1 IS NOT NULL").arg(QLatin1String(set)), {});
        return store.rows(QStringLiteral("SELECT g.bench, i.command, MIN(i.name), SUM(%3) FROM (SELECT bench, %1, "
                                         "COUNT(*) AS runs FROM runs%2 GROUP BY bench, %1) AS g JOIN check_set_items i "
                                         "ON i.set_id = g.%1 GROUP BY g.bench, i.command ORDER BY 1, 2")
                              .arg(QLatin1String(set), grouped.sql, QLatin1String(counted)),
                          grouped.values);
    };
    const auto tested = perBench("first_lap_checks", "g.runs * i.verdicts");
    const auto failed = tested ? perBench("failed_checks", "g.runs") : std::nullopt;
    if (!failed)
        return std::nullopt;
    QHash<std::pair<QString, int>, int> failedRuns;
    for (const QVariantList &row : *failed)
        failedRuns.insert({row.at(0).toString(), row.at(1).toInt()}, count(row.at(3)));
    QList<BenchRow> benches;
    QHash<int, std::pair<int, int>> shopTotals; // command: runs, failed runs
    for (const QVariantList &row : *tested) {
        BenchRow bench;
        bench.bench = row.at(0).toString();
        bench.command = row.at(1).toInt();
        bench.name = row.at(2).toString();
        bench.benchRuns = count(row.at(3));
        bench.benchFailedRuns = failedRuns.value({bench.bench, bench.command});
        shopTotals[bench.command].first += bench.benchRuns;
        shopTotals[bench.command].second += bench.benchFailedRuns;
        benches << bench;
    }
    if (!filter.bench.isEmpty())
        benches.removeIf([&](const BenchRow &row) { return row.bench != filter.bench; });
    for (BenchRow &row : benches) {
        const auto [runs, failedTotal] = shopTotals.value(row.command);
        row.restRuns = runs - row.benchRuns;
        row.restFailedRuns = failedTotal - row.benchFailedRuns;
        row.p = fisherExactTwoSided(row.benchFailedRuns, row.benchRuns - row.benchFailedRuns, row.restFailedRuns,
                                    row.restRuns - row.restFailedRuns);
        row.flagged = row.benchRuns >= BenchMinimumRuns && row.restRuns >= BenchMinimumRuns && row.p < BenchAlpha;
    }
    return benches;
}
