// The shop's figures over a small seeded history, on SQLite and on a real PostgreSQL server, against figures
// worked out by hand; Fisher's exact test against known p-values; the command line's output.
#include "history/record/checksets.h"
#include "history/shop/fisherexact.h"
#include "history/shop/shopfigures.h"
#include "history/shop/shopfigurestable.h"
#include "history/store/historystore.h"
#include "historytestsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Registered so QTest data columns can hold a HistoryEngine.
Q_DECLARE_METATYPE(HistoryEngine)

namespace {
// Formats one row as "week units first-pass final-pass certifications". The total row has an
// invalid week and prints "all" instead.
QString yieldText(const YieldRow &row)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(row.week.isValid() ? row.week.toString(Qt::ISODate) : QStringLiteral("all"))
        .arg(row.unitsCertified)
        .arg(row.firstPassUnits)
        .arg(row.finalPassUnits)
        .arg(row.certifications);
}

// Every figure of a history as the command line writes it.
QByteArray allFigures(HistoryStore &store)
{
    // All three figures use an empty filter. If any of them fails, the store's last error is
    // returned in place of the tables, so a comparison against good output fails.
    const auto yield = shopYield(store, HistoryFilter());
    const auto pareto = failurePareto(store, HistoryFilter());
    const auto benches = benchComparison(store, HistoryFilter());
    if (!yield || !pareto || !benches)
        return store.lastError().toUtf8();
    // The three tables are joined byte for byte, so figures from before and after an upgrade can
    // be compared in one QCOMPARE.
    return figureText(yieldTable(*yield)) + figureText(paretoTable(*pareto)) + figureText(benchTable(*benches));
}

// Statements on a connection of their own, beside the store.
bool executeAll(const HistoryConnection &connection, const QStringList &statements)
{
    // The connection is named "beside" and uses the same engine as the store. For SQLite the
    // database name is the file; for PostgreSQL the conninfo goes in as connect options.
    bool done = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            connection.engine == HistoryEngine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"),
            QStringLiteral("beside"));
        db.setDatabaseName(connection.sqliteFile);
        if (connection.engine == HistoryEngine::PostgreSQL)
            db.setConnectOptions(connection.conninfo);
        done = db.open();
        // Once a statement fails, the short-circuit skips the remaining ones and the result stays
        // false.
        for (const QString &statement : statements)
            done = done && QSqlQuery(db).exec(statement);
    }
    // removeDatabase comes after the block so that no QSqlDatabase copy of the connection is still
    // alive when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("beside"));
    return done;
}
} // namespace

class TestShopFigures : public QObject
{
    Q_OBJECT

    HistoryDatabases m_databases;

    // Starts the PostgreSQL server on demand, takes a fresh database, and stores every run. Any
    // failure stops the whole test program. The connection is returned so the caller can open its
    // own store on it.
    HistoryConnection seeded(HistoryEngine engine, const QList<RunRecord> &runs)
    {
        if (engine == HistoryEngine::PostgreSQL) {
            QString why;
            if (!m_databases.startPostgres(&why))
                qFatal("PostgreSQL server did not start: %s", qPrintable(why));
        }
        const HistoryConnection connection = m_databases.fresh(engine);
        HistoryStore store(connection);
        for (const RunRecord &run : runs) {
            if (store.record(run) != HistoryStore::Write::Stored)
                qFatal("not stored: %s", qPrintable(store.lastError()));
        }
        return connection;
    }

