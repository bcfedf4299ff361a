// Whole runs through the real window: each run is recorded when it ends, a server that goes away spools
// the record, and the Test History screen finds, opens, exports and charts what was recorded.
#include "app/historyrecording.h"
#include "app/tformmain.h"
#include "history/seal/benchkey.h"
#include "history/seal/historyverify.h"
#include "history/seal/recordseal.h"
#include "history/store/historyrecorder.h"
#include "history/store/historyspool.h"
#include "history/store/historystore.h"
#include "history/ui/shopview.h"
#include "history/ui/testhistoryscreen.h"
#include "historytestsupport.h"
#include "overview/gridgeometry.h"
#include "overview/ui/checkgridview.h"
#include "postgresserver.h"
#include "reports/ui/reportview.h"
#include "testrun/document/rundocument.h"
#include "tests/core/fulldisk.h"
#include "tests/reports/pdftext.h"
#include "tests/testrun/runfixture.h"
#include "tests/ui/controlfinder.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

namespace {
QList<RunSummary> everyRun(const HistoryConnection &connection)
{
    HistoryStore store(connection);
    const auto runs = store.search(HistoryFilter());
    return runs ? *runs : QList<RunSummary>();
}

HistoryConnection sqliteIn(RunFixture &f)
{
    HistoryConnection connection;
    connection.sqliteFile = f.folder() + "history.sqlite";
    return connection;
}

void writeConf(RunFixture &f, const QByteArray &text)
{
    QFile conf(f.folder() + "history.conf");
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(text);
}

// The operator acknowledges the end of a completed run and puts its report away unsaved.
void closeFinishedRun(RunFixture &f)
{
    TFormMain &w = f.window();
    f.click(control<QToolButton>(&w, "SpeedButtonTestCompleted"));
    f.click(control<QToolButton>(&w, "SpeedButtonCloseReport"));
    f.click(control<QToolButton>(&w, "SpeedButtonReportSavedYes"));
}

HistoryConnection postgresAt(const PostgresServer &server)
{
    HistoryConnection connection;
    connection.engine = HistoryEngine::PostgreSQL;
    connection.conninfo = server.conninfo();
    return connection;
}

// The bench is pointed at the shop's server and a first run is recorded there and put away, so that the bench
// holds an open connection to it.
void firstRunOnServer(RunFixture &f, const PostgresServer &server)
{
    writeConf(f, "# the shop's server\r\nconnection=" + server.conninfo().toUtf8() + "\r\n");
    f.enterUnit(0, "SN-FIRST");
    f.runTest();
    QCOMPARE(everyRun(postgresAt(server)).size(), 1);
    closeFinishedRun(f);
}

// The last-report files hold 7-bit text; the record keeps what was typed.
QByteArray asLastReport(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray bytes;
    for (const QChar c : text)
        bytes += c.unicode() < 128 ? char(c.unicode()) : '?';
    return bytes;
}

// A shop server that holds the bench up: another bench's connection locks the runs table, or history.conf
// points at a server that accepts and never answers. letGo() makes it answer again.
class HeldServer
{
public:
    HeldServer(RunFixture &f, const PostgresServer &server, bool silent) : m_f(f), m_server(server), m_silent(silent)
    {
        m_other = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("other bench"));
        m_other.setConnectOptions(server.conninfo());
        QVERIFY(m_other.open());
        if (silent) {
            QVERIFY(m_mute.listen(QHostAddress::LocalHost));
            writeConf(f, "connection=host=127.0.0.1 port=" + QByteArray::number(m_mute.serverPort()) +
                             " dbname=veko user=bench\r\n");
            return;
        }
        QSqlQuery lock(m_other);
        QVERIFY(lock.exec(QStringLiteral("SET idle_in_transaction_session_timeout = '60s'")));
        QVERIFY(m_other.transaction());
        QVERIFY(lock.exec(QStringLiteral("LOCK TABLE runs IN ACCESS EXCLUSIVE MODE")));
    }
    ~HeldServer()
    {
        m_other.close();
        m_other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other bench"));
    }
    HeldServer(const HeldServer &) = delete;
    HeldServer &operator=(const HeldServer &) = delete;

    void letGo()
    {
        if (m_silent)
            writeConf(m_f, "connection=" + m_server.conninfo().toUtf8() + "\r\n");
        else
            QVERIFY(m_other.commit());
    }

private:
    RunFixture &m_f;
    const PostgresServer &m_server;
    bool m_silent;
    QSqlDatabase m_other;
    QTcpServer m_mute;
};

// The longest time, real time, between two message pumps of a run's window from start() on.
class PumpGaps
{
public:
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_running = true;
    }
    void pumped()
    {
        if (!m_running)
            return;
        m_longest = std::max(m_longest, m_clock.elapsed() - m_last);
        m_last = m_clock.elapsed();
    }
    qint64 longest() const { return m_longest; }
    qint64 elapsed() const { return m_clock.elapsed(); }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    bool m_running = false;
};

} // namespace

