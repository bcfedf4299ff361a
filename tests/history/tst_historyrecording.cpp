// Whole runs through the real window: each run is recorded when it ends, a server that goes away spools
// the record, and the Test History screen finds, opens, exports and charts what was recorded.
#include "checkgridview.h"
#include "gridgeometry.h"
#include "historyrecorder.h"
#include "historyrecording.h"
#include "historystore.h"
#include "postgresserver.h"
#include "reportview.h"
#include "runfixture.h"
#include "testhistoryscreen.h"
#include "tformmain.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>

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
    f.click(w.SpeedButtonTestCompleted);
    f.click(w.SpeedButtonCloseReport);
    f.click(w.SpeedButtonReportSavedYes);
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

} // namespace

class TestHistoryRecording : public QObject
{
    Q_OBJECT

private slots:
    void runIsRecordedWhenItEnds()
    {
        Scenario scenario;
        scenario.failures = {1007};
        RunFixture f(scenario);
        TFormMain &w = f.window();
        tickDiagnostics(w, {0, 5, 20});
        w.EditLaps->setText("2");
        w.EditNotes1->setText("Kreuzung \"Süd\", Schrank 3");
        f.enterUnit(0, "LV-2026-0117");
        QList<CheckResult> verdicts;
        QObject::connect(&w, &TFormMain::checkFinished, [&](const CheckResult &r) { verdicts << r; });
        f.runTest();
        QVERIFY(f.mistakes.isEmpty());

        const QList<RunSummary> runs = everyRun(sqliteIn(f));
        QCOMPARE(runs.size(), 1);
        HistoryStore store(sqliteIn(f));
        const auto record = store.load(runs.first().runId);
        QVERIFY(record);
        QCOMPARE(record->serialNumber, QStringLiteral("LV-2026-0117"));
        QCOMPARE(record->model, w.ComboBoxModel->itemText(0));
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
        // The reports as the last-report files keep them, and every verdict the run reported.
        QVERIFY(record->verboseReport.contains("Kreuzung \"Süd\", Schrank 3\r\n"));
        QCOMPARE(asLastReport(record->verboseReport), f.fileBytes("lastreport_verbose.txt"));
        QCOMPARE(asLastReport(record->terseReport), f.fileBytes("lastreport_terse.txt"));
        QCOMPARE(record->checks.size(), verdicts.size());
        for (int i = 0; i < verdicts.size(); ++i)
            QCOMPARE(record->checks.at(i), (RecordedCheck{verdicts.at(i).lap, verdicts.at(i).command,
                                                          verdicts.at(i).name, verdicts.at(i).passed}));
        QVERIFY(!w.findChild<QLabel *>("StaticTextHistorySpool")->isVisible());
        QVERIFY(!QFile::exists(f.folder() + "history_spool.sqlite"));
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
                f.click(w.SpeedButtonCancelTest);
                f.click(w.SpeedButtonAbortTestYes);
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
        QCOMPARE(w.StaticTextTestStatus->text(), QStringLiteral("Completed"));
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
        f.enterUnit(0, "LV-70, \"east\"");
        f.runTest();
        closeFinishedRun(f);
        QCOMPARE(f.mistakes.join(", "), QString());

        f.click(w.SpeedButtonMainMenu);
        QVERIFY(w.SpeedButtonTestHistory->y() > w.SpeedButtonAbout->y());
        f.click(w.SpeedButtonTestHistory);
        TestHistoryScreen &s = *w.TestHistory;
        QVERIFY(w.PanelTestHistory->isVisible());
        QCOMPARE(s.TableWidgetHistory->rowCount(), 2);
        QCOMPARE(s.TableWidgetHistory->item(0, 1)->text(), QStringLiteral("LV-70, \"east\""));
        QCOMPARE(s.TableWidgetHistory->item(0, 7)->text(), QStringLiteral("failed"));

        s.EditHistorySerial->setText("lv-70,");
        f.click(s.SpeedButtonHistorySearch);
        QCOMPARE(s.TableWidgetHistory->rowCount(), 1);

        // The listed run exported, quoted where it must be.
        f.dialogs().saveAnswer = f.folder() + "export.csv";
        f.click(s.SpeedButtonHistoryExport);
        const QList<QByteArray> csv = f.fileBytes("export.csv").split('\n');
        QCOMPARE(csv.size(), 3);
        QVERIFY2(csv.at(1).contains(",\"LV-70, \"\"east\"\"\",CMU2212-LV,"), csv.at(1).constData());

        s.EditHistorySerial->clear();
        f.click(s.SpeedButtonHistorySearch);
        s.TableWidgetHistory->selectRow(1);
        f.click(s.SpeedButtonHistoryChart);
        QVERIFY(s.ChartViewHistory->isVisible());
        QVERIFY(!s.TableWidgetHistory->isVisible());
        QCOMPARE(s.ChartViewHistory->chart()->title(), QStringLiteral("Failures per run of LV-7"));
        f.click(s.SpeedButtonHistoryChart);
        QVERIFY(s.TableWidgetHistory->isVisible());

        // Opened read-only into the report views, with the viewing buttons of a finished run.
        s.TableWidgetHistory->selectRow(0);
        w.RichEditVerboseReport->clearLines();
        f.click(s.SpeedButtonHistoryOpen);
        QVERIFY(!w.PanelTestHistory->isVisible());
        QVERIFY(w.namedReportView()->isVisible());
        const QStringList opened = w.RichEditVerboseReport->lines();
        QTest::keyClicks(w.RichEditVerboseReport, "typed");
        QTest::keyClick(w.RichEditVerboseReport, Qt::Key_Delete);
        QCOMPARE(w.RichEditVerboseReport->lines(), opened);
        QCOMPARE(w.EditSerialNumber->text(), QStringLiteral("LV-70, \"east\""));
        QVERIFY(w.SpeedButtonFailures->isEnabled());
        QVERIFY(w.SpeedButtonSaveReport->isEnabled());
        QVERIFY(!w.SpeedButtonStartTest->isEnabled());
        QStringList texts;
        for (int i = 0; i < w.RichEditVerboseReport->lineCount(); ++i)
            texts << w.RichEditVerboseReport->lineText(i);
        QCOMPARE(texts.join("\r\n") + "\r\n", QString::fromLatin1(f.fileBytes("lastreport_verbose.txt")));
        QVERIFY(RunFixture::dump(w.RichEditVerboseReport).filter("Fail**").first().startsWith("R "));
        f.click(w.SpeedButtonReportView);
        QVERIFY(w.RichEditCondensedReport->isVisible());
        f.click(w.SpeedButtonCloseReport);
        QVERIFY(!w.PanelSaveReportQuestion->isVisible());
        QCOMPARE(f.mistakes.join(", "), QString());
    }

