// Test history at shop scale: 100,000 runs of 22 checks x 10 laps in the database, then the times of a
// search by serial prefix, of one unit's chart and of recording a 999-lap run, on SQLite and on a real
// PostgreSQL server. Each is set beside a peer doing the same work the plain way in the same run.
#include "bench/tablerow.h"
#include "history/shop/shopfigures.h"
#include "history/store/historyschema.h"
#include "history/store/historystore.h"
#include "history/ui/unitchart.h"
#include "tests/history/postgresserver.h"

#include <QApplication>
#include <QChart>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {
// With i % Units, serials run from LV-000000 to LV-019999. 100000 runs give each unit five.
constexpr int Units = 20000; // five runs per unit on average
// 22 checks over 10 laps. In the fill, the lap is k / 22.
constexpr int ChecksPerRun = 220;
// The default number of repeats. The median is then the 8th fastest of 15.
constexpr int Repeats = 15;

// Each repeat gets its index, so a measurement can vary its input and avoid timing a cached
// answer. The result is times[repeats / 2]: index 7 of 15, or index 1 of 3.
double medianMs(const std::function<void(int)> &work, int repeats = Repeats)
{
    QList<double> times;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        work(i);
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(repeats / 2);
}

// On failure, prints the driver's error and the first 200 characters of the statement.
bool exec(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    std::fprintf(stderr, "%s\n%s\n", qPrintable(query.lastError().text()), qPrintable(statement.left(200)));
    return false;
}

// The runs and their verdicts written by the database itself: one statement each, not 22 million round trips.
bool fill(QSqlDatabase &db, HistoryEngine engine, int runs)
{
    const bool pg = engine == HistoryEngine::PostgreSQL;
    // Row numbers 0 to runs - 1: generate_series on PostgreSQL and a recursive CTE on SQLite. For
    // example, 100000 runs give 0 to 99999.
    const QString numbers =
        pg ? QStringLiteral("generate_series(0, %1) AS n(i)").arg(runs - 1)
           : QStringLiteral("(WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                            "SELECT i FROM s) AS n")
                 .arg(runs - 1);
    // For example, i = 21234 gives 21234 % 20000 = 1234, and so 'LV-001234'.
    const QString serial = pg ? QStringLiteral("'LV-' || lpad((i % %1)::text, 6, '0')").arg(Units)
                              : QStringLiteral("'LV-' || printf('%06d', i % %1)").arg(Units);
    // Runs start ten minutes apart from a fixed point, as ISO text with milliseconds and a Z: i =
    // 6 is one hour after i = 0.
    const QString started =
        pg ? QStringLiteral("to_char(timestamp '2024-01-01' + i * interval '10 minutes', "
                            "'YYYY-MM-DD\"T\"HH24:MI:SS.000\"Z\"')")
           : QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S.000Z', '2024-01-01', '+' || (i * 10) || ' minutes')");
    // Both reports are a 1024-character string of x.
    const QString report = pg ? QStringLiteral("repeat('x', 1024)") : QStringLiteral("printf('%.1024c', 'x')");
    // Ids in the order they are written, so the key index grows at its end as with real runs over time.
    const QString runId =
        pg ? QStringLiteral("'run-' || lpad(i::text, 6, '0')") : QStringLiteral("printf('run-%06d', i)");
    // The fill is not what is measured: a large cache keeps it from spilling to disk halfway.
    if (!pg && !exec(db, QStringLiteral("PRAGMA cache_size = -262144")))
        return false;
    // Consistent by construction: the server need not look up each verdict's run, 22 million times.
    if (pg && !exec(db, QStringLiteral("SET session_replication_role = replica")))
        return false;
    // One transaction holds both large inserts.
    if (!exec(db, QStringLiteral("BEGIN")))
        return false;
    // Varies columns by i: bench by i % 4, agency by i % 50, failures by i % 3, and the outcome is
    // passed only when i % 3 is 0.
    if (!exec(
            db,
            QStringLiteral(
                "INSERT INTO runs (run_id, bench_host, bench_folder, program_version, tester_serial, "
                "tester_firmware, started_at, ended_at, model, manufacturer, serial_number, serial_key, "
                "agency, location, tested_by, notes1, notes2, test_type, selected_checks, laps, memory_key, "
                "failures, outcome, verbose_report, terse_report, bench) SELECT %1, 'bench-' || (i % 4), '/opt/veko/', "
                "'v1.4', '5000-1', 'V2.14', %2, %2, 'CMU2212-LV', 'Maker', %3, %3, 'Agency ' || (i % 50), "
                "'L', 'T', '', '', 'Certification', '1002', 10, 0, i % 3, "
                "CASE WHEN i % 3 = 0 THEN 'passed' ELSE 'failed' END, %4, %4, 'bench-' || (i % 4) FROM %5")
                .arg(runId, started, serial, report, numbers)))
        return false;
    // The per-run check numbers, 0 to 219.
    const QString checks = pg ? QStringLiteral("generate_series(0, %1) AS c(k)").arg(ChecksPerRun - 1)
                              : QStringLiteral("(WITH RECURSIVE s(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM s "
                                               "WHERE k < %1) SELECT k FROM s) AS c")
                                    .arg(ChecksPerRun - 1);
    // Every run crossed with every check gives runs * 220 rows. For k = 45, lap = 2 and command =
    // 1002 + 1 = 1003. Only k = 7 fails, so command 1009 fails once per run. The order follows the
    // key.
    if (!exec(db, QStringLiteral("INSERT INTO run_checks (run_id, seq, lap, command, name, passed) "
                                 "SELECT %1, k, k / 22, 1002 + k % 22, 'Check', CASE WHEN k = 7 THEN 0 ELSE 1 END "
                                 "FROM %2, %3 ORDER BY 1, 2")
                      .arg(runId, numbers, checks)))
        return false;
    if (!exec(db, QStringLiteral("COMMIT")))
        return false;
    // The same statement on both engines. It refreshes the planner's statistics after the bulk
    // fill, before anything is timed.
    return exec(db, pg ? QStringLiteral("ANALYZE") : QStringLiteral("ANALYZE"));
}

