#include "historystore.h"

#include "history/record/checksets.h"
#include "history/seal/sqliteapi.h"
#include "history/seal/sqlitesealed.h"
#include "historyconditions.h"
#include "historyinterrupt.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <algorithm>

namespace {
QAtomicInt connectionCounter;

QDateTime timeFrom(const QVariant &value)
{
    return storedTime(value.toString());
}

// Qt binds a null QString or QByteArray as SQL NULL; every text column holds at least "".
QVariant notNull(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QVariant(QString(QLatin1String("")));
    if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isNull())
        return QVariant(QByteArray(""));
    return value;
}

QString joinCommands(const QList<int> &commands)
{
    QStringList parts;
    for (int command : commands)
        parts << QString::number(command);
    return parts.join(QLatin1Char(','));
}

// One element of a PostgreSQL array literal, quoted so commas, quotes and braces stay text.
QString arrayElement(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A run's record is written once and not read back. Through a small page cache the pages of a long run's
// reports go out to the write-ahead log as they are written, instead of 2 MB of them being held (the default
// cache) beside the record itself; the connection's cache is as before once the record is in.
// It names the connection rather than holding it, so that a failed write can still remove the connection.
class SmallWriteCache
{
public:
    explicit SmallWriteCache(const QString &connectionName) : m_name(connectionName)
    {
        const QSqlDatabase db = QSqlDatabase::database(m_name, false);
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA cache_size")) || !query.next())
            return;
        m_previous = query.value(0).toInt();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -128"));
    }
    ~SmallWriteCache()
    {
        if (m_previous == 0 || !QSqlDatabase::contains(m_name))
            return;
        const QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = %1").arg(m_previous));
    }
    SmallWriteCache(const SmallWriteCache &) = delete;
    SmallWriteCache &operator=(const SmallWriteCache &) = delete;

private:
    QString m_name;
    int m_previous = 0;
};

// Every parameter goes to libpq as key='value': the password by itself, since Qt would split an option at a ';'.
bool setPostgresParameters(QSqlDatabase &db, const QString &conninfo, QString *error)
{
    const std::optional<QList<ConnectionParameter>> parameters = connectionParameters(conninfo, error);
    if (!parameters)
        return false;
    QStringList options;
    bool timeoutGiven = false;
    bool nameGiven = false;
    for (const ConnectionParameter &parameter : *parameters) {
        if (parameter.key == QLatin1String("password")) {
            db.setPassword(parameter.value);
            continue;
        }
        if (parameter.value.contains(QLatin1Char(';')) || parameter.key.contains(QLatin1Char(';'))) {
            *error = QStringLiteral("the value of %1 cannot hold a ';'").arg(parameter.key.left(40));
            return false;
        }
        timeoutGiven = timeoutGiven || parameter.key == QLatin1String("connect_timeout");
        nameGiven = nameGiven || parameter.key == QLatin1String("application_name");
        QString value = parameter.value;
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        value.replace(QLatin1Char('\''), QLatin1String("\\'"));
        options << parameter.key + QStringLiteral("='") + value + QLatin1Char('\'');
    }
    if (!timeoutGiven)
        options << QStringLiteral("connect_timeout=%1").arg(HistoryTimeouts::connectS);
    // The benches' connections are told apart from others' on the server (pg_stat_activity).
    if (!nameGiven)
        options << QStringLiteral("application_name='veko5000'");
    db.setConnectOptions(options.join(QLatin1Char(' ')));
    return true;
}

const QString SummaryColumns = QStringLiteral(
    "run_id, started_at, serial_number, model, agency, test_type, laps, failures, outcome, bench_host, bench_folder, "
    "bench");

RunSummary summaryFrom(const QSqlQuery &q)
{
    RunSummary s;
    s.runId = q.value(0).toString();
    s.startedAt = timeFrom(q.value(1));
    s.serialNumber = q.value(2).toString();
    s.model = q.value(3).toString();
    s.agency = q.value(4).toString();
    s.certification = q.value(5).toString() == testTypeName(true);
    s.laps = q.value(6).toInt();
    s.failures = q.value(7).toInt();
    outcomeFromName(q.value(8).toString(), &s.outcome);
    s.benchHost = q.value(9).toString();
    s.benchFolder = q.value(10).toString();
    s.bench = q.value(11).toString();
    return s;
}
// Every column of a run after its id, the seal's last; the bench's public key follows them.
const QString RecordColumns =
    QStringLiteral("bench_host, bench_folder, program_version, tester_serial, tester_firmware, started_at, ended_at, "
                   "model, manufacturer, serial_number, agency, location, tested_by, notes1, notes2, test_type, "
                   "selected_checks, laps, memory_key, failures, outcome, verbose_report, terse_report, bench, "
                   "seal_bench, seal_position, seal_previous, seal_hash, seal_signature");

// The seal columns from `first` on: bench, position, previous, hash, signature, the bench's public key.
RecordSeal sealFrom(const QSqlQuery &q, int first)
{
    RecordSeal seal;
    if (q.value(first + 3).isNull())
        return seal;
    seal.bench = q.value(first).toString();
    seal.position = q.value(first + 1).toLongLong();
    seal.previous = QByteArray::fromHex(q.value(first + 2).toString().toLatin1());
    seal.hash = QByteArray::fromHex(q.value(first + 3).toString().toLatin1());
    // Garbage is kept as garbage, so that a mangled seal never reads as no seal at all.
    if (seal.hash.isEmpty())
        seal.hash = QByteArrayLiteral("?");
    seal.signature = QByteArray::fromBase64(q.value(first + 4).toString().toLatin1());
    seal.publicKey = QByteArray::fromBase64(q.value(first + 5).toString().toLatin1());
    return seal;
}

// The verdicts forEachSealed() reads as one text, in their order.
QList<RecordedCheck> verdictsFrom(const QString &text)
{
    QList<std::pair<int, RecordedCheck>> numbered;
    qsizetype at = 0;
    bool inOrder = true;
    while (at < text.size()) {
        const qsizetype end = text.indexOf(QChar(31), at);
        if (end < 0)
            break;
        int fields[4] = {0, 0, 0, 0};
        qsizetype field = at;
        for (int &value : fields) {
            const qsizetype comma = text.indexOf(QLatin1Char(','), field);
            value = QStringView(text).mid(field, comma - field).toInt();
            field = comma + 1;
        }
        inOrder = inOrder && (numbered.isEmpty() || numbered.last().first < fields[0]);
        numbered << std::pair{fields[0],
                              RecordedCheck{fields[1], fields[2], text.mid(field, end - field), fields[3] != 0}};
        at = end + 1;
    }
    if (!inOrder)
        std::sort(numbered.begin(), numbered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<RecordedCheck> checks;
    checks.reserve(numbered.size());
    for (const auto &[seq, check] : numbered)
        checks << check;
    return checks;
}

// A run from its id and RecordColumns, without its verdicts.
RunRecord recordFrom(const QSqlQuery &query)
{
    RunRecord r;
    int c = 0;
    r.runId = query.value(c++).toString();
    r.benchHost = query.value(c++).toString();
    r.benchFolder = query.value(c++).toString();
    r.programVersion = query.value(c++).toString();
    r.testerSerial = query.value(c++).toString();
    r.testerFirmware = query.value(c++).toString();
    r.startedAt = timeFrom(query.value(c++));
    r.endedAt = timeFrom(query.value(c++));
    r.model = query.value(c++).toString();
    r.manufacturer = query.value(c++).toString();
    r.serialNumber = query.value(c++).toString();
    r.agency = query.value(c++).toString();
    r.location = query.value(c++).toString();
    r.testedBy = query.value(c++).toString();
    r.notes1 = query.value(c++).toString();
    r.notes2 = query.value(c++).toString();
    r.certification = query.value(c++).toString() == testTypeName(true);
    r.selectedChecks = storedCommands(query.value(c++).toString());
    r.laps = query.value(c++).toInt();
    r.memoryKey = query.value(c++).toInt() != 0;
    r.failures = query.value(c++).toInt();
    outcomeFromName(query.value(c++).toString(), &r.outcome);
    r.verboseReport = query.value(c++).toString().toUtf8();
    r.terseReport = query.value(c++).toString().toUtf8();
    r.bench = query.value(c++).toString();
    r.seal = sealFrom(query, c);
    return r;
}
} // namespace

HistoryStore::HistoryStore(const HistoryConnection &connection)
    : m_connection(connection), m_name(QStringLiteral("veko-history-%1").arg(connectionCounter.fetchAndAddOrdered(1)))
{}

HistoryStore::~HistoryStore()
{
    close();
}

QSqlDatabase HistoryStore::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool HistoryStore::isOpen() const
{
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

void HistoryStore::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    if (m_interrupt)
        m_interrupt->detach();
    database().close();
    QSqlDatabase::removeDatabase(m_name);
}

bool HistoryStore::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool HistoryStore::open()
{
    close();
    if (!m_connection.error.isEmpty())
        return fail(QStringLiteral("history.conf: ") + m_connection.error);
    if (m_interrupt && m_interrupt->isCancelled())
        return fail(QStringLiteral("Cancelled"));
    const bool sqlite = m_connection.engine == HistoryEngine::SQLite;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), m_name);
        if (sqlite) {
            createOwnerOnlyFile(m_connection.sqliteFile);
            db.setDatabaseName(m_connection.sqliteFile);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(HistoryTimeouts::lockMs));
        } else {
            QString error;
            if (!setPostgresParameters(db, m_connection.conninfo, &error)) {
                db = QSqlDatabase();
                close();
                return fail(QStringLiteral("history.conf: ") + error);
            }
        }
        if (!db.open()) {
            const QString error = db.lastError().text();
            db = QSqlDatabase();
            close();
            return fail(error);
        }
        if (m_interrupt) {
            m_interrupt->attach(db);
            // Cancelled while it connected: what was cancelled before it could be attached is not begun.
            if (m_interrupt->isCancelled()) {
                db = QSqlDatabase();
                close();
                return fail(QStringLiteral("Cancelled"));
            }
        }
        if (sqlite) {
            QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        } else {
            // A statement the server holds up (a table another connection locked, a server that stalls) ends
            // within the bound; the record waits in the spool meanwhile.
            QSqlQuery(db).exec(QStringLiteral("SET statement_timeout = %1").arg(HistoryTimeouts::statementMs));
            QSqlQuery(db).exec(QStringLiteral("SET lock_timeout = %1").arg(HistoryTimeouts::lockMs));
            // The shop's figures sort a year's certifications, a few megabytes at a large shop: in memory rather
            // than on the server's disk, which the server's default of 4 MB would make it do.
            QSqlQuery(db).exec(QStringLiteral("SET work_mem = '32MB'"));
        }
        QString error;
        if (!migrateHistory(db, m_connection.engine, &error)) {
            db = QSqlDatabase();
            close();
            return fail(error);
        }
    }
    m_error.clear();
    return true;
}

