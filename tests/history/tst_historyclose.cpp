// The program ends within seconds of its window closing, whatever the history database does: the delivery
// under way when the window closes gives up after a bound and its record waits in the spool for the next start.
// A child process runs a whole run in the real window against a real PostgreSQL server that holds the delivery
// up, and closes the window while the delivery waits; the parent times the child from the close to its end.
#include "app/tformmain.h"
#include "history/store/historyconnection.h"
#include "history/store/historyspool.h"
#include "history/store/historystore.h"
#include "postgresserver.h"
#include "testrun/document/rundocument.h"
#include "tests/testrun/runfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {
const char *const FolderVariable = "VEKO_CLOSE_FOLDER";
const QString Serial = QStringLiteral("SN-CLOSE");

// Milliseconds on the system's monotonic clock, which parent and child share.
qint64 monotonicNow()
{
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

// The child: one run; a second after its end was kept, while its record's delivery waits for the database,
// the window is closed. It prints the moment of the close.
int runChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    RunFixture f(Scenario(), RunFixture::Tester::InProcess, qEnvironmentVariable(FolderVariable));
    TFormMain &w = f.window();
    f.enterUnit(0, Serial);
    QElapsedTimer sinceEnd;
    QObject::connect(&w.runDocument(), &RunDocument::finished, [&] { sinceEnd.start(); });
    f.operatorAction = [&] {
        if (!sinceEnd.isValid() || sinceEnd.elapsed() < 1000 || !w.isVisible())
            return;
        std::printf("closing %lld\n", monotonicNow());
        std::fflush(stdout);
        w.close();
    };
    f.runTest();
    return 0;
}

HistoryConnection postgresAt(const PostgresServer &server)
{
    HistoryConnection connection;
    connection.engine = HistoryEngine::PostgreSQL;
    connection.conninfo = server.conninfo();
    return connection;
}

void writeConf(const QString &folder, const QString &conninfo)
{
    QFile conf(folder + "history.conf");
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write("connection=" + conninfo.toUtf8() + "\r\n");
}

int runsIn(const HistoryConnection &connection)
{
    HistoryStore store(connection);
    const auto runs = store.search(HistoryFilter());
    return runs ? int(runs->size()) : -1;
}
} // namespace

class TestHistoryClose : public QObject
{
    Q_OBJECT

private slots:
    void closingDuringADeliveryEndsTheProgramSoon_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::newRow("runs table locked by another connection") << "lock";
        QTest::newRow("statement stalls on the server") << "stall";
        QTest::newRow("server accepts and never answers") << "silent";
    }

    void closingDuringADeliveryEndsTheProgramSoon()
    {
        QFETCH(QString, hold);
        PostgresServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        const HistoryConnection connection = postgresAt(server);
        {
            HistoryStore store(connection);
            QVERIFY2(store.open(), qPrintable(store.lastError()));
        }
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        writeConf(folder, server.conninfo());

        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("other"));
        other.setConnectOptions(server.conninfo());
        QVERIFY(other.open());
        QSqlQuery sql(other);
        QTcpServer mute;
        if (hold == "lock") {
            QVERIFY(sql.exec("SET idle_in_transaction_session_timeout = '60s'"));
            QVERIFY(other.transaction());
            QVERIFY(sql.exec("LOCK TABLE runs IN ACCESS EXCLUSIVE MODE"));
        } else if (hold == "stall") {
            // Within the statement bound of the server (10 s), far beyond the close's.
            QVERIFY(sql.exec("CREATE FUNCTION stall() RETURNS trigger LANGUAGE plpgsql AS "
                             "$$ BEGIN PERFORM pg_sleep(60); RETURN NEW; END $$"));
            QVERIFY(sql.exec("CREATE TRIGGER stall BEFORE INSERT ON runs FOR EACH ROW EXECUTE FUNCTION stall()"));
        } else {
            QVERIFY(mute.listen(QHostAddress::LocalHost));
            writeConf(folder, QStringLiteral("host=127.0.0.1 port=%1 dbname=veko user=bench").arg(mute.serverPort()));
        }

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(FolderVariable, folder);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const qint64 ended = monotonicNow();
        const QByteArray output = child.readAllStandardOutput();
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(output.startsWith("closing "), output.constData());
        const qint64 closeToEnd = ended - output.mid(8).trimmed().toLongLong();
        // The close's bound on the delivery is 2 s (a connection begun before it may take its own 3 s); the
        // generous margin is for a loaded machine, not for the program.
        QVERIFY2(closeToEnd < 6000,
                 qPrintable(QStringLiteral("the program ended %1 ms after its close").arg(closeToEnd)));
        qInfo("ended %lld ms after the close", closeToEnd);
        QCOMPARE(HistorySpool(folder + "history_spool.sqlite").count(), 1);

        // The server answers again: the next start sends the record, once.
        if (hold == "lock") {
            QVERIFY(other.commit());
        } else if (hold == "stall") {
            sql.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'veko5000'");
            QVERIFY(sql.exec("DROP TRIGGER stall ON runs"));
        } else {
            writeConf(folder, server.conninfo());
        }
        QCOMPARE(runsIn(connection), 0);
        {
            RunFixture again(Scenario(), RunFixture::Tester::InProcess, folder);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        }
        QCOMPARE(HistorySpool(folder + "history_spool.sqlite").count(), 0);
        QCOMPARE(runsIn(connection), 1);
        sql = QSqlQuery();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(FolderVariable))
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TestHistoryClose test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_historyclose.moc"