// 999 laps of 22 checks make 21978 passing verdicts, plus three verbose lines and one terse line
// of report per check.
RunRecord longRun()
{
    RunRecord r;
    // Each call makes a fresh run id, so several records in one bench never collide.
    r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.benchHost = QStringLiteral("bench-9");
    r.benchFolder = QStringLiteral("/opt/veko/");
    r.programVersion = QStringLiteral("v1.4");
    r.startedAt = QDateTime::currentDateTimeUtc();
    r.endedAt = r.startedAt.addSecs(3600);
    r.model = QStringLiteral("CMU2212-LV");
    // The serial takes the first eight characters of the run id, so each long run is a new unit.
    r.serialNumber = QStringLiteral("LV-999LAPS-") + r.runId.left(8);
    r.laps = 999;
    for (int lap = 0; lap < 999; ++lap) {
        for (int check = 0; check < 22; ++check) {
            r.checks << RecordedCheck{lap, 1002 + check, QStringLiteral("Check %1").arg(check), true};
            for (int line = 0; line < 3; ++line)
                r.verboseReport +=
                    QStringLiteral("  Check %1 reply line %2 .......... Pass\r\n").arg(check).arg(line).toUtf8();
            r.terseReport += QStringLiteral("Check %1 ........................ Pass\r\n").arg(check).toUtf8();
        }
    }
    return r;
}

struct Figures
{
    double searchMs;
    double scanMs;
    double chartMs;
    double recordMs;
    double verdictsMs;
    double rowByRowMs;
};

// A row passes when search and chart are under 50 ms and recording is under 1 s. The verdict row
// sets the store's bare recording beside the row-by-row peer.
void printTable(const char *engineName, int runs, const Figures &f)
{
    using namespace BenchTable;
    const std::string engine = std::string(", ") + engineName;
    row("history search by serial prefix, " + std::to_string(runs) + " runs" + engine, figure(f.searchMs, "ms"),
        "full scan, serial compared in upper case", figure(f.scanMs, "ms"), ratio(f.searchMs, f.scanMs), "under 50 ms",
        f.searchMs < 50);
    row("history unit chart, runs of one unit read and charted" + engine, figure(f.chartMs, "ms"), "-", "-", "-",
        "under 50 ms", f.chartMs < 50);
    row("history recording of a 999-lap run" + engine, figure(f.recordMs, "ms", 0), "-", "-", "-", "under 1 s",
        f.recordMs < 1000);
    row("history recording, the 21978 verdicts of a 999-lap run" + engine, figure(f.verdictsMs, "ms", 0),
        "one prepared INSERT each, one transaction", figure(f.rowByRowMs, "ms", 0), ratio(f.verdictsMs, f.rowByRowMs));
}

