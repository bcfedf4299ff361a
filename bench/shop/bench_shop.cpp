// The shop's figures at scale: a seeded history of VEKO_SHOP_RUNS runs (default 1,000,000) on a real
// PostgreSQL server and a tenth of it on SQLite, 22 checks x 10 laps each. For the last year of it: the yield,
// the failure Pareto and the bench comparison through the program's store, each beside its peer, the same
// figures by plain statements over every verdict, which must agree; on PostgreSQL a dashboard page served by
// `veko5000-history serve` and 50 clients of wrk for 30 s.
#include "bench/tablerow.h"
#include "cachedpostgres.h"
#include "history/shop/shopfigures.h"
#include "history/store/historyschema.h"
#include "history/store/historystore.h"
#include "plainfigures.h"
#include "seedwriter.h"
#include "shopseed.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {
// Raised whenever the seed's content changes, so a cached history of an older seed is not measured.
constexpr int SeedVersion = 2;
constexpr int Repeats = 5;
constexpr int PeerRepeats = 3;

double medianMs(const std::function<bool()> &work, int repeats, bool *ok)
{
    QList<double> times;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        *ok = work() && *ok;
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(repeats / 2);
}

QString cacheFolder()
{
    const QString given = qEnvironmentVariable("VEKO_SHOP_CACHE");
    // Not under a home folder: the postgres account must reach it.
    return given.isEmpty() ? QStringLiteral("/var/tmp/veko5000-bench/shop") : given;
}

QString cacheKey(const char *engine, int runs)
{
    return QStringLiteral("%1-%2-seed%3-schema%4")
        .arg(QLatin1String(engine))
        .arg(runs)
        .arg(SeedVersion)
        .arg(HistorySchemaVersion);
}

// The seconds the seed took, kept beside it; -1 before it is complete.
double seededSeconds(const QString &marker)
{
    QFile file(marker);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toDouble() : -1;
}

bool markSeeded(const QString &marker, double seconds)
{
    QFile file(marker);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray::number(seconds, 'f', 1) + '\n') > 0;
}

struct Measured
{
    double ms = 0;
    double peerMs = 0;
};

std::string engineRows(const char *engine, int runs)
{
    return std::string(", ") + std::to_string(runs) + " runs, " + engine;
}

// The three figures for a year, ours against the peer's; false when either fails or they disagree.
bool measureFiguresOn(const char *engine, const HistoryConnection &connection, int runs, const QDate &from,
                      const QDate &to)
{
    using namespace BenchTable;
    HistoryStore store(connection);
    if (!store.open()) {
        std::fprintf(stderr, "%s: %s\n", engine, qPrintable(store.lastError()));
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(connection.engine == HistoryEngine::SQLite ? QStringLiteral("QSQLITE")
                                                                                           : QStringLiteral("QPSQL"),
                                                QStringLiteral("peer"));
    db.setDatabaseName(connection.sqliteFile);
    if (connection.engine == HistoryEngine::PostgreSQL)
        db.setConnectOptions(connection.conninfo);
    if (!db.open()) {
        std::fprintf(stderr, "%s: the peer's connection: %s\n", engine, qPrintable(db.lastError().text()));
        return false;
    }
    const bool pg = connection.engine == HistoryEngine::PostgreSQL;
    HistoryFilter year;
    year.from = from;
    year.to = to;
    std::optional<YieldFigures> yield;
    std::optional<QList<ParetoRow>> pareto;
    std::optional<QList<BenchRow>> benches;
    PlainFigures plain;
    bool ok = true;
    const Measured yieldMs{medianMs([&] { return bool(yield = shopYield(store, year)); }, Repeats, &ok),
                           medianMs([&] { return plainYield(db, pg, from, to, &plain); }, PeerRepeats, &ok)};
    const Measured paretoMs{medianMs([&] { return bool(pareto = failurePareto(store, year)); }, Repeats, &ok),
                            medianMs([&] { return plainPareto(db, from, to, &plain); }, PeerRepeats, &ok)};
    const Measured benchesMs{medianMs([&] { return bool(benches = benchComparison(store, year)); }, Repeats, &ok),
                             medianMs([&] { return plainBenches(db, from, to, &plain); }, PeerRepeats, &ok)};
    if (!ok) {
        std::fprintf(stderr, "%s: a figure failed: %s\n", engine, qPrintable(store.lastError()));
        return false;
    }
    // The same figures both ways, or the times say nothing.
    QList<QVariantList> ourPareto, ourBenches;
    for (const ParetoRow &row : *pareto)
        ourPareto << QVariantList{row.command, row.runsFailed, row.failedVerdicts};
    for (const BenchRow &row : *benches)
        ourBenches << QVariantList{row.bench, row.command, row.benchRuns, row.benchFailedRuns};
    const auto asText = [](const QList<QVariantList> &rows) {
        QStringList lines;
        for (const QVariantList &row : rows) {
            QStringList cells;
            for (const QVariant &cell : row)
                cells << cell.toString();
            lines << cells.join(QLatin1Char(' '));
        }
        return lines;
    };
    const bool agree = yield->total.unitsCertified == plain.unitsCertified &&
                       asText(ourPareto) == asText(plain.pareto) && asText(ourBenches) == asText(plain.benches);
    std::printf("%s: %s to %s: %d units certified, %lld checks failed, %lld bench rows; the peer's figures %s\n",
                engine, qPrintable(from.toString(Qt::ISODate)), qPrintable(to.toString(Qt::ISODate)),
                yield->total.unitsCertified, qlonglong(pareto->size()), qlonglong(benches->size()),
                agree ? "agree" : "DIFFER");
    if (!agree)
        return false;
    const std::string rows = engineRows(engine, runs);
    const double aim = pg ? 300 : 200;
    const std::string aimText = pg ? "under 300 ms" : "under 200 ms";
    const auto figureRow = [&](const char *what, const Measured &m) {
        row(std::string("shop ") + what + " for a year" + rows, figure(m.ms, "ms", 0),
            "plain GROUP BY over the verdicts", figure(m.peerMs, "ms", 0), ratio(m.ms, m.peerMs), aimText, m.ms < aim);
    };
    figureRow("yield", yieldMs);
    figureRow("failure Pareto", paretoMs);
    figureRow("bench comparison", benchesMs);
    db.close();
    return true;
}

// The peer's connection is made afresh for each engine.
bool measureFigures(const char *engine, const HistoryConnection &connection, int runs, const QDate &from,
                    const QDate &to)
{
    const bool measured = measureFiguresOn(engine, connection, runs, from, to);
    QSqlDatabase::removeDatabase(QStringLiteral("peer"));
    return measured;
}

// The history of `runs` runs in the cache, seeded when it is not there yet.
bool seeded(const char *engine, const QString &marker, int runs, const std::function<bool(QString *)> &seed)
{
    double seconds = seededSeconds(marker);
    const bool fresh = seconds < 0;
    if (fresh) {
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!seed(&error)) {
            std::fprintf(stderr, "%s: seeding failed: %s\n", engine, qPrintable(error));
            return false;
        }
        seconds = timer.elapsed() / 1000.0;
        markSeeded(marker, seconds);
    }
    std::printf("%s: %d runs, %lld verdicts seeded in %.0f s%s\n", engine, runs,
                qlonglong(runs) * ShopSeed::Checks * ShopSeed::Laps, seconds,
                fresh ? "" : " (earlier, kept in the cache)");
    BenchTable::row("shop history seeded" + engineRows(engine, runs), BenchTable::figure(seconds / 60, "min", 1), "-",
                    "-", "-", "under 60 min", seconds < 3600);
    return true;
}