    // Adds each data row twice, once per engine, with the engine's name in the row name.
    static void forEachEngine(const std::function<void(HistoryEngine, const char *)> &row)
    {
        row(HistoryEngine::SQLite, "sqlite");
        row(HistoryEngine::PostgreSQL, "postgresql");
    }

private slots:
    void yield_data()
    {
        QTest::addColumn<HistoryEngine>("engine");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("bench");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("expected"); // week units first-pass final-pass certifications
        forEachEngine([](HistoryEngine engine, const char *name) {
            // The 03-16 week has no runs but still appears with zeros. The totals row sums to 5
            // units, 2 first-pass, 3 final-pass and 9 certifications.
            QTest::addRow("%s whole shop", name)
                << engine << ""
                << "" << QDate()
                << QStringList{"2026-03-02 2 1 1 4", "2026-03-09 2 1 1 3", "2026-03-16 0 0 0 0", "2026-03-23 1 0 1 2",
                               "all 5 2 3 9"};
            QTest::addRow("%s model M2", name) << engine << "M2"
                                               << "" << QDate() << QStringList{"2026-03-09 2 1 1 3", "all 2 1 1 3"};
            QTest::addRow("%s bench A", name) << engine << ""
                                              << "A" << QDate() << QStringList{"2026-03-02 2 1 1 4", "all 2 1 1 4"};
            // Up to 03-09: u-2's later failure and u-3's second certification are past the period.
            QTest::addRow("%s until 03-09", name)
                << engine << ""
                << "" << QDate(2026, 3, 9) << QStringList{"2026-03-02 2 1 2 3", "2026-03-09 1 0 0 1", "all 3 1 2 4"};
        });
    }

    void yield()
    {
        QFETCH(HistoryEngine, engine);
        QFETCH(QString, model);
        QFETCH(QString, bench);
        QFETCH(QDate, to);
        QFETCH(QStringList, expected);
        // Every row seeds a fresh database with smallShop, so no state carries over between rows
        // or engines.
        HistoryStore store(seeded(engine, smallShop()));
        HistoryFilter filter;
        filter.model = model;
        filter.bench = bench;
        filter.to = to;
        const auto figures = shopYield(store, filter);
        QVERIFY2(figures, qPrintable(store.lastError()));
        QStringList rows;
        for (const YieldRow &week : figures->weeks)
            rows << yieldText(week);
        // The total comes last, matching the "all" line in the expected list.
        rows << yieldText(figures->total);
        QCOMPARE(rows, expected);
    }

    void engines_data()
    {
        QTest::addColumn<HistoryEngine>("engine");
        // Plain per-engine rows, shared by the tests that only need the engine.
        forEachEngine([](HistoryEngine engine, const char *name) { QTest::addRow("%s", name) << engine; });
    }

    // A history from before the check sets gets them from its verdicts when a bench opens it, and its
    // figures are those of the same runs recorded with them.
    void figuresAfterUpgrade_data() { engines_data(); }
    // Figures are first taken on the current schema. Then the parts dropped through the side
    // connection are removed: indexes, columns, tables and the version 5 row. Reopening must
    // rebuild them from the verdicts and give the same bytes.
    void figuresAfterUpgrade()
    {
        QFETCH(HistoryEngine, engine);
        const HistoryConnection connection = seeded(engine, smallShop() + threeBenches());
        QByteArray recorded;
        {
            HistoryStore store(connection);
            recorded = allFigures(store);
        }
        // Command 1004 comes from threeBenches, so this shows its runs reached the figures being
        // compared.
        QVERIFY(recorded.contains("1004"));
        // Indexes go before the columns and tables they cover. Deleting the version 5 row makes
        // the store see an older history.
        QVERIFY(executeAll(connection, {"DROP INDEX runs_certifications", "DROP INDEX runs_check_sets",
                                        "ALTER TABLE runs DROP COLUMN first_lap_checks",
                                        "ALTER TABLE runs DROP COLUMN failed_checks", "DROP TABLE check_set_items",
                                        "DROP TABLE check_sets", "DELETE FROM history_schema WHERE version = 5"}));
        HistoryStore store(connection);
        // open() on this fresh store is what rebuilds the check sets.
        QVERIFY2(store.open(), qPrintable(store.lastError()));
        QCOMPARE(allFigures(store), recorded);
    }

