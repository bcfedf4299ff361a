/*
 * Computes the shop's yield, failure Pareto and bench comparison for a period straight from the
 * runs and run_checks tables, one SQL statement each, as reference figures. Each function binds
 * the period's bounds first, then any further values in the order of their placeholders, and reads
 * the result through readAll. The yield keeps only the total of units certified, while the Pareto
 * and bench rows are kept whole in PlainFigures.
 */
#include "plainfigures.h"

#include "history/record/runrecord.h"
#include "history/store/historyconditions.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>

namespace {
// On failure the error is printed and rows keeps its earlier content; it is cleared only once the
// statement has run.
bool readAll(QSqlDatabase &db, const QString &statement, const QVariantList &values, QList<QVariantList> *rows)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
        return false;
    }
    rows->clear();
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << query.value(i);
        *rows << row;
    }
    return true;
}

// The bounds are half-open: from's midnight up to the midnight after to, so a period with from
// equal to to covers exactly that one day.
QVariantList period(const QDate &from, const QDate &to)
{
    return {historyTimeValue(from.startOfDay()), historyTimeValue(to.addDays(1).startOfDay())};
}
} // namespace

bool plainYield(QSqlDatabase &db, bool postgres, const QDate &from, const QDate &to, PlainFigures *figures)
{
    // Each certification ranked from the unit's first and from its last, the week of every row, then per unit
    // and per week.
    const QString week = postgres ? QStringLiteral("to_char(date_trunc('week', CAST(started_at AS timestamptz) AT TIME "
                                                   "ZONE 'UTC'), 'YYYY-MM-DD')")
                                  : QStringLiteral("date(started_at, 'weekday 0', '-6 days')");
    QList<QVariantList> rows;
    // The values bind in order: the two bounds, the test type, passed and failed for the IN list,
    // then passed for first_passed and for last_passed.
    if (!readAll(db,
                 QStringLiteral(
                     "WITH certifications AS (SELECT model, serial_key, outcome, %1 AS week, "
                     "ROW_NUMBER() OVER (PARTITION BY model, serial_key ORDER BY started_at, run_id) AS from_first, "
                     "ROW_NUMBER() OVER (PARTITION BY model, serial_key ORDER BY started_at DESC, run_id DESC) AS "
                     "from_last FROM runs WHERE started_at >= ? AND started_at < ? AND test_type = ? AND outcome IN "
                     "(?, ?)), units AS (SELECT MAX(CASE WHEN from_first = 1 THEN week END) AS week, "
                     "MAX(CASE WHEN from_first = 1 AND outcome = ? THEN 1 ELSE 0 END) AS first_passed, "
                     "MAX(CASE WHEN from_last = 1 AND outcome = ? THEN 1 ELSE 0 END) AS last_passed, COUNT(*) AS "
                     "certifications FROM certifications GROUP BY model, serial_key) SELECT week, COUNT(*), "
                     "SUM(first_passed), SUM(last_passed), SUM(certifications) FROM units GROUP BY week ORDER BY week")
                     .arg(week),
                 period(from, to) << testTypeName(true) << outcomeName(RunOutcome::Passed)
                                  << outcomeName(RunOutcome::Failed) << outcomeName(RunOutcome::Passed)
                                  << outcomeName(RunOutcome::Passed),
                 &rows))
        return false;
    // Each unit falls in exactly one week, the week of its first certification in the period, so
    // the weekly counts add up to each unit once.
    figures->unitsCertified = 0;
    for (const QVariantList &row : rows)
        figures->unitsCertified += row.at(1).toInt();
    return true;
}

bool plainPareto(QSqlDatabase &db, const QDate &from, const QDate &to, PlainFigures *figures)
{
    // Only failing checks are counted, as distinct runs and as verdicts. The order by verdicts,
    // then runs, then command leaves no ties, so the rows can be compared line by line.
    return readAll(
        db,
        QStringLiteral("SELECT c.command, COUNT(DISTINCT c.run_id), COUNT(*) FROM run_checks c JOIN runs r "
                       "ON r.run_id = c.run_id WHERE r.started_at >= ? AND r.started_at < ? AND c.passed = 0 "
                       "GROUP BY c.command ORDER BY 3 DESC, 2 DESC, 1"),
        period(from, to), &figures->pareto);
}

bool plainBenches(QSqlDatabase &db, const QDate &from, const QDate &to, PlainFigures *figures)
{
    // Lap-0 rows count the runs, so later laps of the same check add nothing, and a run counts as
    // failed once whichever of its laps failed.
    return readAll(
        db,
        QStringLiteral("SELECT r.bench, c.command, SUM(CASE WHEN c.lap = 0 THEN 1 ELSE 0 END), "
                       "COUNT(DISTINCT CASE WHEN c.passed = 0 THEN c.run_id END) FROM run_checks c JOIN runs "
                       "r ON r.run_id = c.run_id WHERE r.started_at >= ? AND r.started_at < ? "
                       "GROUP BY r.bench, c.command ORDER BY 1, 2"),
        period(from, to), &figures->benches);
}
