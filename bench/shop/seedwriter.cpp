/*
 * Writes the runs that ShopSeed produces into PostgreSQL or SQLite, together with each run's
 * per-check verdicts and the distinct check sets the runs point at. runValues turns one run into
 * the runs table's columns in RunColumns' order, and both writers use it, so both databases get
 * the same text for each run. On PostgreSQL, two CopyStream connections each hold a transaction
 * with a COPY open. Rows are appended to their buffers run by run and sent about a megabyte at a
 * time. The check sets, gathered by collectSets, are inserted on the runs' connection once both
 * COPYs have ended. On SQLite, four prepared statements are stepped inside one transaction.
 */
#include "seedwriter.h"

#include "history/store/historyconditions.h"
#include "shopseed.h"

#include <QHash>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>

namespace {
// The COPY and the SQLite INSERT share this column list, so runValues must return exactly one
// value per name in this order (28 in all), and the SQLite statement must have one placeholder for
// each.
const char RunColumns[] =
    "run_id, bench_host, bench_folder, program_version, tester_serial, tester_firmware, started_at, "
    "ended_at, model, manufacturer, serial_number, serial_key, agency, location, tested_by, "
    "notes1, notes2, test_type, selected_checks, laps, memory_key, failures, outcome, bench, "
    "verbose_report, terse_report, first_lap_checks, failed_checks";
// The range of commands that fillChecks numbers, 1002 plus each of the 22 check indexes, stored in
// every run's selected_checks.
const QByteArray SelectedChecks = "1002-1023";

// A run's columns in RunColumns' order; NULL as a null QByteArray.
QList<QByteArray> runValues(const SeedRun &run)
{
    const QByteArray started = historyTimeValue(run.startedAt).toUtf8();
    // The end is always 40 minutes after the start: a run started at 10:00:00 ends at 10:40:00,
    // both in historyTimeValue's text form.
    const QByteArray ended = historyTimeValue(run.startedAt.addSecs(40 * 60)).toUtf8();
    // Fixed texts fill the columns the seed does not vary. The serial key is the serial
    // upper-cased, and the two check-set columns hold the set's id, or stay NULL when the run has
    // no such set.
    return {run.runId,
            run.bench,
            "/opt/veko5000/",
            "v1.4",
            run.testerSerial,
            "V2.14",
            started,
            ended,
            run.model,
            run.manufacturer,
            run.serialNumber,
            run.serialNumber.toUpper(),
            run.agency,
            "Line 1",
            "operator",
            "",
            "",
            testTypeName(run.certification).toUtf8(),
            SelectedChecks,
            QByteArray::number(run.laps),
            "0",
            QByteArray::number(run.failures),
            outcomeName(run.outcome).toUtf8(),
            run.bench,
            run.verboseReport,
            run.terseReport,
            run.firstLap ? QByteArray::number(run.firstLap->id) : QByteArray(),
            run.failed ? QByteArray::number(run.failed->id) : QByteArray()};
}

// COPY's text format: tabs between columns, \N for NULL, backslash escapes.
void appendCopyField(QByteArray &out, const QByteArray &value)
{
    // A null value becomes \N, which COPY reads as NULL.
    if (value.isNull()) {
        out += "\\N";
        return;
    }
    // Only the characters that COPY's text format gives meaning are escaped: a value a<TAB>b is
    // sent as a\tb, so the tab does not end the column.
    for (const char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

// Writes one line per row, values joined by tabs and closed by a newline; the values must already
// be in the table's column order.
void appendCopyRow(QByteArray &out, const QList<QByteArray> &values)
{
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += '\t';
        appendCopyField(out, values.at(i));
    }
    out += '\n';
}

// Owns a libpq connection and closes it on scope exit, so an early return from seedPostgres ends
// the connection; the server then rolls back the transaction still open on it.
struct PgConnection
{
    PGconn *connection = nullptr;
    ~PgConnection() { PQfinish(connection); }
};

// Runs one statement and compares its status with the expected one, so starting a COPY counts as
// success only as PGRES_COPY_IN. On a mismatch, *error gets the server's message followed by the
// first 80 characters of the statement.
bool pgExec(PGconn *connection, const char *statement, ExecStatusType expected, QString *error)
{
    PGresult *result = PQexec(connection, statement);
    const bool ok = PQresultStatus(result) == expected;
    if (!ok)
        *error = QString::fromUtf8(PQerrorMessage(connection)) + QStringLiteral(" (") +
                 QLatin1String(statement).left(80) + ')';
    PQclear(result);
    return ok;
}

// A COPY stream on its own connection, sent in pieces of about a megabyte.
class CopyStream
{
public:
    // The session setting comes first, and the optional emptying statement runs inside the
    // transaction. The COPY is last because from then on the connection accepts only copy data
    // until finish. An empty second argument skips the emptying step.
    bool open(const QString &conninfo, const QByteArray &empty, const QByteArray &copy, QString *error)
    {
        m_db.connection = PQconnectdb(conninfo.toUtf8().constData());
        if (PQstatus(m_db.connection) != CONNECTION_OK) {
            *error = QString::fromUtf8(PQerrorMessage(m_db.connection));
            return false;
        }
        // Consistent by construction: the server need not look up each verdict's run.
        return pgExec(m_db.connection, "SET session_replication_role = replica", PGRES_COMMAND_OK, error) &&
               pgExec(m_db.connection, "BEGIN", PGRES_COMMAND_OK, error) &&
               (empty.isEmpty() || pgExec(m_db.connection, empty.constData(), PGRES_COMMAND_OK, error)) &&
               pgExec(m_db.connection, copy.constData(), PGRES_COPY_IN, error);
    }
    QByteArray &buffer() { return m_buffer; }
    // Sends the buffer only once it holds at least 1<<20 bytes (1,048,576), unless always is set,
    // so calling flush after every run costs nothing for most runs. The buffer can exceed a
    // megabyte by one run's rows before it is sent.
    bool flush(bool always, QString *error)
    {
        if (m_buffer.size() < (1 << 20) && !always)
            return true;
        if (PQputCopyData(m_db.connection, m_buffer.constData(), int(m_buffer.size())) != 1) {
            *error = QString::fromUtf8(PQerrorMessage(m_db.connection));
            return false;
        }
        m_buffer.clear();
        return true;
    }
    // Pushes what is left, ends the COPY and reads its result. The rows are now in the transaction
    // but stay uncommitted until commit.
    bool finish(QString *error)
    {
        if (!flush(true, error) || PQputCopyEnd(m_db.connection, nullptr) != 1) {
            *error = QString::fromUtf8(PQerrorMessage(m_db.connection));
            return false;
        }
        PGresult *result = PQgetResult(m_db.connection);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!ok) {
            *error = QString::fromUtf8(PQerrorMessage(m_db.connection));
            return false;
        }
        return true;
    }
    bool commit(QString *error) { return pgExec(m_db.connection, "COMMIT", PGRES_COMMAND_OK, error); }
    PGconn *connection() const { return m_db.connection; }

private:
    PgConnection m_db;
    QByteArray m_buffer;
};

// Keeps one copy per set id; a set already held under the same id stays as it was, so each id is
// inserted once.
void collectSets(const SeedRun &run, QHash<qint64, CheckSet> *sets)
{
    for (const std::optional<CheckSet> *set : {&run.firstLap, &run.failed}) {
        if (*set && !sets->contains((*set)->id))
            sets->insert((*set)->id, **set);
    }
}
} // namespace

