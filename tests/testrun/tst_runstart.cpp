// Starting a run: Start and the two confirmations, preparing the window, reaching and identifying the
// tester, the two ways of not reaching it, the start time picture and the progress blink.
#include "app/tformmain.h"
#include "forms/ui/testsettingsscreen.h"
#include "reports/ui/reportview.h"
#include "runfixture.h"
#include "tests/ui/controlfinder.h"
#include "uicontrols/controls.h"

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

// Registers Scenario with Qt's meta-type system, so a Scenario value can be held in a QVariant,
// which test data columns require.
Q_DECLARE_METATYPE(Scenario)

namespace {
// Sets the test type combo to index 1 and unticks every entry of the diagnostic check list, so a
// run started afterwards has no ticked diagnostic check; the tests that call it look only at how a
// run starts and ends. The list's count is read again on each pass of the loop.
void nothingTicked(TFormMain &w)
{
    w.testSettings().setTestTypeIndex(1);
    for (int i = 0; i < control<QListWidget>(&w, "CheckListBoxDiagnosticTests")->count(); ++i)
        control<QListWidget>(&w, "CheckListBoxDiagnosticTests")->item(i)->setCheckState(Qt::Unchecked);
}
} // namespace

// Every slot builds its own RunFixture, so no window, folder or recorded command carries over from
// one test function or data row to the next.
class TestRunStart : public QObject
{
    Q_OBJECT

private slots:
    // modelIndex is the model combo entry that enterUnit selects; verifyModel tells whether the
    // first confirmation shows the HV warning for that model, as it does for HV and CMU-212 but
    // not for LV.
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
        // The combo offers a third entry only after this line, so the CMU-212 row's index 2 has
        // something to select.
        control<QComboBox>(&w, "ComboBoxModel")->addItem("CMU-212");
        f.enterUnit(modelIndex);
        const QString longNote = "Cabinet 12, door hinge replaced; unit returned after repair in May";
        // QLineEdit::setText leaves the cursor at the end of the text, so the check after Start
        // shows that the field was scrolled back to position 0.
        control<QLineEdit>(&w, "EditNotes1")->setText(longNote.left(59));

        // Start opens the first of two questions, the one about the unit, and locks the rest of
        // the window behind it.
        f.click(control<QToolButton>(&w, "SpeedButtonStartTest"));
        // A note longer than its field is shown from its beginning while the operator checks it.
        QCOMPARE(control<QLineEdit>(&w, "EditNotes1")->cursorPosition(), 0);
        QVERIFY(!control<QFrame>(&w, "PanelTop")->isEnabled());
        QVERIFY(!control<QLabel>(&w, "ImageNILOLogo")->isVisible());
        QVERIFY(!control<QFrame>(&w, "PanelMainMenu")->isVisible() &&
                !control<QFrame>(&w, "PanelMainMenu")->isEnabled());
        QVERIFY(control<QFrame>(&w, "PanelCMUInfo")->isVisible() && !control<QFrame>(&w, "PanelCMUInfo")->isEnabled());
        QVERIFY(control<QFrame>(&w, "PanelCMUInfoQuestion")->isVisible() &&
                control<QFrame>(&w, "PanelCMUInfoQuestion")->isEnabled());
        // The question is centred between x = 264 and x = 670 at y = 50: the middle is 264 + 406 /
        // 2 = 467, so a panel 300 pixels wide would stand at x = 317.
        QCOMPARE(control<QFrame>(&w, "PanelCMUInfoQuestion")->pos(),
                 QPoint(264 + (670 - 264) / 2 - control<QFrame>(&w, "PanelCMUInfoQuestion")->width() / 2, 50));
        QCOMPARE(control<QLabel>(&w, "ImageHVWarning")->isVisible(), verifyModel);
        QCOMPARE(control<QLabel>(&w, "StaticTextHVWarning")->isVisible(), verifyModel);