QString historyProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/veko5000-history");
}

// One page fetched by curl, its total time in ms; -1 when it was not a 200.
double fetchMs(const QString &url)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                        QStringLiteral("-w"), QStringLiteral("%{http_code} %{time_total}"), url});
    if (!curl.waitForFinished(120000))
        return -1;
    const QStringList answer = QString::fromLatin1(curl.readAllStandardOutput()).split(QLatin1Char(' '));
    return answer.size() == 2 && answer.at(0) == QLatin1String("200") ? answer.at(1).toDouble() * 1000 : -1;
}

// The dashboard as its own process over the history, a year's page fetched fresh, then 50 clients for 30 s.
bool measureDashboard(const char *engine, const QString &conninfo, int runs, const QDate &lastDay)
{
    using namespace BenchTable;
    QTemporaryDir folder;
    QFile conf(folder.filePath(QStringLiteral("history.conf")));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("connection=" + conninfo.toUtf8() + "\r\n") <= 0)
        return false;
    conf.close();
    QProcess server;
    server.start(historyProgram(), {QStringLiteral("serve"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                    QStringLiteral("--folder"), folder.path()});
    if (!server.waitForReadyRead(30000)) {
        std::fprintf(stderr, "%s: the dashboard did not start: %s\n", engine,
                     server.readAllStandardError().constData());
        return false;
    }
    const QString base = QString::fromLatin1(server.readAllStandardOutput()).section(QLatin1Char(' '), 2).trimmed();
    const auto yearPage = [&](int yearsBack) {
        return QStringLiteral("%1?from=%2&to=%3")
            .arg(base, lastDay.addYears(-yearsBack - 1).addDays(1).toString(Qt::ISODate),
                 lastDay.addYears(-yearsBack).toString(Qt::ISODate));
    };
    // Each year's page once: none of them is in the dashboard's cache yet.
    QList<double> times;
    for (int yearsBack = 0; yearsBack < Repeats; ++yearsBack)
        times << fetchMs(yearPage(yearsBack));
    std::sort(times.begin(), times.end());
    const double pageMs = times.at(Repeats / 2);
    // The whole history's page may run into the server's statement bound on a loaded machine: a figure too.
    const double wholeMs = fetchMs(base);
    std::printf("%s: dashboard, a year's shop page: median %.0f ms (slowest %.0f); the whole history's: %s\n", engine,
                pageMs, times.last(),
                wholeMs < 0 ? "not served (a statement ran past the bound)"
                            : qPrintable(QString::number(wholeMs, 'f', 0) + " ms"));
    if (times.first() < 0)
        return false;
    const std::string rows = engineRows(engine, runs);
    row("dashboard shop page for a year, fresh" + rows, figure(pageMs, "ms", 0), "-", "-", "-", "under 500 ms",
        pageMs < 500);
    row("dashboard shop page for the whole history, fresh" + rows,
        wholeMs < 0 ? std::string("not served within the statement bound") : figure(wholeMs, "ms", 0));

    QProcess wrk;
    wrk.start(QStringLiteral("wrk"),
              {QStringLiteral("-t2"), QStringLiteral("-c50"), QStringLiteral("-d30s"), QStringLiteral("--latency"),
               QStringLiteral("--timeout"), QStringLiteral("10s"), yearPage(0)});
    if (!wrk.waitForFinished(120000) || wrk.exitCode() != 0) {
        std::fprintf(stderr, "%s: wrk did not run: %s\n", engine, wrk.readAllStandardError().constData());
        return false;
    }
    const QString report = QString::fromLocal8Bit(wrk.readAllStandardOutput());
    std::printf("%s", qPrintable(report));
    const QRegularExpressionMatch p99 = QRegularExpression(QStringLiteral("99%\\s+([0-9.]+)(us|ms|s)")).match(report);
    const QRegularExpressionMatch requests = QRegularExpression(QStringLiteral("(\\d+) requests in")).match(report);
    if (!p99.hasMatch() || !requests.hasMatch())
        return false;
    const double scale = p99.captured(2) == QLatin1String("us")  ? 0.001
                         : p99.captured(2) == QLatin1String("s") ? 1000
                                                                 : 1;
    const double p99Ms = p99.captured(1).toDouble() * scale;
    // wrk names socket errors, non-2xx answers and timeouts only when there were some.
    const bool errors = report.contains(QLatin1String("Socket errors")) || report.contains(QLatin1String("Non-2xx"));
    row("dashboard, 50 clients for 30 s, 99th percentile" + rows, figure(p99Ms, "ms", 0), "-", "-", "-",
        "under 1 s, no error", p99Ms < 1000 && !errors);
    row("dashboard, 50 clients for 30 s, pages served" + rows, requests.captured(1).toStdString() + " pages");
    server.terminate();
    server.waitForFinished(10000);
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    // Each figure shows as it is measured, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The filter's days and the weeks are the same calendar in this process, the dashboard and the seed.
    qputenv("TZ", "UTC");
    QCoreApplication app(argc, argv);
    const int runs =
        qEnvironmentVariableIsSet("VEKO_SHOP_RUNS") ? qEnvironmentVariableIntValue("VEKO_SHOP_RUNS") : 1000000;
    const QString engines = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("both");
    const QDate lastDay = ShopSeed(runs).endDay().addDays(-1);
    const QDate yearFrom = lastDay.addYears(-1).addDays(1);
    if (engines != QLatin1String("postgresql")) {
        const int sqliteRuns = runs / 10;
        const QString folder = cacheFolder() + QLatin1Char('/') + cacheKey("sqlite", sqliteRuns);
        HistoryConnection sqlite;
        sqlite.sqliteFile = folder + QStringLiteral("/history.sqlite");
        const auto seed = [&](QString *error) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            HistoryStore store(sqlite);
            if (!store.open()) {
                *error = store.lastError();
                return false;
            }
            store.close();
            return seedSqlite(sqlite.sqliteFile, sqliteRuns, error);
        };
        if (!QDir().mkpath(folder) || !seeded("SQLite", folder + QStringLiteral("/seeded"), sqliteRuns, seed) ||
            !measureFigures("SQLite", sqlite, sqliteRuns, yearFrom, lastDay))
            return 1;
    }
    if (engines != QLatin1String("sqlite")) {
        const QString folder = cacheFolder() + QLatin1Char('/') + cacheKey("postgresql", runs);
        const QString marker = folder + QStringLiteral("/seeded");
        // A server whose seed was not finished is started again from nothing.
        if (seededSeconds(marker) < 0)
            QDir(folder).removeRecursively();
        CachedPostgres server(folder);
        if (!server.start()) {
            std::fprintf(stderr, "PostgreSQL did not start: %s\n", qPrintable(server.error()));
            return 1;
        }
        HistoryConnection pg;
        pg.engine = HistoryEngine::PostgreSQL;
        pg.conninfo = server.conninfo();
        const auto seed = [&](QString *error) {
            HistoryStore store(pg);
            if (!store.open()) {
                *error = store.lastError();
                return false;
            }
            store.close();
            return seedPostgres(pg.conninfo, runs, error);
        };
        if (!seeded("PostgreSQL", marker, runs, seed) || !measureFigures("PostgreSQL", pg, runs, yearFrom, lastDay) ||
            !measureDashboard("PostgreSQL", pg.conninfo, runs, lastDay))
            return 1;
    }
    return 0;
}