bool seedPostgres(const QString &conninfo, int runs, QString *error)
{
    // Two connections let the runs and the verdicts stream side by side. Each holds its own
    // transaction, so no other session sees the rows until the commits at the end.
    CopyStream runRows, verdictRows;
    // The verdicts' table emptied in the transaction that fills it: a server without replication writes it
    // without WAL. The runs' table cannot be, as the verdicts refer to it.
    if (!runRows.open(conninfo, {}, QByteArray("COPY runs (") + RunColumns + ") FROM STDIN", error) ||
        !verdictRows.open(conninfo, "TRUNCATE run_checks",
                          "COPY run_checks (run_id, seq, lap, command, name, passed) FROM STDIN", error))
        return false;
    QHash<qint64, CheckSet> sets;
    ShopSeed seed(runs);
    SeedRun run;
    while (seed.next(&run)) {
        // Each run's row goes to one buffer and its verdicts to the other, then both buffers are
        // offered a flush; a failed flush stops the whole seeding.
        appendCopyRow(runRows.buffer(), runValues(run));
        QByteArray &verdicts = verdictRows.buffer();
        // seq numbers the verdicts across all laps, from 0 to laps x 22 - 1 for a run ShopSeed
        // filled; passed is written as 1 or 0.
        for (int seq = 0; seq < run.checks.size(); ++seq) {
            const RecordedCheck &check = run.checks.at(seq);
            verdicts += run.runId + '\t' + QByteArray::number(seq) + '\t' + QByteArray::number(check.lap) + '\t' +
                        QByteArray::number(check.command) + '\t' + check.name.toUtf8() + '\t' +
                        (check.passed ? '1' : '0') + '\n';
        }
        collectSets(run, &sets);
        if (!runRows.flush(false, error) || !verdictRows.flush(false, error))
            return false;
    }
    // Both COPYs must end before the runs' connection can take the set inserts, because a
    // connection in COPY accepts nothing else.
    if (!runRows.finish(error) || !verdictRows.finish(error))
        return false;
    // The sets through the runs' connection, in its transaction.
    PGconn *connection = runRows.connection();
    // Each set goes in with its items as parameterised statements. ok gathers every result, so one
    // failed insert in a set reports the connection's last error and returns.
    for (const CheckSet &set : sets) {
        const QByteArray id = QByteArray::number(set.id);
        const QByteArray content = set.content.toUtf8();
        const char *setValues[] = {id.constData(), content.constData()};
        PGresult *result = PQexecParams(connection, "INSERT INTO check_sets (set_id, content) VALUES ($1, $2)", 2,
                                        nullptr, setValues, nullptr, nullptr, 0);
        bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        for (const CheckSetItem &item : set.items) {
            const QByteArray command = QByteArray::number(item.command);
            const QByteArray name = item.name.toUtf8();
            const QByteArray verdicts = QByteArray::number(item.verdicts);
            const char *itemValues[] = {id.constData(), command.constData(), name.constData(), verdicts.constData()};
            result = PQexecParams(
                connection, "INSERT INTO check_set_items (set_id, command, name, verdicts) VALUES ($1, $2, $3, $4)", 4,
                nullptr, itemValues, nullptr, nullptr, 0);
            ok = ok && PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
        }
        if (!ok) {
            *error = QString::fromUtf8(PQerrorMessage(connection));
            return false;
        }
    }
    // The verdicts commit before the runs. VACUUM ANALYZE comes only after both commits because
    // PostgreSQL refuses VACUUM inside a transaction block.
    return verdictRows.commit(error) && runRows.commit(error) &&
           pgExec(runRows.connection(), "VACUUM ANALYZE", PGRES_COMMAND_OK, error);
}

