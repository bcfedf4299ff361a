// The store, the spool and the recorder against both engines: SQLite in-process and a real PostgreSQL server.
#include "history/record/runrecordjson.h"
#include "history/store/historyrecorder.h"
#include "history/store/historyschema.h"
#include "history/store/historystore.h"
#include "historytestsupport.h"
#include "postgresserver.h"

#include "history/record/historyexport.h"
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

Q_DECLARE_METATYPE(HistoryEngine)

namespace {
const QDateTime Monday(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);

// The first value `sql` gives, over a connection of its own; invalid when it gives none.
QVariant firstValue(const HistoryConnection &connection, const QString &sql)
{
    const QString name = QStringLiteral("peek");
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            connection.engine == HistoryEngine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
        if (connection.engine == HistoryEngine::SQLite)
            db.setDatabaseName(connection.sqliteFile);
        else
            db.setConnectOptions(connection.conninfo);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                value = query.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

int rowCount(HistoryStore &, const HistoryConnection &connection, const QString &table)
{
    const QVariant count = firstValue(connection, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return count.isValid() ? count.toInt() : -1;
}

QStringList serials(const QList<RunSummary> &runs)
{
    QStringList list;
    for (const RunSummary &run : runs)
        list << run.serialNumber;
    return list;
}
} // namespace

class TestHistoryStore : public QObject
{
    Q_OBJECT

    HistoryDatabases m_databases;

    HistoryConnection freshDatabase()
    {
        QFETCH(HistoryEngine, engine);
        if (engine == HistoryEngine::PostgreSQL) {
            QString why;
            if (!m_databases.startPostgres(&why))
                qFatal("PostgreSQL server did not start: %s", qPrintable(why));
        }
        return m_databases.fresh(engine);
    }

    void engines()
    {
        QTest::addColumn<HistoryEngine>("engine");
        QTest::newRow("sqlite") << HistoryEngine::SQLite;
        QTest::newRow("postgresql") << HistoryEngine::PostgreSQL;
    }

private slots:
    void recordRoundTrip_data()
    {
        QTest::addColumn<HistoryEngine>("engine");
        QTest::addColumn<int>("laps");
        QTest::addColumn<int>("checksPerLap");
        // None, a few hundred, and a 999-lap certification.
        for (const auto &[engine, name] :
             {std::pair{HistoryEngine::SQLite, "sqlite"}, std::pair{HistoryEngine::PostgreSQL, "postgresql"}}) {
            QTest::addRow("%s no checks", name) << engine << 0 << 0;
            QTest::addRow("%s 501 checks", name) << engine << 1 << 501;
            QTest::addRow("%s 999 laps", name) << engine << 999 << 22;
        }
    }

    void recordRoundTrip()
    {
        QFETCH(int, laps);
        QFETCH(int, checksPerLap);
        const HistoryConnection connection = freshDatabase();
        HistoryStore store(connection);
        QVERIFY2(store.open(), qPrintable(store.lastError()));
        RunRecord record = sampleRecord(QStringLiteral("LV-2026-0117"), Monday, laps, checksPerLap, 1);
        record.notes2 = QStringLiteral("Prüfung, \"Kreuzung\" Süd — 東");
        record.verboseReport = QStringLiteral("line 1\r\nline 2 ünïcödé 東 🚦\r\n").toUtf8() + QByteArray(70000, 'x');
        // Check names pass through array literals on their way into PostgreSQL.
        if (!record.checks.isEmpty())
            record.checks.first().name = QStringLiteral("A, \"b\" {c} \\d NULL ü");
        QCOMPARE(store.record(record), HistoryStore::Write::Stored);

        const auto loaded = store.load(record.runId);
        QVERIFY2(loaded, qPrintable(store.lastError()));
        QCOMPARE(loaded->checks.size(), laps * checksPerLap);
        QCOMPARE(recordToJson(*loaded), recordToJson(record));
        // Shop systems read the reports straight from the table: they are text there, not bytes.
        const QString typeOf =
            connection.engine == HistoryEngine::SQLite ? QStringLiteral("typeof") : QStringLiteral("pg_typeof");
        QCOMPARE(
            firstValue(connection,
                       QStringLiteral("SELECT %1(verbose_report) || ' ' || %1(terse_report) FROM runs").arg(typeOf))
                .toString(),
            QStringLiteral("text text"));
    }

    void resendIsKeptOnce_data() { engines(); }
    void resendIsKeptOnce()
    {
        const HistoryConnection connection = freshDatabase();
        HistoryStore store(connection);
        QVERIFY2(store.open(), qPrintable(store.lastError()));
        RunRecord record = sampleRecord(QStringLiteral("SN-1"), Monday);
        QCOMPARE(store.record(record), HistoryStore::Write::Stored);
        record.failures = 99;
        QCOMPARE(store.record(record), HistoryStore::Write::AlreadyStored);
        QCOMPARE(rowCount(store, connection, QStringLiteral("runs")), 1);
        QCOMPARE(rowCount(store, connection, QStringLiteral("run_checks")), 6);
        QCOMPARE(store.load(record.runId)->failures, 0);
    }

    void search_data()
    {
        QTest::addColumn<HistoryEngine>("engine");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("agency");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("outcome"); // -1: any
        QTest::addColumn<QStringList>("expected");
        for (const auto &[engine, name] :
             {std::pair{HistoryEngine::SQLite, "sqlite"}, std::pair{HistoryEngine::PostgreSQL, "postgresql"}}) {
            const QDate d = Monday.date();
            QTest::addRow("%s everything, newest first", name)
                << engine << ""
                << ""
                << "" << QDate() << QDate() << -1
                << QStringList{"ÄB-3", "hv_9", "HVX9", "LV-2026-0118", "lv-2026-0117", "LV-2026-0117"};
            QTest::addRow("%s prefix ignores case", name)
                << engine << "Lv-2026-011"
                << ""
                << "" << QDate() << QDate() << -1 << QStringList{"LV-2026-0118", "lv-2026-0117", "LV-2026-0117"};
            QTest::addRow("%s whole serial", name)
                << engine << "lv-2026-0117"
                << ""
                << "" << QDate() << QDate() << -1 << QStringList{"lv-2026-0117", "LV-2026-0117"};
            QTest::addRow("%s underscore is literal", name) << engine << "HV_"
                                                            << ""
                                                            << "" << QDate() << QDate() << -1 << QStringList{"hv_9"};
            QTest::addRow("%s percent is literal", name) << engine << "%"
                                                         << ""
                                                         << "" << QDate() << QDate() << -1 << QStringList{};
            QTest::addRow("%s star is literal", name) << engine << "*"
                                                      << ""
                                                      << "" << QDate() << QDate() << -1 << QStringList{};
            QTest::addRow("%s bracket is literal", name) << engine << "[H]"
                                                         << ""
                                                         << "" << QDate() << QDate() << -1 << QStringList{};
            QTest::addRow("%s non-ASCII prefix", name) << engine << "äb"
                                                       << ""
                                                       << "" << QDate() << QDate() << -1 << QStringList{"ÄB-3"};
            QTest::addRow("%s model", name) << engine << ""
                                            << "CMU2212-HV"
                                            << "" << QDate() << QDate() << -1 << QStringList{"hv_9", "HVX9"};
            QTest::addRow("%s agency", name) << engine << ""
                                             << ""
                                             << "County" << QDate() << QDate() << -1 << QStringList{"LV-2026-0118"};
            QTest::addRow("%s one day", name)
                << engine << ""
                << ""
                << "" << d.addDays(1) << d.addDays(1) << -1 << QStringList{"lv-2026-0117"};
            QTest::addRow("%s from a day on", name)
                << engine << ""
                << ""
                << "" << d.addDays(2) << QDate() << -1 << QStringList{"ÄB-3", "hv_9", "HVX9", "LV-2026-0118"};
            QTest::addRow("%s failed", name)
                << engine << ""
                << ""
                << "" << QDate() << QDate() << int(RunOutcome::Failed) << QStringList{"LV-2026-0118"};
            QTest::addRow("%s serial and outcome", name)
                << engine << "LV"
                << ""
                << "" << QDate() << QDate() << int(RunOutcome::Passed) << QStringList{"lv-2026-0117", "LV-2026-0117"};
        }
    }

    void search()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, model);
        QFETCH(QString, agency);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, outcome);
        QFETCH(QStringList, expected);
        const HistoryConnection connection = freshDatabase();
        HistoryStore store(connection);
        QVERIFY2(store.open(), qPrintable(store.lastError()));
        // Noon local time, so the day a run falls on is the same in every time zone the test runs in.
        const auto at = [](int day) { return QDateTime(Monday.date().addDays(day), QTime(12, 0)); };
        QList<RunRecord> records = {
            sampleRecord("LV-2026-0117", at(0)),
            sampleRecord("lv-2026-0117", at(1)),
            sampleRecord("LV-2026-0118", at(2), 1, 3, 2),
            sampleRecord("HVX9", at(3)),
            sampleRecord("hv_9", at(4)),
            sampleRecord("ÄB-3", at(5)),
        };
        records[2].agency = QStringLiteral("County");
        records[3].model = records[4].model = QStringLiteral("CMU2212-HV");
        for (const RunRecord &record : records)
            QCOMPARE(store.record(record), HistoryStore::Write::Stored);

