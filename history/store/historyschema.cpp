#include "historyschema.h"

#include "history/record/checksets.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {
// Any number both engines accept; it only has to be the same on every bench.
constexpr const char *MigrationLock = "SELECT pg_advisory_xact_lock(5000016)";

bool exec(QSqlDatabase &db, const QString &statement, QString *error)
{
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    *error = query.lastError().text() + QStringLiteral(" (") + statement.left(60) + QStringLiteral(")");
    return false;
}

bool toVersion1(QSqlDatabase &db, HistoryEngine, QString *error)
{
    const QStringList statements = {
        QStringLiteral("CREATE TABLE runs ("
                       "run_id TEXT PRIMARY KEY, bench_host TEXT NOT NULL, bench_folder TEXT NOT NULL, "
                       "program_version TEXT NOT NULL, tester_serial TEXT NOT NULL, tester_firmware TEXT NOT NULL, "
                       "started_at TEXT NOT NULL, ended_at TEXT NOT NULL, "
                       "model TEXT NOT NULL, manufacturer TEXT NOT NULL, serial_number TEXT NOT NULL, "
                       "agency TEXT NOT NULL, location TEXT NOT NULL, tested_by TEXT NOT NULL, "
                       "notes1 TEXT NOT NULL, notes2 TEXT NOT NULL, test_type TEXT NOT NULL, "
                       "selected_checks TEXT NOT NULL, laps INTEGER NOT NULL, memory_key INTEGER NOT NULL, "
                       "failures INTEGER NOT NULL, outcome TEXT NOT NULL, "
                       "verbose_report TEXT NOT NULL, terse_report TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE run_checks ("
                       "run_id TEXT NOT NULL REFERENCES runs (run_id), seq INTEGER NOT NULL, lap INTEGER NOT NULL, "
                       "command INTEGER NOT NULL, name TEXT NOT NULL, passed INTEGER NOT NULL, "
                       "PRIMARY KEY (run_id, seq))"),
    };
    for (const QString &statement : statements) {
        if (!exec(db, statement, error))
            return false;
    }
    return true;
}

bool toVersion2(QSqlDatabase &db, HistoryEngine engine, QString *error)
{
    if (!exec(db, QStringLiteral("ALTER TABLE runs ADD COLUMN serial_key TEXT"), error))
        return false;
    // Filled here rather than with SQL's UPPER, which leaves letters beyond ASCII alone in SQLite.
    QSqlQuery rows(db);
    if (!rows.exec(QStringLiteral("SELECT run_id, serial_number FROM runs"))) {
        *error = rows.lastError().text();
        return false;
    }
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE runs SET serial_key = ? WHERE run_id = ?"));
    while (rows.next()) {
        update.addBindValue(serialKey(rows.value(1).toString()));
        update.addBindValue(rows.value(0));
        if (!update.exec()) {
            *error = update.lastError().text();
            return false;
        }
    }
    const QString keyIndex = engine == HistoryEngine::PostgreSQL
                                 ? QStringLiteral("CREATE INDEX runs_serial_key ON runs (serial_key text_pattern_ops)")
                                 : QStringLiteral("CREATE INDEX runs_serial_key ON runs (serial_key)");
    return exec(db, keyIndex, error) &&
           exec(db, QStringLiteral("CREATE INDEX runs_started_at ON runs (started_at)"), error);
}

// Each record names its bench (history.conf's bench=, or the host and the program folder); a run recorded
// before has the host name it had. The shop's figures find the failed verdicts, a few among many, by an index
// of them alone.
bool toVersion3(QSqlDatabase &db, HistoryEngine, QString *error)
{
    return exec(db, QStringLiteral("ALTER TABLE runs ADD COLUMN bench TEXT NOT NULL DEFAULT ''"), error) &&
           exec(db, QStringLiteral("UPDATE runs SET bench = bench_host"), error) &&
           exec(db, QStringLiteral("CREATE INDEX runs_bench ON runs (bench)"), error) &&
           exec(db,
                QStringLiteral("CREATE INDEX run_checks_failed ON run_checks (command, run_id, name) WHERE passed = 0"),
                error);
}

// The benches whose keys seal records, and each record's seal. Records from before keep empty seal columns.
bool toVersion4(QSqlDatabase &db, HistoryEngine, QString *error)
{
    const QStringList statements = {
        QStringLiteral("CREATE TABLE benches (fingerprint TEXT PRIMARY KEY, public_key TEXT NOT NULL, "
                       "created TEXT NOT NULL, note TEXT NOT NULL)"),
        QStringLiteral("ALTER TABLE runs ADD COLUMN seal_bench TEXT"),
        QStringLiteral("ALTER TABLE runs ADD COLUMN seal_position BIGINT"),
        QStringLiteral("ALTER TABLE runs ADD COLUMN seal_previous TEXT"),
        QStringLiteral("ALTER TABLE runs ADD COLUMN seal_hash TEXT"),
        QStringLiteral("ALTER TABLE runs ADD COLUMN seal_signature TEXT"),
    };
    for (const QString &statement : statements) {
        if (!exec(db, statement, error))
            return false;
    }
    return true;
}