// Every row of a reading statement, as a list of values.
QList<QVariantList> readAll(QSqlDatabase &db, const QString &statement, const QVariantList &values = {})
{
    QSqlQuery query(db);
    // Forward-only, because the rows are read once in order. Values bind by position in list
    // order.
    query.setForwardOnly(true);
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    QList<QVariantList> rows;
    // A failed statement gives an empty list, the same as no rows.
    if (!query.exec())
        return rows;
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << query.value(i);
        rows << row;
    }
    return rows;
}

// The peer of the yield: every certification read, the units' first and last found and counted here.
int yieldByHand(QSqlDatabase &db)
{
    struct Unit
    {
        // The unit key is model and serial key joined by a newline.
        QString first, last; // started_at + run_id, which order the unit's certifications
        bool firstPassed = false, lastPassed = false;
        int certifications = 0;
    };
    QHash<QString, Unit> units;
    const QList<QVariantList> rows = readAll(
        db,
        QStringLiteral("SELECT model, serial_key, started_at, run_id, outcome FROM runs WHERE test_type = ? AND "
                       "outcome IN (?, ?)"),
        {testTypeName(true), outcomeName(RunOutcome::Passed), outcomeName(RunOutcome::Failed)});
    for (const QVariantList &row : rows) {
        Unit &unit = units[row.at(0).toString() + QLatin1Char('\n') + row.at(1).toString()];
        // The ISO start time sorts by time as text, and the appended run id breaks ties.
        const QString order = row.at(2).toString() + row.at(3).toString();
        const bool passed = row.at(4).toString() == outcomeName(RunOutcome::Passed);
        // The unit's first certification always sets both first and last. Later ones replace them
        // only when earlier or later.
        if (unit.certifications++ == 0 || order < unit.first) {
            unit.first = order;
            unit.firstPassed = passed;
        }
        if (unit.certifications == 1 || order > unit.last) {
            unit.last = order;
            unit.lastPassed = passed;
        }
    }
    // Each unit to the week of its first certification, as the store's figures do.
    QHash<QDate, int> weeks;
    for (auto it = units.cbegin(); it != units.cend(); ++it) {
        // The first 24 characters are the timestamp, as in "YYYY-MM-DDTHH:MM:SS.000Z".
        const QDate day = QDateTime::fromString(it->first.left(24), Qt::ISODateWithMs).toUTC().date();
        // Moves back to the Monday: a Wednesday, day 3, moves back two days.
        ++weeks[day.addDays(1 - day.dayOfWeek())];
    }
    // Returns the number of units, or 0 when none was found.
    return weeks.isEmpty() ? 0 : int(units.size());
}

// The peer of the Pareto: every failed verdict read, counted by check here.
int paretoByHand(QSqlDatabase &db)
{
    // Each command maps to the set of its failing runs and its count of failed verdicts. Only
    // command 1009 fails in the fill, so the count is 1.
    QHash<int, std::pair<QSet<QString>, int>> checks;
    for (const QVariantList &row :
         readAll(db, QStringLiteral("SELECT c.run_id, c.command FROM run_checks c JOIN runs r ON r.run_id = c.run_id "
                                    "WHERE c.passed = 0"))) {
        auto &check = checks[row.at(1).toInt()];
        check.first.insert(row.at(0).toString());
        ++check.second;
    }
    return int(checks.size());
}

// The shop's figures through the store, against peers that read the rows and count them in the program.
void measureShopFigures(const char *engineName, HistoryStore &store, QSqlDatabase &db, int runs)
{
    using namespace BenchTable;
    const std::string engine = std::string(", ") + engineName + ", " + std::to_string(runs) + " runs";
    // The figures are slow, so three repeats are taken and the median is the second.
    constexpr int FigureRepeats = 3;
    int units = 0;
    const double yieldMs = medianMs(
        [&](int) {
            const auto yield = shopYield(store, HistoryFilter());
            // -1 records that the store gave no yield.
            units = yield ? yield->total.unitsCertified : -1;
        },
        FigureRepeats);
    int peerUnits = 0;
    const double yieldPeerMs = medianMs([&](int) { peerUnits = yieldByHand(db); }, FigureRepeats);
    std::printf("%s: yield (%d units): median %.0f ms; peer counting in the program (%d units): %.0f ms\n", engineName,
                units, yieldMs, peerUnits, yieldPeerMs);
    row("history shop yield per week" + engine, figure(yieldMs, "ms", 0), "rows read, counted in the program",
        figure(yieldPeerMs, "ms", 0), ratio(yieldMs, yieldPeerMs));
    int checks = 0;
    const double paretoMs = medianMs(
        [&](int) {
            const auto pareto = failurePareto(store, HistoryFilter());
            checks = pareto ? int(pareto->size()) : -1;
        },
        FigureRepeats);
    int peerChecks = 0;
    const double paretoPeerMs = medianMs([&](int) { peerChecks = paretoByHand(db); }, FigureRepeats);
    std::printf("%s: failure Pareto (%d checks): median %.0f ms; peer counting in the program (%d checks): %.0f ms\n",
                engineName, checks, paretoMs, peerChecks, paretoPeerMs);
    row("history failure Pareto" + engine, figure(paretoMs, "ms", 0), "failed verdicts read, counted in the program",
        figure(paretoPeerMs, "ms", 0), ratio(paretoMs, paretoPeerMs));
    int rows = 0;
    const double benchesMs = medianMs(
        [&](int) {
            const auto benches = benchComparison(store, HistoryFilter());
            rows = benches ? int(benches->size()) : -1;
        },
        FigureRepeats);
    std::printf("%s: bench comparison (%d rows; -1: refused): median %.0f ms\n", engineName, rows, benchesMs);
    // Within the server's statement bound, which a shop's history must not outgrow.
    row("history bench comparison" + engine, figure(benchesMs, "ms", 0), "-", "-", "-", "under 5 s",
        rows > 0 && benchesMs < 5000);
}

