#pragma once

#include "historyconnection.h"
#include "runrecord.h"

#include <QTemporaryDir>
#include <memory>

class PostgresServer;

// Fresh, empty history databases on either engine: a new SQLite file, or a new database on one real
// PostgreSQL server started for the test program.
class HistoryDatabases
{
public:
    HistoryDatabases();
    ~HistoryDatabases();

    // Starts the server when none runs yet; false (with why) when PostgreSQL is not installed.
    bool startPostgres(QString *why);
    PostgresServer *postgres() { return m_server.get(); }
    HistoryConnection fresh(HistoryEngine engine);

private:
    QTemporaryDir m_folder;
    std::unique_ptr<PostgresServer> m_server;
    int m_count = 0;
};

// A run as the window would record it: `laps` laps of `checksPerLap` checks, the check at `failingCheck`
// (when >= 0) failing in every lap.
RunRecord sampleRecord(const QString &serial, const QDateTime &startedAt, int laps = 2, int checksPerLap = 3,
                       int failingCheck = -1);
