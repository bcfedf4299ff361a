// veko5000-history as a shop system runs it: against a program folder's history, in each output format.
#include "historystore.h"
#include "historytestsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run history(const QStringList &arguments)
{
    QProcess process;
    process.start(qEnvironmentVariable("VEKO_BIN_DIR") + "/veko5000-history", arguments);
    Run run;
    if (!process.waitForFinished(60000))
        return run;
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
        QVERIFY2(version.out.startsWith("veko5000-history 1."), version.out.constData());
    }

    void wrongUse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("date") << QStringList{"--from", "10/02/2026"};
        QTest::newRow("date and more") << QStringList{"--from", "2026-12-14 garbage"};
        QTest::newRow("date with time") << QStringList{"--to", "2026-12-14T10:00"};
        QTest::newRow("no such day") << QStringList{"--to", "2026-02-30"};
        QTest::newRow("outcome") << QStringList{"--outcome", "maybe"};
        QTest::newRow("format") << QStringList{"--format", "xml"};
        QTest::newRow("limit") << QStringList{"--limit", "0"};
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
        const Run run = history({"--folder", m_folder.path(), "--serial", "lv-2026", "--format", "csv"});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.out.split('\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(1).contains(",LV-2026-0117,") && lines.at(1).contains(",failed,"));
        QVERIFY(lines.at(2).contains(",passed,"));
    }

    void jsonByOutcomeAndDates()
    {
        const Run run = history({"--folder", m_folder.path(), "--outcome", "passed", "--from", "2026-02-11", "--to",
                                 "2026-02-28", "--format", "json"});
        QCOMPARE(run.exitCode, 0);
        const QJsonArray runs = QJsonDocument::fromJson(run.out).array();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.at(0).toObject().value("serialNumber").toString(), QStringLiteral("HV-1, \"west\""));
    }

    void oneRunWhole()
    {
        const Run run = history({"--folder", m_folder.path(), "--run", m_records.at(1).runId});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject record = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(record.value("checks").toArray().size(), 3);
        QCOMPARE(record.value("verboseReport").toString(), QString::fromUtf8(m_records.at(1).verboseReport));
    }

    void unreachableServer()
    {
        QTemporaryDir folder;
        QFile conf(folder.filePath("history.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("connection=host=" + folder.path().toUtf8() + " port=1 dbname=none user=none\n");
        conf.close();
        const Run run = history({"--folder", folder.path()});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHistoryCli)
#include "tst_historycli.moc"
