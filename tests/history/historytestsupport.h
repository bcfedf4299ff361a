#pragma once

#include "history/record/runrecord.h"
#include "history/store/historyconnection.h"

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

// One run of a seeded history: its checks as "1001+ 1002- | 1001+ 1002+", laps parted by '|', each verdict a
// command and + or -, named "Check <command>"; started at 10:00 UTC on `day` (yyyy-MM-dd).
RunRecord seededRun(const QString &bench, const QString &model, const QString &serial, const QString &day,
                    bool certification, RunOutcome outcome, const QString &verdicts);

// A small shop: five units over four weeks on benches A and B, figures worked out by hand beside it.
QList<RunRecord> smallShop();
// Check 1004 on three benches: East fails it in 10 of 25 runs, West in 1 of 25, North in all its 5.
QList<RunRecord> threeBenches();