bool HistoryStore::cancelled()
{
    if (!m_interrupt || !m_interrupt->isCancelled())
        return false;
    m_error = QStringLiteral("Cancelled");
    return true;
}

HistoryStore::Write HistoryStore::record(const RunRecord &r)
{
    if ((!isOpen() && !open()) || cancelled())
        return Write::Failed;
    QSqlDatabase db = database();
    const auto failed = [&](const QString &error) {
        if (db.isOpen())
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        m_error = error;
        db = QSqlDatabase();
        close();
        return Write::Failed;
    };
    std::optional<SmallWriteCache> smallCache;
    if (m_connection.engine == HistoryEngine::SQLite)
        smallCache.emplace(m_name);
    QSqlQuery query(db);
    // SQLite takes the write lock at once, so a second bench writing at the same moment waits its turn.
    const QString begin =
        m_connection.engine == HistoryEngine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    if (!query.exec(begin))
        return failed(query.lastError().text());
    // SQLite stores the reports' UTF-8 as it is handed over: bound as bytes and taken as text, a long run's
    // reports cost no conversion to UTF-16 and back. The PostgreSQL driver sends text only.
    const bool sqlite = m_connection.engine == HistoryEngine::SQLite;
    const QString reportValue = sqlite ? QStringLiteral("CAST(? AS TEXT)") : QStringLiteral("?");
    query.prepare(
        QStringLiteral(
            "INSERT INTO runs (run_id, bench_host, bench_folder, program_version, tester_serial, tester_firmware, "
            "started_at, ended_at, model, manufacturer, serial_number, serial_key, agency, location, tested_by, notes1, "
            "notes2, test_type, selected_checks, laps, memory_key, failures, outcome, bench, verbose_report, terse_report, "
            "seal_bench, seal_position, seal_previous, seal_hash, seal_signature, first_lap_checks, failed_checks) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,%1,%1,?,?,?,?,?,?,?) ON CONFLICT (run_id) DO NOTHING")
            .arg(reportValue));
    const auto report = [sqlite](const QByteArray &text) {
        return sqlite ? QVariant(text) : QVariant(QString::fromUtf8(text));
    };
    for (const QVariant &value :
         {QVariant(r.runId), QVariant(r.benchHost), QVariant(r.benchFolder), QVariant(r.programVersion),
          QVariant(r.testerSerial), QVariant(r.testerFirmware), QVariant(historyTimeValue(r.startedAt)),
          QVariant(historyTimeValue(r.endedAt)), QVariant(r.model), QVariant(r.manufacturer), QVariant(r.serialNumber),
          QVariant(serialKey(r.serialNumber)), QVariant(r.agency), QVariant(r.location), QVariant(r.testedBy),
          QVariant(r.notes1), QVariant(r.notes2), QVariant(testTypeName(r.certification)),
          QVariant(joinCommands(r.selectedChecks)), QVariant(r.laps), QVariant(r.memoryKey ? 1 : 0),
          QVariant(r.failures), QVariant(outcomeName(r.outcome)),
          // A record spooled by an earlier version is named by its host, as the runs it
          // recorded are.
          QVariant(r.bench.isEmpty() ? r.benchHost : r.bench), report(r.verboseReport), report(r.terseReport)})
        query.addBindValue(notNull(value));
    // A record from before sealing keeps its seal columns empty (NULL), which is how it is told apart.
    const RecordSeal &seal = r.seal;
    const bool sealed = seal.isSealed();
    query.addBindValue(sealed ? QVariant(seal.bench) : QVariant(QMetaType(QMetaType::QString)));
    query.addBindValue(sealed ? QVariant(seal.position) : QVariant(QMetaType(QMetaType::LongLong)));
    query.addBindValue(sealed ? QVariant(QString::fromLatin1(seal.previous.toHex()))
                              : QVariant(QMetaType(QMetaType::QString)));
    query.addBindValue(sealed ? QVariant(QString::fromLatin1(seal.hash.toHex()))
                              : QVariant(QMetaType(QMetaType::QString)));
    query.addBindValue(sealed ? QVariant(QString::fromLatin1(seal.signature.toBase64()))
                              : QVariant(QMetaType(QMetaType::QString)));
    // The sets are shared by many runs and written before the run that names them.
    const std::optional<CheckSet> firstLap = firstLapChecks(r.checks);
    const std::optional<CheckSet> failedSet = failedChecks(r.checks);
    QString setError;
    if ((firstLap && !storeCheckSet(db, *firstLap, &setError)) ||
        (failedSet && !storeCheckSet(db, *failedSet, &setError)))
        return failed(setError);
    query.addBindValue(firstLap ? QVariant(firstLap->id) : QVariant(QMetaType(QMetaType::LongLong)));
    query.addBindValue(failedSet ? QVariant(failedSet->id) : QVariant(QMetaType(QMetaType::LongLong)));
    if (!query.exec())
        return failed(query.lastError().text());
    if (query.numRowsAffected() == 0) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return Write::AlreadyStored;
    }
    if (!insertChecks(r))
        return failed(m_error);
    if (sealed && !seal.publicKey.isEmpty() &&
        !registerBench(BenchRecord{seal.bench, seal.publicKey, r.endedAt, QString()}))
        return failed(m_error);
    if (!QSqlQuery(db).exec(QStringLiteral("COMMIT")))
        return failed(db.lastError().text());
    return Write::Stored;
}