        // No on the unit question hides both parts of the warning and gives the unit panel back to
        // the operator, enabled for editing.
        f.click(control<QToolButton>(&w, "SpeedButtonCMUInfoNo"));
        QVERIFY(!control<QFrame>(&w, "PanelCMUInfoQuestion")->isVisible());
        QVERIFY(!control<QLabel>(&w, "ImageHVWarning")->isVisible() &&
                !control<QLabel>(&w, "StaticTextHVWarning")->isVisible());
        QVERIFY(control<QFrame>(&w, "PanelCMUInfo")->isVisible() && control<QFrame>(&w, "PanelCMUInfo")->isEnabled());
        QVERIFY(control<QFrame>(&w, "PanelTop")->isEnabled());

        f.click(control<QToolButton>(&w, "SpeedButtonStartTest"));
        // Yes moves on to the second question, the one about the test settings, with the unit
        // panel hidden and the settings panel shown but locked.
        f.click(control<QToolButton>(&w, "SpeedButtonCMUInfoYes"));
        QVERIFY(!control<QFrame>(&w, "PanelCMUInfoQuestion")->isVisible());
        QVERIFY(!control<QLabel>(&w, "ImageHVWarning")->isVisible());
        QVERIFY(!control<QFrame>(&w, "PanelCMUInfo")->isVisible() && !control<QFrame>(&w, "PanelCMUInfo")->isEnabled());
        QVERIFY(control<QFrame>(&w, "PanelTestSettings")->isVisible() &&
                !control<QFrame>(&w, "PanelTestSettings")->isEnabled());
        QVERIFY(control<QFrame>(&w, "PanelTestSettingsQuestion")->isVisible() &&
                control<QFrame>(&w, "PanelTestSettingsQuestion")->isEnabled());
        // Centred the same way as the unit question, but at y = 55.
        QCOMPARE(control<QFrame>(&w, "PanelTestSettingsQuestion")->pos(),
                 QPoint(264 + (670 - 264) / 2 - control<QFrame>(&w, "PanelTestSettingsQuestion")->width() / 2, 55));
        QVERIFY(!control<QFrame>(&w, "PanelTop")->isEnabled());

        // No here returns to the settings panel rather than the unit panel, and unlocks the top
        // panel.
        f.click(control<QToolButton>(&w, "SpeedButtonTestSettingsNo"));
        QVERIFY(!control<QFrame>(&w, "PanelTestSettingsQuestion")->isVisible());
        QVERIFY(control<QFrame>(&w, "PanelTestSettings")->isVisible() &&
                control<QFrame>(&w, "PanelTestSettings")->isEnabled());
        QVERIFY(control<QFrame>(&w, "PanelTop")->isEnabled());

