/*
 * Reads sealed runs and their verdicts straight from SQLite in two passes walked side by side, one
 * over runs and one over run_checks, both in rowid order. The two are merged like a sorted join.
 * Each run's verdicts are rendered into canonical checks text as they are read, then handed to
 * `use` in a SealedRecord. Some runs are listed in `again` for a slower read instead: those with a
 * column of an unexpected type, those with verdicts out of seq order, and those whose verdicts
 * turn up after the run was handed.
 */
#include "sqlitesealed.h"

#include "recordseal.h"
#include "sqliteapi.h"

#include <QSet>

#include <limits>

namespace {
using Type = SqliteStatement::Type;

// The columns of a run as forEachSealed reads them through Qt SQL, in that order.
constexpr const char *RunColumns =
    "run_id, bench_host, bench_folder, program_version, tester_serial, tester_firmware, started_at, ended_at, "
    "model, manufacturer, serial_number, agency, location, tested_by, notes1, notes2, test_type, "
    "selected_checks, laps, memory_key, failures, outcome, verbose_report, terse_report, bench, "
    "seal_bench, seal_position, seal_previous, seal_hash, seal_signature";

// Parameters keep fixed numbers, ?1 for the run id and ?2 for the bench, so either can be left
// out. With only a bench, for example, the clause ends in "AND seal_bench = ?2".
QByteArray where(const QString &runId, const QString &bench)
{
    QByteArray clause = " WHERE seal_hash IS NOT NULL";
    if (!runId.isEmpty())
        clause += " AND run_id = ?1";
    if (!bench.isEmpty())
        clause += " AND seal_bench = ?2";
    return clause;
}

bool bind(SqliteStatement &statement, const QString &runId, const QString &bench)
{
    return (runId.isEmpty() || statement.bindText(1, runId.toUtf8())) &&
           (bench.isEmpty() || statement.bindText(2, bench.toUtf8()));
}

// The values of one row as Qt SQL would give them to forEachSealed, or false for a value Qt would convert
// differently (a number in a text column, text in a number column): such a run is read through Qt SQL.
class Row
{
public:
    explicit Row(const SqliteStatement &statement) : m_row(statement) {}