    // Sets are named by a digest of their content; one that meets another set under its name is not taken
    // for it.
    void differentSetUnderTheSameId_data() { engines_data(); }
    void differentSetUnderTheSameId()
    {
        QFETCH(HistoryEngine, engine);
        const QList<RunRecord> runs = threeBenches();
        // Seeded with no runs, so only the empty schema exists.
        const HistoryConnection connection = seeded(engine, {});
        HistoryStore store(connection);
        QVERIFY2(store.open(), qPrintable(store.lastError()));
        const std::optional<CheckSet> firstLap = firstLapChecks(runs.first().checks);
        QVERIFY(firstLap);
        // A row is planted under the id the first run's set will get, but with different content,
        // 'other'. Recording must then fail, and the error must name that id.
        QVERIFY(
            executeAll(connection, {QStringLiteral("INSERT INTO check_sets VALUES (%1, 'other')").arg(firstLap->id)}));
        QCOMPARE(store.record(runs.first()), HistoryStore::Write::Failed);
        QVERIFY2(store.lastError().contains(QString::number(firstLap->id)), qPrintable(store.lastError()));
    }

    void yieldRatios()
    {
        HistoryStore store(seeded(HistoryEngine::SQLite, smallShop()));
        const auto figures = shopYield(store, HistoryFilter());
        QVERIFY(figures);
        // 2 of 5 units give 0.4 and 3 of 5 give 0.6. The 0.8 equals (9 certifications − 5 units) /
        // 5.
        QCOMPARE(figures->total.firstPassYield(), 0.4);
        QCOMPARE(figures->total.finalYield(), 0.6);
        QCOMPARE(figures->total.retestsPerUnit(), 0.8);
    }

    void pareto_data()
    {
        QTest::addColumn<HistoryEngine>("engine");
        QTest::addColumn<QString>("bench");
        QTest::addColumn<int>("certification");    // -1 any
        QTest::addColumn<QStringList>("expected"); // command runs verdicts share% cumulative%
        forEachEngine([](HistoryEngine engine, const char *name) {
            // Share is each command's failed verdicts over all 9: 5/9 is 55.6, 3/9 is 33.3 and 1/9
            // is 11.1. Cumulative is the running sum. On bench A the split is 2/3 and 1/3.
            QTest::addRow("%s whole shop", name)
                << engine << "" << -1 << QStringList{"1002 4 5 55.6 55.6", "1003 3 3 33.3 88.9", "1001 1 1 11.1 100.0"};
            QTest::addRow("%s bench A", name)
                << engine << "A" << -1 << QStringList{"1002 1 2 66.7 66.7", "1003 1 1 33.3 100.0"};
            QTest::addRow("%s diagnostics", name) << engine << "" << 0 << QStringList{"1003 1 1 100.0 100.0"};
        });
    }

    void pareto()
    {
        QFETCH(HistoryEngine, engine);
        QFETCH(QString, bench);
        QFETCH(int, certification);
        QFETCH(QStringList, expected);
        HistoryStore store(seeded(engine, smallShop()));
        HistoryFilter filter;
        filter.bench = bench;
        // -1 leaves the certification filter unset; 1 selects certification runs and 0 selects
        // diagnostics.
        if (certification >= 0)
            filter.certification = certification == 1;
        const auto pareto = failurePareto(store, filter);
        QVERIFY2(pareto, qPrintable(store.lastError()));
        QStringList rows;
        for (const ParetoRow &row : *pareto) {
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(row.command)
                        .arg(row.runsFailed)
                        .arg(row.failedVerdicts)
                        .arg(row.share * 100, 0, 'f', 1)
                        .arg(row.cumulativeShare * 100, 0, 'f', 1);
            // Each row carries the check name "Check" plus its command.
            QCOMPARE(row.name, QStringLiteral("Check %1").arg(row.command));
        }
        QCOMPARE(rows, expected);
    }

    void benches_data()
    {
        QTest::addColumn<HistoryEngine>("engine");
        QTest::addColumn<QString>("bench");
        // bench command runs failed rest-runs rest-failed p flagged, for check 1004
        QTest::addColumn<QStringList>("expected");
        forEachEngine([](HistoryEngine engine, const char *name) {
            // The columns add up to 55 runs and 16 failures across benches, e.g. East 25+30 and
            // 10+6. West fails less than the rest yet is flagged. North's low p is not flagged
            // because 5 runs is below BenchMinimumRuns.
            QTest::addRow("%s every bench", name)
                << engine << ""
                << QStringList{"East 25 10 30 6 0.1398 no", "North 5 5 50 11 0.001256 no (too few runs)",
                               "West 25 1 30 15 0.0002038 flagged"};
            QTest::addRow("%s one bench against the rest", name)
                << engine << "West" << QStringList{"West 25 1 30 15 0.0002038 flagged"};
        });
    }