bool HistoryStore::insertChecks(const RunRecord &r)
{
    if (r.checks.isEmpty())
        return true;
    QSqlQuery query(database());
    if (m_connection.engine == HistoryEngine::PostgreSQL) {
        // One statement for the whole run: a 999-lap run is 22,000 rows, too many for a round trip each.
        query.prepare(
            QStringLiteral("INSERT INTO run_checks (run_id, seq, lap, command, name, passed) "
                           "SELECT ?, t.seq - 1, t.lap, t.command, t.name, t.passed FROM unnest(CAST(? AS integer[]), "
                           "CAST(? AS integer[]), CAST(? AS text[]), CAST(? AS integer[])) WITH ORDINALITY "
                           "AS t(lap, command, name, passed, seq)"));
        QStringList laps, commands, names, passed;
        for (const RecordedCheck &c : r.checks) {
            laps << QString::number(c.lap);
            commands << QString::number(c.command);
            names << arrayElement(c.name);
            passed << QString::number(c.passed ? 1 : 0);
        }
        query.addBindValue(r.runId);
        for (const QStringList *column : {&laps, &commands, &names, &passed})
            query.addBindValue(QLatin1Char('{') + column->join(QLatin1Char(',')) + QLatin1Char('}'));
        return query.exec() || fail(query.lastError().text());
    }
    // In-process SQLite runs one prepared row at a time faster than it parses multi-row statements.
    query.prepare(
        QStringLiteral("INSERT INTO run_checks (run_id, seq, lap, command, name, passed) VALUES (?,?,?,?,?,?)"));
    for (int i = 0; i < r.checks.size(); ++i) {
        const RecordedCheck &c = r.checks.at(i);
        query.bindValue(0, r.runId);
        query.bindValue(1, i);
        query.bindValue(2, c.lap);
        query.bindValue(3, c.command);
        query.bindValue(4, notNull(c.name));
        query.bindValue(5, c.passed ? 1 : 0);
        if (!query.exec())
            return fail(query.lastError().text());
    }
    return true;
}