class TestHistoryRecording : public QObject
{
    Q_OBJECT

private slots:
    void runIsRecordedWhenItEnds()
    {
        Scenario scenario;
        scenario.failures = {1007};
        // A bench's first start, in a folder of its own: the fixture's folders come with a key.
        QTemporaryDir firstStart;
        RunFixture f(scenario, RunFixture::Tester::InProcess, firstStart.path() + QLatin1Char('/'));
        TFormMain &w = f.window();
        tickDiagnostics(w, {0, 5, 20});
        control<QLineEdit>(&w, "EditLaps")->setText("2");
        control<QLineEdit>(&w, "EditNotes1")->setText("Kreuzung \"Süd\", Schrank 3");
        f.enterUnit(0, "LV-2026-0117");
        QList<CheckResult> verdicts;
        QObject::connect(&w.runDocument(), &RunDocument::checkFinished, [&](const CheckResult &r) { verdicts << r; });
        f.runTest();
        QVERIFY(f.mistakes.isEmpty());

        const QList<RunSummary> runs = everyRun(sqliteIn(f));
        QCOMPARE(runs.size(), 1);
        HistoryStore store(sqliteIn(f));
        const auto record = store.load(runs.first().runId);
        QVERIFY(record);
        QCOMPARE(record->serialNumber, QStringLiteral("LV-2026-0117"));
        QCOMPARE(record->model, control<QComboBox>(&w, "ComboBoxModel")->itemText(0));
        QCOMPARE(record->notes1, QStringLiteral("Kreuzung \"Süd\", Schrank 3"));
        QCOMPARE(record->testerSerial, QStringLiteral("5000-10234"));
        QCOMPARE(record->testerFirmware, QStringLiteral("V2.14"));
        QVERIFY(!record->certification);
        QCOMPARE(record->laps, 2);
        QCOMPARE(record->selectedChecks, QList<int>({1002, 1007, 1022}));
        QCOMPARE(record->failures, 2);
        QCOMPARE(record->outcome, RunOutcome::Failed);
        QCOMPARE(record->startedAt, RunFixture::startMoment().toUTC());
        QVERIFY(record->endedAt > record->startedAt);
        QCOMPARE(record->benchFolder, f.folder());
        // No bench= in a history.conf: the host and the folder, so two benches on one computer differ.
        QCOMPARE(record->bench, defaultBenchName(QSysInfo::machineHostName(), f.folder()));
        QCOMPARE(runs.first().bench, record->bench);
        // The reports as the last-report files keep them, and every verdict the run reported.
        QVERIFY(record->verboseReport.contains("Kreuzung \"Süd\", Schrank 3\r\n"));
        QCOMPARE(asLastReport(record->verboseReport), f.fileBytes("lastreport_verbose.txt"));
        QCOMPARE(asLastReport(record->terseReport), f.fileBytes("lastreport_terse.txt"));
        QCOMPARE(record->checks.size(), verdicts.size());
        for (int i = 0; i < verdicts.size(); ++i)
            QCOMPARE(record->checks.at(i), (RecordedCheck{verdicts.at(i).lap, verdicts.at(i).command,
                                                          verdicts.at(i).name, verdicts.at(i).passed}));
        // Sealed by the bench's key, made at the window's first start, and registered with the history.
        const std::shared_ptr<const BenchKey> key = BenchKey::read(f.folder());
        QVERIFY(key);
        QCOMPARE(record->seal.bench, key->fingerprint());
        QCOMPARE(record->seal.position, 1);
        QCOMPARE(checkSeal(*record, key->publicKey()), SealState::Holds);
        QVERIFY2(verifyHistory(store, VerifyScope()).holds(), qPrintable(verifyHistory(store, VerifyScope()).text()));
        QVERIFY(
            f.runLog().contains("Test history: a new bench key was made, fingerprint " + key->fingerprint().toUtf8()));
        const auto benches = store.benches();
        QVERIFY(benches && benches->size() == 1);
        QCOMPARE(benches->first().note, QStringLiteral("made because the program folder had no bench_key.pem"));
        QVERIFY(!w.findChild<QLabel *>("StaticTextHistorySpool")->isVisible());
        // The record was written ahead into the spool and has left it.
        HistorySpool spool(f.folder() + "history_spool.sqlite");
        QCOMPARE(spool.count(), 0);
        QCOMPARE(spool.openCount(), 0);
    }