    void benches()
    {
        QFETCH(HistoryEngine, engine);
        QFETCH(QString, bench);
        QFETCH(QStringList, expected);
        HistoryStore store(seeded(engine, threeBenches()));
        HistoryFilter filter;
        filter.bench = bench;
        const auto rows = benchComparison(store, filter);
        QVERIFY2(rows, qPrintable(store.lastError()));
        QStringList checked;
        for (const BenchRow &row : *rows) {
            if (row.command == 1001) {
                // Never failed anywhere: nothing to compare.
                QCOMPARE(row.benchFailedRuns + row.restFailedRuns, 0);
                QCOMPARE(row.p, 1.0);
                QVERIFY(!row.flagged);
                continue;
            }
            QCOMPARE(row.command, 1004);
            // tooFew is recomputed here only to label rows that are not flagged.
            const bool tooFew = row.benchRuns < BenchMinimumRuns || row.restRuns < BenchMinimumRuns;
            checked << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                           .arg(row.bench)
                           .arg(row.benchRuns)
                           .arg(row.benchFailedRuns)
                           .arg(row.restRuns)
                           .arg(row.restFailedRuns)
                           .arg(row.p, 0, 'g', 4)
                           .arg(row.flagged ? "flagged"
                                : tooFew    ? "no (too few runs)"
                                            : "no");
        }
        QCOMPARE(checked, expected);
    }