namespace {
// Closes the handle on every return from seedSqlite; sqlite3_close accepts a null handle.
struct SqliteFile
{
    sqlite3 *db = nullptr;
    ~SqliteFile() { sqlite3_close(db); }
};

// Finalizes its prepared statement on scope exit. Because the statements are declared after the
// database, they are finalized before the file closes.
struct Statement
{
    sqlite3_stmt *statement = nullptr;
    ~Statement() { sqlite3_finalize(statement); }
};

bool sqliteFailed(sqlite3 *db, QString *error)
{
    *error = QString::fromUtf8(sqlite3_errmsg(db));
    return false;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the value need not outlive the bind; a null
// value binds SQL NULL, like COPY's \N.
void bindText(sqlite3_stmt *statement, int index, const QByteArray &value)
{
    if (value.isNull())
        sqlite3_bind_null(statement, index);
    else
        sqlite3_bind_text(statement, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}
} // namespace

bool seedSqlite(const QString &file, int runs, QString *error)
{
    SqliteFile db;
    if (sqlite3_open(file.toUtf8().constData(), &db.db) != SQLITE_OK)
        return sqliteFailed(db.db, error);
    // synchronous OFF skips waiting for the disk on each write, and a negative cache_size is in
    // KiB, here 512 MiB. BEGIN holds every insert in one transaction until the final COMMIT.
    const char *setup = "PRAGMA synchronous = OFF; PRAGMA cache_size = -524288; BEGIN";
    if (sqlite3_exec(db.db, setup, nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqliteFailed(db.db, error);
    Statement runInsert, verdictInsert, setInsert, itemInsert;
    const QByteArray runStatement = QByteArray("INSERT INTO runs (") + RunColumns +
                                    ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    if (sqlite3_prepare_v2(db.db, runStatement.constData(), -1, &runInsert.statement, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db.db,
                           "INSERT INTO run_checks (run_id, seq, lap, command, name, passed) VALUES (?,?,?,?,?,?)", -1,
                           &verdictInsert.statement, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db.db, "INSERT INTO check_sets (set_id, content) VALUES (?,?)", -1, &setInsert.statement,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db.db, "INSERT INTO check_set_items (set_id, command, name, verdicts) VALUES (?,?,?,?)", -1,
                           &itemInsert.statement, nullptr) != SQLITE_OK)
        return sqliteFailed(db.db, error);
    // Steps one row and resets at once, whether or not the step succeeded, so the same statement
    // can be bound and stepped for the next row.
    const auto step = [&](sqlite3_stmt *statement) {
        const bool ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return ok;
    };
    QHash<qint64, CheckSet> sets;
    ShopSeed seed(runs);
    SeedRun run;
    while (seed.next(&run)) {
        const QList<QByteArray> values = runValues(run);
        for (int i = 0; i < values.size(); ++i)
            bindText(runInsert.statement, i + 1, values.at(i));
        if (!step(runInsert.statement))
            return sqliteFailed(db.db, error);
        for (int seq = 0; seq < run.checks.size(); ++seq) {
            const RecordedCheck &check = run.checks.at(seq);
            const QByteArray name = check.name.toUtf8();
            // SQLITE_STATIC is enough here because run.runId and name stay unchanged until the
            // step below has read them.
            sqlite3_bind_text(verdictInsert.statement, 1, run.runId.constData(), int(run.runId.size()), SQLITE_STATIC);
            sqlite3_bind_int(verdictInsert.statement, 2, seq);
            sqlite3_bind_int(verdictInsert.statement, 3, check.lap);
            sqlite3_bind_int(verdictInsert.statement, 4, check.command);
            sqlite3_bind_text(verdictInsert.statement, 5, name.constData(), int(name.size()), SQLITE_STATIC);
            sqlite3_bind_int(verdictInsert.statement, 6, check.passed ? 1 : 0);
            if (!step(verdictInsert.statement))
                return sqliteFailed(db.db, error);
        }
        collectSets(run, &sets);
    }
    // The sets are written after all runs, each id once. An early return leaves the transaction
    // uncommitted, and closing the file then discards it.
    for (const CheckSet &set : sets) {
        const QByteArray content = set.content.toUtf8();
        sqlite3_bind_int64(setInsert.statement, 1, set.id);
        sqlite3_bind_text(setInsert.statement, 2, content.constData(), int(content.size()), SQLITE_STATIC);
        if (!step(setInsert.statement))
            return sqliteFailed(db.db, error);
        for (const CheckSetItem &item : set.items) {
            const QByteArray name = item.name.toUtf8();
            sqlite3_bind_int64(itemInsert.statement, 1, set.id);
            sqlite3_bind_int(itemInsert.statement, 2, item.command);
            sqlite3_bind_text(itemInsert.statement, 3, name.constData(), int(name.size()), SQLITE_STATIC);
            sqlite3_bind_int(itemInsert.statement, 4, item.verdicts);
            if (!step(itemInsert.statement))
                return sqliteFailed(db.db, error);
        }
    }
    // sqlite3_exec runs the two statements in turn, so ANALYZE gathers statistics over the
    // committed, full tables.
    if (sqlite3_exec(db.db, "COMMIT; ANALYZE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqliteFailed(db.db, error);
    return true;
}