    // Opened again over a report it showed, the screen is whole: the report's status strip lies under it.
    void screenOverAnOpenedReport()
    {
        RunFixture f;
        TFormMain &w = f.window();
        f.enterUnit(0, "LV-34");
        f.runTest();
        closeFinishedRun(f);
        f.click(w.SpeedButtonMainMenu);
        f.click(w.SpeedButtonTestHistory);
        f.click(w.TestHistory->SpeedButtonHistoryOpen);
        QVERIFY(w.PanelStatus->isVisible());
        f.click(w.SpeedButtonMainMenu);
        f.click(w.SpeedButtonTestHistory);
        QCOMPARE(f.mistakes.join(", "), QString());
        const TestHistoryScreen &screen = *w.TestHistory;
        for (QWidget *control : std::initializer_list<QWidget *>{
                 screen.SpeedButtonHistoryOpen, screen.SpeedButtonHistoryExport, screen.SpeedButtonHistoryChart,
                 screen.StaticTextHistoryStatus, screen.TableWidgetHistory}) {
            const QWidget *top = w.childAt(control->mapTo(&w, control->rect().center()));
            QVERIFY2(top == control || control->isAncestorOf(top),
                     qPrintable(control->objectName() + " lies under " + (top ? top->objectName() : "nothing")));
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
        w.EditLaps->setText("3");
        f.enterUnit(0, "LV-33");
        QList<CheckResult> live;
        QObject::connect(&w, &TFormMain::checkFinished, [&](const CheckResult &r) { live << r; });
        f.runTest();
        closeFinishedRun(f);
        w.CheckGridRunOverview->setGrid(CheckGrid());

        f.click(w.SpeedButtonMainMenu);
        f.click(w.SpeedButtonTestHistory);
        f.click(w.TestHistory->SpeedButtonHistoryOpen);
        const CheckGrid &grid = w.CheckGridRunOverview->grid();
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

        QVERIFY(w.SpeedButtonOverview->isEnabled());
        f.click(w.SpeedButtonOverview);
        QVERIFY(w.PanelRunOverview->isVisible());
        const GridGeometry geometry = w.CheckGridRunOverview->geometryNow();
        const int row = grid.rowOfCommand(1022);
        QTest::mouseClick(w.CheckGridRunOverview, Qt::LeftButton, Qt::NoModifier,
                          geometry.cellRect(row, geometry.columns().columnOf(1)).center());
        QVERIFY(!w.PanelRunOverview->isVisible());
        QVERIFY(w.RichEditVerboseReport->isVisible());
        const QString selected = w.RichEditVerboseReport->selectedText();
        QCOMPARE(selected,
                 QStringLiteral("Short YEL Detect Test\n   Short YEL Detect: response out of limits   Fail**"));
        const QStringList lines = w.RichEditVerboseReport->lines();
        const int lap2 = int(lines.indexOf("Lap 2 of 3"));
        const int lap3 = int(lines.indexOf("Lap 3 of 3"));
        const int at = w.RichEditVerboseReport->lineAt(w.RichEditVerboseReport->selectionStart());
        QVERIFY2(at > lap2 && at < lap3, qPrintable(QStringLiteral("%1 %2 %3").arg(lap2).arg(at).arg(lap3)));

        f.click(w.SpeedButtonOverview);
        f.dialogs().saveAnswer = f.folder() + "past.png";
        f.click(w.SpeedButtonSavePicture);
        QVERIFY(!QImage(f.dialogs().saveAnswer).isNull());
        QCOMPARE(w.StaticTextPictureSaved->text(), "Picture saved: " + f.dialogs().saveAnswer);
        QCOMPARE(f.mistakes.join(", "), QString());
    }
};

QTEST_MAIN(TestHistoryRecording)
#include "tst_historyrecording.moc"
