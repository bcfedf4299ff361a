// Starting a run: Start and the two confirmations, preparing the window, reaching and identifying the
// tester, the two ways of not reaching it, the start time picture and the progress blink.
#include "controls.h"
#include "reportview.h"
#include "runfixture.h"
#include "tformmain.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

Q_DECLARE_METATYPE(Scenario)

namespace {
void nothingTicked(TFormMain &w)
{
    w.setTestTypeIndex(1);
    for (int i = 0; i < w.CheckListBoxDiagnosticTests->count(); ++i)
        w.CheckListBoxDiagnosticTests->item(i)->setCheckState(Qt::Unchecked);
}
} // namespace

class TestRunStart : public QObject
{
    Q_OBJECT

private slots:
    void confirmations_data()
    {
        QTest::addColumn<int>("modelIndex");
        QTest::addColumn<bool>("verifyModel");
        QTest::newRow("LV") << 0 << false;
        QTest::newRow("HV") << 1 << true;
        QTest::newRow("CMU-212") << 2 << true;
    }
    void confirmations()
    {
        QFETCH(int, modelIndex);
        QFETCH(bool, verifyModel);
        RunFixture f;
        TFormMain &w = f.window();
        w.ComboBoxModel->addItem("CMU-212");
        f.enterUnit(modelIndex);
        const QString longNote = "Cabinet 12, door hinge replaced; unit returned after repair in May";
        w.EditNotes1->setText(longNote.left(59));

        f.click(w.SpeedButtonStartTest);
        // A note longer than its field is shown from its beginning while the operator checks it.
        QCOMPARE(w.EditNotes1->cursorPosition(), 0);
        QVERIFY(!w.PanelTop->isEnabled());
        QVERIFY(!w.ImageNILOLogo->isVisible());
        QVERIFY(!w.PanelMainMenu->isVisible() && !w.PanelMainMenu->isEnabled());
        QVERIFY(w.PanelCMUInfo->isVisible() && !w.PanelCMUInfo->isEnabled());
        QVERIFY(w.PanelCMUInfoQuestion->isVisible() && w.PanelCMUInfoQuestion->isEnabled());
        QCOMPARE(w.PanelCMUInfoQuestion->pos(),
                 QPoint(264 + (670 - 264) / 2 - w.PanelCMUInfoQuestion->width() / 2, 50));
        QCOMPARE(w.ImageHVWarning->isVisible(), verifyModel);
        QCOMPARE(w.StaticTextHVWarning->isVisible(), verifyModel);

        f.click(w.SpeedButtonCMUInfoNo);
        QVERIFY(!w.PanelCMUInfoQuestion->isVisible());
        QVERIFY(!w.ImageHVWarning->isVisible() && !w.StaticTextHVWarning->isVisible());
        QVERIFY(w.PanelCMUInfo->isVisible() && w.PanelCMUInfo->isEnabled());
        QVERIFY(w.PanelTop->isEnabled());

        f.click(w.SpeedButtonStartTest);
        f.click(w.SpeedButtonCMUInfoYes);
        QVERIFY(!w.PanelCMUInfoQuestion->isVisible());
        QVERIFY(!w.ImageHVWarning->isVisible());
        QVERIFY(!w.PanelCMUInfo->isVisible() && !w.PanelCMUInfo->isEnabled());
        QVERIFY(w.PanelTestSettings->isVisible() && !w.PanelTestSettings->isEnabled());
        QVERIFY(w.PanelTestSettingsQuestion->isVisible() && w.PanelTestSettingsQuestion->isEnabled());
        QCOMPARE(w.PanelTestSettingsQuestion->pos(),
                 QPoint(264 + (670 - 264) / 2 - w.PanelTestSettingsQuestion->width() / 2, 55));
        QVERIFY(!w.PanelTop->isEnabled());

        f.click(w.SpeedButtonTestSettingsNo);
        QVERIFY(!w.PanelTestSettingsQuestion->isVisible());
        QVERIFY(w.PanelTestSettings->isVisible() && w.PanelTestSettings->isEnabled());
        QVERIFY(w.PanelTop->isEnabled());

        // Start begins again with the CMU question.
        f.click(w.SpeedButtonStartTest);
        QVERIFY(w.PanelCMUInfoQuestion->isVisible());
        QVERIFY(!w.PanelTestSettings->isVisible());
        QCOMPARE(f.mistakes.join(", "), QString());
        QVERIFY(f.commands().isEmpty());
    }