bool HistoryStore::registerBench(const BenchRecord &bench)
{
    if (!isOpen() && !open())
        return false;
    // A bench is registered by its first record or by its spool, whichever comes first; the first one stays.
    QSqlQuery query(database());
    query.prepare(QStringLiteral("INSERT INTO benches (fingerprint, public_key, created, note) "
                                 "SELECT ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM benches WHERE fingerprint = ?)"));
    query.addBindValue(bench.fingerprint);
    query.addBindValue(QString::fromLatin1(bench.publicKey.toBase64()));
    query.addBindValue(historyTimeValue(bench.created));
    query.addBindValue(notNull(bench.note));
    query.addBindValue(bench.fingerprint);
    return query.exec() || fail(query.lastError().text());
}

std::optional<QList<BenchRecord>> HistoryStore::benches()
{
    if (!isOpen() && !open())
        return std::nullopt;
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT fingerprint, public_key, created, note FROM benches ORDER BY created"))) {
        m_error = query.lastError().text();
        close();
        return std::nullopt;
    }
    QList<BenchRecord> benches;
    while (query.next())
        benches << BenchRecord{query.value(0).toString(), QByteArray::fromBase64(query.value(1).toString().toLatin1()),
                               timeFrom(query.value(2)), query.value(3).toString()};
    return benches;
}