        HistoryFilter filter;
        filter.serialPrefix = prefix;
        filter.model = model;
        filter.agency = agency;
        filter.from = from;
        filter.to = to;
        if (outcome >= 0)
            filter.outcome = RunOutcome(outcome);
        const auto runs = store.search(filter);
        QVERIFY2(runs, qPrintable(store.lastError()));
        QCOMPARE(serials(*runs), expected);
    }

    void migrationFromFirstVersion_data() { engines(); }
    void migrationFromFirstVersion()
    {
        const HistoryConnection connection = freshDatabase();
        {
            // A database as the first version left it, with a run in it.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(connection.engine == HistoryEngine::SQLite ? "QSQLITE" : "QPSQL", "v1");
            db.setDatabaseName(connection.sqliteFile);
            if (connection.engine == HistoryEngine::PostgreSQL)
                db.setConnectOptions(connection.conninfo);
            QVERIFY(db.open());
            QString error;
            QVERIFY2(migrateHistory(db, connection.engine, &error, 1), qPrintable(error));
            QCOMPARE(historySchemaVersion(db), 1);
            QSqlQuery insert(db);
            QVERIFY(insert.exec(
                "INSERT INTO runs VALUES ('0b5e0f6c-1', 'bench-0', '/opt/veko/', 'v1.3', '5000-1', '2.0', "
                "'2025-11-03T08:00:00.000Z', '2025-11-03T08:10:00.000Z', 'CMU-212', 'Maker', 'öld-77', 'A', 'L', "
                "'T', '', '', 'Certification', '1001', 1, 0, 0, 'passed', 'v', 't')"));
            QVERIFY(insert.exec("INSERT INTO run_checks VALUES ('0b5e0f6c-1', 0, 0, 1001, 'Check', 1)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("v1");

        HistoryStore store(connection);
        QVERIFY2(store.open(), qPrintable(store.lastError()));
        HistoryFilter filter;
        filter.serialPrefix = QStringLiteral("ÖLD");
        const auto runs = store.search(filter);
        QVERIFY2(runs, qPrintable(store.lastError()));
        QCOMPARE(serials(*runs), QStringList{"öld-77"});
        // A run recorded before benches had names keeps the host name it had.
        QCOMPARE(runs->first().bench, QStringLiteral("bench-0"));
        QCOMPARE(store.load("0b5e0f6c-1")->checks.size(), 1);
        QCOMPARE(store.record(sampleRecord("öld-78", Monday)), HistoryStore::Write::Stored);
        QCOMPARE(rowCount(store, connection, "history_schema"), HistorySchemaVersion);
    }

    void newerSchemaIsRefused_data() { engines(); }
    void newerSchemaIsRefused()
    {
        const HistoryConnection connection = freshDatabase();
        {
            HistoryStore store(connection);
            QVERIFY(store.open());
        }
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(connection.engine == HistoryEngine::SQLite ? "QSQLITE" : "QPSQL", "newer");
            db.setDatabaseName(connection.sqliteFile);
            if (connection.engine == HistoryEngine::PostgreSQL)
                db.setConnectOptions(connection.conninfo);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(
                QStringLiteral("INSERT INTO history_schema VALUES (%1)").arg(HistorySchemaVersion + 1)));
            db.close();
        }
        QSqlDatabase::removeDatabase("newer");
        HistoryStore store(connection);
        QVERIFY(!store.open());
        QVERIFY2(store.lastError().contains(QString::number(HistorySchemaVersion + 1)), qPrintable(store.lastError()));
    }

    void unreachableDatabaseSpoolsInOrder()
    {
        // SQLite in a folder that does not exist yet stands for a database that cannot be reached.
        QTemporaryDir folder;
        HistoryConnection connection;
        connection.sqliteFile = folder.filePath("later/history.sqlite");
        HistoryRecorder recorder(connection, folder.filePath("history_spool.sqlite"));
        QList<RunRecord> records;
        for (int i = 0; i < 3; ++i) {
            records << sampleRecord(QStringLiteral("SN-%1").arg(i), Monday.addDays(i));
            const HistoryRecorder::Result result = recorder.record(records.last());
            QVERIFY(!result.stored);
            QVERIFY(result.kept);
            QCOMPARE(result.waiting, i + 1);
            QVERIFY(!result.error.isEmpty());
        }
        QVERIFY(QDir(folder.path()).mkdir("later"));
        // The next run goes in behind the three that wait.
        records << sampleRecord(QStringLiteral("SN-3"), Monday.addDays(3));
        const HistoryRecorder::Result result = recorder.record(records.last());
        QVERIFY2(result.stored, qPrintable(result.error));
        QCOMPARE(result.waiting, 0);
        QCOMPARE(recorder.waiting(), 0);

        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "order");
        db.setDatabaseName(connection.sqliteFile);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("SELECT serial_number FROM runs ORDER BY rowid"));
        QStringList order;
        while (query.next())
            order << query.value(0).toString();
        QCOMPARE(order, QStringList({"SN-0", "SN-1", "SN-2", "SN-3"}));
        query = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("order");
    }

    void historyConf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("conninfo");
        QTest::addColumn<QString>("error");
        QTest::newRow("connection string") << "connection=host=db port=5433 dbname=h user=bench\n"
                                           << "host=db port=5433 dbname=h user=bench connect_timeout=3"
                                           << "";
        QTest::newRow("service, comments, CR LF") << "# shop server\r\n\r\nservice = veko_history\r\n"
                                                  << "service=veko_history connect_timeout=3"
                                                  << "";
        QTest::newRow("URI") << "connection=postgresql://bench:pw@db:5433/h\n"
                             << "postgresql://bench:pw@db:5433/h?connect_timeout=3"
                             << "";
        QTest::newRow("URI with parameters") << "connection=postgres://db/h?sslmode=require\n"
                                             << "postgres://db/h?sslmode=require&connect_timeout=3"
                                             << "";
        QTest::newRow("URI with its own time-out") << "connection=postgres://db/h?connect_timeout=7\n"
                                                   << "postgres://db/h?connect_timeout=7"
                                                   << "";
        QTest::newRow("own time-out kept") << "connection=host=db connect_timeout=10"
                                           << "host=db connect_timeout=10"
                                           << "";
        QTest::newRow("unknown key") << "connection=host=db\nhost=db\n"
                                     << ""
                                     << "line 2: unknown key \"host\"";
        QTest::newRow("no value") << "connection=\n"
                                  << ""
                                  << "line 1 is not key=value";
        QTest::newRow("not key=value") << "host db\n"
                                       << ""
                                       << "line 1 is not key=value";
        QTest::newRow("password with a bare space") << "connection=host=db password=S3cret Pw!x\n"
                                                    << ""
                                                    << "word 3 of the connection string is not key=value";
        QTest::newRow("empty") << "# nothing yet\n"
                               << ""
                               << "neither connection= nor service= is given";
    }

    void historyConf()
    {
        QFETCH(QString, text);
        QFETCH(QString, conninfo);
        QFETCH(QString, error);
        const HistoryConnection connection = parseHistoryConf(text);
        QCOMPARE(connection.engine, HistoryEngine::PostgreSQL);
        QCOMPARE(connection.error, error);
        if (error.isEmpty())
            QCOMPARE(connection.conninfo, conninfo);
    }

    // The bench a record names: history.conf's bench=, else the host and the program folder.
    void benchName_data()
    {
        QTest::addColumn<QByteArray>("conf"); // empty: no history.conf
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("bench"); // empty: the default
        QTest::newRow("no history.conf") << QByteArray() << int(HistoryEngine::SQLite) << "";
        QTest::newRow("a bench name only keeps SQLite") << QByteArray("# west wall\r\nbench = Bench 2 (west)\r\n")
                                                        << int(HistoryEngine::SQLite) << "Bench 2 (west)";
        QTest::newRow("with a server") << QByteArray("connection=host=db\nbench=East #1\n")
                                       << int(HistoryEngine::PostgreSQL) << "East #1";
        QTest::newRow("server, no name") << QByteArray("service=veko\n") << int(HistoryEngine::PostgreSQL) << "";
    }

    void benchName()
    {
        QFETCH(QByteArray, conf);
        QFETCH(int, engine);
        QFETCH(QString, bench);
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        if (!conf.isEmpty()) {
            QFile file(folder + "history.conf");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(conf);
        }
        const HistoryConnection connection = historyConnection(folder);
        QCOMPARE(connection.error, QString());
        QCOMPARE(int(connection.engine), engine);
        if (connection.engine == HistoryEngine::SQLite)
            QCOMPARE(connection.sqliteFile, folder + "history.sqlite");
        QCOMPARE(connection.bench, bench.isEmpty() ? QSysInfo::machineHostName() + ':' + dir.path() : bench);
    }

    void passwordNeverShown()
    {
        const HistoryConnection connection = parseHistoryConf("connection=host=db password='se cret' user=u\n");
        QVERIFY(!connection.description().contains("se cret"));
        QVERIFY(connection.description().contains("password=***"));
    }

    void unreadableSpoolDoesNotBlockRecording()
    {
        QTemporaryDir folder;
        QFile spool(folder.filePath("history_spool.sqlite"));
        QVERIFY(spool.open(QIODevice::WriteOnly));
        spool.write(QByteArray(8192, 'x'));
        spool.close();
        HistoryConnection connection;
        connection.sqliteFile = folder.filePath("history.sqlite");
        HistoryRecorder recorder(connection, spool.fileName());
        const HistoryRecorder::Result result = recorder.record(sampleRecord("SN-9", Monday));
        QVERIFY(result.stored);
        QVERIFY(!result.error.isEmpty());
        HistoryStore store(connection);
        QCOMPARE(store.search(HistoryFilter())->size(), 1);
    }

    void resendAfterInterruptedCleanUp_data() { engines(); }
    void resendAfterInterruptedCleanUp()
    {
        // The record reached the database but the program stopped before the spool let go of it.
        const HistoryConnection connection = freshDatabase();
        QTemporaryDir folder;
        const RunRecord record = sampleRecord(QStringLiteral("SN-7"), Monday);
        {
            HistoryStore store(connection);
            QCOMPARE(store.record(record), HistoryStore::Write::Stored);
            HistorySpool spool(folder.filePath("spool.sqlite"));
            QVERIFY(spool.add(record));
            QVERIFY(spool.add(record));
            QCOMPARE(spool.count(), 1);
        }
        HistoryRecorder recorder(connection, folder.filePath("spool.sqlite"));
        const HistoryRecorder::Result result = recorder.flush();
        QVERIFY2(result.stored, qPrintable(result.error));
        QCOMPARE(recorder.waiting(), 0);
        QCOMPARE(rowCount(recorder.store(), connection, "runs"), 1);
        QCOMPARE(rowCount(recorder.store(), connection, "run_checks"), record.checks.size());
    }

    // A spooled record comes back as it went in, reports in any script included, kept as text in the file.
    void spooledRecordRoundTrip()
    {
        QTemporaryDir folder;
        RunRecord record = sampleRecord(QStringLiteral("SN-Ü"), Monday, 2, 3, 1);
        record.verboseReport = QStringLiteral("Kreuzung \"Süd\" 東 🚦\r\n").toUtf8() + QByteArray(70000, 'x') + "\r\n";
        record.terseReport = QByteArray();
        HistorySpool spool(folder.filePath("spool.sqlite"));
        QVERIFY(spool.add(record));
        const QList<HistorySpool::Entry> entries = spool.oldest(1);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(recordToJson(entries.first().record), recordToJson(record));
        HistoryConnection file;
        file.sqliteFile = spool.fileName();
        QCOMPARE(firstValue(file, QStringLiteral("SELECT typeof(record) FROM spool")).toString(),
                 QStringLiteral("text"));
    }

    void damagedSpooledRecordsAreSetAsideNotBlocking()
    {
        // More damaged records at the front than one flush batch reads, then two good ones behind them.
        QTemporaryDir folder;
        const QString spoolFile = folder.filePath("history_spool.sqlite");
        constexpr int Damaged = 60;
        {
            HistorySpool spool(spoolFile);
            for (int i = 0; i < Damaged; ++i)
                QVERIFY(spool.add(sampleRecord(QStringLiteral("SN-D%1").arg(i), Monday)));
            QVERIFY(spool.add(sampleRecord(QStringLiteral("SN-G1"), Monday)));
            QVERIFY(spool.add(sampleRecord(QStringLiteral("SN-G2"), Monday)));
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
            db.setDatabaseName(spoolFile);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(
                QStringLiteral("UPDATE spool SET record = 'not json ' || seq WHERE seq <= %1").arg(Damaged)));
            QCOMPARE(query.numRowsAffected(), Damaged);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("damage"));

        HistoryConnection connection;
        connection.sqliteFile = folder.filePath("history.sqlite");
        HistoryRecorder recorder(connection, spoolFile);
        const HistoryRecorder::Result result = recorder.flush();
        QVERIFY2(result.stored, qPrintable(result.error));
        QCOMPARE(recorder.waiting(), 0);
        QCOMPARE(result.setAside.size(), Damaged);
        QVERIFY(result.setAside.first().startsWith(QStringLiteral("Spooled record 1 cannot be read")));
        const auto runs = recorder.store().search(HistoryFilter());
        QVERIFY(runs);
        QCOMPARE(runs->size(), 2);

        // What was set aside is still in the file, as it was, for recovery by hand.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(spoolFile);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*), MIN(record) FROM spool_damaged")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toInt(), Damaged);
            QCOMPARE(query.value(1).toString(), QStringLiteral("not json 1"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    void twoBenchesRecordConcurrently_data() { engines(); }
    void twoBenchesRecordConcurrently()
    {
        // Two program folders, each with its own spool, start on an empty database at the same moment.
        const HistoryConnection connection = freshDatabase();
        constexpr int RunsPerBench = 15;
        QTemporaryDir folders[2];
        int stored[2] = {0, 0};
        QList<QThread *> benches;
        for (int bench = 0; bench < 2; ++bench) {
            benches << QThread::create([&, bench] {
                HistoryRecorder recorder(connection, folders[bench].filePath("history_spool.sqlite"));
                for (int i = 0; i < RunsPerBench; ++i) {
                    RunRecord record = sampleRecord(QStringLiteral("B%1-%2").arg(bench).arg(i),
                                                    Monday.addSecs(60 * i + bench), 3, 22, i % 3);
                    record.benchHost = QStringLiteral("bench-%1").arg(bench);
                    record.benchFolder = folders[bench].path();
                    stored[bench] += recorder.record(record).stored ? 1 : 0;
                }
            });
        }
        for (QThread *bench : benches)
            bench->start();
        for (QThread *bench : benches) {
            QVERIFY(bench->wait(120000));
            delete bench;
        }
        QCOMPARE(stored[0], RunsPerBench);
        QCOMPARE(stored[1], RunsPerBench);

        // A third bench sees both.
        HistoryStore third(connection);
        const auto runs = third.search(HistoryFilter());
        QVERIFY2(runs, qPrintable(third.lastError()));
        QCOMPARE(runs->size(), 2 * RunsPerBench);
        QSet<QString> hosts;
        for (const RunSummary &run : *runs)
            hosts << run.benchHost;
        QCOMPARE(hosts, QSet<QString>({"bench-0", "bench-1"}));
        HistoryFilter one;
        one.serialPrefix = QStringLiteral("b1-14");
        QCOMPARE(third.search(one)->size(), 1);
        QCOMPARE(rowCount(third, connection, "run_checks"), 2 * RunsPerBench * 66);
    }

    // Both forms of a libpq connection string, read into the parameters handed to the driver.
    void connectionStringForms_data()
    {
        QTest::addColumn<QString>("conninfo");
        QTest::addColumn<QStringList>("parameters"); // key=value, in order; empty: refused
        QTest::newRow("key=value") << "host=db.shop.local port=5432 dbname=veko_history user=bench"
                                   << QStringList{"host=db.shop.local", "port=5432", "dbname=veko_history",
                                                  "user=bench"};
        QTest::newRow("quoted with ; space and escapes")
            << "user = bench password='a;b \\'c\\\\' connect_timeout=9"
            << QStringList{"user=bench", "password=a;b 'c\\", "connect_timeout=9"};
        QTest::newRow("URI whole") << "postgresql://bench:S3cretPw!x@127.0.0.1:55432/veko_history?sslmode=disable"
                                   << QStringList{"user=bench", "password=S3cretPw!x", "host=127.0.0.1",
                                                  "port=55432", "dbname=veko_history", "sslmode=disable"};
        QTest::newRow("URI percent-encoded, ; raw")
            << "postgres://be%40nch:p%2Fw;x@db/h%C3%BC"
            << QStringList{"user=be@nch", "password=p/w;x", "host=db", "dbname=hü"};
        QTest::newRow("URI socket folder as parameter")
            << "postgresql:///veko?host=/run/pg&port=5433" << QStringList{"dbname=veko", "host=/run/pg", "port=5433"};
        QTest::newRow("URI two hosts, IPv6")
            << "postgresql://[::1]:5432,db2/veko" << QStringList{"host=::1,db2", "port=5432,", "dbname=veko"};
        QTest::newRow("URI bad percent") << "postgresql://u:%zz@h/d" << QStringList();
        QTest::newRow("no equals") << "host=db veko" << QStringList();
        QTest::newRow("open quote") << "password='abc" << QStringList();
    }

    void connectionStringForms()
    {
        QFETCH(QString, conninfo);
        QFETCH(QStringList, parameters);
        QString error;
        const auto read = connectionParameters(conninfo, &error);
        if (parameters.isEmpty()) {
            QVERIFY(!read);
            QVERIFY(!error.isEmpty());
            return;
        }
        QVERIFY2(read, qPrintable(error));
        QStringList pairs;
        for (const ConnectionParameter &parameter : *read)
            pairs << parameter.key + '=' + parameter.value;
        QCOMPARE(pairs, parameters);
    }

    // Texts for the log and the screens: no password in any form, one line, bounded.
    void logTextHidesPasswords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("URI") << "PostgreSQL postgresql://bench:S3cretPw!x@127.0.0.1:55432/veko_history"
                             << "PostgreSQL postgresql://bench:***@127.0.0.1:55432/veko_history";
        QTest::newRow("URI parameter") << "postgres://db/h?user=u&password=Pq9&sslmode=require"
                                       << "postgres://db/h?user=u&password=***&sslmode=require";
        QTest::newRow("key=value quoted") << "host=db password='x y;z' user=u"
                                          << "host=db password=*** user=u";
        QTest::newRow("key=value spaced") << "host=db password = abc user=u"
                                          << "host=db password = *** user=u";
        QTest::newRow("server text with LF") << "FATAL:  role \"x\" does not exist\nDETAIL: y\r\n"
                                             << "FATAL: role \"x\" does not exist DETAIL: y";
    }

    void logTextHidesPasswords()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(historyLogText(text), shown);
    }

    void logTextIsBounded()
    {
        QString error;
        // A password read from a connection string is hidden wherever it shows up, even in a server's words.
        QVERIFY(connectionParameters(QStringLiteral("host=db password=Wh0lePass"), &error));
        QCOMPARE(historyLogText(QStringLiteral("auth failed for Wh0lePass")), QStringLiteral("auth failed for ***"));
        const QString huge = QStringLiteral("connection=") + QString(10 * 1024 * 1024, QLatin1Char('k'));
        const QString shown = historyLogText(huge);
        QVERIFY(shown.size() <= 403);
        QVERIFY(shown.endsWith("..."));
    }

    void csvExport_data() { engines(); }
    void csvExport()
    {
        const HistoryConnection connection = freshDatabase();
        HistoryStore store(connection);
        RunRecord record = sampleRecord(QStringLiteral("Ü-1, \"rear\""), Monday, 1, 3, 0);
        record.model = QStringLiteral("CMU2212-LV");
        record.agency = QStringLiteral("Stadt Zürich, \"Tiefbau\"\nNord");
        record.bench = QStringLiteral("prüfstand-2");
        QCOMPARE(store.record(record), HistoryStore::Write::Stored);
        const auto runs = store.search(HistoryFilter());
        QVERIFY(runs);
        const QByteArray csv = runsToCsv(*runs);
        const QByteArray expected =
            "\xEF\xBB\xBF"
            "Date,Serial Number,Model,Agency,Test Type,Laps,Failures,Outcome,Bench,Run Id\r\n" +
            historyTimeText(Monday).toUtf8() +
            ",\"Ü-1, \"\"rear\"\"\",CMU2212-LV,\"Stadt Zürich, \"\"Tiefbau\"\"\nNord\",Certification,1,1,failed,"
            "prüfstand-2," +
            record.runId.toUtf8() + "\r\n";
        QCOMPARE(csv, expected);
        const QByteArray json = runsToJson(*runs);
        QVERIFY(json.contains("\"serialNumber\": \"Ü-1, \\\"rear\\\"\""));
    }

    // What a spreadsheet would run as a formula is kept as text; what only looks close to one is left as it is.
    void csvNeutralisesFormulas_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("sum") << "=1+1" << QByteArray("\"'=1+1\"");
        QTest::newRow("at function") << "@SUM(A1)" << QByteArray("\"'@SUM(A1)\"");
        QTest::newRow("plus command") << "+cmd|' /C calc'!A0" << QByteArray("\"'+cmd|' /C calc'!A0\"");
        QTest::newRow("minus arithmetic") << "-2+3" << QByteArray("\"'-2+3\"");
        QTest::newRow("hyperlink with quotes and comma")
            << "=HYPERLINK(\"http://x\",\"y\")" << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"");
        QTest::newRow("tab") << "\t=1" << QByteArray("\"'\t=1\"");
        QTest::newRow("carriage return") << "\r=1" << QByteArray("\"'\r=1\"");
        QTest::newRow("equals later is plain") << "LV=7" << QByteArray("LV=7");
        QTest::newRow("plain serial") << "LV-2026" << QByteArray("LV-2026");
        QTest::newRow("empty") << "" << QByteArray("");
    }

    void csvNeutralisesFormulas()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, field);
        RunSummary run;
        run.runId = QStringLiteral("r1");
        run.startedAt = Monday;
        for (const int column : {1, 2, 3, 8}) {
            RunSummary hostile = run;
            (column == 1   ? hostile.serialNumber
             : column == 2 ? hostile.model
             : column == 3 ? hostile.agency
                           : hostile.bench) = value;
            const QByteArray csv = runsToCsv({hostile});
            QVERIFY(csv.startsWith("\xEF\xBB\xBF"
                                   "Date,"));
            const QByteArray row = csv.mid(csv.indexOf("\r\n") + 2);
            // The fields before the hostile one hold no comma of their own, so it is found by counting.
            int at = 0;
            for (int i = 0; i < column; ++i)
                at = int(row.indexOf(',', at)) + 1;
            QVERIFY2(row.mid(at).startsWith(field + ','), row.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_historystore.moc"