    void preparation()
    {
        // What the window shows while the tester is reached and once the run has begun.
        RunFixture f;
        TFormMain &w = f.window();
        nothingTicked(w);
        setTag(w.RichEditVerboseReport, 1);
        setTag(w.RichEditCondensedReport, 1);
        QStringList seenWhileReaching;
        QStringList seenRunning;
        f.operatorAction = [&] {
            if (seenWhileReaching.isEmpty()) {
                seenWhileReaching << w.StaticTextTestStatus->text() << w.StaticTextLapStatus->text()
                                  << w.StaticTextVerboseFailureStatus->text() << w.StaticTextTerseFailureStatus->text()
                                  << w.EditTerseSavedStatus->text() << w.EditVerboseSavedStatus->text()
                                  << f.dump(w.RichEditVerboseReport) << f.dump(w.RichEditCondensedReport);
            }
            if (seenRunning.isEmpty() && f.commands().contains(">9003")) {
                seenRunning << w.StaticTextVerboseFailureStatus->text() << w.StaticTextTerseFailureStatus->text()
                            << QString::number(w.TimerTesting->isActive()) << QString::number(w.PanelTop->isEnabled())
                            << QString::number(w.SpeedButtonMainMenu->isEnabled())
                            << QString::number(w.SpeedButtonStartTest->isEnabled())
                            << QString::number(w.SpeedButtonCancelTest->isEnabled())
                            << QString::number(w.SpeedButtonReportView->isEnabled())
                            << QString::number(tagOf(w.RichEditVerboseReport))
                            << QString::number(tagOf(w.RichEditCondensedReport));
            }
        };
        f.enterUnit(0);
        f.runTest();

        QCOMPARE(seenWhileReaching,
                 QStringList({"     ", "      ", "       ", "       ", QString(14, ' '), QString(14, ' '),
                              "K Calling the VEKO ...", "K Calling the VEKO ...."}));
        QCOMPARE(seenRunning, QStringList({"No failures", "No failures", "1", "1", "0", "0", "1", "1", "0", "0"}));
        QVERIFY(!w.PanelTestSettingsQuestion->isVisible());
        QVERIFY(!w.PanelTestSettings->isVisible() && !w.PanelCMUInfo->isVisible());
        QVERIFY(w.PanelStatus->isVisible());
    }

    void runStartsOnTheNamedView_data()
    {
        QTest::addColumn<bool>("terse");
        QTest::newRow("Verbose") << false;
        QTest::newRow("Terse") << true;
    }
    void runStartsOnTheNamedView()
    {
        QFETCH(bool, terse);
        Scenario scenario;
        scenario.silent = true;
        RunFixture f(scenario);
        TFormMain &w = f.window();
        // As the settings restore it.
        w.SpeedButtonReportView->setChecked(terse);
        w.SpeedButtonReportView->setText(terse ? "Terse" : "Verbose");
        f.enterUnit(0);
        f.runTest();
        QCOMPARE(w.RichEditCondensedReport->isVisible(), terse);
        QCOMPARE(w.RichEditVerboseReport->isVisible(), !terse);
    }

