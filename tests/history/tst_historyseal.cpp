// Sealed records on both engines: every kind of tampering is found and named, records that waited in the
// spool verify once sent, and the bench's key file is its owner's alone.
#include "history/record/runrecordjson.h"
#include "history/seal/benchkey.h"
#include "history/seal/checksdigest.h"
#include "history/seal/historyverify.h"
#include "history/seal/recordchecking.h"
#include "history/seal/recordseal.h"
#include "history/seal/reportdigest.h"
#include "history/seal/sealcrypto.h"
#include "history/store/historyrecorder.h"
#include "history/store/historystore.h"
#include "historytestsupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

Q_DECLARE_METATYPE(HistoryEngine)

namespace {
const QDateTime Monday(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);

// Runs `statements` on a connection of its own, as someone with the database's password would.
bool tamper(const HistoryConnection &connection, const QStringList &statements)
{
    const QString name = QStringLiteral("tamper");
    bool done = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            connection.engine == HistoryEngine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
        if (connection.engine == HistoryEngine::SQLite)
            db.setDatabaseName(connection.sqliteFile);
        else
            db.setConnectOptions(connection.conninfo);
        done = db.open();
        for (const QString &statement : statements) {
            QSqlQuery query(db);
            if (done && !query.exec(statement)) {
                qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
                done = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

// The reports hashed a line at a time and the verdicts one by one as a run grows them; the seal takes the
// digests so made.
void followRun(RunRecord &record)
{
    const auto follow = [](const QByteArray &report) {
        ReportDigest digest;
        for (qsizetype end = report.indexOf('\n'); end >= 0; end = report.indexOf('\n', end + 1))
            digest.follow(report.left(end + 1));
        return digest.digestOf(report);
    };
    record.verboseDigest = follow(record.verboseReport);
    record.terseDigest = follow(record.terseReport);
    ChecksDigest checks;
    for (const RecordedCheck &check : record.checks)
        checks.follow(check);
    record.checksDigest = checks.digestOf(record.checks);
}

// A bench: its program folder with its key, its spool, and the history it sends to.
struct Bench
{
    QTemporaryDir folder;
    std::shared_ptr<const BenchKey> key;
    HistoryConnection connection;
    QList<RunRecord> sent;

    explicit Bench(const HistoryConnection &history) : connection(history)
    {
        key = BenchKey::open(folder.path() + QLatin1Char('/')).key;
    }
    QString spoolFile() const { return folder.filePath(QStringLiteral("history_spool.sqlite")); }

    // `count` runs finished as the window finishes them (reports and verdicts hashed as they grew, sealed in the
    // spool), then sent.
    bool run(int count, const QString &serialPrefix = QStringLiteral("LV-"))
    {
        HistoryRecorder recorder(connection, spoolFile());
        recorder.spool().setSealKey(key);
        for (int i = 0; i < count; ++i) {
            RunRecord record = sampleRecord(serialPrefix + QString::number(sent.size() + i),
                                            Monday.addSecs(3600 * (sent.size() + i)), 2, 3, i % 2 ? 1 : -1);
            followRun(record);
            if (!recorder.spool().finishRun(record))
                return false;
        }
        const QList<HistorySpool::Entry> waiting = recorder.spool().oldest(count);
        for (const HistorySpool::Entry &entry : waiting)
            sent << entry.record;
        return recorder.flush().stored;
    }
};

QString id(const Bench &bench, int index)
{
    return bench.sent.at(index).runId;
}
} // namespace

class TestHistorySeal : public QObject
{
    Q_OBJECT

    HistoryDatabases m_databases;
    QTemporaryDir m_keyFolder;

    HistoryConnection freshDatabase(HistoryEngine engine)
    {
        if (engine == HistoryEngine::PostgreSQL) {
            QString why;
            if (!m_databases.startPostgres(&why))
                qFatal("PostgreSQL server did not start: %s", qPrintable(why));
        }
        return m_databases.fresh(engine);
    }

private slots:
    void tampering_data()
    {
        QTest::addColumn<HistoryEngine>("engine");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected"); // the line verify prints for it, with %1 the run id
        QTest::addColumn<int>("named");        // the record it names, counted from 0
        for (const auto &[engine, name] :
             {std::pair{HistoryEngine::SQLite, "sqlite"}, std::pair{HistoryEngine::PostgreSQL, "postgresql"}}) {
            QTest::addRow("%s serial number", name) << engine << "serial"
                                                    << "altered: %1" << 2;
            QTest::addRow("%s failures", name) << engine << "failures"
                                               << "altered: %1" << 2;
            QTest::addRow("%s report line", name) << engine << "report"
                                                  << "altered: %1" << 2;
            QTest::addRow("%s verdict", name) << engine << "verdict"
                                              << "altered: %1" << 2;
            QTest::addRow("%s deleted", name) << engine << "delete"
                                              << "missing before: %1" << 3;
            QTest::addRow("%s from another bench", name) << engine << "foreign"
                                                         << "bad signature: %1" << -1;
            QTest::addRow("%s swapped", name) << engine << "swap"
                                              << "out of order: %1" << 2;
            QTest::addRow("%s signature truncated", name) << engine << "truncate"
                                                          << "bad signature: %1" << 2;
            QTest::addRow("%s public key replaced", name)
                << engine << "key"
                << "the public key the history holds for this bench is not the one" << -1;
            QTest::addRow("%s moved from the spool", name) << engine << "spool"
                                                           << "missing before: %1" << 5;
        }
    }

    void tampering()
    {
        QFETCH(HistoryEngine, engine);
        QFETCH(QString, what);
        QFETCH(QString, expected);
        QFETCH(int, named);
        Bench bench(freshDatabase(engine));
        QVERIFY(bench.key);
        QVERIFY(bench.run(5));
        HistoryStore store(bench.connection);
        {
            const HistoryVerdict before = verifyHistory(store, VerifyScope());
            QVERIFY2(before.holds(), qPrintable(before.text()));
            QCOMPARE(before.benches.size(), 1);
            QCOMPARE(before.benches.first().held, 5);
        }
        const QString victim = id(bench, 2);
        const auto where = [&](const QString &runId) { return QStringLiteral(" WHERE run_id = '%1'").arg(runId); };
        QString namedRun = named >= 0 && named < bench.sent.size() ? id(bench, named) : QString();
        if (what == "serial") {
            QVERIFY(tamper(bench.connection, {"UPDATE runs SET serial_number = 'LV-999'" + where(victim)}));
        } else if (what == "failures") {
            QVERIFY(tamper(bench.connection, {"UPDATE runs SET failures = failures + 1" + where(victim)}));
        } else if (what == "report") {
            QVERIFY(tamper(bench.connection,
                           {"UPDATE runs SET verbose_report = REPLACE(verbose_report, 'SN:', 'SN;')" + where(victim)}));
        } else if (what == "verdict") {
            QVERIFY(tamper(bench.connection,
                           {"UPDATE run_checks SET passed = 1 - passed" + where(victim) + " AND seq = 1"}));
        } else if (what == "delete") {
            QVERIFY(tamper(bench.connection,
                           {"DELETE FROM run_checks" + where(victim), "DELETE FROM runs" + where(victim)}));
        } else if (what == "foreign") {
            // A record another bench sealed, filed as this bench's next one.
            Bench other(freshDatabase(engine));
            QVERIFY(other.run(1, QStringLiteral("HV-")));
            RunRecord foreign = other.sent.first();
            foreign.seal.bench = bench.key->fingerprint();
            foreign.seal.publicKey = bench.key->publicKey();
            foreign.seal.position = 6;
            QCOMPARE(store.record(foreign), HistoryStore::Write::Stored);
            namedRun = foreign.runId;
        } else if (what == "swap") {
            QVERIFY(tamper(bench.connection, {"UPDATE runs SET seal_position = 99" + where(id(bench, 2)),
                                              "UPDATE runs SET seal_position = 3" + where(id(bench, 3)),
                                              "UPDATE runs SET seal_position = 4" + where(id(bench, 2))}));
        } else if (what == "truncate") {
            QVERIFY(tamper(bench.connection,
                           {"UPDATE runs SET seal_signature = SUBSTR(seal_signature, 1, 40)" + where(victim)}));
        } else if (what == "key") {
            const std::shared_ptr<const BenchKey> stranger = Bench(bench.connection).key;
            QVERIFY(tamper(bench.connection, {QStringLiteral("UPDATE benches SET public_key = '%1'")
                                                  .arg(QString::fromLatin1(stranger->publicKey().toBase64()))}));
        } else if (what == "spool") {
            // The next run's record is taken out of the spool before it is sent; the one after is sent.
            HistoryRecorder recorder(HistoryConnection{HistoryEngine::SQLite, QString(), QString(), "away", QString()},
                                     bench.spoolFile());
            recorder.spool().setSealKey(bench.key);
            QVERIFY(recorder.spool().finishRun(sampleRecord("LV-taken", Monday.addDays(1))));
            QVERIFY(recorder.spool().finishRun(sampleRecord("LV-after", Monday.addDays(2))));
            const QList<HistorySpool::Entry> waiting = recorder.spool().oldest(2);
            QCOMPARE(waiting.size(), 2);
            QVERIFY(recorder.spool().remove(waiting.first().seq));
            QVERIFY(bench.run(0));
            namedRun = waiting.last().record.runId;
        }
        const HistoryVerdict verdict = verifyHistory(store, VerifyScope());
        const QString text = verdict.text();
        QVERIFY2(!verdict.holds(), qPrintable(text));
        QVERIFY2(text.contains(expected.contains("%1") ? expected.arg(namedRun) : expected), qPrintable(text));
        QVERIFY2(text.contains("NOT every seal and chain holds."), qPrintable(text));
        if (what == "swap") {
            QVERIFY2(text.contains("out of order: " + id(bench, 3)), qPrintable(text));
            QVERIFY2(!text.contains(id(bench, 4)), qPrintable(text));
        }
        if (namedRun.isEmpty())
            return;
        // Only what was touched is named; the rest of the chain still holds.
        for (int i = 0; i < bench.sent.size(); ++i) {
            if (id(bench, i) != namedRun && !(what == "swap" && i == 3))
                QVERIFY2(!text.contains(id(bench, i)), qPrintable(text));
        }
    }

    // Verify reads a run's verdicts where they lie in the file: wherever hand edits leave them, each record is
    // checked with exactly its own.
    void verdictsWhereverTheyLie_data()
    {
        QTest::addColumn<HistoryEngine>("engine");
        QTest::addColumn<QStringList>("statements"); // %1 and %2: the run ids of the second and fourth record
        QTest::addColumn<int>("altered");            // the record named altered, counted from 0; -1 for none
        const QString move = QStringLiteral("CREATE TEMP TABLE moved AS SELECT * FROM run_checks WHERE %1|"
                                            "DELETE FROM run_checks WHERE %1|"
                                            "INSERT INTO run_checks SELECT * FROM moved ORDER BY seq %2|"
                                            "DROP TABLE moved");
        for (const auto &[engine, name] :
             {std::pair{HistoryEngine::SQLite, "sqlite"}, std::pair{HistoryEngine::PostgreSQL, "postgresql"}}) {
            QTest::addRow("%s one verdict moved to the end", name)
                << engine << move.arg("run_id = '%1' AND seq = 0", "").split('|') << -1;
            QTest::addRow("%s a run's verdicts moved to the end, reversed", name)
                << engine << move.arg("run_id = '%1'", "DESC").split('|') << -1;
            QTest::addRow("%s two runs' verdicts moved past the others", name)
                << engine << (move.arg("run_id = '%2'", "").split('|') + move.arg("run_id = '%1'", "").split('|'))
                << -1;
            QTest::addRow("%s a verdict added at the end", name)
                << engine
                << QStringList{"INSERT INTO run_checks (run_id, seq, lap, command, name, passed) VALUES "
                               "('%1', 99, 0, 1001, 'Extra', 1)"}
                << 1;
        }
        QTest::newRow("sqlite verdicts of no run") << HistoryEngine::SQLite
                                                   << QStringList{"INSERT INTO run_checks (run_id, seq, lap, command, "
                                                                  "name, passed) VALUES ('nobody', 0, 0, 1001, 'X', 1)"}
                                                   << -1;
    }

    void verdictsWhereverTheyLie()
    {
        QFETCH(HistoryEngine, engine);
        QFETCH(QStringList, statements);
        QFETCH(int, altered);
        Bench bench(freshDatabase(engine));
        QVERIFY(bench.run(5));
        for (QString &statement : statements)
            statement = statement.replace("%1", id(bench, 1)).replace("%2", id(bench, 3));
        QVERIFY(tamper(bench.connection, statements));
        HistoryStore store(bench.connection);
        const HistoryVerdict verdict = verifyHistory(store, VerifyScope());
        const QString text = verdict.text();
        QCOMPARE(verdict.benches.size(), 1);
        QCOMPARE(verdict.benches.first().records, 5);
        QCOMPARE(verdict.benches.first().held, altered < 0 ? 5 : 4);
        QCOMPARE(verdict.benches.first().altered, altered < 0 ? QStringList() : QStringList{id(bench, altered)});
        QVERIFY2(verdict.holds() == (altered < 0), qPrintable(text));
        // One run checked alone reads the same.
        for (int i = 0; i < 5; ++i) {
            const HistoryVerdict one = verifyHistory(store, VerifyScope{id(bench, i), QString()});
            QVERIFY2(one.holds() == (i != altered), qPrintable(one.text()));
        }
    }

    void recordsBeforeSealingAreNotBroken()
    {
        Bench bench(freshDatabase(HistoryEngine::SQLite));
        HistoryStore store(bench.connection);
        QCOMPARE(store.record(sampleRecord("LV-old", Monday)), HistoryStore::Write::Stored);
        QVERIFY(bench.run(2));
        const HistoryVerdict verdict = verifyHistory(store, VerifyScope());
        QVERIFY2(verdict.holds(), qPrintable(verdict.text()));
        QCOMPARE(verdict.unsealed.size(), 1);
        QVERIFY(verdict.text().contains("1 record(s) carry no seal"));
    }

    void spooledWhileServerAway_data()
    {
        QTest::addColumn<HistoryEngine>("engine");
        QTest::newRow("sqlite") << HistoryEngine::SQLite;
        QTest::newRow("postgresql") << HistoryEngine::PostgreSQL;
    }

    void spooledWhileServerAway()
    {
        QFETCH(HistoryEngine, engine);
        Bench bench(freshDatabase(engine));
        QVERIFY(bench.run(1));
        {
            HistoryConnection away = bench.connection;
            away.error = QStringLiteral("server away");
            HistoryRecorder recorder(away, bench.spoolFile());
            recorder.spool().setSealKey(bench.key);
            for (int i = 0; i < 3; ++i)
                QVERIFY(recorder.spool().finishRun(sampleRecord("LV-away", Monday.addDays(i + 1))));
            QCOMPARE(recorder.flush().waiting, 3);
        }
        QVERIFY(bench.run(1));
        HistoryStore store(bench.connection);
        const HistoryVerdict verdict = verifyHistory(store, VerifyScope());
        QVERIFY2(verdict.holds(), qPrintable(verdict.text()));
        QCOMPARE(verdict.benches.first().held, 5);
        const std::optional<QList<BenchRecord>> benches = store.benches();
        QVERIFY(benches && benches->size() == 1);
        QCOMPARE(benches->first().fingerprint, bench.key->fingerprint());
    }

    // A run whose end the full disk refused was kept outside the spool at close, its open run still in the
    // spool. At the next start it joins whole and sealed, is not closed as interrupted over it, and is taken once
    // when the move was cut short before the kept copy was removed.
    void recordKeptAtCloseJoinsWholeAndSealed()
    {
        Bench bench(freshDatabase(HistoryEngine::SQLite));
        QVERIFY(bench.run(1));
        RunRecord record = sampleRecord("LV-kept", Monday.addDays(1), 2, 3, 1);
        QTemporaryDir state;
        const QString overflow = state.filePath("overflow.sqlite");
        {
            HistoryRecorder recorder(bench.connection, bench.spoolFile());
            RunRecord start = record;
            start.checks.clear();
            QVERIFY(recorder.spool().openRun(start));
            followRun(record);
            QString error;
            QVERIFY2(keepInOverflow(record, overflow, &error), qPrintable(error));
            QVERIFY(keepInOverflow(record, state.filePath("copy.sqlite"), &error));
        }
        for (const QString &kept : {overflow, state.filePath("copy.sqlite")}) {
            HistoryRecorder recorder(bench.connection, bench.spoolFile());
            recorder.spool().setSealKey(bench.key);
            recorder.adoptOverflow(kept);
            QVERIFY(recorder.spool().closeInterrupted());
            QVERIFY(recorder.flush().stored);
        }
        HistoryStore store(bench.connection);
        const std::optional<RunRecord> stored = store.load(record.runId);
        QVERIFY(stored);
        QCOMPARE(outcomeName(stored->outcome), outcomeName(record.outcome));
        QCOMPARE(stored->checks.size(), record.checks.size());
        QVERIFY(bench.run(1));
        const HistoryVerdict verdict = verifyHistory(store, VerifyScope());
        QVERIFY2(verdict.holds(), qPrintable(verdict.text()));
        QVERIFY(verdict.unsealed.isEmpty());
        QCOMPARE(verdict.benches.first().held, 3);
    }

    void keyFileIsTheOwnersAlone()
    {
        QTemporaryDir folder;
        const QString dir = folder.path() + QLatin1Char('/');
        const BenchKey::Opened made = BenchKey::open(dir);
        QVERIFY(made.key);
        QCOMPARE(made.origin, BenchKey::Origin::Made);
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(benchKeyFile(dir)).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0600u);
        QFile file(benchKeyFile(dir));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pem = file.readAll();
        QVERIFY(pem.contains("\r\n-----END PRIVATE KEY-----\r\n"));
        QVERIFY(!pem.contains(made.key->fingerprint().toLatin1()));
        file.close();
        const BenchKey::Opened again = BenchKey::open(dir);
        QCOMPARE(again.origin, BenchKey::Origin::Loaded);
        QCOMPARE(again.key->fingerprint(), made.key->fingerprint());
    }

    void damagedKeyIsReplacedAndTheOldChainStaysCheckable()
    {
        Bench bench(freshDatabase(HistoryEngine::SQLite));
        QVERIFY(bench.run(2));
        const QString oldFingerprint = bench.key->fingerprint();
        QFile file(benchKeyFile(bench.folder.path() + QLatin1Char('/')));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("-----BEGIN PRIVATE KEY-----\r\ngarbage\r\n");
        file.close();
        const BenchKey::Opened replaced = BenchKey::open(bench.folder.path() + QLatin1Char('/'));
        QCOMPARE(replaced.origin, BenchKey::Origin::Replaced);
        QVERIFY(replaced.key && replaced.key->fingerprint() != oldFingerprint);
        QVERIFY(QFile::exists(file.fileName() + ".damaged"));
        bench.key = replaced.key;
        QVERIFY(bench.run(2));
        HistoryStore store(bench.connection);
        const HistoryVerdict verdict = verifyHistory(store, VerifyScope());
        QVERIFY2(verdict.holds(), qPrintable(verdict.text()));
        QCOMPARE(verdict.benches.size(), 2);
        for (const BenchVerdict &one : verdict.benches)
            QCOMPARE(one.held, 2);
    }

    void exportedRecordChecksWithoutDatabase()
    {
        Bench bench(freshDatabase(HistoryEngine::SQLite));
        QVERIFY(bench.run(1));
        HistoryStore store(bench.connection);
        const std::optional<RunRecord> loaded = store.load(id(bench, 0));
        QVERIFY(loaded);
        QCOMPARE(loaded->seal.publicKey, bench.key->publicKey());
        const RunRecord exported =
            *recordFromJson(QJsonDocument::fromJson(QJsonDocument(recordToJson(*loaded)).toJson()).object());
        QVERIFY(verifyRecord(exported).holds());
        QVERIFY(verifyRecord(exported, bench.key->fingerprint()).holds());
        QVERIFY(!verifyRecord(exported, QString(64, QLatin1Char('0'))).holds());
        RunRecord changed = exported;
        changed.testedBy = QStringLiteral("someone else");
        QVERIFY(verifyRecord(changed).text().contains("altered: " + changed.runId));
        RunRecord rekeyed = exported;
        rekeyed.seal.publicKey = Bench(bench.connection).key->publicKey();
        QVERIFY(!verifyRecord(rekeyed).holds());
    }

    // The bytes a seal covers, as docs/seals.md describes them for anyone who checks by their own means.
    void canonicalFormIsFixed()
    {
        RunRecord r;
        r.runId = QStringLiteral("r1");
        r.serialNumber = QString::fromUtf8("A\"B\\C\u00e9\x01");
        r.bench = QStringLiteral("West wall 2");
        r.startedAt = Monday;
        r.endedAt = Monday.addSecs(1);
        r.checks << RecordedCheck{0, 1001, QStringLiteral("Chk"), true}
                 << RecordedCheck{0, 1002, QStringLiteral("K2"), false};
        r.selectedChecks = {1001, 1002};
        r.laps = 1;
        r.failures = 1;
        r.outcome = RunOutcome::Failed;
        r.verboseReport = "x\r\n\ty";
        const QByteArray expected =
            "{\"agency\":\"\",\"bench\":\"West wall 2\",\"benchFolder\":\"\",\"benchHost\":\"\","
            "\"checksSha256\":\"efba2963d5e039efb8c997adf86b15928fbecdbc2949c6ebea56038d301da94e\","
            "\"endedAt\":\"2026-03-02T09:30:01.000Z\",\"failures\":1,\"laps\":1,\"location\":\"\",\"manufacturer\":\"\","
            "\"memoryKey\":false,\"model\":\"\",\"notes1\":\"\",\"notes2\":\"\",\"outcome\":\"failed\",\"programVersion\":\"\","
            "\"runId\":\"r1\",\"selectedChecks\":[1001,1002],\"serialNumber\":\"A\\\"B\\\\Cé\\u0001\","
            "\"startedAt\":\"2026-03-02T09:30:00.000Z\","
            "\"terseReportSha256\":\"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\","
            "\"testType\":\"Certification\",\"testedBy\":\"\",\"testerFirmware\":\"\",\"testerSerial\":\"\","
            "\"verboseReportSha256\":\"c74ab21c13dac3e19c607e8de06dd7dbcd0cc39879991c5fa4e7e9e66fa60697\"}";
        QCOMPARE(canonicalRecord(r), expected);
        QCOMPARE(canonicalChecks(r.checks), QByteArray("[[0,1001,\"Chk\",true],[0,1002,\"K2\",false]]"));
        // The hash is that of the previous hash in hex, a line feed and these bytes.
        const QByteArray previous = sha256("before");
        QCOMPARE(sealHash(r, previous), sha256(previous.toHex() + '\n' + canonicalRecord(r)));
        QCOMPARE(sealHash(r, QByteArray()), sha256("\n" + canonicalRecord(r)));
    }

    // A long text is escaped as a short one and hashed as the whole form, wherever its escapes fall: in long
    // plain stretches, next to each other, at its very end, beside bytes above 0x7f. A report that long is
    // hashed by itself: the form holds its digest.
    void longTextsEscapeAndHashAsShortOnes()
    {
        QByteArray text;
        for (int i = 0; text.size() < 200 * 1024; ++i) {
            text += QByteArray(i % 37, 'a') + "\r\n" + QByteArray(i % 5, 'b') + "\"\\" + "\xc3\xa9\x7f\x01\t";
            if (i % 50 == 0)
                text += QByteArray(9000, 'c');
        }
        text += "\x1f";
        QByteArray escaped = text;
        escaped.replace("\\", "\\\\").replace("\"", "\\\"").replace("\r", "\\r").replace("\n", "\\n");
        escaped.replace("\t", "\\t").replace("\x01", "\\u0001").replace("\x1f", "\\u001f");
        RunRecord r;
        r.notes2 = QString::fromUtf8(text);
        r.verboseReport = text;
        const QByteArray canonical = canonicalRecord(r);
        QVERIFY(canonical.contains(",\"notes2\":\"" + escaped + "\",\"outcome\":"));
        QVERIFY(canonical.endsWith("\"verboseReportSha256\":\"" + sha256(text).toHex() + "\"}"));
        QCOMPARE(sealHash(r, QByteArray()), sha256("\n" + canonical));
    }

    // A report followed while it grew gives the digest of its final text whatever happened to it on the way,
    // and a record sealed with those digests holds.
    void followedReportsDigestAsWhole_data()
    {
        QTest::addColumn<QByteArrayList>("followed"); // the whole report each time it was followed
        QTest::addColumn<QByteArray>("report");       // as it ended
        QByteArray long1;
        QByteArrayList growing;
        for (int i = 0; long1.size() < 300 * 1024; ++i) {
            long1 += "Check " + QByteArray::number(i) + " \xc3\xa9 .......... Pass\r\n";
            if (i % 97 == 0)
                growing << long1;
        }
        QTest::newRow("line by line") << QByteArrayList{"a\r\n", "a\r\nb\r\n"} << QByteArray("a\r\nb\r\nc\r\n");
        QTest::newRow("long, in pieces") << growing << long1 + "last\r\n";
        QTest::newRow("nothing followed") << QByteArrayList{} << QByteArray("abc\r\n");
        QTest::newRow("followed to its end") << QByteArrayList{"abc\r\n"} << QByteArray("abc\r\n");
        QTest::newRow("cleared, begun again") << QByteArrayList{"abc\r\n", "x"} << QByteArray("xyz\r\n");
        QTest::newRow("changed where followed") << QByteArrayList{"abc\r\n"} << QByteArray("abd\r\nmore\r\n");
        QTest::newRow("last byte changed") << growing << long1.left(long1.size() - 1) + "!";
        QTest::newRow("ends shorter") << QByteArrayList{"abcdef"} << QByteArray("abc");
        QTest::newRow("ends empty") << QByteArrayList{"abc"} << QByteArray();
    }

    void followedReportsDigestAsWhole()
    {
        QFETCH(QByteArrayList, followed);
        QFETCH(QByteArray, report);
        ReportDigest verbose;
        ReportDigest terse;
        for (const QByteArray &text : followed) {
            verbose.follow(text);
            terse.follow(text.left(text.size() / 2));
        }
        QCOMPARE(verbose.digestOf(report), sha256(report));
        QCOMPARE(terse.digestOf(report), sha256(report));

        RunRecord record = sampleRecord("LV-followed", Monday);
        record.verboseReport = report;
        record.terseReport = report.left(report.size() / 3);
        record.verboseDigest = verbose.digestOf(record.verboseReport);
        record.terseDigest = terse.digestOf(record.terseReport);
        const std::shared_ptr<const BenchKey> key = BenchKey::open(m_keyFolder.path() + QLatin1Char('/')).key;
        QVERIFY(key);
        QVERIFY(sealRecord(record, *key, 1, QByteArray()));
        QCOMPARE(checkSeal(record, key->publicKey()), SealState::Holds);
        RunRecord changed = record;
        changed.verboseReport += "x";
        QCOMPARE(checkSeal(changed, key->publicKey()), SealState::Altered);
    }

    // Verdicts followed as they came give the digest of the run's verdicts at its end, whatever happened to them
    // on the way; a record sealed with it holds, and a verdict changed after the seal is found.
    void followedChecksDigestAsWhole_data()
    {
        QTest::addColumn<int>("followed"); // how many of the run's first verdicts were followed
        QTest::addColumn<int>("changed");  // the verdict changed after it was followed; -1 for none
        QTest::addColumn<int>("ended");    // how many verdicts the run ended with
        QTest::newRow("all followed") << 60 << -1 << 60;
        QTest::newRow("none followed") << 0 << -1 << 60;
        QTest::newRow("the last ones not followed") << 45 << -1 << 60;
        QTest::newRow("one changed after it was followed") << 60 << 17 << 60;
        QTest::newRow("more followed than ended") << 60 << -1 << 59;
        QTest::newRow("no verdicts") << 0 << -1 << 0;
    }

    void followedChecksDigestAsWhole()
    {
        QFETCH(int, followed);
        QFETCH(int, changed);
        QFETCH(int, ended);
        RunRecord record = sampleRecord("LV-verdicts", Monday);
        record.checks.clear();
        for (int i = 0; i < 60; ++i)
            record.checks << RecordedCheck{i / 20, 1001 + i % 20, QString::fromUtf8("Pr\u00fcfung \"%1\"").arg(i % 20),
                                           i % 7 != 0};
        ChecksDigest digest;
        for (int i = 0; i < followed; ++i)
            digest.follow(record.checks.at(i));
        if (changed >= 0)
            record.checks[changed].passed = !record.checks.at(changed).passed;
        record.checks.resize(ended);
        record.checksDigest = digest.digestOf(record.checks);
        QCOMPARE(record.checksDigest, sha256(canonicalChecks(record.checks)));
        QCOMPARE(record.checksDigest, checksDigest(record.checks));
        const std::shared_ptr<const BenchKey> key = BenchKey::open(m_keyFolder.path() + QLatin1Char('/')).key;
        QVERIFY(key);
        QVERIFY(sealRecord(record, *key, 1, QByteArray()));
        QCOMPARE(checkSeal(record, key->publicKey()), SealState::Holds);
        if (record.checks.isEmpty())
            return;
        RunRecord altered = record;
        altered.checks.last().name += QLatin1Char('!');
        QCOMPARE(checkSeal(altered, key->publicKey()), SealState::Altered);
    }

    void verificationCodeNamesRunAndHash()
    {
        Bench bench(freshDatabase(HistoryEngine::SQLite));
        QVERIFY(bench.run(1));
        const RunRecord &record = bench.sent.first();
        const QString code = verificationCode(record);
        QCOMPARE(code.section(':', 0, 0), record.runId);
        QCOMPARE(code.section(':', 1), base32(record.seal.hash).left(16));
        QVERIFY(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567").contains(code.section(':', 1).at(0)));
        QCOMPARE(base32("foobar"), QStringLiteral("MZXW6YTBOI"));
        QCOMPARE(verificationCode(sampleRecord("LV-1", Monday)), QString());
    }

    // verify checks on the reading thread too once the helper falls behind: every record's state must still come
    // back once, in the order given, so that a record read again replaces what was found of it first.
    void recordsCheckedOnBothThreadsComeBackInOrder()
    {
        std::mutex mutex;
        std::condition_variable released;
        bool given = false;
        std::set<std::thread::id> checkers;
        RecordChecking checking([&](const SealedRecord &sealed) {
            std::unique_lock lock(mutex);
            checkers.insert(std::this_thread::get_id());
            // The first record holds its checker until everything was given, so the helper falls behind.
            if (sealed.record.serialNumber == QLatin1String("first"))
                released.wait(lock, [&] { return given; });
            return sealed.record.testedBy == QLatin1String("altered") ? SealState::Altered : SealState::Holds;
        });
        constexpr int Records = 1000;
        for (int i = 0; i < Records; ++i) {
            SealedRecord sealed;
            sealed.record.runId = QString::number(i % 700);
            sealed.record.testedBy = i % 3 == 0 ? QStringLiteral("altered") : QString();
            sealed.record.serialNumber = i == 0 ? QStringLiteral("first") : QString();
            checking.give(std::move(sealed));
        }
        {
            const std::lock_guard lock(mutex);
            given = true;
        }
        released.notify_all();
        const std::vector<RecordChecking::Checked> checked = checking.finish();
        QCOMPARE(int(checked.size()), Records);
        for (int i = 0; i < Records; ++i) {
            QCOMPARE(checked.at(i).runId, QString::number(i % 700));
            QCOMPARE(checked.at(i).state, i % 3 == 0 ? SealState::Altered : SealState::Holds);
        }
        QVERIFY(checkers.count(std::this_thread::get_id()) == 1);
    }
};

QTEST_GUILESS_MAIN(TestHistorySeal)
#include "tst_historyseal.moc"