    // Every file a run and the window's close leave in the program folder (the log, the settings, the
    // last-report files, the history and its spool) is its owner's only, whatever the umask.
    void filesOfARunAreTheOwnersOnly()
    {
        const mode_t umaskBefore = ::umask(0);
        const auto restoreUmask = qScopeGuard([&] { ::umask(umaskBefore); });
        QStringList written;
        {
            RunFixture f;
            f.enterUnit(0, "SN-MODES");
            f.runTest();
            closeFinishedRun(f);
            QVERIFY(f.window().close());
            QCOMPARE(f.mistakes.join(", "), QString());
            QDir folder(f.folder());
            for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
                written << file.fileName();
                const QFileDevice::Permissions others =
                    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
                QVERIFY2(!(file.permissions() & others),
                         qPrintable(QStringLiteral("%1: %2").arg(file.fileName()).arg(int(file.permissions()), 0, 16)));
            }
        }
        for (const char *name : {"log.txt", "settings.txt", "lastreport_verbose.txt", "lastreport_terse.txt",
                                 "history.sqlite", "history_spool.sqlite"})
            QVERIFY2(written.contains(name), qPrintable(written.join(", ")));
    }

    void howTheRunEnded_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("outcome");
        QTest::newRow("passed") << "" << int(RunOutcome::Passed);
        QTest::newRow("failed") << "fail" << int(RunOutcome::Failed);
        QTest::newRow("cancelled") << "cancel" << int(RunOutcome::Cancelled);
        QTest::newRow("window closed") << "close" << int(RunOutcome::Closed);
        QTest::newRow("tester unplugged") << "unplug" << int(RunOutcome::TesterLost);
        QTest::newRow("wrong model") << "model" << int(RunOutcome::Stopped);
    }

    void howTheRunEnded()
    {
        QFETCH(QString, ending);
        QFETCH(int, outcome);
        Scenario scenario;
        if (ending == "fail")
            scenario.failures = {1010};
        if (ending == "unplug")
            scenario.disconnectCommand = 1010;
        if (ending == "model")
            scenario.unit = "LV";
        RunFixture f(scenario);
        TFormMain &w = f.window();
        if (ending == "cancel")
            f.operatorAction = once(f, ">1007", [&] {
                f.click(control<QToolButton>(&w, "SpeedButtonCancelTest"));
                f.click(control<QToolButton>(&w, "SpeedButtonAbortTestYes"));
            });
        if (ending == "close")
            f.operatorAction = once(f, ">1007", [&] { w.close(); });
        f.enterUnit(ending == "model" ? 1 : 0, "SN-" + ending);
        f.runTest();
        const QList<RunSummary> runs = everyRun(sqliteIn(f));
        QCOMPARE(runs.size(), 1);
        QCOMPARE(outcomeName(runs.first().outcome), outcomeName(RunOutcome(outcome)));
    }

    void serverAwayDuringRunSpoolsTheRecord()
    {
        PostgresServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        RunFixture f;
        TFormMain &w = f.window();
        // The bench holds an open connection when the server goes.
        firstRunOnServer(f, server);
        if (QTest::currentTestFailed())
            return;
        const HistoryConnection connection = postgresAt(server);

        f.enterUnit(0, "SN-AWAY");
        f.operatorAction = once(f, ">1010", [&] { QVERIFY(server.stop()); });
        f.runTest();
        QCOMPARE(f.mistakes.join(", "), QString());
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), QStringLiteral("Completed"));
        QCOMPARE(f.powerDownDialogs, 2);
        QVERIFY2(f.dialogs().messages.isEmpty(), qPrintable(f.dialogs().messages.join('|')));
        const QLabel *status = w.findChild<QLabel *>("StaticTextHistorySpool");
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), QStringLiteral("1 run record waits to be sent to the test history"));
        QVERIFY(f.runLog().contains("Test history: 1 run record(s) wait in the spool"));
        QCOMPARE(HistorySpool(f.folder() + "history_spool.sqlite").count(), 1);

        QVERIFY2(server.start(), qPrintable(server.error()));
        // The next start of the program sends what waits.
        f.window().historyRecording()->flushSpool();
        QVERIFY(!status->isVisible());
        QVERIFY(f.runLog().contains("Test history: every waiting run record was sent"));
        f.window().historyRecording()->flushSpool();
        const QList<RunSummary> runs = everyRun(connection);
        QStringList serials;
        for (const RunSummary &run : runs)
            serials << run.serialNumber;
        QCOMPARE(serials, QStringList({"SN-AWAY", "SN-FIRST"}));
        HistoryStore store(connection);
        const auto away = store.load(runs.first().runId);
        QVERIFY(away);
        QCOMPARE(away->checks.size(), away->selectedChecks.size());
        QCOMPARE(away->checks.size(), 21);
        // Sealed at the bench while the server was away, it holds once sent, chained after the first run.
        QCOMPARE(away->seal.position, 2);
        const HistoryVerdict verdict = verifyHistory(store, VerifyScope());
        QVERIFY2(verdict.holds(), qPrintable(verdict.text()));
        QCOMPARE(verdict.benches.first().held, 2);
        // Its first search after the server came back finds both runs.
        closeFinishedRun(f);
        f.click(control<QToolButton>(&w, "SpeedButtonMainMenu"));
        f.click(control<QToolButton>(&w, "SpeedButtonTestHistory"));
        QCOMPARE(control<QLabel>(&w, "StaticTextHistoryStatus")->text(), QStringLiteral("2 run(s)"));
        QCOMPARE(f.mistakes.join(", "), QString());
    }

    void windowAnswersWhileTheRecordWaits()
    {
        // Another bench holds the runs table; the record waits for it, and the window must go on answering
        // meanwhile (here: a timer of the window's, which is what lets the other bench go).
        PostgresServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        RunFixture f;
        firstRunOnServer(f, server);
        if (QTest::currentTestFailed())
            return;
        const HistoryConnection connection = postgresAt(server);

        bool releasedWhileWaiting = false;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("other bench"));
            other.setConnectOptions(server.conninfo());
            QVERIFY(other.open());
            QSqlQuery lock(other);
            // Should the window not answer, the server lets go by itself and the run still ends.
            QVERIFY(lock.exec(QStringLiteral("SET idle_in_transaction_session_timeout = '3s'")));
            QVERIFY(other.transaction());
            QVERIFY(lock.exec(QStringLiteral("LOCK TABLE runs IN ACCESS EXCLUSIVE MODE")));
            QTimer watch;
            watch.setInterval(20);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                QSqlQuery waiting(other);
                if (!waiting.exec(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted")) ||
                    !waiting.next() || waiting.value(0).toInt() == 0)
                    return;
                releasedWhileWaiting = other.commit();
                watch.stop();
            });
            watch.start();
            f.enterUnit(0, "SN-WAITED");
            f.runTest();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other bench"));
        QVERIFY(releasedWhileWaiting);
        QCOMPARE(everyRun(connection).size(), 2);
    }

    // A server that holds the bench up (another connection's lock on the runs table, a server that accepts and
    // never answers) costs a bounded wait and never the window: it answers all along (its longest time between
    // two message pumps, real time) while the run ends and its record is offered, and while the Test History
    // screen searches. The record waits in the spool, the screen says why it found nothing and offers Cancel;
    // once the server answers again the record is sent and the same search finds it.
    void serverThatHoldsUpKeepsTheWindowAnswering_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("runs table locked") << false;
        QTest::newRow("server accepts and never answers") << true;
    }

    void serverThatHoldsUpKeepsTheWindowAnswering()
    {
        QFETCH(bool, silent);
        PostgresServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        RunFixture f;
        TFormMain &w = f.window();
        firstRunOnServer(f, server);
        if (QTest::currentTestFailed())
            return;
        const HistoryConnection connection = postgresAt(server);
        HeldServer held(f, server, silent);
        if (QTest::currentTestFailed())
            return;
        PumpGaps ending;
        f.operatorAction = [&] { ending.pumped(); };
        // From the end of the run on: the power-down question, the last-report files and the record's delivery.
        QObject::connect(&w.runDocument(), &RunDocument::finished, &w, [&] { ending.start(); });
        f.enterUnit(0, "SN-HELD");
        f.runTest();
        const qint64 measured = ending.elapsed();
        QCOMPARE(f.mistakes.join(", "), QString());
        // It did wait on the server, and for no longer than the bounds.
        QVERIFY2(measured >= 2000 && measured < 15000, qPrintable(QString::number(measured)));
        QVERIFY2(ending.longest() < 100, qPrintable(QStringLiteral("%1 ms without a pump").arg(ending.longest())));
        QVERIFY2(f.dialogs().messages.isEmpty(), qPrintable(f.dialogs().messages.join('|')));
        QCOMPARE(HistorySpool(f.folder() + "history_spool.sqlite").count(), 1);
        QCOMPARE(w.findChild<QLabel *>("StaticTextHistorySpool")->text(),
                 QStringLiteral("1 run record waits to be sent to the test history"));
        closeFinishedRun(f);
        // While the screen waits for its answer, which is while it offers Cancel.
        PumpGaps searching;
        bool cancelSeen = false;
        f.operatorAction = [&] {
            if (!cancelSeen && control<QToolButton>(&w, "SpeedButtonHistoryCancel")->isVisible())
                searching.start();
            cancelSeen = cancelSeen || control<QToolButton>(&w, "SpeedButtonHistoryCancel")->isVisible();
            searching.pumped();
        };
        f.click(control<QToolButton>(&w, "SpeedButtonMainMenu"));
        f.click(control<QToolButton>(&w, "SpeedButtonTestHistory"));
        const qint64 waited = searching.elapsed();
        QVERIFY2(waited >= 2000 && waited < 15000, qPrintable(QString::number(waited)));
        QVERIFY2(searching.longest() < 100,
                 qPrintable(QStringLiteral("%1 ms without a pump").arg(searching.longest())));
        QVERIFY(cancelSeen);
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonHistoryCancel")->isVisible());
        QVERIFY2(control<QLabel>(&w, "StaticTextHistoryStatus")->text().startsWith("Test history unavailable: "),
                 qPrintable(control<QLabel>(&w, "StaticTextHistoryStatus")->text()));
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->rowCount(), 0);

        // Cancel ends the waiting; the list stays as it was.
        f.operatorAction = [&] {
            if (control<QToolButton>(&w, "SpeedButtonHistoryCancel")->isVisible())
                f.click(control<QToolButton>(&w, "SpeedButtonHistoryCancel"));
        };
        f.click(control<QToolButton>(&w, "SpeedButtonHistorySearch"));
        QCOMPARE(control<QLabel>(&w, "StaticTextHistoryStatus")->text(), QStringLiteral("Search cancelled"));
        QVERIFY(control<QToolButton>(&w, "SpeedButtonHistorySearch")->isEnabled());
        f.operatorAction = nullptr;

        // The server answers again (history.conf edited back, the lock let go).
        held.letGo();
        w.historyRecording()->flushSpool();
        QCOMPARE(HistorySpool(f.folder() + "history_spool.sqlite").count(), 0);
        QVERIFY(f.runLog().contains("Test history: spooled run of SN SN-HELD started "));
        f.click(control<QToolButton>(&w, "SpeedButtonHistorySearch"));
        QCOMPARE(control<QLabel>(&w, "StaticTextHistoryStatus")->text(), QStringLiteral("2 run(s)"));
        QStringList serials;
        for (int row = 0; row < control<QTableWidget>(&w, "TableWidgetHistory")->rowCount(); ++row)
            serials << control<QTableWidget>(&w, "TableWidgetHistory")->item(row, 1)->text();
        QCOMPARE(serials, QStringList({"SN-HELD", "SN-FIRST"}));
        QCOMPARE(everyRun(connection).size(), 2);
        QCOMPARE(f.mistakes.join(", "), QString());
    }

    // A search the operator cancels stops on the server too: the bench's statement, waiting for a lock another
    // connection holds, is cancelled there at once instead of waiting out the lock time-out. The same for the
    // shop's figures.
    void cancelledSearchStopsOnTheServer()
    {
        PostgresServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        RunFixture f;
        TFormMain &w = f.window();
        firstRunOnServer(f, server);
        if (QTest::currentTestFailed())
            return;
        HeldServer held(f, server, false);
        if (QTest::currentTestFailed())
            return;
        QSqlDatabase watch = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("watch"));
        watch.setConnectOptions(server.conninfo());
        QVERIFY(watch.open());
        // The bench's statements the server runs now, those waiting for a lock or all of them.
        const auto benchBackends = [&](const QString &waitingFor) {
            QSqlQuery query(watch);
            query.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'veko5000' "
                                         "AND state = 'active' AND coalesce(wait_event_type, '') LIKE ?"));
            query.addBindValue(waitingFor);
            return query.exec() && query.next() ? query.value(0).toInt() : -1;
        };
        QElapsedTimer sinceCancel;
        f.operatorAction = [&] {
            if (!sinceCancel.isValid() && control<QToolButton>(&w, "SpeedButtonHistoryCancel")->isVisible() &&
                benchBackends("Lock") == 1) {
                sinceCancel.start();
                f.click(control<QToolButton>(&w, "SpeedButtonHistoryCancel"));
            }
        };
        f.click(control<QToolButton>(&w, "SpeedButtonMainMenu"));
        f.click(control<QToolButton>(&w, "SpeedButtonTestHistory"));
        f.operatorAction = nullptr;
        QVERIFY(sinceCancel.isValid());
        QCOMPARE(control<QLabel>(&w, "StaticTextHistoryStatus")->text(), QStringLiteral("Search cancelled"));
        // The lock is still held: only the cancel ends the statement before the lock time-out (3 s).
        while (benchBackends("%") != 0 && sinceCancel.elapsed() < 5000)
            QThread::msleep(20);
        const qint64 stopped = sinceCancel.elapsed();
        QVERIFY2(stopped < 1000, qPrintable(QStringLiteral("the search ran on for %1 ms on the server").arg(stopped)));
        QCOMPARE(benchBackends("%"), 0);

        // The shop's figures likewise: a moving bar while they are computed, and Cancel stops them on the server.
        ShopView &shop = *control<ShopView>(&w, "ShopViewHistory");
        QElapsedTimer sinceFiguresCancel;
        bool busyShown = false;
        f.operatorAction = [&] {
            busyShown = busyShown || shop.ProgressBarShop->isVisible();
            if (!sinceFiguresCancel.isValid() && shop.SpeedButtonShopCancel->isVisible() &&
                benchBackends("Lock") == 1) {
                sinceFiguresCancel.start();
                f.click(shop.SpeedButtonShopCancel);
            }
        };
        f.click(control<QToolButton>(&w, "SpeedButtonHistoryShop"));
        f.operatorAction = nullptr;
        QVERIFY(busyShown);
        QVERIFY(sinceFiguresCancel.isValid());
        QCOMPARE(shop.StaticTextShopStatus->text(), QStringLiteral("Figures cancelled"));
        QVERIFY(!shop.ProgressBarShop->isVisible());
        QVERIFY(shop.SpeedButtonShopUpdate->isEnabled());
        while (benchBackends("%") != 0 && sinceFiguresCancel.elapsed() < 5000)
            QThread::msleep(20);
        QVERIFY2(
            sinceFiguresCancel.elapsed() < 1000,
            qPrintable(QStringLiteral("the figures ran on for %1 ms on the server").arg(sinceFiguresCancel.elapsed())));
        QCOMPARE(f.mistakes.join(", "), QString());
        watch.close();
        watch = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("watch"));
    }

    // A second copy of the program started on the same folder while a run goes leaves that run open: it is
    // recorded once, as it ended, not closed as "interrupted" under the running copy's feet.
    void secondCopyLeavesARunningRunAlone()
    {
        RunFixture f;
        std::unique_ptr<TFormMain> second;
        f.operatorAction = once(f, ">1010", [&] {
            second = std::make_unique<TFormMain>(f.folder());
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        });
        f.enterUnit(0, "SN-TWICE");
        f.runTest();
        QVERIFY(second);
        second.reset();
        const QList<RunSummary> runs = everyRun(sqliteIn(f));
        QCOMPARE(runs.size(), 1);
        QCOMPARE(outcomeName(runs.first().outcome), outcomeName(RunOutcome::Passed));
        QVERIFY(!f.runLog().contains("was interrupted"));
    }

    // A full disk keeps neither the spool nor the local database; the run is kept in memory and arrives in the
    // history once there is room again.
    void fullDiskThenSpaceBack()
    {
        FullDisk disk(FullDisk::Tmpfs);
        if (!disk.ready())
            QSKIP("no tmpfs can be mounted here");
        RunFixture f(Scenario(), RunFixture::Tester::InProcess, disk.path());
        TFormMain &w = f.window();
        f.enterUnit(0, "SN-FULL");
        QCoreApplication::processEvents();
        disk.fill(0);
        f.runTest();
        QCOMPARE(f.dialogs().messages,
                 QStringList({"Can't save report log", "Can't record the run in the test history"}));
        HistoryConnection connection;
        connection.sqliteFile = disk.path() + "history.sqlite";
        QVERIFY(everyRun(connection).isEmpty());

        QVERIFY(QFile::remove(disk.path() + ".filler"));
        w.historyRecording()->flushSpool();
        const QList<RunSummary> runs = everyRun(connection);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().serialNumber, QStringLiteral("SN-FULL"));
        QCOMPARE(outcomeName(runs.first().outcome), outcomeName(RunOutcome::Passed));
        HistoryStore store(connection);
        QCOMPARE(store.load(runs.first().runId)->checks.size(), 21);
        QCOMPARE(HistorySpool(disk.path() + "history_spool.sqlite").count(), 0);
        // Offered again, it is not stored twice.
        w.historyRecording()->flushSpool();
        QCOMPARE(everyRun(connection).size(), 1);
    }

    // A record the full disk still refuses when the window closes is kept in the user's state folder (another
    // disk here) and joins the spool at the next start, once there is room.
    void fullDiskAtCloseKeepsTheRunForTheNextStart()
    {
        FullDisk disk(FullDisk::Tmpfs);
        if (!disk.ready())
            QSKIP("no tmpfs can be mounted here");
        QTemporaryDir state;
        const QByteArray stateBefore = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        const auto restoreState = qScopeGuard([&] {
            if (stateBefore.isNull())
                qunsetenv("XDG_STATE_HOME");
            else
                qputenv("XDG_STATE_HOME", stateBefore);
        });
        const QString overflow = historyOverflowFile(disk.path());
        QVERIFY(overflow.startsWith(state.path() + "/veko5000/"));
        HistoryConnection connection;
        connection.sqliteFile = disk.path() + "history.sqlite";
        {
            RunFixture f(Scenario(), RunFixture::Tester::InProcess, disk.path());
            f.enterUnit(0, "SN-CLOSE-FULL");
            QCoreApplication::processEvents();
            disk.fill(0);
            f.runTest();
            QVERIFY(f.dialogs().messages.contains("Can't record the run in the test history"));
            QVERIFY(f.window().close());
        }
        QVERIFY(everyRun(connection).isEmpty());
        QCOMPARE(HistorySpool(overflow).count(), 1);
        QCOMPARE(QFileInfo(overflow).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());

        QVERIFY(QFile::remove(disk.path() + ".filler"));
        RunFixture again(Scenario(), RunFixture::Tester::InProcess, disk.path());
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QList<RunSummary> runs = everyRun(connection);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().serialNumber, QStringLiteral("SN-CLOSE-FULL"));
        QCOMPARE(outcomeName(runs.first().outcome), outcomeName(RunOutcome::Passed));
        QCOMPARE(HistoryStore(connection).load(runs.first().runId)->checks.size(), 21);
        QCOMPARE(HistorySpool(overflow).count(), 0);
        QVERIFY(again.runLog().contains("Test history: run of SN SN-CLOSE-FULL started "));
        // Started once more, it is not sent twice.
        again.window().historyRecording()->flushSpool();
        QCOMPARE(everyRun(connection).size(), 1);
    }

    // A password in history.conf, in either form of connection string and whether the server answers or not,
    // reaches no file the program writes and no text of the window; the files that can hold records are for
    // their owner only, and a history.conf others can read is warned about.
    void passwordStaysOutOfFilesAndScreens_data()
    {
        QTest::addColumn<QString>("connection"); // %1 the server's folder, %2 its port, %3 a port nobody serves
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("URI to the server") << "postgresql://postgres:S3cretPw!x@/postgres?host=%1&port=%2"
                                           << "S3cretPw!x" << true;
        QTest::newRow("URI with ; to no server") << "postgresql://bench:Se;cr3t=x@127.0.0.1:%3/veko_history"
                                                 << "Se;cr3t=x" << false;
        QTest::newRow("key=value with ; to the server")
            << "host=%1 port=%2 dbname=postgres user=postgres password='Pw;with \\'quote'"
            << "Pw;with 'quote" << true;
        QTest::newRow("key=value to no server") << "host=127.0.0.1 port=%3 password=Plain5ecret dbname=veko user=bench"
                                                << "Plain5ecret" << false;
    }

    void passwordStaysOutOfFilesAndScreens()
    {
        QFETCH(QString, connection);
        QFETCH(QString, password);
        QFETCH(bool, reachable);
        PostgresServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        const QString socketFolder = server.conninfo().section(' ', 0, 0).mid(5);
        const QString port = server.conninfo().section(' ', 1, 1).mid(5);
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost));
        const quint16 nobody = gone.serverPort();
        gone.close();
        RunFixture f;
        TFormMain &w = f.window();
        connection.replace("%1", socketFolder).replace("%2", port).replace("%3", QString::number(nobody));
        writeConf(f, "connection=" + connection.toUtf8() + "\r\n");
        QVERIFY(QFile::setPermissions(f.folder() + "history.conf", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                       QFileDevice::ReadGroup |
                                                                       QFileDevice::ReadOther));
        // As the program starts: the spool is looked at, history.conf checked.
        w.historyRecording()->flushSpool();
        QTest::qWait(0);
        f.enterUnit(0, "SN-SECRET");
        f.runTest();
        closeFinishedRun(f);
        f.click(control<QToolButton>(&w, "SpeedButtonMainMenu"));
        f.click(control<QToolButton>(&w, "SpeedButtonTestHistory"));
        QCOMPARE(f.mistakes.join(", "), QString());
        HistoryConnection direct = postgresAt(server);
        QCOMPARE(everyRun(direct).size(), reachable ? 1 : 0);
        QCOMPARE(HistorySpool(f.folder() + "history_spool.sqlite").count(), reachable ? 0 : 1);
        if (!reachable)
            QVERIFY(w.findChild<QLabel *>("StaticTextHistorySpool")->isVisible());

        const QByteArray secret = password.toUtf8();
        for (const QFileInfo &file : QDir(f.folder()).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (file.fileName() == "history.conf")
                continue;
            QVERIFY2(!f.fileBytes(file.fileName()).contains(secret), qPrintable(file.fileName()));
            if (file.fileName().startsWith("history"))
                QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteGroup | QFileDevice::WriteOther),
                         QFileDevice::Permissions());
        }
        QStringList texts;
        for (const QWidget *widget : w.findChildren<QWidget *>()) {
            texts << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription();
            if (const auto *label = qobject_cast<const QLabel *>(widget))
                texts << label->text();
            if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
                texts << edit->text();
            if (const auto *table = qobject_cast<const QTableWidget *>(widget)) {
                for (int row = 0; row < table->rowCount(); ++row) {
                    for (int column = 0; column < table->columnCount(); ++column)
                        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
                }
            }
        }
        texts << f.dialogs().messages << control<ReportView>(&w, "RichEditVerboseReport")->lines()
              << control<ReportView>(&w, "RichEditCondensedReport")->lines();
        QCOMPARE(texts.filter(password), QStringList());
        // The parts of a password split at its ';' are not shown either.
        for (const QString &part : password.split(';', Qt::SkipEmptyParts)) {
            if (part.size() >= 4)
                QCOMPARE(texts.filter(part), QStringList());
        }
        QCOMPARE(w.findChild<QLabel *>("StaticTextHistoryConfWarning")->text(),
                 QStringLiteral("history.conf can be read by other users"));
        QVERIFY(w.findChild<QLabel *>("StaticTextHistoryConfWarning")->isVisible());
        QVERIFY(f.fileBytes("log.txt").contains("Test history: history.conf can be read by other users"));
    }

    void screenFindsOpensExportsAndCharts()
    {
        Scenario scenario;
        scenario.failures = {1007};
        RunFixture f(scenario);
        TFormMain &w = f.window();
        tickDiagnostics(w, {0, 5});
        f.enterUnit(0, "LV-7");
        f.runTest();
        closeFinishedRun(f);

        // The second run on a bench named in history.conf (which keeps history.sqlite without a connection).
        writeConf(f, "bench=West wall #2\r\n");
        f.enterUnit(0, "LV-70, \"east\"");
        f.runTest();
        closeFinishedRun(f);
        QCOMPARE(f.mistakes.join(", "), QString());

        f.click(control<QToolButton>(&w, "SpeedButtonMainMenu"));
        QVERIFY(control<QToolButton>(&w, "SpeedButtonTestHistory")->y() >
                control<QToolButton>(&w, "SpeedButtonAbout")->y());
        f.click(control<QToolButton>(&w, "SpeedButtonTestHistory"));
        QVERIFY(control<QFrame>(&w, "PanelTestHistory")->isVisible());
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->rowCount(), 2);
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->item(0, 1)->text(),
                 QStringLiteral("LV-70, \"east\""));
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->item(0, 7)->text(), QStringLiteral("failed"));
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->item(0, 8)->text(), QStringLiteral("West wall #2"));
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->item(1, 8)->text(),
                 defaultBenchName(QSysInfo::machineHostName(), f.folder()));
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->item(0, 9)->text(), QStringLiteral("held"));

        control<QLineEdit>(&w, "EditHistorySerial")->setText("lv-70,");
        f.click(control<QToolButton>(&w, "SpeedButtonHistorySearch"));
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->rowCount(), 1);

        // The listed run exported, quoted where it must be.
        f.dialogs().saveAnswer = f.folder() + "export.csv";
        f.click(control<QToolButton>(&w, "SpeedButtonHistoryExport"));
        const QList<QByteArray> csv = f.fileBytes("export.csv").split('\n');
        QCOMPARE(csv.size(), 3);
        QVERIFY2(csv.at(1).contains(",\"LV-70, \"\"east\"\"\",CMU2212-LV,"), csv.at(1).constData());

        control<QLineEdit>(&w, "EditHistorySerial")->clear();
        f.click(control<QToolButton>(&w, "SpeedButtonHistorySearch"));
        control<QTableWidget>(&w, "TableWidgetHistory")->selectRow(1);
        f.click(control<QToolButton>(&w, "SpeedButtonHistoryChart"));
        QVERIFY(control<QChartView>(&w, "ChartViewHistory")->isVisible());
        QVERIFY(!control<QTableWidget>(&w, "TableWidgetHistory")->isVisible());
        QCOMPARE(control<QChartView>(&w, "ChartViewHistory")->chart()->title(),
                 QStringLiteral("Failures per run of LV-7"));
        f.click(control<QToolButton>(&w, "SpeedButtonHistoryChart"));
        QVERIFY(control<QTableWidget>(&w, "TableWidgetHistory")->isVisible());

        // Opened read-only into the report views, with the viewing buttons of a finished run.
        control<QTableWidget>(&w, "TableWidgetHistory")->selectRow(0);
        control<ReportView>(&w, "RichEditVerboseReport")->clearLines();
        f.click(control<QToolButton>(&w, "SpeedButtonHistoryOpen"));
        QVERIFY(!control<QFrame>(&w, "PanelTestHistory")->isVisible());
        const bool terse = control<QToolButton>(&w, "SpeedButtonReportView")->text() == QLatin1String("Terse");
        QVERIFY(control<ReportView>(&w, terse ? "RichEditCondensedReport" : "RichEditVerboseReport")->isVisible());
        const QStringList opened = control<ReportView>(&w, "RichEditVerboseReport")->lines();
        QTest::keyClicks(control<ReportView>(&w, "RichEditVerboseReport"), "typed");
        QTest::keyClick(control<ReportView>(&w, "RichEditVerboseReport"), Qt::Key_Delete);
        QCOMPARE(control<ReportView>(&w, "RichEditVerboseReport")->lines(), opened);
        QCOMPARE(control<QLineEdit>(&w, "EditSerialNumber")->text(), QStringLiteral("LV-70, \"east\""));
        QVERIFY(control<QToolButton>(&w, "SpeedButtonFailures")->isEnabled());
        QVERIFY(control<QToolButton>(&w, "SpeedButtonSaveReport")->isEnabled());
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonStartTest")->isEnabled());
        QStringList texts;
        for (int i = 0; i < control<ReportView>(&w, "RichEditVerboseReport")->lineCount(); ++i)
            texts << control<ReportView>(&w, "RichEditVerboseReport")->lineText(i);
        QCOMPARE(texts.join("\r\n") + "\r\n", QString::fromLatin1(f.fileBytes("lastreport_verbose.txt")));
        QVERIFY(RunFixture::dump(control<ReportView>(&w, "RichEditVerboseReport"))
                    .filter("Fail**")
                    .first()
                    .startsWith("R "));
        f.click(control<QToolButton>(&w, "SpeedButtonReportView"));
        QVERIFY(control<ReportView>(&w, "RichEditCondensedReport")->isVisible());
        f.click(control<QToolButton>(&w, "SpeedButtonCloseReport"));
        QVERIFY(!control<QFrame>(&w, "PanelSaveReportQuestion")->isVisible());
        QCOMPARE(f.mistakes.join(", "), QString());
    }

    // The shop's view on the screen: the yield per week, the Pareto chart and the bench comparison of the
    // seeded history, and from a Pareto bar or a flagged bench's row to the runs behind it.
    void shopViewShowsTheFiguresAndTheRunsBehindThem()
    {
        RunFixture f;
        TFormMain &w = f.window();
        {
            HistoryStore store(sqliteIn(f));
            for (const RunRecord &run : smallShop() + threeBenches())
                QCOMPARE(store.record(run), HistoryStore::Write::Stored);
        }
        f.click(control<QToolButton>(&w, "SpeedButtonMainMenu"));
        f.click(control<QToolButton>(&w, "SpeedButtonTestHistory"));
        ShopView &shop = *control<ShopView>(&w, "ShopViewHistory");
        f.click(control<QToolButton>(&w, "SpeedButtonHistoryShop"));
        QVERIFY(shop.isVisible());
        QVERIFY(!control<QTableWidget>(&w, "TableWidgetHistory")->isVisible());
        QCOMPARE(shop.StaticTextShopStatus->text(), QStringLiteral("5 unit(s) certified"));

        // Four weeks and the whole period.
        QTableWidget *yield = shop.TableWidgetShopYield;
        QCOMPARE(yield->rowCount(), 5);
        QStringList all;
        for (int column = 0; column < yield->columnCount(); ++column)
            all << yield->item(4, column)->text();
        QCOMPARE(all, QStringList({"all", "5", "2", "40.0%", "3", "60.0%", "9", "0.8"}));

        // The bars by failed verdicts, the most frequent first, and the cumulative share up to 100%.
        QChart *chart = shop.ChartViewShopPareto->chart();
        QCOMPARE(chart->title(), QStringLiteral("Failures by check"));
        auto *bars = qobject_cast<QBarSeries *>(chart->series().value(0));
        auto *cumulative = qobject_cast<QLineSeries *>(chart->series().value(1));
        QVERIFY(bars && cumulative);
        QBarSet *verdicts = bars->barSets().first();
        QList<qreal> heights;
        for (int i = 0; i < verdicts->count(); ++i)
            heights << verdicts->at(i);
        QCOMPARE(heights, QList<qreal>({16, 5, 3, 1}));
        QCOMPARE(qobject_cast<QBarCategoryAxis *>(bars->attachedAxes().value(0))->categories(),
                 QStringList({"1004", "1002", "1003", "1001"}));
        QCOMPARE(cumulative->points().last().y(), 100.0);

        // Only West's rare failures of 1004 stand out with enough runs on both sides.
        QStringList flagged;
        int westRow = -1;
        for (int row = 0; row < shop.benches().size(); ++row) {
            const BenchRow &bench = shop.benches().at(row);
            if (!bench.flagged)
                continue;
            flagged << QStringLiteral("%1 %2").arg(bench.bench).arg(bench.command);
            westRow = row;
            QVERIFY(shop.TableWidgetShopBenches->item(row, 0)->background() != QBrush());
        }
        QCOMPARE(flagged, QStringList{"West 1004"});

        // A bar: the runs in which its check failed, newest first.
        emit verdicts->clicked(1);
        QVERIFY(!shop.isVisible());
        QVERIFY(control<QTableWidget>(&w, "TableWidgetHistory")->isVisible());
        QStringList serials;
        for (int row = 0; row < control<QTableWidget>(&w, "TableWidgetHistory")->rowCount(); ++row)
            serials << control<QTableWidget>(&w, "TableWidgetHistory")->item(row, 1)->text();
        QCOMPARE(serials, QStringList({"u-5", "u-3", "u-3", "u-1"}));

        // The flagged row: that bench's runs in which the check failed.
        f.click(control<QToolButton>(&w, "SpeedButtonHistoryShop"));
        emit shop.TableWidgetShopBenches->cellDoubleClicked(westRow, 0);
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->rowCount(), 1);
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->item(0, 1)->text(), QStringLiteral("West-0"));
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->item(0, 8)->text(), QStringLiteral("West"));
        QCOMPARE(f.mistakes.join(", "), QString());
    }

    // Opened again over a report it showed, the screen is whole: the report's status strip lies under it.
    // A saved PDF names its run's sealed record: the code in its footer finds the run and checks it. A PDF
    // saved while the run goes carries none; the Test History screen shows a changed record as altered.
    void savedPdfCarriesItsRunsCode()
    {
        RunFixture f;
        TFormMain &w = f.window();
        for (const char *name : {"verbose_report_template.fr3", "terse_report_template.fr3"}) {
            QFile::remove(f.folder() + name);
            QVERIFY(QFile::copy(qEnvironmentVariable("VEKO_BIN_DIR") + '/' + name, f.folder() + name));
        }
        f.enterUnit(0, "LV-CODE");
        f.runTest();
        const QString code = w.runDocument().verificationCode();
        QVERIFY(!code.isEmpty());
        f.dialogs().saveAnswer = f.folder() + "sealed.pdf";
        w.ButtonSaveReportClick();
        QString printed;
        for (const PdfText::Word &word : PdfText::words(f.folder() + "sealed.pdf")) {
            if (word.text.contains(':'))
                printed = word.text;
        }
        QCOMPARE(printed, code);
        HistoryStore store(sqliteIn(f));
        const auto record = store.load(printed.section(':', 0, 0));
        QVERIFY(record);
        QCOMPARE(record->serialNumber, QStringLiteral("LV-CODE"));
        QCOMPARE(verificationCode(*record), printed);
        QVERIFY(verifyHistory(store, VerifyScope{record->runId, QString()}).holds());
        // Saved, so closing asks nothing.
        f.click(control<QToolButton>(&w, "SpeedButtonTestCompleted"));
        f.click(control<QToolButton>(&w, "SpeedButtonCloseReport"));

        // While the next run goes, its report has no record to name.
        f.enterUnit(0, "LV-NEXT");
        QStringList during;
        const QMetaObject::Connection watch =
            QObject::connect(&w.runDocument(), &RunDocument::checkFinished,
                             [&](const CheckResult &) { during << w.runDocument().verificationCode(); });
        f.runTest();
        QObject::disconnect(watch);
        QVERIFY(!during.isEmpty());
        QCOMPARE(during.filter(":"), QStringList());
        QVERIFY(!w.runDocument().verificationCode().isEmpty() && w.runDocument().verificationCode() != code);
        closeFinishedRun(f);

        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "change");
            db.setDatabaseName(f.folder() + "history.sqlite");
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("UPDATE runs SET tested_by = 'someone' WHERE run_id = '" + record->runId + "'"));
            db.close();
        }
        QSqlDatabase::removeDatabase("change");
        f.click(control<QToolButton>(&w, "SpeedButtonMainMenu"));
        f.click(control<QToolButton>(&w, "SpeedButtonTestHistory"));
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->rowCount(), 2);
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->item(0, 1)->text(), QStringLiteral("LV-NEXT"));
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->item(0, 9)->text(), QStringLiteral("held"));
        QCOMPARE(control<QTableWidget>(&w, "TableWidgetHistory")->item(1, 9)->text(), QStringLiteral("altered"));
        // Opened from the history, its report names it again.
        control<QTableWidget>(&w, "TableWidgetHistory")->selectRow(1);
        f.click(control<QToolButton>(&w, "SpeedButtonHistoryOpen"));
        QCOMPARE(w.runDocument().verificationCode(), code);
        QCOMPARE(f.mistakes.join(", "), QString());
    }

    // The window names its bench key's fingerprint in About, and veko5000 --help names the one of its folder.
    void benchKeyIsNamedInAboutAndHelp()
    {
        RunFixture f;
        TFormMain &w = f.window();
        // Made once the window is up.
        QTRY_VERIFY(!w.historyRecording()->benchFingerprint().isEmpty());
        const std::shared_ptr<const BenchKey> key = BenchKey::read(f.folder());
        QVERIFY(key);
        QCOMPARE(w.historyRecording()->benchFingerprint(), key->fingerprint());
        w.About_HLClick();
        const QString about = control<QLabel>(&w, "StaticTextBenchKey")->text();
        QVERIFY2(about.startsWith("Bench key fingerprint:\n" + key->fingerprint().left(16) + '\n'), qPrintable(about));
        QCOMPARE(about.split('\n').mid(1).join(QString()), key->fingerprint());

        const QString bin = qEnvironmentVariable("VEKO_BIN_DIR");
        QProcess help;
        help.start(bin + "/veko5000", {"--help"});
        QVERIFY(help.waitForFinished(30000));
        const QString text = QString::fromUtf8(help.readAllStandardOutput());
        const std::shared_ptr<const BenchKey> binKey = BenchKey::read(bin + '/');
        const QString expected = binKey ? binKey->fingerprint() : QStringLiteral("none yet");
        QVERIFY2(text.contains("Bench key fingerprint (seals the test history's records): " + expected),
                 qPrintable(text));
    }

    void screenOverAnOpenedReport()
    {
        RunFixture f;
        TFormMain &w = f.window();
        f.enterUnit(0, "LV-34");
        f.runTest();
        closeFinishedRun(f);
        f.click(control<QToolButton>(&w, "SpeedButtonMainMenu"));
        f.click(control<QToolButton>(&w, "SpeedButtonTestHistory"));
        f.click(control<QToolButton>(&w, "SpeedButtonHistoryOpen"));
        QVERIFY(control<QFrame>(&w, "PanelStatus")->isVisible());
        f.click(control<QToolButton>(&w, "SpeedButtonMainMenu"));
        f.click(control<QToolButton>(&w, "SpeedButtonTestHistory"));
        QCOMPARE(f.mistakes.join(", "), QString());
        const QList<QWidget *> shown = {
            control<QToolButton>(&w, "SpeedButtonHistoryOpen"), control<QToolButton>(&w, "SpeedButtonHistoryExport"),
            control<QToolButton>(&w, "SpeedButtonHistoryChart"), control<QLabel>(&w, "StaticTextHistoryStatus"),
            control<QTableWidget>(&w, "TableWidgetHistory")};
        for (QWidget *widget : shown) {
            const QWidget *top = w.childAt(widget->mapTo(&w, widget->rect().center()));
            QVERIFY2(top == widget || widget->isAncestorOf(top),
                     qPrintable(widget->objectName() + " lies under " + (top ? top->objectName() : "nothing")));
        }
    }

    // An opened run shows the overview its verdicts make, as the live run showed it: the same cells, a click
    // selects the same lines of the verbose report, and the picture saves.
    void openedRunShowsItsOverview()
    {
        Scenario scenario;
        scenario.failures = {1007, 1022};
        RunFixture f(scenario);
        TFormMain &w = f.window();
        tickDiagnostics(w, {0, 5, 20});
        control<QLineEdit>(&w, "EditLaps")->setText("3");
        f.enterUnit(0, "LV-33");
        QList<CheckResult> live;
        QObject::connect(&w.runDocument(), &RunDocument::checkFinished, [&](const CheckResult &r) { live << r; });
        f.runTest();
        closeFinishedRun(f);
        control<CheckGridView>(&w, "CheckGridRunOverview")->setGrid(CheckGrid());

        f.click(control<QToolButton>(&w, "SpeedButtonMainMenu"));
        f.click(control<QToolButton>(&w, "SpeedButtonTestHistory"));
        f.click(control<QToolButton>(&w, "SpeedButtonHistoryOpen"));
        const CheckGrid &grid = control<CheckGridView>(&w, "CheckGridRunOverview")->grid();
        QCOMPARE(grid.lapCount(), 3);
        QStringList cells;
        for (int row = 0; row < grid.rowCount(); ++row) {
            QString text = QString::number(grid.row(row).command) + QLatin1Char(' ');
            for (int lap = 0; lap < grid.lapCount(); ++lap) {
                const CellState state = grid.state(row, lap);
                text += state == CellState::Passed ? 'G' : state == CellState::Failed ? 'R' : '.';
            }
            cells << text;
        }
        QCOMPARE(cells, QStringList({"1002 GGG", "1007 RRR", "1022 RRR"}));
        QCOMPARE(live.size(), 9);
        for (const CheckResult &r : live) {
            const int row = grid.rowOfCommand(r.command);
            QCOMPARE(grid.row(row).name, r.name);
            QCOMPARE(grid.lines(row, r.lap).first, r.firstVerboseLine);
            QCOMPARE(grid.lines(row, r.lap).count, r.verboseLineCount);
        }

        QVERIFY(control<QToolButton>(&w, "SpeedButtonOverview")->isEnabled());
        f.click(control<QToolButton>(&w, "SpeedButtonOverview"));
        QVERIFY(control<QFrame>(&w, "PanelRunOverview")->isVisible());
        const GridGeometry geometry = control<CheckGridView>(&w, "CheckGridRunOverview")->geometryNow();
        const int row = grid.rowOfCommand(1022);
        QTest::mouseClick(control<CheckGridView>(&w, "CheckGridRunOverview"), Qt::LeftButton, Qt::NoModifier,
                          geometry.cellRect(row, geometry.columns().columnOf(1)).center());
        QVERIFY(!control<QFrame>(&w, "PanelRunOverview")->isVisible());
        QVERIFY(control<ReportView>(&w, "RichEditVerboseReport")->isVisible());
        const QString selected = control<ReportView>(&w, "RichEditVerboseReport")->selectedText();
        QCOMPARE(selected,
                 QStringLiteral("Short YEL Detect Test\n   Short YEL Detect: response out of limits   Fail**"));
        const QStringList lines = control<ReportView>(&w, "RichEditVerboseReport")->lines();
        const int lap2 = int(lines.indexOf("Lap 2 of 3"));
        const int lap3 = int(lines.indexOf("Lap 3 of 3"));
        const int at = control<ReportView>(&w, "RichEditVerboseReport")
                           ->lineAt(control<ReportView>(&w, "RichEditVerboseReport")->selectionStart());
        QVERIFY2(at > lap2 && at < lap3, qPrintable(QStringLiteral("%1 %2 %3").arg(lap2).arg(at).arg(lap3)));

        f.click(control<QToolButton>(&w, "SpeedButtonOverview"));
        f.dialogs().saveAnswer = f.folder() + "past.png";
        f.click(control<QToolButton>(&w, "SpeedButtonSavePicture"));
        QVERIFY(!QImage(f.dialogs().saveAnswer).isNull());
        QCOMPARE(control<QLabel>(&w, "StaticTextPictureSaved")->text(), "Picture saved: " + f.dialogs().saveAnswer);
        QCOMPARE(f.mistakes.join(", "), QString());
    }
};

QTEST_MAIN(TestHistoryRecording)
#include "tst_historyrecording.moc"