        // Start begins again with the CMU question.
        f.click(control<QToolButton>(&w, "SpeedButtonStartTest"));
        QVERIFY(control<QFrame>(&w, "PanelCMUInfoQuestion")->isVisible());
        QVERIFY(!control<QFrame>(&w, "PanelTestSettings")->isVisible());
        // Answering the questions alone leaves the fixture's mistakes list empty and sends nothing
        // to the tester.
        QCOMPARE(f.mistakes.join(", "), QString());
        QVERIFY(f.commands().isEmpty());
    }

    void preparation()
    {
        // What the window shows while the tester is reached and once the run has begun.
        RunFixture f;
        TFormMain &w = f.window();
        nothingTicked(w);
        // Both report views are tagged 1 beforehand, so the running snapshot can show the run
        // resetting their tags to 0.
        setTag(control<ReportView>(&w, "RichEditVerboseReport"), 1);
        setTag(control<ReportView>(&w, "RichEditCondensedReport"), 1);
        QStringList seenWhileReaching;
        QStringList seenRunning;
        // The fixture calls this while runTest works. The first call records the blanked status
        // fields and the opening report lines while the tester is being reached, and the first
        // call after ">9003" has been sent records the running state. Each isEmpty guard keeps a
        // snapshot from being overwritten by later calls.
        f.operatorAction = [&] {
            if (seenWhileReaching.isEmpty()) {
                seenWhileReaching << control<QLabel>(&w, "StaticTextTestStatus")->text()
                                  << control<QLabel>(&w, "StaticTextLapStatus")->text()
                                  << control<QLabel>(&w, "StaticTextVerboseFailureStatus")->text()
                                  << control<QLabel>(&w, "StaticTextTerseFailureStatus")->text()
                                  << control<QLineEdit>(&w, "EditTerseSavedStatus")->text()
                                  << control<QLineEdit>(&w, "EditVerboseSavedStatus")->text()
                                  << f.dump(control<ReportView>(&w, "RichEditVerboseReport"))
                                  << f.dump(control<ReportView>(&w, "RichEditCondensedReport"));
            }
            if (seenRunning.isEmpty() && f.commands().contains(">9003")) {
                seenRunning << control<QLabel>(&w, "StaticTextVerboseFailureStatus")->text()
                            << control<QLabel>(&w, "StaticTextTerseFailureStatus")->text()
                            << QString::number(control<QTimer>(&w, "TimerTesting")->isActive())
                            << QString::number(control<QFrame>(&w, "PanelTop")->isEnabled())
                            << QString::number(control<QToolButton>(&w, "SpeedButtonMainMenu")->isEnabled())
                            << QString::number(control<QToolButton>(&w, "SpeedButtonStartTest")->isEnabled())
                            << QString::number(control<QToolButton>(&w, "SpeedButtonCancelTest")->isEnabled())
                            << QString::number(control<QToolButton>(&w, "SpeedButtonReportView")->isEnabled())
                            << QString::number(tagOf(control<ReportView>(&w, "RichEditVerboseReport")))
                            << QString::number(tagOf(control<ReportView>(&w, "RichEditCondensedReport")));
            }
        };
        f.enterUnit(0);
        f.runTest();

        // The status fields are cleared to blanks of fixed widths, 5, 6, 7, 7, 14 and 14
        // characters, and each report opens with one black calling line, the condensed one with a
        // fourth dot.
        QCOMPARE(seenWhileReaching,
                 QStringList({"     ", "      ", "       ", "       ", QString(14, ' '), QString(14, ' '),
                              "K Calling the VEKO ...", "K Calling the VEKO ...."}));
        // While the run is going, both failure labels read No failures, the blink timer runs, the
        // top panel is enabled, Main Menu and Start are disabled, Cancel and the view switch are
        // enabled, and both report tags are back to 0.
        QCOMPARE(seenRunning, QStringList({"No failures", "No failures", "1", "1", "0", "0", "1", "1", "0", "0"}));
        QVERIFY(!control<QFrame>(&w, "PanelTestSettingsQuestion")->isVisible());
        QVERIFY(!control<QFrame>(&w, "PanelTestSettings")->isVisible() &&
                !control<QFrame>(&w, "PanelCMUInfo")->isVisible());
        // After the run, the status panel is shown and both confirmation panels are gone.
        QVERIFY(control<QFrame>(&w, "PanelStatus")->isVisible());
    }

    void runStartsOnTheNamedView_data()
    {
        QTest::addColumn<bool>("terse");
        QTest::newRow("Verbose") << false;
        QTest::newRow("Terse") << true;
    }
    // The view switch's checked state and caption, set here the way restored settings would set
    // them, decide which report view the run shows.
    void runStartsOnTheNamedView()
    {
        QFETCH(bool, terse);
        Scenario scenario;
        // A silent tester ends the run right after the calling lines, as testerNotReached shows,
        // and that is enough to see which view the start chose.
        scenario.silent = true;
        RunFixture f(scenario);
        TFormMain &w = f.window();
        // As the settings restore it.
        control<QToolButton>(&w, "SpeedButtonReportView")->setChecked(terse);
        control<QToolButton>(&w, "SpeedButtonReportView")->setText(terse ? "Terse" : "Verbose");
        f.enterUnit(0);
        f.runTest();
        QCOMPARE(control<ReportView>(&w, "RichEditCondensedReport")->isVisible(), terse);
        QCOMPARE(control<ReportView>(&w, "RichEditVerboseReport")->isVisible(), !terse);
    }

    // Without a device the port cannot be opened and nothing is sent. A device that never answers
    // gets three commands, each recorded as an empty string, before the run gives up with a
    // different text and log entry.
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
        // An empty device list leaves the driver nothing to open.
        if (!attached)
            f.driver().setDevices({});
        // The tag is set to 1 here and checked at the end: unlike a run that reaches the tester, a
        // failed reach leaves the tag as it was.
        setTag(control<ReportView>(&w, "RichEditVerboseReport"), 1);
        f.enterUnit(0);
        f.runTest();

        // Each view shows its calling line, then the failure text in black.
        QCOMPARE(f.dump(control<ReportView>(&w, "RichEditVerboseReport")),
                 QStringList({"K Calling the VEKO ...", "K " + text}));
        QCOMPARE(f.dump(control<ReportView>(&w, "RichEditCondensedReport")),
                 QStringList({"K Calling the VEKO ....", "K " + text}));
        QCOMPARE(f.runLog(), logEntry);
        QCOMPARE(f.commands(), commands);
        // A failed reach leaves no device open, asks no power-down question, stops the blink
        // timer, shows no completion panel and writes neither last report file.
        QCOMPARE(f.driver().openDevices(), 0);
        QCOMPARE(f.powerDownDialogs, 0);
        QVERIFY(!control<QTimer>(&w, "TimerTesting")->isActive());
        QVERIFY(!control<QFrame>(&w, "PanelTestComplete")->isVisible());
        QVERIFY(!QFile::exists(f.folder() + "lastreport_verbose.txt"));
        QVERIFY(!QFile::exists(f.folder() + "lastreport_terse.txt"));
        QCOMPARE(tagOf(control<ReportView>(&w, "RichEditVerboseReport")), 1);
        QVERIFY(control<QFrame>(&w, "PanelTop")->isEnabled());
        QVERIFY(control<QFrame>(&w, "PanelMainMenu")->isEnabled() &&
                !control<QFrame>(&w, "PanelMainMenu")->isVisible());
        // Only the view switch and Close Report stay usable; every button that runs, cancels or
        // saves is disabled.
        for (QToolButton *on :
             {control<QToolButton>(&w, "SpeedButtonReportView"), control<QToolButton>(&w, "SpeedButtonCloseReport")})
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        for (QToolButton *off :
             {control<QToolButton>(&w, "SpeedButtonMainMenu"), control<QToolButton>(&w, "SpeedButtonStartTest"),
              control<QToolButton>(&w, "SpeedButtonCancelTest"), control<QToolButton>(&w, "SpeedButtonSaveReport"),
              control<QToolButton>(&w, "SpeedButtonFailures")})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    }

    // The rows show how replies are cleaned: trailing blanks, the tab and a trailing control byte
    // are removed, leading blanks stay, and the serial follows the "5000-" prefix in every row,
    // even when the reply is empty.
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
        for (ReportView *view : {control<ReportView>(&f.window(), "RichEditVerboseReport"),
                                 control<ReportView>(&f.window(), "RichEditCondensedReport")}) {
            QCOMPARE(view->lineText(14), "Serial Number    : " + serialLine);
            QCOMPARE(view->lineText(15), "Firmware Version : " + versionLine);
        }
    }

    // dateIndex picks the date order, DD MMM or MMM DD, and timeIndex picks the 12 or 24 hour
    // clock; with no date entry selected, the picture becomes a numeric date with seconds. Every
    // row expects the same moment, so only the picture varies.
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
        control<QComboBox>(&w, "ComboBoxDateFormat")->setCurrentIndex(dateIndex);
        control<QComboBox>(&w, "ComboBoxTimeFormat")->setCurrentIndex(timeIndex);
        f.enterUnit(0);
        f.runTest();
        for (ReportView *view :
             {control<ReportView>(&w, "RichEditVerboseReport"), control<ReportView>(&w, "RichEditCondensedReport")})
            QCOMPARE(view->lineText(19), "Testing Started: " + time);
        // The same picture heads the log's Test Started entry and closes its final entry after the
        // error count.
        QVERIFY(f.runLog().startsWith("\r\nTest Started " + time.toLatin1() + "\r\n"));
        QVERIFY(f.runLog().endsWith(", Error Count = 0, " + time.toLatin1() + "\r\n\r\n"));
    }

    // Each timer tick flips the status label between Testing on green for 750 ms and a single
    // blank on the button colour for 250 ms, with white text throughout; three ticks show one flip
    // and its return.
    void progressBlink()
    {
        RunFixture f;
        TFormMain &w = f.window();
        // Five blanks are what a run start leaves in this label, so the first tick must show
        // Testing.
        control<QLabel>(&w, "StaticTextTestStatus")->setText("     ");
        const QColor buttonFace = w.palette().color(QPalette::Button);
        const struct
        {
            const char *text;
            int interval;
            QColor background;
        } ticks[] = {{"Testing", 750, QColor(0, 128, 0)}, {" ", 250, buttonFace}, {"Testing", 750, QColor(0, 128, 0)}};
        for (const auto &tick : ticks) {
            w.TimerTestingTimer();
            QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), QString::fromLatin1(tick.text));
            QCOMPARE(control<QTimer>(&w, "TimerTesting")->interval(), tick.interval);
            QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->palette().color(QPalette::Window), tick.background);
            QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->palette().color(QPalette::WindowText),
                     QColor(Qt::white));
        }
    }

    // With log.txt gone before the run, the program reports once that it cannot rename the log,
    // begins a new log with the run's own entries, and still completes.
    void logCannotBeRead()
    {
        RunFixture f;
        TFormMain &w = f.window();
        nothingTicked(w);
        // The remove must succeed, so the fixture's folder has to hold a log.txt before the run.
        QVERIFY(QFile::remove(f.folder() + "log.txt"));
        f.enterUnit(0);
        f.runTest();
        QCOMPARE(f.dialogs().messages, QStringList{"Can't rename log file"});
        // The run's entries start a new log.
        QVERIFY(f.fileBytes("log.txt").startsWith("\r\nTest Started "));
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), QStringLiteral("Completed"));
    }

    void lastReportCannotBeSaved()
    {
        RunFixture f;
        TFormMain &w = f.window();
        nothingTicked(w);
        // A folder carrying the verbose report's file name makes the write of that file fail.
        QVERIFY(QDir(f.folder()).mkdir("lastreport_verbose.txt"));
        f.enterUnit(0);
        f.runTest();
        // One message is shown, the terse report is not written either, and the on-screen report
        // keeps its lines.
        QCOMPARE(f.dialogs().messages, QStringList{"Can't save report log"});
        QVERIFY(!QFile::exists(f.folder() + "lastreport_terse.txt"));
        QVERIFY(control<ReportView>(&w, "RichEditVerboseReport")->lineCount() > 0);
        // The log names the file that was not written.
        const QByteArray log = f.runLog();
        const qsizetype entry = log.indexOf("Can't save report log ");
        QVERIFY2(entry >= 0, log.constData());
        // The file name must appear after the message text in the log, within the same entry.
        QVERIFY(log.indexOf("lastreport_verbose.txt", entry) > entry);
    }
};

// QTEST_MAIN builds the application object that the window needs.
QTEST_MAIN(TestRunStart)
#include "tst_runstart.moc"