std::optional<QList<RunRecord>> HistoryStore::seals()
{
    if (!isOpen() && !open())
        return std::nullopt;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT run_id, serial_number, seal_bench, seal_position, seal_previous, seal_hash, "
                                   "seal_signature, NULL FROM runs"))) {
        m_error = query.lastError().text();
        close();
        return std::nullopt;
    }
    QList<RunRecord> records;
    while (query.next()) {
        RunRecord r;
        r.runId = query.value(0).toString();
        r.serialNumber = query.value(1).toString();
        r.seal = sealFrom(query, 2);
        records << r;
    }
    return records;
}

bool HistoryStore::forEachSealed(const std::function<bool(const RunRecord &)> &use, const QString &runId,
                                 const QString &bench)
{
    if (!isOpen() && !open())
        return false;
    QString where = QStringLiteral(" WHERE seal_hash IS NOT NULL");
    if (!runId.isEmpty())
        where += QStringLiteral(" AND run_id = :run");
    if (!bench.isEmpty())
        where += QStringLiteral(" AND seal_bench = :bench");
    // Each run's verdicts come as one text beside it (seq,lap,command,passed,name, each verdict ended by a unit
    // separator): one row per run instead of hundreds, and one result at a time, which the PostgreSQL driver
    // needs. SQLite's group_concat keeps the order of its subquery; the parsing below checks it anyway.
    const QString verdicts =
        m_connection.engine == HistoryEngine::PostgreSQL
            ? QStringLiteral("(SELECT string_agg(seq || ',' || lap || ',' || command || ',' || passed || ',' || "
                             "name || chr(31), '' ORDER BY seq) FROM run_checks c WHERE c.run_id = runs.run_id)")
            // One printf per verdict: a chain of || makes SQLite allocate a string for every piece.
            : QStringLiteral("(SELECT group_concat(printf('%d,%d,%d,%d,%s%s', seq, lap, command, passed, name, "
                             "char(31)), '') FROM (SELECT seq, lap, command, passed, name FROM run_checks c "
                             "WHERE c.run_id = runs.run_id ORDER BY seq))");
    QSqlQuery runs(database());
    runs.setForwardOnly(true);
    runs.prepare(QStringLiteral("SELECT run_id, ") + RecordColumns + QStringLiteral(", NULL, ") + verdicts +
                 QStringLiteral(" FROM runs") + where);
    if (!runId.isEmpty())
        runs.bindValue(QStringLiteral(":run"), runId);
    if (!bench.isEmpty())
        runs.bindValue(QStringLiteral(":bench"), bench);
    if (!runs.exec()) {
        m_error = runs.lastError().text();
        close();
        return false;
    }
    const int verdictColumn = int(RecordColumns.count(QLatin1Char(','))) + 3;
    while (runs.next()) {
        RunRecord r = recordFrom(runs);
        r.checks = verdictsFrom(runs.value(verdictColumn).toString());
        if (!use(r))
            return true;
    }
    return true;
}