    bool ok() const { return m_ok; }
    QString text(int column) { return QString::fromUtf8(textValue(column)); }
    QByteArray bytes(int column) { return textValue(column).toByteArray(); }
    // Numbers default to the int range. A value beyond it, or one not stored as an integer, marks
    // the row not ok instead of being truncated.
    qint64 number(int column, qint64 least = std::numeric_limits<int>::min(),
                  qint64 most = std::numeric_limits<int>::max())
    {
        const SqliteValue value = m_row.value(column);
        // The type first: SQLite's documented order, before any conversion.
        m_ok = m_ok && value.type() == Type::Integer;
        const qint64 number = value.integer();
        m_ok = m_ok && number >= least && number <= most;
        return number;
    }
    QByteArrayView textValue(int column)
    {
        const SqliteValue value = m_row.value(column);
        const Type type = value.type();
        m_ok = m_ok && (type == Type::Text || type == Type::Null);
        return value.text();
    }

private:
    const SqliteStatement &m_row;
    bool m_ok = true;
};

// The run's columns as recordFrom() and sealFrom() in the store make them, without its verdicts.
RunRecord recordFromRow(Row &row)
{
    // One counter walks the columns in RunColumns order, so a column added there must be read at
    // the same place here.
    RunRecord r;
    int c = 0;
    r.runId = row.text(c++);
    r.benchHost = row.text(c++);
    r.benchFolder = row.text(c++);
    r.programVersion = row.text(c++);
    r.testerSerial = row.text(c++);
    r.testerFirmware = row.text(c++);
    r.startedAt = storedTime(row.text(c++));
    r.endedAt = storedTime(row.text(c++));
    r.model = row.text(c++);
    r.manufacturer = row.text(c++);
    r.serialNumber = row.text(c++);
    r.agency = row.text(c++);
    r.location = row.text(c++);
    r.testedBy = row.text(c++);
    r.notes1 = row.text(c++);
    r.notes2 = row.text(c++);
    // Only the certification test type name sets the flag; any other text reads as not a
    // certification.
    r.certification = row.text(c++) == testTypeName(true);
    r.selectedChecks = storedCommands(row.text(c++));
    r.laps = int(row.number(c++));
    r.memoryKey = row.number(c++) != 0;
    r.failures = int(row.number(c++));
    outcomeFromName(row.text(c++), &r.outcome);
    r.verboseReport = row.bytes(c++);
    r.terseReport = row.bytes(c++);
    r.bench = row.text(c++);
    RecordSeal &seal = r.seal;
    seal.bench = row.text(c++);
    seal.position = row.number(c++, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    seal.previous = QByteArray::fromHex(row.bytes(c++));
    seal.hash = QByteArray::fromHex(row.bytes(c++));
    // Garbage is kept as garbage, so that a mangled seal never reads as no seal at all.
    if (seal.hash.isEmpty())
        seal.hash = QByteArrayLiteral("?");
    seal.signature = QByteArray::fromBase64(row.bytes(c++));
    return r;
}
} // namespace

bool readSealedSqlite(void *connection, const std::function<bool(SealedRecord &&)> &use, const QString &runId,
                      const QString &bench, QStringList *again, QString *error)
{
    const QByteArray clause = where(runId, bench);
    // scope lists the runs this read covers, so verdicts of uncovered runs can be told apart from
    // those of a covered run met out of order.
    SqliteStatement scope(connection, "SELECT run_id FROM runs" + clause);
    SqliteStatement runs(connection, QByteArray("SELECT ") + RunColumns + " FROM runs" + clause + " ORDER BY rowid");
    // Without a run id, all verdicts are read, including those of unsealed runs and other benches,
    // and the merge below skips them.
    SqliteStatement checks(connection, runId.isEmpty()
                                           ? "SELECT run_id, seq, lap, command, passed, name FROM run_checks "
                                             "ORDER BY rowid"
                                           : "SELECT run_id, seq, lap, command, passed, name FROM run_checks "
                                             "WHERE run_id = ?1 ORDER BY rowid");
    const auto failed = [error](const SqliteStatement &statement) {
        *error = QString::fromUtf8(statement.error());
        return false;
    };
    for (SqliteStatement *statement : {&scope, &runs, &checks}) {
        if (!statement->isValid())
            return failed(*statement);
    }
    // A failed bind is reported with the runs statement's message, which comes from the connection
    // all three statements share.
    if (!bind(scope, runId, bench) || !bind(runs, runId, bench) ||
        (!runId.isEmpty() && !checks.bindText(1, runId.toUtf8())))
        return failed(runs);

    // Verdicts of runs out of scope (unsealed, another bench's) are passed over; those of a run in scope stop
    // the search for the current run's, which then has none here.
    QSet<QByteArray> inScope;
    SqliteStatement::Step step;
    while ((step = scope.step()) == SqliteStatement::Step::Row)
        inScope.insert(scope.text(0).toByteArray());
    if (step == SqliteStatement::Step::Failed)
        return failed(scope);

    QSet<QByteArray> handed;
    QSet<QByteArray> readAgain;
    const auto later = [&](const QByteArray &id) {
        if (!readAgain.contains(id)) {
            readAgain.insert(id);
            *again << QString::fromUtf8(id);
        }
    };
    CanonicalChecks written;
    // The verdict row at hand and the run it is of.
    SqliteStatement::Step verdict;
    QByteArrayView verdictRun;
    // verdictRun points into the checks statement's current row and is valid only until the next
    // step, so ids are copied before stepping on.
    const auto nextVerdict = [&] {
        verdict = checks.step();
        verdictRun = verdict == SqliteStatement::Step::Row ? checks.value(0).text() : QByteArrayView();
    };
    nextVerdict();
    while ((step = runs.step()) == SqliteStatement::Step::Row) {
        const QByteArray id = runs.text(0).toByteArray();
        // When a covered run that is not yet handed stops this skip, the current run is handed
        // without verdicts. If its own verdicts turn up later, they put it into again.
        while (verdict == SqliteStatement::Step::Row && verdictRun != id) {
            const QByteArray other = verdictRun.toByteArray();
            if (inScope.contains(other) && !handed.contains(other))
                break;
            // Verdicts of a run already handed come too late for it, so that run is read again.
            if (handed.contains(other))
                later(other);
            nextVerdict();
        }
        Row row(runs);
        SealedRecord sealed{recordFromRow(row), QByteArray()};
        // whole starts from the run row's own check. It drops on any verdict that fails a type or
        // range check, or whose seq does not rise.
        bool whole = row.ok();
        qint64 lastSeq = std::numeric_limits<qint64>::min();
        for (; verdict == SqliteStatement::Step::Row && verdictRun == id; nextVerdict()) {
            Row check(checks);
            const qint64 seq = check.number(1, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
            const int lap = int(check.number(2));
            const int command = int(check.number(3));
            const bool passed = check.number(4) != 0;
            const QByteArrayView name = check.textValue(5);
            whole = whole && check.ok() && seq > lastSeq;
            lastSeq = seq;
            // Once a run is not whole, its remaining verdicts are still stepped over but not
            // written.
            if (whole)
                written.add(lap, command, name, passed);
        }
        // take() ends the list, so the next run's verdicts start a new array body.
        sealed.checks = written.take();
        handed.insert(id);
        if (!whole) {
            later(id);
            continue;
        }
        // If `use` returns false, the read stops early and again is cleared, so no run is listed
        // for a second read.
        if (!use(std::move(sealed))) {
            again->clear();
            return true;
        }
    }
    if (step == SqliteStatement::Step::Failed)
        return failed(runs);
    // Verdicts left after the last run are skipped. Those of a handed run came late and send that
    // run to again.
    for (; verdict == SqliteStatement::Step::Row; nextVerdict()) {
        const QByteArray other = verdictRun.toByteArray();
        if (handed.contains(other))
            later(other);
    }
    if (verdict == SqliteStatement::Step::Failed)
        return failed(checks);
    return true;
}