// The peer of recording: the same verdict rows, one INSERT each, as a plain prepared statement would.
double rowByRowMs(QSqlDatabase &db, const RunRecord &r)
{
    QElapsedTimer timer;
    timer.start();
    exec(db, QStringLiteral("BEGIN"));
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT INTO run_checks (run_id, seq, lap, command, name, passed) VALUES (?,?,?,?,?,?)"));
    for (int i = 0; i < r.checks.size(); ++i) {
        // The "peer-" prefix keeps these rows apart from the stored run's rows.
        query.bindValue(0, QStringLiteral("peer-") + r.runId);
        query.bindValue(1, i);
        query.bindValue(2, r.checks.at(i).lap);
        query.bindValue(3, r.checks.at(i).command);
        query.bindValue(4, r.checks.at(i).name);
        query.bindValue(5, 1);
        query.exec();
    }
    // The rollback leaves the database as it was. The time still includes BEGIN and ROLLBACK.
    exec(db, QStringLiteral("ROLLBACK"));
    return timer.nsecsElapsed() / 1e6;
}

bool measure(const char *engineName, const HistoryConnection &connection, int runs)
{
    QElapsedTimer timer;
    timer.start();
    // The store is opened before the fill connection writes into its runs and run_checks tables.
    HistoryStore store(connection);
    if (!store.open()) {
        std::fprintf(stderr, "%s: %s\n", engineName, qPrintable(store.lastError()));
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            connection.engine == HistoryEngine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"),
            QStringLiteral("fill"));
        db.setDatabaseName(connection.sqliteFile);
        if (connection.engine == HistoryEngine::PostgreSQL)
            db.setConnectOptions(connection.conninfo);
        if (!db.open() || !fill(db, connection.engine, runs))
            return false;
        // The handle is closed and goes out of scope before removeDatabase. Qt warns about
        // removing a connection still in use.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    // The fill time also counts opening the store.
    std::printf("%s: %d runs, %d verdict rows filled in %.1f s\n", engineName, runs, runs * ChecksPerRun,
                timer.elapsed() / 1000.0);

    int found = 0;
    const double searchMs = medianMs([&](int i) {
        HistoryFilter filter;
        // Prefixes are in lower case, "lv-0110" for i = 0 and "lv-0152" for i = 14. The peer scan
        // looks for the same serials in upper case.
        filter.serialPrefix = QStringLiteral("lv-01%1").arg(10 + i * 3, 2, 10, QLatin1Char('0'));
        found = int(store.search(filter)->size());
    });
    std::printf("%s: search by serial prefix (\"lv-01NN\", %d runs found): median %.2f ms\n", engineName, found,
                searchMs);

    int points = 0;
    const double chartMs = medianMs([&](int i) {
        // Serials step by seven from LV-001234 to LV-001332. With the default fill each of these
        // units has five runs, at i = 1234, 21234, ... 81234.
        const auto unit = unitRuns(store, QStringLiteral("LV-%1").arg(1234 + i * 7, 6, 10, QLatin1Char('0')));
        // The chart is built and destroyed inside each repeat, so its cost is in the time.
        std::unique_ptr<QChart> chart(makeUnitChart(QStringLiteral("unit"), *unit));
        points = int(unit->size());
    });
    std::printf("%s: unit chart (runs of one unit, %d points, chart built): median %.2f ms\n", engineName, points,
                chartMs);

    // The same search the plain way: a full scan comparing the serial in upper case, no index.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            connection.engine == HistoryEngine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"),
            QStringLiteral("peer"));
        db.setDatabaseName(connection.sqliteFile);
        if (connection.engine == HistoryEngine::PostgreSQL)
            db.setConnectOptions(connection.conninfo);
        if (!db.open())
            return false;
        const double scanMs = medianMs([&](int i) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.prepare(QStringLiteral("SELECT run_id, started_at, serial_number FROM runs WHERE "
                                         "UPPER(serial_number) LIKE ? ORDER BY started_at DESC"));
            // The same prefixes in upper case with LIKE's trailing %, matched against
            // UPPER(serial_number).
            query.addBindValue(QStringLiteral("LV-01%1%").arg(10 + i * 3, 2, 10, QLatin1Char('0')));
            query.exec();
            // Every row is fetched, so the scan's time includes retrieval as the store's search
            // does.
            while (query.next()) {
            }
        });
        std::printf("%s: peer, the same search as a full scan: median %.2f ms (%.1fx the indexed search)\n", engineName,
                    scanMs, scanMs / searchMs);

        // The peers of the shop figures read through this same plain connection.
        measureShopFigures(engineName, store, db, runs);

        // Three records: the full run, then the run without reports (verdicts alone) and the run
        // without checks (reports alone). Each has a new run id.
        const RunRecord run = longRun();
        QElapsedTimer record;
        record.start();
        bool stored = store.record(run) == HistoryStore::Write::Stored;
        const double recordMs = record.nsecsElapsed() / 1e6;
        // The row-by-row peer is rolled back, so it adds nothing to the database.
        const double peerMs = rowByRowMs(db, run);
        RunRecord bare = longRun();
        bare.verboseReport.clear();
        bare.terseReport.clear();
        QElapsedTimer bareTimer;
        bareTimer.start();
        // stored stays true only if all three records were stored.
        stored = store.record(bare) == HistoryStore::Write::Stored && stored;
        const double bareMs = bareTimer.nsecsElapsed() / 1e6;
        RunRecord textOnly = longRun();
        textOnly.checks.clear();
        QElapsedTimer textTimer;
        textTimer.start();
        stored = store.record(textOnly) == HistoryStore::Write::Stored && stored;
        const double textMs = textTimer.nsecsElapsed() / 1e6;
        std::printf("%s: recording a 999-lap run (%lld verdicts, %.1f MB of reports): %.0f ms%s\n", engineName,
                    qlonglong(run.checks.size()), (run.verboseReport.size() + run.terseReport.size()) / 1e6, recordMs,
                    stored ? "" : " (FAILED)");
        std::printf("%s:   its verdicts alone: %.0f ms; peer, the same verdicts one INSERT each in one transaction: "
                    "%.0f ms (%.1fx); its reports alone: %.0f ms\n",
                    engineName, bareMs, peerMs, peerMs / bareMs, textMs);
        db.close();
        // A run the store refused has no figures worth a row.
        if (!stored)
            return false;
        printTable(engineName, runs, Figures{searchMs, scanMs, chartMs, recordMs, bareMs, peerMs});
    }
    // Called only after the peer handle's scope has ended.
    QSqlDatabase::removeDatabase(QStringLiteral("peer"));
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    // Each figure shows as it is measured, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Offscreen, so the unit chart can be built without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Arguments: the run count, 100000 by default, then "sqlite" or "postgresql" to pick one
    // engine. Anything else runs both.
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const QString engines = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("both");
    QTemporaryDir folder;
    if (engines != QLatin1String("postgresql")) {
        HistoryConnection sqlite;
        sqlite.sqliteFile = folder.filePath(QStringLiteral("history.sqlite"));
        if (!measure("SQLite", sqlite, runs))
            return 1;
    }
    if (engines != QLatin1String("sqlite")) {
        // The server lives only in this block and is stopped when the PostgreSQL measurement is
        // done.
        PostgresServer server;
        if (!server.start()) {
            std::fprintf(stderr, "PostgreSQL did not start: %s\n", qPrintable(server.error()));
            return 1;
        }
        HistoryConnection pg;
        pg.engine = HistoryEngine::PostgreSQL;
        pg.conninfo = server.conninfo();
        if (!measure("PostgreSQL", pg, runs))
            return 1;
    }
    return 0;
}
