// veko5000-history as a shop system runs it: against a program folder's history, in each output format.
#include "history/seal/benchkey.h"
#include "history/seal/recordseal.h"
#include "history/store/historyrecorder.h"
#include "history/store/historystore.h"
#include "historytestsupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct Run
{
    // Stays -1 when the process timed out or crashed, so a test that expects 0, 1 or 2 fails in
    // either case.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run history(const QStringList &arguments)
{
    QProcess process;
    process.start(qEnvironmentVariable("VEKO_BIN_DIR") + "/veko5000-history", arguments);
    Run run;
    // On timeout the output is not read; the QProcess destructor then kills the process.
    if (!process.waitForFinished(60000))
        return run;
    // A crash yields -1 and not whatever exit code QProcess reports for it.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
} // namespace

class TestHistoryCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QList<RunRecord> m_records;

private slots:
    void initTestCase()
    {
        HistoryConnection connection;
        connection.sqliteFile = m_folder.filePath("history.sqlite");
        HistoryStore store(connection);
        const QDateTime noon(QDate(2026, 2, 10), QTime(12, 0));
        // Two runs of one serial, 30 days apart, and a serial containing a comma and quotation
        // marks that the CSV and JSON output must quote.
        m_records = {sampleRecord("LV-2026-0117", noon), sampleRecord("LV-2026-0117", noon.addDays(30), 1, 3, 1),
                     sampleRecord("HV-1, \"west\"", noon.addDays(1))};
        for (const RunRecord &record : m_records)
            QCOMPARE(store.record(record), HistoryStore::Write::Stored);
    }

    void helpAndVersion()
    {
        const Run help = history({"--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("--serial"));
        QVERIFY(help.out.contains("history.conf"));
        const Run version = history({"--version"});
        QCOMPARE(version.exitCode, 0);
        // Only the major version is fixed, so a minor release does not break the test.
        QVERIFY2(version.out.startsWith("veko5000-history 1."), version.out.constData());
    }

    void wrongUse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Each row must give status 2, a message on stderr prefixed with the program's name, and
        // nothing on stdout; a date must be YYYY-MM-DD exactly and a real day.
        QTest::newRow("date") << QStringList{"--from", "10/02/2026"};
        QTest::newRow("date and more") << QStringList{"--from", "2026-12-14 garbage"};
        QTest::newRow("date with time") << QStringList{"--to", "2026-12-14T10:00"};
        QTest::newRow("no such day") << QStringList{"--to", "2026-02-30"};
        QTest::newRow("outcome") << QStringList{"--outcome", "maybe"};
        QTest::newRow("format") << QStringList{"--format", "xml"};
        QTest::newRow("limit") << QStringList{"--limit", "0"};
        // A bare word that is not a subcommand is refused rather than taken as a serial.
        QTest::newRow("argument") << QStringList{"LV-1"};
    }

    void wrongUse()
    {
        QFETCH(QStringList, arguments);
        const Run run = history(QStringList{"--folder", m_folder.path()} + arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.startsWith("veko5000-history: "));
        QVERIFY(run.out.isEmpty());
    }

    void csvOfOneUnit()
    {
        // "lv-2026" in lower case and only in part still finds LV-2026-0117.
        const Run run = history({"--folder", m_folder.path(), "--serial", "lv-2026", "--format", "csv"});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.out.split('\n');
        // One header line, the two runs, and an empty piece after the final newline.
        QCOMPARE(lines.size(), 4);
        // The failed run is listed before the passed one.
        QVERIFY(lines.at(1).contains(",LV-2026-0117,") && lines.at(1).contains(",failed,"));
        QVERIFY(lines.at(2).contains(",passed,"));
    }

    void jsonByOutcomeAndDates()
    {
        // From 11 to 28 February: the first run (10 February) and the second (12 March) fall
        // outside, leaving only the third run on 11 February.
        const Run run = history({"--folder", m_folder.path(), "--outcome", "passed", "--from", "2026-02-11", "--to",
                                 "2026-02-28", "--format", "json"});
        QCOMPARE(run.exitCode, 0);
        const QJsonArray runs = QJsonDocument::fromJson(run.out).array();
        QCOMPARE(runs.size(), 1);
        // The serial's comma and quotation marks come back intact through JSON.
        QCOMPARE(runs.at(0).toObject().value("serialNumber").toString(), QStringLiteral("HV-1, \"west\""));
    }

    void oneRunWhole()
    {
        const Run run = history({"--folder", m_folder.path(), "--run", m_records.at(1).runId});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject record = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(record.value("checks").toArray().size(), 3);
        // --run prints the whole record, and the verbose report comes back unchanged.
        QCOMPARE(record.value("verboseReport").toString(), QString::fromUtf8(m_records.at(1).verboseReport));
    }

    void verifyAndExportSealedRecords()
    {
        // A bench's folder: its key, its spool, its history; three runs sealed as the window seals them.
        QTemporaryDir bench;
        // The helpers take the folder with a trailing slash.
        const QString folder = bench.path() + '/';
        const std::shared_ptr<const BenchKey> key = BenchKey::open(folder).key;
        QVERIFY(key);
        QStringList runIds;
        {
            // The recorder lives in its own scope, so its delivery has finished and its connection
            // has closed before the CLI reads the history.
            HistoryRecorder recorder(historyConnection(folder), historySpoolFile(folder));
            recorder.spool().setSealKey(key);
            for (int i = 0; i < 3; ++i) {
                const RunRecord record = sampleRecord("LV-" + QString::number(i), QDateTime::currentDateTimeUtc());
                runIds << record.runId;
                QVERIFY(recorder.spool().finishRun(record));
            }
            // The sealed runs must reach the database, or there is nothing for verify to check.
            QVERIFY(recorder.flush().stored);
        }
        const Run all = history({"--folder", bench.path(), "verify"});
        QCOMPARE(all.exitCode, 0);
        QVERIFY2(all.out.contains("Bench " + key->fingerprint().toUtf8() + ": 3 of 3 record(s) hold"), all.out);
        // The first 8 characters of the fingerprint select the bench.
        QCOMPARE(history({"--folder", bench.path(), "verify", "--bench", key->fingerprint().left(8)}).exitCode, 0);
        QCOMPARE(history({"--folder", bench.path(), "verify", "--bench", "00000000"}).exitCode, 1);
        QCOMPARE(history({"--folder", bench.path(), "verify", "--run", runIds.at(1)}).exitCode, 0);
        const Run help = history({"--folder", bench.path(), "verify", "--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.contains("Usage: veko5000-history [options] verify"), help.out);
        // --run and --code together are a usage error, giving status 2.
        QCOMPARE(history({"--folder", bench.path(), "verify", "--run", runIds.at(1), "--code", "x"}).exitCode, 2);

        // The code a report prints finds its run; one of another hash does not.
        HistoryStore store(historyConnection(folder));
        const QString code = verificationCode(*store.load(runIds.at(2)));
        const Run byCode = history({"--folder", bench.path(), "verify", "--code", code});
        QCOMPARE(byCode.exitCode, 0);
        QVERIFY2(byCode.out.contains("1 of 1 record(s) hold"), byCode.out);
        QString wrong = code;
        // The last character is swapped for one it is not: a code ending in A ends in B, any other
        // ends in A.
        wrong[wrong.size() - 1] = wrong.endsWith('A') ? 'B' : 'A';
        QCOMPARE(history({"--folder", bench.path(), "verify", "--code", wrong}).exitCode, 1);

        // An exported record checks anywhere, with no database at all.
        QTemporaryDir elsewhere;
        const QString file = elsewhere.filePath("record.json");
        QCOMPARE(
            history({"--folder", bench.path(), "export", "--run", runIds.at(0), "--sealed", "--output", file}).exitCode,
            0);
        QCOMPARE(history({"--folder", elsewhere.path(), "verify", "--file", file}).exitCode, 0);
        QCOMPARE(
            history({"--folder", elsewhere.path(), "verify", "--file", file, "--bench", key->fingerprint()}).exitCode,
            0);
        // Verifying the exported file created no database in that folder.
        QVERIFY(!QFile::exists(elsewhere.filePath("history.sqlite")));
        QFile json(file);
        QVERIFY(json.open(QIODevice::ReadOnly));
        QByteArray text = json.readAll();
        json.close();
        QVERIFY(text.contains("\"LV-0\""));
        // Changing the serial inside the sealed file must be detected, and the run is named as
        // altered.
        text.replace("\"LV-0\"", "\"LV-7\"");
        QVERIFY(json.open(QIODevice::WriteOnly | QIODevice::Truncate));
        json.write(text);
        json.close();
        const Run altered = history({"--folder", elsewhere.path(), "verify", "--file", file});
        QCOMPARE(altered.exitCode, 1);
        QVERIFY2(altered.out.contains("altered: " + runIds.at(0).toUtf8()), altered.out);

        // Changed in the database: named, and the exit status says so.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "change");
            db.setDatabaseName(folder + "history.sqlite");
            QVERIFY(db.open());
            // Changes a column directly in SQL, behind the seal, which verify must detect.
            QVERIFY(QSqlQuery(db).exec("UPDATE runs SET failures = 9 WHERE run_id = '" + runIds.at(1) + "'"));
            db.close();
        }
        // Runs outside the scope, after db has been destroyed, so that removeDatabase finds no
        // copy of the connection still in use.
        QSqlDatabase::removeDatabase("change");
        const Run broken = history({"--folder", bench.path(), "verify"});
        QCOMPARE(broken.exitCode, 1);
        QVERIFY2(broken.out.contains("altered: " + runIds.at(1).toUtf8()), broken.out);
        // Only the changed run fails; the two others still hold.
        QVERIFY2(broken.out.contains("2 of 3 record(s) hold"), broken.out);
    }

    // A command that only reads, pointed at a folder without a history (a mistyped --folder), says so and
    // leaves no empty history behind.
    void folderWithoutHistory_data()
    {
        // "%1" is replaced by each test's own empty temporary folder.
        QTest::addColumn<QStringList>("command"); // %1 the folder
        QTest::newRow("list") << QStringList{"--folder", "%1"};
        QTest::newRow("one run") << QStringList{"--folder", "%1", "--run", "x"};
        QTest::newRow("yield") << QStringList{"yield", "--folder", "%1"};
        QTest::newRow("benches") << QStringList{"benches", "--json", "--folder", "%1"};
        QTest::newRow("verify") << QStringList{"--folder", "%1", "verify"};
        QTest::newRow("export") << QStringList{"--folder", "%1", "export", "--run", "x"};
        QTest::newRow("serve") << QStringList{"serve", "--listen", "127.0.0.1:0", "--folder", "%1"};
    }

    void folderWithoutHistory()
    {
        QFETCH(QStringList, command);
        QTemporaryDir folder;
        for (QString &argument : command)
            argument.replace("%1", folder.path());
        const Run run = history(command);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("veko5000-history: no test history in " + folder.path().toUtf8()), run.err);
        QVERIFY(run.out.isEmpty());
        // The folder is still empty, so no history database was created by the read.
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    // Another address than the computer's own needs a token; without TLS the server says the token travels in
    // clear, and with it says nothing.
    void tokenInClearIsWarnedOf_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<bool>("warned");
        QTest::newRow("any address") << "0.0.0.0:0" << true;
        QTest::newRow("loopback") << "127.0.0.1:0" << false;
    }

    void tokenInClearIsWarnedOf()
    {
        QFETCH(QString, listen);
        QFETCH(bool, warned);
        QProcess server;
        server.start(qEnvironmentVariable("VEKO_BIN_DIR") + "/veko5000-history",
                     {"serve", "--listen", listen, "--token", "s3cret", "--folder", m_folder.path()});
        // Waits for the first output, which must be the listening line.
        QVERIFY(server.waitForReadyRead(20000));
        QVERIFY(server.readAllStandardOutput().startsWith("listening on http://"));
        // The warning on stderr can arrive after stdout, so a short further wait is allowed; its
        // result is ignored, because with loopback nothing is written.
        server.waitForReadyRead(500);
        const QByteArray err = server.readAllStandardError();
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
        QCOMPARE(err.contains("the access token and the pages cross the network unencrypted"), warned);
    }

    void unreachableServer()
    {
        QTemporaryDir folder;
        QFile conf(folder.filePath("history.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // libpq treats a host starting with a slash as a socket directory; no server listens there
        // on port 1, so every connection attempt fails.
        conf.write("connection=host=" + folder.path().toUtf8() + " port=1 dbname=none user=none\n");
        conf.close();
        const Run run = history({"--folder", folder.path()});
        // An unreachable server gives status 1 with a message on stderr, not a usage error.
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHistoryCli)
#include "tst_historycli.moc"
