/*
 * Builds history fixtures for the tests. HistoryDatabases hands out one fresh connection per call,
 * a new SQLite file or a new PostgreSQL database, named from a counter; its PostgresServer is
 * created lazily, kept and reused, and startPostgres must have succeeded before fresh is asked for
 * PostgreSQL. sampleRecord fills a RunRecord with fixed bench, unit and report fields and a grid
 * of checks; seededRun starts from it with no checks and adds explicit per-lap verdicts, and
 * smallShop and threeBenches put together data sets with known counts.
 */
#include "historytestsupport.h"

#include "postgresserver.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

HistoryDatabases::HistoryDatabases() = default;
HistoryDatabases::~HistoryDatabases() = default;

// A running server returns true at once; why is written only on failure, so it must point
// somewhere when PostgreSQL may be missing or fail to start.
bool HistoryDatabases::startPostgres(QString *why)
{
    if (m_server && m_server->isRunning())
        return true;
    if (!PostgresServer::available()) {
        *why = QStringLiteral("PostgreSQL 15 is not installed");
        return false;
    }
    // Created once and kept, so a later call can restart the same server object.
    if (!m_server)
        m_server = std::make_unique<PostgresServer>();
    if (m_server->start())
        return true;
    *why = m_server->error();
    return false;
}

