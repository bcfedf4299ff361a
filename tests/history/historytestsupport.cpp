#include "historytestsupport.h"

#include "postgresserver.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

HistoryDatabases::HistoryDatabases() = default;
HistoryDatabases::~HistoryDatabases() = default;

bool HistoryDatabases::startPostgres(QString *why)
{
    if (m_server && m_server->isRunning())
        return true;
    if (!PostgresServer::available()) {
        *why = QStringLiteral("PostgreSQL 15 is not installed");
        return false;
    }
    if (!m_server)
        m_server = std::make_unique<PostgresServer>();
    if (m_server->start())
        return true;
    *why = m_server->error();
    return false;
}

HistoryConnection HistoryDatabases::fresh(HistoryEngine engine)
{
    const QString name = QStringLiteral("history%1").arg(++m_count);
    HistoryConnection connection;
    connection.engine = engine;
    if (engine == HistoryEngine::SQLite) {
        connection.sqliteFile = m_folder.filePath(name + QStringLiteral(".sqlite"));
        return connection;
    }
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
        admin.setConnectOptions(m_server->conninfo());
        if (admin.open())
            QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE ") + name);
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    connection.conninfo =
        m_server->conninfo().replace(QStringLiteral("dbname=postgres"), QStringLiteral("dbname=") + name);
    return connection;
}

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
            r.failures += passed ? 0 : 1;
        }
    }
    r.outcome = r.failures == 0 ? RunOutcome::Passed : RunOutcome::Failed;
    r.verboseReport = (QStringLiteral("VEKO-5000 verbose report\nSN: ") + serial + QStringLiteral("\n")).toUtf8();
    r.terseReport = (QStringLiteral("VEKO-5000 terse report\nSN: ") + serial + QStringLiteral("\n")).toUtf8();
    return r;
}