    void testerNotReached_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("logEntry");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("no tester attached")
            << false << "Could not connect to VEKO!" << QByteArray("Could not open USB port\r\n") << QStringList{};
        QTest::newRow("silent tester") << true << "VEKO not responding!"
                                       << QByteArray("VEKO did not respond with %z\r\n") << QStringList{"", "", ""};
    }
    void testerNotReached()
    {
        QFETCH(bool, attached);
        QFETCH(QString, text);
        QFETCH(QByteArray, logEntry);
        QFETCH(QStringList, commands);

        Scenario scenario;
        scenario.silent = true;
        RunFixture f(scenario);
        TFormMain &w = f.window();
        if (!attached)
            f.driver().setDevices({});
        setTag(w.RichEditVerboseReport, 1);
        f.enterUnit(0);
        f.runTest();

        QCOMPARE(f.dump(w.RichEditVerboseReport), QStringList({"K Calling the VEKO ...", "K " + text}));
        QCOMPARE(f.dump(w.RichEditCondensedReport), QStringList({"K Calling the VEKO ....", "K " + text}));
        QCOMPARE(f.runLog(), logEntry);
        QCOMPARE(f.commands(), commands);
        QCOMPARE(f.driver().openDevices(), 0);
        QCOMPARE(f.powerDownDialogs, 0);
        QVERIFY(!w.TimerTesting->isActive());
        QVERIFY(!w.PanelTestComplete->isVisible());
        QVERIFY(!QFile::exists(f.folder() + "lastreport_verbose.txt"));
        QVERIFY(!QFile::exists(f.folder() + "lastreport_terse.txt"));
        QCOMPARE(tagOf(w.RichEditVerboseReport), 1);
        QVERIFY(w.PanelTop->isEnabled());
        QVERIFY(w.PanelMainMenu->isEnabled() && !w.PanelMainMenu->isVisible());
        for (QToolButton *on : {w.SpeedButtonReportView, w.SpeedButtonCloseReport})
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        for (QToolButton *off : {w.SpeedButtonMainMenu, w.SpeedButtonStartTest, w.SpeedButtonCancelTest,
                                 w.SpeedButtonSaveReport, w.SpeedButtonFailures})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    }

    void identification_data()
    {
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("serialLine");
        QTest::addColumn<QString>("versionLine");
        QTest::newRow("trimmed") << QByteArray("1234 \t") << QByteArray("V2.14\x01") << "5000-1234"
                                 << "V2.14";
        QTest::newRow("leading blanks stay") << QByteArray("  77") << QByteArray(" V3") << "5000-  77"
                                             << " V3";
        QTest::newRow("empty replies") << QByteArray() << QByteArray() << "5000-"
                                       << "";
    }
    void identification()
    {
        QFETCH(QByteArray, serial);
        QFETCH(QByteArray, version);
        QFETCH(QString, serialLine);
        QFETCH(QString, versionLine);
        Scenario scenario;
        scenario.serialNumber = serial;
        scenario.firmwareVersion = version;
        RunFixture f(scenario);
        nothingTicked(f.window());
        f.enterUnit(0);
        f.runTest();
        QCOMPARE(f.commands().mid(3, 2), QStringList({">9000", ">9002"}));
        for (ReportView *view : {f.window().RichEditVerboseReport, f.window().RichEditCondensedReport}) {
            QCOMPARE(view->lineText(14), "Serial Number    : " + serialLine);
            QCOMPARE(view->lineText(15), "Firmware Version : " + versionLine);
        }
    }

    void startTimePicture_data()
    {
        QTest::addColumn<int>("dateIndex");
        QTest::addColumn<int>("timeIndex");
        QTest::addColumn<QString>("time");
        QTest::newRow("MMM DD YYYY, 12 hour") << 1 << 0 << "Mar 05 2021 02:07 pm";
        QTest::newRow("MMM DD YYYY, 24 hour") << 1 << 1 << "Mar 05 2021 14:07";
        QTest::newRow("DD MMM YYYY, 12 hour") << 0 << 0 << "05 Mar 2021 02:07 pm";
        QTest::newRow("DD MMM YYYY, 24 hour") << 0 << 1 << "05 Mar 2021 14:07";
        QTest::newRow("no selection: short date, long time") << -1 << 0 << "2021-03-05 14:07:00";
    }
    void startTimePicture()
    {
        QFETCH(int, dateIndex);
        QFETCH(int, timeIndex);
        QFETCH(QString, time);
        RunFixture f;
        TFormMain &w = f.window();
        nothingTicked(w);
        w.ComboBoxDateFormat->setCurrentIndex(dateIndex);
        w.ComboBoxTimeFormat->setCurrentIndex(timeIndex);
        f.enterUnit(0);
        f.runTest();
        for (ReportView *view : {w.RichEditVerboseReport, w.RichEditCondensedReport})
            QCOMPARE(view->lineText(19), "Testing Started: " + time);
        QVERIFY(f.runLog().startsWith("\r\nTest Started " + time.toLatin1() + "\r\n"));
        QVERIFY(f.runLog().endsWith(", Error Count = 0, " + time.toLatin1() + "\r\n\r\n"));
    }

    void progressBlink()
    {
        RunFixture f;
        TFormMain &w = f.window();
        w.StaticTextTestStatus->setText("     ");
        const QColor buttonFace = w.palette().color(QPalette::Button);
        const struct
        {
            const char *text;
            int interval;
            QColor background;
        } ticks[] = {{"Testing", 750, QColor(0, 128, 0)}, {" ", 250, buttonFace}, {"Testing", 750, QColor(0, 128, 0)}};
        for (const auto &tick : ticks) {
            w.TimerTestingTimer();
            QCOMPARE(w.StaticTextTestStatus->text(), QString::fromLatin1(tick.text));
            QCOMPARE(w.TimerTesting->interval(), tick.interval);
            QCOMPARE(w.StaticTextTestStatus->palette().color(QPalette::Window), tick.background);
            QCOMPARE(w.StaticTextTestStatus->palette().color(QPalette::WindowText), QColor(Qt::white));
        }
    }

    void logCannotBeRead()
    {
        RunFixture f;
        TFormMain &w = f.window();
        nothingTicked(w);
        QVERIFY(QFile::remove(f.folder() + "log.txt"));
        f.enterUnit(0);
        f.runTest();
        QCOMPARE(f.dialogs().messages, QStringList{"Can't rename log file"});
        // The run's entries start a new log.
        QVERIFY(f.fileBytes("log.txt").startsWith("\r\nTest Started "));
        QCOMPARE(w.StaticTextTestStatus->text(), QStringLiteral("Completed"));
    }

    void lastReportCannotBeSaved()
    {
        RunFixture f;
        TFormMain &w = f.window();
        nothingTicked(w);
        QVERIFY(QDir(f.folder()).mkdir("lastreport_verbose.txt"));
        f.enterUnit(0);
        f.runTest();
        QCOMPARE(f.dialogs().messages, QStringList{"Can't save report log"});
        QVERIFY(!QFile::exists(f.folder() + "lastreport_terse.txt"));
        QVERIFY(w.RichEditVerboseReport->lineCount() > 0);
        // The log names the file that was not written.
        const QByteArray log = f.runLog();
        const qsizetype entry = log.indexOf("Can't save report log ");
        QVERIFY2(entry >= 0, log.constData());
        QVERIFY(log.indexOf("lastreport_verbose.txt", entry) > entry);
    }
};

QTEST_MAIN(TestRunStart)
#include "tst_runstart.moc"