HistoryConnection HistoryDatabases::fresh(HistoryEngine engine)
{
    // The pre-increment numbers names from history1 upwards, unique within this object.
    const QString name = QStringLiteral("history%1").arg(++m_count);
    HistoryConnection connection;
    connection.engine = engine;
    if (engine == HistoryEngine::SQLite) {
        connection.sqliteFile = m_folder.filePath(name + QStringLiteral(".sqlite"));
        return connection;
    }
    {
        // The inner scope destroys the admin handle before removeDatabase, which Qt requires for a
        // connection to be removed without a still-in-use warning.
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
        admin.setConnectOptions(m_server->conninfo());
        if (admin.open())
            QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE ") + name);
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    // The server's conninfo names the postgres database; swapping that text for the new name
    // points the connection at the fresh database, and it works only when conninfo contains
    // "dbname=postgres".
    connection.conninfo =
        m_server->conninfo().replace(QStringLiteral("dbname=postgres"), QStringLiteral("dbname=") + name);
    return connection;
}

// Commands run from 1001 upward; the check at index failingCheck fails in every lap, and any index
// outside 0 to checksPerLap - 1 makes all pass. With 2 laps, 3 checks and failingCheck 1, 1002
// fails twice, failures is 2 and the outcome is Failed.
RunRecord sampleRecord(const QString &serial, const QDateTime &startedAt, int laps, int checksPerLap, int failingCheck)
{
    RunRecord r;
    r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.bench = QStringLiteral("Bench 1 (west wall)");
    r.benchHost = QStringLiteral("bench-1");
    r.benchFolder = QStringLiteral("/opt/veko5000/");
    r.programVersion = QStringLiteral("VEKO-5000 Test Manager v1.4");
    r.testerSerial = QStringLiteral("5000-0042");
    r.testerFirmware = QStringLiteral("2.07");
    r.startedAt = startedAt.toUTC();
    // The run always ends ten minutes after it starts.
    r.endedAt = startedAt.addSecs(600).toUTC();
    r.model = QStringLiteral("CMU2212-LV");
    r.manufacturer = QStringLiteral("Eberle Design");
    r.serialNumber = serial;
    r.agency = QStringLiteral("City of Springfield");
    r.location = QStringLiteral("Main & 5th");
    r.testedBy = QStringLiteral("J. Doe");
    r.notes1 = QStringLiteral("first note");
    r.notes2 = QString();
    r.certification = true;
    r.laps = laps;
    r.memoryKey = true;
    for (int check = 0; check < checksPerLap; ++check)
        r.selectedChecks << 1001 + check;
    for (int lap = 0; lap < laps; ++lap) {
        for (int check = 0; check < checksPerLap; ++check) {
            const bool passed = check != failingCheck;
            r.checks << RecordedCheck{lap, 1001 + check, QStringLiteral("Check %1").arg(check), passed};
            // Counts each failing check, not each failing lap.
            r.failures += passed ? 0 : 1;
        }
    }
    r.outcome = r.failures == 0 ? RunOutcome::Passed : RunOutcome::Failed;
    r.verboseReport = (QStringLiteral("VEKO-5000 verbose report\nSN: ") + serial + QStringLiteral("\n")).toUtf8();
    r.terseReport = (QStringLiteral("VEKO-5000 terse report\nSN: ") + serial + QStringLiteral("\n")).toUtf8();
    return r;
}

namespace {
// Names for seededRun's certification flag, so the data tables read as Cert or Diag.
const bool Cert = true;
const bool Diag = false;
} // namespace

RunRecord seededRun(const QString &bench, const QString &model, const QString &serial, const QString &day,
                    bool certification, RunOutcome outcome, const QString &verdicts)
{
    // No laps and no checks here, so only the verdicts below fill them; the day is read as an ISO
    // date at 10:00 UTC.
    RunRecord r = sampleRecord(serial, QDateTime(QDate::fromString(day, Qt::ISODate), QTime(10, 0), Qt::UTC), 0, 0);
    r.bench = bench;
    r.model = model;
    r.certification = certification;
    r.outcome = outcome;
    // Laps are separated by '|', verdicts by spaces, each a command followed by '+' or '-': "1001+
    // 1002- | 1001+" gives two laps, three checks and one failure. The outcome is taken from the
    // argument, not derived from the failures.
    const QStringList laps = verdicts.split('|', Qt::SkipEmptyParts);
    for (int lap = 0; lap < laps.size(); ++lap) {
        for (const QString &verdict : laps.at(lap).split(' ', Qt::SkipEmptyParts)) {
            // chopped(1) drops the sign; any last character other than '+' counts as a failure.
            const int command = verdict.chopped(1).toInt();
            const bool passed = verdict.endsWith('+');
            r.checks << RecordedCheck{lap, command, QStringLiteral("Check %1").arg(command), passed};
            r.failures += passed ? 0 : 1;
        }
    }
    // The lap count is the number of non-empty segments, so an empty verdict string gives 0 laps.
    r.laps = int(laps.size());
    return r;
}

// Five units over four weeks (the third without a unit), on two benches:
//   u-1 (M1, A): failed, passed            first fail, final pass, 2 certifications, week 03-02
//   U-2 (M1, A): passed; u-2 failed later  first pass, final fail, 2, week 03-02 (the same unit: any case)
//   u-3 (M2, B): failed, failed            first fail, final fail, 2, week 03-09
//   u-4 (M2, B): cancelled, passed, and a failed diagnostics run: first pass, final pass, 1, week 03-09
//   u-5 (M1, B): failed, passed            first fail, final pass, 2, week 03-23
// Failed verdicts: 1002 five times in four runs, 1003 three times in three runs, 1001 once.
QList<RunRecord> smallShop()
{
    // Listed by unit, not by date (u-2's 03-10 run comes before u-3's 03-09 run), so anything that
    // needs a unit's first or final run has to order by date.
    return {
        seededRun("A", "M1", "u-1", "2026-03-03", Cert, RunOutcome::Failed, "1001+ 1002- 1003+ | 1001+ 1002- 1003+"),
        seededRun("A", "M1", "u-1", "2026-03-04", Cert, RunOutcome::Passed, "1001+ 1002+ 1003+"),
        seededRun("A", "M1", "U-2", "2026-03-05", Cert, RunOutcome::Passed, "1001+ 1002+ 1003+"),
        seededRun("A", "M1", "u-2", "2026-03-10", Cert, RunOutcome::Failed, "1001+ 1002+ 1003-"),
        seededRun("B", "M2", "u-3", "2026-03-09", Cert, RunOutcome::Failed, "1001+ 1002- 1003-"),
        seededRun("B", "M2", "u-3", "2026-03-11", Cert, RunOutcome::Failed, "1001+ 1002- 1003+"),
        seededRun("B", "M2", "u-4", "2026-03-10", Cert, RunOutcome::Cancelled, "1001-"),
        seededRun("B", "M2", "u-4", "2026-03-12", Cert, RunOutcome::Passed, "1001+ 1002+ 1003+"),
        seededRun("B", "M2", "u-4", "2026-03-13", Diag, RunOutcome::Failed, "1003-"),
        seededRun("B", "M1", "u-5", "2026-03-24", Cert, RunOutcome::Failed, "1001+ 1002- 1003+"),
        seededRun("B", "M1", "u-5", "2026-03-26", Cert, RunOutcome::Passed, "1001+ 1002+ 1003+"),
    };
}

// 1001 passes everywhere.
QList<RunRecord> threeBenches()
{
    QList<RunRecord> runs;
    // Serials are bench-index; the first failing runs of each bench fail on 1004 and the rest
    // pass.
    const auto add = [&](const QString &bench, int count, int failing) {
        for (int i = 0; i < count; ++i)
            runs << seededRun(bench, "M1", QStringLiteral("%1-%2").arg(bench).arg(i), "2026-03-03", Diag,
                              i < failing ? RunOutcome::Failed : RunOutcome::Passed,
                              i < failing ? "1001+ 1004-" : "1001+ 1004+");
    };
    // East fails 10 of 25, West 1 of 25 and North all 5, all as diagnostics runs on the same day.
    add("East", 25, 10);
    add("West", 25, 1);
    add("North", 5, 5);
    return runs;
}
