/*
 * Computes the shop's weekly yield, the Pareto of failed checks and each bench's failure rate per
 * check against the rest of the shop, all in SQL on runs and run_checks through HistoryStore. Each
 * function takes historyConditions for the filter and adds its own conditions with withMore. The
 * WHERE text goes into the statement with arg, and the bound values follow in the order the ?
 * marks appear. A failed query gives nullopt at once. Otherwise the rows become the structs of
 * shopfigures.h, and C++ fills in empty weeks, shares and each bench's Fisher test.
 */
#include "shopfigures.h"

#include "fisherexact.h"
#include "historyconditions.h"
#include "historystore.h"

#include <QHash>

#include <algorithm>

namespace {
// The filter's conditions and more, joined by AND.
HistoryConditions withMore(HistoryConditions where, const QString &more, const QVariantList &values)
{
    where.sql += (where.sql.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + more;
    where.values << values;
    // where is taken by value, so the caller's conditions stay unchanged; benchComparison builds
    // two sets from one this way. The filter's values come before the new ones, matching the order
    // of their ? marks.
    return where;
}

// The Monday of a run's week (UTC) as yyyy-MM-dd, in each engine's terms.
QString weekOf(HistoryEngine engine)
{
    // 'weekday 0' moves forward to the next Sunday, or stays on a Sunday, and six days back is
    // that week's Monday. So a Wednesday and the Sunday after it both give the same Monday.
    if (engine == HistoryEngine::SQLite)
        return QStringLiteral("date(started_at, 'weekday 0', '-6 days')");
    // The time is cast to timestamptz and read as UTC wall time. date_trunc('week') gives Monday
    // 00:00, and to_char writes it as yyyy-MM-dd like SQLite's date(), so QDate reads both engines
    // alike.
    return QStringLiteral("to_char(date_trunc('week', CAST(started_at AS timestamptz) AT TIME ZONE 'UTC'), "
                          "'YYYY-MM-DD')");
}

int count(const QVariant &value)
{
    // SUM over no rows, or over NULLs, is NULL in SQL; it counts as 0 here.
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
    // Only certifications: the certification test type with a Passed or Failed outcome. Their
    // three values follow the filter's values.
    const HistoryConditions where =
        withMore(historyConditions(filter, store.connection().engine),
                 QStringLiteral("test_type = ? AND outcome IN (?, ?)"),
                 {testTypeName(true), outcomeName(RunOutcome::Passed), outcomeName(RunOutcome::Failed)});
    // Each unit's certifications ranked from its first and from its last, then one row per unit, then per week
    // of the unit's first certification.
    const QString statement =
        QStringLiteral("WITH certifications AS (SELECT model, serial_key, outcome, %1 AS week, "
                       "ROW_NUMBER() OVER (PARTITION BY model, serial_key ORDER BY started_at, run_id) AS from_first, "
                       "ROW_NUMBER() OVER (PARTITION BY model, serial_key ORDER BY started_at DESC, run_id DESC) "
                       "AS from_last FROM runs%2), "
                       "units AS (SELECT MAX(CASE WHEN from_first = 1 THEN week END) AS week, "
                       "MAX(CASE WHEN from_first = 1 AND outcome = ? THEN 1 ELSE 0 END) AS first_passed, "
                       "MAX(CASE WHEN from_last = 1 AND outcome = ? THEN 1 ELSE 0 END) AS last_passed, "
                       "COUNT(*) AS certifications FROM certifications GROUP BY model, serial_key) "
                       "SELECT week, COUNT(*), SUM(first_passed), SUM(last_passed), SUM(certifications) FROM units "
                       "GROUP BY week ORDER BY week")
            .arg(weekOf(store.connection().engine), where.sql);
    // The WHERE inside certifications takes its values first; the two Passed values then serve the
    // two CASEs in units. For example, a unit failed in week W and passed later counts in W as one
    // unit, 0 first passes, 1 final pass, 2 certifications, so 1 retest per unit.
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
        // The empty weeks add nothing, and the total's week stays invalid.
        add(figures.total, week);
    }
    return figures;
}

std::optional<QList<ParetoRow>> failurePareto(HistoryStore &store, const HistoryFilter &filter)
{
    // The "r." prefix points the filter at runs in the join. c.passed = 0 keeps only the failed
    // verdicts.
    const HistoryConditions where = withMore(historyConditions(filter, store.connection().engine, QStringLiteral("r.")),
                                             QStringLiteral("c.passed = 0"), {});
    // Per run first, in the order of the failed verdicts' index (check, run), then per check: no DISTINCT.
    const auto rows = store.rows(
        QStringLiteral("SELECT command, MIN(name), COUNT(*), SUM(verdicts) FROM (SELECT c.command, c.run_id, "
                       "MIN(c.name) AS name, COUNT(*) AS verdicts FROM run_checks c JOIN runs r ON r.run_id = c.run_id%1 "
                       "GROUP BY c.command, c.run_id) AS failed_runs GROUP BY command ORDER BY 4 DESC, 3 DESC, 1")
            .arg(where.sql),
        where.values);
    if (!rows)
        return std::nullopt;
    // The inner query counts one check's failed verdicts per run, and the outer query counts those
    // runs and sums the verdicts. A check failed twice in run A and once in run B gives runsFailed
    // 2 and failedVerdicts 3.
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
    // Each row has at least one failed verdict, so all is above 0 whenever this loop runs.
    // Verdicts 6, 3 and 1 give shares 0.6, 0.3 and 0.1, and cumulative shares 0.6, 0.9 and 1.0.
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
    // Both queries see every bench. The filter's bench is applied only at the end, after the shop
    // totals are summed.
    shop.bench.clear();
    const HistoryConditions where = historyConditions(shop, store.connection().engine, QStringLiteral("r."));
    // A run's checks are the same in every lap, and a check that ran at all ran in the first: its first lap's
    // verdicts count the runs of each check, one row each, without a DISTINCT over every verdict.
    const HistoryConditions firstLap = withMore(where, QStringLiteral("c.lap = 0"), {});
    const auto tested = store.rows(
        QStringLiteral("SELECT r.bench, c.command, MIN(c.name), COUNT(*) FROM run_checks c "
                       "JOIN runs r ON r.run_id = c.run_id%1 GROUP BY r.bench, c.command ORDER BY 1, 2")
            .arg(firstLap.sql),
        firstLap.values);
    const HistoryConditions failedOnly = withMore(where, QStringLiteral("c.passed = 0"), {});
    // Runs only when the first query succeeded. COUNT(DISTINCT run_id) counts a run once however
    // many laps failed the check.
    const auto failed = tested ? store.rows(QStringLiteral("SELECT r.bench, c.command, COUNT(DISTINCT c.run_id) FROM "
                                                           "run_checks c JOIN runs r ON r.run_id = c.run_id%1 "
                                                           "GROUP BY r.bench, c.command")
                                                .arg(failedOnly.sql),
                                            failedOnly.values)
                               : std::nullopt;
    if (!failed)
        return std::nullopt;
    // A bench and check with no failed run are absent here, so value() gives 0 for them.
    QHash<std::pair<QString, int>, int> failedRuns;
    for (const QVariantList &row : *failed)
        failedRuns.insert({row.at(0).toString(), row.at(1).toInt()}, count(row.at(2)));
    QList<BenchRow> benches;
    QHash<int, std::pair<int, int>> shopTotals; // command: runs, failed runs
    for (const QVariantList &row : *tested) {
        BenchRow bench;
        bench.bench = row.at(0).toString();
        bench.command = row.at(1).toInt();
        bench.name = row.at(2).toString();
        bench.benchRuns = count(row.at(3));
        bench.benchFailedRuns = failedRuns.value({bench.bench, bench.command});
        // The totals over all benches are taken before the bench filter, so the rest is the total
        // minus this bench.
        shopTotals[bench.command].first += bench.benchRuns;
        shopTotals[bench.command].second += bench.benchFailedRuns;
        benches << bench;
    }
    if (!filter.bench.isEmpty())
        benches.removeIf([&](const BenchRow &row) { return row.bench != filter.bench; });
    for (BenchRow &row : benches) {
        // For example, 30 runs with 6 failed on this bench and 130 runs with 10 failed in the shop
        // leave 100 runs with 4 failed as the rest. That is the table 6, 24 / 4, 96.
        const auto [runs, failedTotal] = shopTotals.value(row.command);
        row.restRuns = runs - row.benchRuns;
        row.restFailedRuns = failedTotal - row.benchFailedRuns;
        row.p = fisherExactTwoSided(row.benchFailedRuns, row.benchRuns - row.benchFailedRuns, row.restFailedRuns,
                                    row.restRuns - row.restFailedRuns);
        // A row is flagged only with at least 20 runs of the check on each side and p below 0.01.
        row.flagged = row.benchRuns >= BenchMinimumRuns && row.restRuns >= BenchMinimumRuns && row.p < BenchAlpha;
    }
    return benches;
}