bool HistoryStore::forEachSealedToCheck(const std::function<bool(SealedRecord &&)> &use, const QString &runId,
                                        const QString &bench)
{
    if (!isOpen() && !open())
        return false;
    QSqlDatabase db = database();
    void *connection = m_connection.engine == HistoryEngine::SQLite ? sqliteConnection(db.driver()->handle()) : nullptr;
    if (!connection)
        return forEachSealed(
            [&](const RunRecord &record) {
                return use(SealedRecord{record, QByteArray()});
            },
            runId, bench);
    // The runs, their verdicts and which runs are in scope, all from one state of the file.
    if (!db.transaction()) {
        m_error = db.lastError().text();
        close();
        return false;
    }
    QStringList again;
    QString error;
    const bool read = readSealedSqlite(connection, use, runId, bench, &again, &error);
    db.rollback();
    if (!read) {
        m_error = error;
        close();
        return false;
    }
    for (const QString &id : again) {
        std::optional<RunRecord> record = load(id);
        if (!record)
            return false;
        if (!use(SealedRecord{std::move(*record), QByteArray()}))
            return true;
    }
    return true;
}

std::optional<QList<RunSummary>> HistoryStore::search(const HistoryFilter &filter)
{
    if ((!isOpen() && !open()) || cancelled())
        return std::nullopt;
    const HistoryConditions where = historyConditions(filter, m_connection.engine);
    QString statement = QStringLiteral("SELECT ") + SummaryColumns + QStringLiteral(" FROM runs") + where.sql;
    statement += QStringLiteral(" ORDER BY started_at DESC, run_id");
    if (filter.limit > 0)
        statement += QStringLiteral(" LIMIT %1").arg(filter.limit);

    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(statement);
    for (const QVariant &value : where.values)
        query.addBindValue(value);
    if (!query.exec()) {
        m_error = query.lastError().text();
        close();
        return std::nullopt;
    }
    QList<RunSummary> runs;
    while (query.next())
        runs << summaryFrom(query);
    return runs;
}

std::optional<RunRecord> HistoryStore::load(const QString &runId)
{
    if ((!isOpen() && !open()) || cancelled())
        return std::nullopt;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT run_id, ") + RecordColumns +
                  QStringLiteral(", (SELECT public_key FROM benches WHERE fingerprint = seal_bench) FROM runs "
                                 "WHERE run_id = ?"));
    query.addBindValue(runId);
    if (!query.exec() || !query.next()) {
        m_error = query.lastError().isValid() ? query.lastError().text() : QStringLiteral("No run ") + runId;
        return std::nullopt;
    }
    RunRecord r = recordFrom(query);

    QSqlQuery checks(database());
    checks.setForwardOnly(true);
    checks.prepare(QStringLiteral("SELECT lap, command, name, passed FROM run_checks WHERE run_id = ? ORDER BY seq"));
    checks.addBindValue(runId);
    if (!checks.exec()) {
        m_error = checks.lastError().text();
        return std::nullopt;
    }
    while (checks.next())
        r.checks << RecordedCheck{checks.value(0).toInt(), checks.value(1).toInt(), checks.value(2).toString(),
                                  checks.value(3).toInt() != 0};
    return r;
}

std::optional<QList<QVariantList>> HistoryStore::rows(const QString &statement, const QVariantList &values)
{
    if ((!isOpen() && !open()) || cancelled())
        return std::nullopt;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        m_error = query.lastError().text();
        return std::nullopt;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        m_error = query.lastError().text();
        close();
        return std::nullopt;
    }
    QList<QVariantList> result;
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << query.value(i);
        result << row;
    }
    return result;
}