    // Two-sided p-values worked out exactly (rational arithmetic over every table with the same margins) and
    // the textbook examples.
    void fisherExact_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("d");
        QTest::addColumn<double>("p");
        // a and b are the first group, c and d the second. Rows whose margins are all zero, or
        // whose second row is empty, give p = 1.
        QTest::newRow("lady tasting tea") << 3 << 1 << 1 << 3 << 0.4857142857142857;
        QTest::newRow("dieting example") << 1 << 9 << 11 << 3 << 0.0027594561852200836;
        QTest::newRow("all apart, 5 and 5") << 0 << 5 << 5 << 0 << 0.007936507936507936;
        QTest::newRow("all apart, 10 and 10") << 10 << 0 << 0 << 10 << 1.082508822446903e-05;
        QTest::newRow("balanced") << 2 << 3 << 3 << 2 << 1.0;
        QTest::newRow("nothing at all") << 0 << 0 << 0 << 0 << 1.0;
        QTest::newRow("empty second row") << 5 << 0 << 0 << 0 << 1.0;
        QTest::newRow("7/20 against 2/40") << 7 << 13 << 2 << 38 << 0.0044423815362138975;
        QTest::newRow("12/200 against 4/400") << 12 << 188 << 4 << 396 << 0.0006762999175433684;
        QTest::newRow("0/20 against 5/20") << 0 << 20 << 5 << 15 << 0.04712404712404712;
        QTest::newRow("30/100 against 10/100") << 30 << 70 << 10 << 90 << 0.000650410707603421;
    }

    void fisherExact()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(int, d);
        QFETCH(double, p);
        const double computed = fisherExactTwoSided(a, b, c, d);
        // The tolerance is 1e-9 absolute plus 1e-7 relative, so very small p-values such as
        // 1.08e-05 are held to relative precision.
        QVERIFY2(std::abs(computed - p) <= 1e-9 + 1e-7 * p, qPrintable(QString::number(computed, 'g', 17)));
        // The test does not care which group is which.
        QVERIFY(std::abs(fisherExactTwoSided(c, d, a, b) - computed) <= 1e-12);
    }

    // The command line on the small shop: each figure as a table, CSV and JSON; a wrong option is refused.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines"); // lines the output holds
        // Refused options must exit with code 2; those rows expect no particular output.
        QTest::newRow("yield table")
            << QStringList{"yield"} << 0
            << QStringList{"Week Units First Pass First-Pass Yield Final Pass Final Yield Certifications Retests/Unit",
                           "2026-03-16 0 0 0.0% 0 0.0% 0 0", "all 5 2 40.0% 3 60.0% 9 0.8"};
        // Bench B's 6 failed verdicts split as 3, 2 and 1, which gives 0.5000, 0.3333 and 0.1667.
        QTest::newRow("pareto CSV, bench B")
            << QStringList{"pareto", "--bench", "B", "--csv"} << 0
            << QStringList{"\xEF\xBB\xBF"
                           "Command,Check,Runs Failed,Failed Verdicts,Share,Cumulative",
                           "1002,Check 1002,3,3,0.5000,0.5000", "1003,Check 1003,2,2,0.3333,0.8333",
                           "1001,Check 1001,1,1,0.1667,1.0000"};
        QTest::newRow("model and test type") << QStringList{"yield", "--model", "M2", "--type", "diagnostics"} << 0
                                             << QStringList{"all 0 0 0.0% 0 0.0% 0 0"};
        QTest::newRow("wrong type") << QStringList{"benches", "--type", "burn-in"} << 2 << QStringList{};
        QTest::newRow("both formats") << QStringList{"pareto", "--csv", "--json"} << 2 << QStringList{};
        QTest::newRow("not a date") << QStringList{"yield", "--from", "2026-3-1"} << 2 << QStringList{};
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        QTemporaryDir folder;
        HistoryConnection connection;
        // The history is an SQLite file of its own in a temporary folder, which the command line
        // reaches through --folder.
        connection.sqliteFile = folder.filePath("history.sqlite");
        {
            HistoryStore store(connection);
            for (const RunRecord &run : smallShop())
                QCOMPARE(store.record(run), HistoryStore::Write::Stored);
        }
        QProcess cli;
        // The binary is found through VEKO_BIN_DIR. --folder is appended to the local copy of the
        // arguments, so the later check for --csv still sees the original options.
        cli.start(qEnvironmentVariable("VEKO_BIN_DIR") + "/veko5000-history", arguments << "--folder" << folder.path());
        QVERIFY(cli.waitForFinished(30000));
        const QString error = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(cli.exitCode() == exitCode, qPrintable(error));
        const QByteArray bytes = cli.readAllStandardOutput();
        // Compared without the columns' padding; CSV ends its lines with CR LF as the run lists do.
        QStringList output;
        // simplified collapses the column padding and drops a trailing CR, so table lines and CSV
        // lines compare the same way.
        for (const QString &line : QString::fromUtf8(bytes).split('\n'))
            output << line.simplified();
        for (const QString &line : lines)
            QVERIFY2(output.contains(line), qPrintable(output.join('\n')));
        // In CSV output every LF must be preceded by a CR.
        if (arguments.contains("--csv"))
            QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
    }

    void commandLineJson()
    {
        QTemporaryDir folder;
        HistoryConnection connection;
        connection.sqliteFile = folder.filePath("history.sqlite");
        {
            HistoryStore store(connection);
            for (const RunRecord &run : threeBenches())
                QCOMPARE(store.record(run), HistoryStore::Write::Stored);
        }
        QProcess cli;
        cli.start(qEnvironmentVariable("VEKO_BIN_DIR") + "/veko5000-history",
                  {"benches", "--json", "--bench", "West", "--folder", folder.path()});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(cli.readAllStandardOutput()).array();
        // West yields two rows, command 1001 first and 1004 second; the check reads the second.
        QCOMPARE(rows.size(), 2);
        const QJsonObject west = rows.at(1).toObject();
        QCOMPARE(west.value("bench").toString(), QStringLiteral("West"));
        QCOMPARE(west.value("command").toInt(), 1004);
        QCOMPARE(west.value("benchRuns").toInt(), 25);
        QCOMPARE(west.value("restFailedRuns").toInt(), 15);
        // p is compared within 1e-9 of the value from the benches table.
        QVERIFY(std::abs(west.value("p").toDouble() - 0.00020378447127676857) < 1e-9);
        QCOMPARE(west.value("flagged").toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestShopFigures)
#include "tst_shopfigures.moc"