// A recorded run's check sets, from its verdicts.
bool fillCheckSets(QSqlDatabase &db, const QString &runId, QString *error)
{
    QSqlQuery checks(db);
    checks.setForwardOnly(true);
    checks.prepare(QStringLiteral("SELECT lap, command, name, passed FROM run_checks WHERE run_id = ?"));
    checks.addBindValue(runId);
    if (!checks.exec()) {
        *error = checks.lastError().text();
        return false;
    }
    QList<RecordedCheck> verdicts;
    while (checks.next())
        verdicts << RecordedCheck{checks.value(0).toInt(), checks.value(1).toInt(), checks.value(2).toString(),
                                  checks.value(3).toInt() != 0};
    const std::optional<CheckSet> firstLap = firstLapChecks(verdicts);
    const std::optional<CheckSet> failed = failedChecks(verdicts);
    if ((firstLap && !storeCheckSet(db, *firstLap, error)) || (failed && !storeCheckSet(db, *failed, error)))
        return false;
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE runs SET first_lap_checks = ?, failed_checks = ? WHERE run_id = ?"));
    update.addBindValue(firstLap ? QVariant(firstLap->id) : QVariant(QMetaType(QMetaType::LongLong)));
    update.addBindValue(failed ? QVariant(failed->id) : QVariant(QMetaType(QMetaType::LongLong)));
    update.addBindValue(runId);
    if (update.exec())
        return true;
    *error = update.lastError().text();
    return false;
}

// The shop's figures read a period's runs and their check sets instead of every verdict of the period: a
// year of a large shop is millions of verdicts but a hundred thousand runs. Two indexes hold every column the
// figures read of a period's runs, so they are read from the indexes alone, not from the rows with their
// reports.
bool toVersion5(QSqlDatabase &db, HistoryEngine, QString *error)
{
    const QStringList statements = {
        QStringLiteral("CREATE INDEX runs_certifications ON runs (test_type, started_at, outcome, model, serial_key, "
                       "run_id)"),
        QStringLiteral("CREATE TABLE check_sets (set_id BIGINT PRIMARY KEY, content TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE check_set_items (set_id BIGINT NOT NULL REFERENCES check_sets (set_id), "
                       "command INTEGER NOT NULL, name TEXT NOT NULL, verdicts INTEGER NOT NULL, "
                       "PRIMARY KEY (set_id, command))"),
        QStringLiteral("ALTER TABLE runs ADD COLUMN first_lap_checks BIGINT"),
        QStringLiteral("ALTER TABLE runs ADD COLUMN failed_checks BIGINT"),
        QStringLiteral("CREATE INDEX runs_check_sets ON runs (started_at, bench, failed_checks, first_lap_checks)"),
    };
    for (const QString &statement : statements) {
        if (!exec(db, statement, error))
            return false;
    }
    QStringList runIds;
    QSqlQuery runs(db);
    runs.setForwardOnly(true);
    if (!runs.exec(QStringLiteral("SELECT run_id FROM runs"))) {
        *error = runs.lastError().text();
        return false;
    }
    while (runs.next())
        runIds << runs.value(0).toString();
    for (const QString &runId : runIds) {
        if (!fillCheckSets(db, runId, error))
            return false;
    }
    return true;
}

using MigrationStep = bool (*)(QSqlDatabase &, HistoryEngine, QString *);
const MigrationStep Steps[HistorySchemaVersion] = {toVersion1, toVersion2, toVersion3, toVersion4, toVersion5};

bool migrateLocked(QSqlDatabase &db, HistoryEngine engine, QString *error, int target)
{
    if (engine == HistoryEngine::PostgreSQL &&
        (!exec(db, QString::fromLatin1(MigrationLock), error) ||
         !exec(db, QStringLiteral("SET LOCAL client_min_messages = warning"), error)))
        return false;
    // A database already at the version needs no write, so a role that may only read (the dashboard's) opens it.
    if (db.tables().contains(QStringLiteral("history_schema")) && historySchemaVersion(db) == target)
        return true;
    if (!exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS history_schema (version INTEGER NOT NULL)"), error))
        return false;
    const int current = historySchemaVersion(db);
    if (current < 0) {
        *error = QStringLiteral("The history database's schema version cannot be read");
        return false;
    }
    if (current > HistorySchemaVersion) {
        *error = QStringLiteral("The history database has schema version %1; this program knows up to %2")
                     .arg(current)
                     .arg(HistorySchemaVersion);
        return false;
    }
    for (int version = current + 1; version <= target; ++version) {
        if (!Steps[version - 1](db, engine, error))
            return false;
        if (!exec(db, QStringLiteral("INSERT INTO history_schema (version) VALUES (%1)").arg(version), error))
            return false;
    }
    return true;
}
} // namespace

bool migrateHistory(QSqlDatabase &db, HistoryEngine engine, QString *error, int target)
{
    // SQLite takes its write lock at once, so a second bench waits instead of failing half-way.
    const QString begin = engine == HistoryEngine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    if (!exec(db, begin, error))
        return false;
    if (!migrateLocked(db, engine, error, target)) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return exec(db, QStringLiteral("COMMIT"), error);
}

int historySchemaVersion(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT MAX(version) FROM history_schema")) || !query.next())
        return db.tables().contains(QStringLiteral("history_schema")) ? -1 : 0;
    return query.value(0).isNull() ? 0 : query.value(0).toInt();
}

QString serialKey(const QString &serialNumber)
{
    return serialNumber.trimmed().toUpper();
}
