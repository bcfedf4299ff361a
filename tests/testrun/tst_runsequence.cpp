// Whole runs as an operator makes them, against the in-process simulated tester: the command stream, both
// reports line by line with colours, status texts, button states, the event log and the last-report files.
#include "app/tformmain.h"
#include "app/tformtestcomplete.h"
#include "golden.h"
#include "reports/ui/reportview.h"
#include "runfixture.h"
#include "testrun/document/rundocument.h"
#include "tests/ui/controlfinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Registers Scenario with the meta-type system so that QTest::addColumn<Scenario> and QFETCH can
// carry whole scenarios through the data tables of families and setupErrorBlocks.
Q_DECLARE_METATYPE(Scenario)

namespace {
// The number of leading lines that tail drops from a report dump, so that index 0 of a tail is the
// first line after the header.
constexpr int HeaderLines = 21;
// Each run in these tests is expected to finish with these three commands; they are appended to
// every expected command list.
const QStringList PowerDown = {">1001", ">2001", ">3001"};

// Builds the command texts for an inclusive range: checkCommands(1002, 1022) gives 21 entries,
// ">1002" through ">1022". If first is greater than last, the list is empty.
QStringList checkCommands(int first, int last)
{
    QStringList commands;
    for (int command = first; command <= last; ++command)
        commands << QStringLiteral(">%1").arg(command);
    return commands;
}

// A scenario that differs from the default only in the unit family and the test key it reports.
// Rows that pass a key other than the default ("KEY-0042", "nilo", "none") expect the run to be
// cancelled for a missing key.
Scenario unit(const QByteArray &family, const QByteArray &testKey = "NILO-0042")
{
    Scenario scenario;
    scenario.unit = family;
    scenario.testKey = testKey;
    return scenario;
}

// Where the window's pixels on screen differ from a fresh rendering of its widgets, in the area of the report
// views that no visible panel covers: the first such pixel, or an empty text.
QString stalePixel(TFormMain &w)
{
    // Lets pending paint events reach the screen before anything is grabbed; otherwise the screen
    // grab could predate the last repaint.
    QCoreApplication::processEvents();
    // Starts from the verbose view's rectangle and removes every visible direct child. If the view
    // itself is still visible, it removes itself and nothing is left, so only an area the views
    // have vacated and no panel now covers remains.
    QRegion uncovered(control<ReportView>(&w, "RichEditVerboseReport")->geometry());
    for (QWidget *child : w.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            uncovered -= child->geometry();
    // One image is the pixels actually on screen, the other a fresh render of the widgets. Both
    // are converted to RGB32 so that pixel() values compare in the same format.
    const QImage onScreen = w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Scans every rectangle of the region row by row and reports the first mismatch as "x,y" in
    // window coordinates.
    for (const QRect &rect : uncovered)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (onScreen.pixel(x, y) != fresh.pixel(x, y))
                    return QStringLiteral("%1,%2").arg(x).arg(y);
    // An empty region yields a non-empty text, so a caller expecting an empty result fails instead
    // of passing with nothing checked.
    return uncovered.isEmpty() ? QStringLiteral("nothing uncovered") : QString();
}

// Both reports without their headers.
QStringList tail(const ReportView *view)
{
    // If the dump has no more than HeaderLines lines, mid returns an empty list, and value(0) on
    // it gives an empty string.
    return RunFixture::dump(view).mid(HeaderLines);
}
} // namespace

// Each slot ending in _data fills the table that QTest feeds row by row to the slot of the same
// name; the other slots run once.
class TestRunSequence : public QObject
{
    Q_OBJECT

private slots:
    // A default certification run with the header fields filled in, checked against the golden
    // reports, the exact run log and the window layout before and after the completion OK.
    void passingCertification()
    {
        RunFixture f;
        TFormMain &w = f.window();
        control<QComboBox>(&w, "ComboBoxManufacturer")->setCurrentText("Eberle");
        control<QComboBox>(&w, "ComboBoxAgency")->setCurrentText("City of Springfield");
        control<QComboBox>(&w, "ComboBoxLocation")->setCurrentText("5th & Main");
        control<QComboBox>(&w, "ComboBoxTestedBy")->setCurrentText("J. Doe");
        control<QLineEdit>(&w, "EditNotes1")->setText("Cabinet 12");
        f.enterUnit(0);
        f.runTest();

        QCOMPARE(f.mistakes.join(", "), QString());
        // The full stream: three empty entries, the commands 9000, 9002 and 9003, the 21 checks
        // 1002 to 1022, then power-down.
        QCOMPARE(f.commands(),
                 QStringList({"", "", "", ">9000", ">9002", ">9003"}) + checkCommands(1002, 1022) + PowerDown);
        // The dialog comes after the completion panel and before the power-down commands.
        QCOMPARE(f.powerDownDialogs, 1);
        // commandsAtDialog is the stream as it stood when the dialog appeared; without ">1001" in
        // it, the dialog came before the first power-down command.
        QVERIFY(!f.commandsAtDialog.contains(">1001"));
        QCOMPARE(f.driver().openDevices(), 0);

        // Returning after a golden mismatch keeps the many detail comparisons below from burying
        // the first failure.
        compareWithGolden(f, "certification-pass.txt");
        if (QTest::currentTestFailed())
            return;
        // Certification writes "Test Type 0"; the diagnostics test expects "Test Type 1".
        QCOMPARE(f.runLog(), QByteArray("\r\nTest Started Mar 05 2021 02:07 pm\r\n"
                                        "Model: CMU2212-LV, Mfg: Eberle, SN: SN-4711, Test Type 0\r\n"
                                        "Testing Completed: , Error Count = 0, Mar 05 2021 02:07 pm\r\n\r\n"));

        // Completion panel up, top bar held until its OK.
        QVERIFY(control<QFrame>(&w, "PanelTestComplete")->isVisible() &&
                control<QFrame>(&w, "PanelTestComplete")->isEnabled());
        // Centred horizontally just below the 40-pixel top bar: a window 800 wide with a panel 300
        // wide puts it at (250, 40).
        QCOMPARE(control<QFrame>(&w, "PanelTestComplete")->pos(),
                 QPoint(w.width() / 2 - control<QFrame>(&w, "PanelTestComplete")->width() / 2, 40));
        QVERIFY(control<QLabel>(&w, "StaticTextPass")->isVisible());
        QVERIFY(!control<QLabel>(&w, "StaticTextFail")->isVisible());
        // The top bar stays disabled until the completion OK is clicked, as checked again after
        // the click below.
        QVERIFY(!control<QFrame>(&w, "PanelTop")->isEnabled());
        QVERIFY(!control<ReportView>(&w, "RichEditVerboseReport")->isVisible() &&
                !control<ReportView>(&w, "RichEditCondensedReport")->isVisible());
        QVERIFY(!control<QTimer>(&w, "TimerTesting")->isActive());
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), QStringLiteral("Completed"));
        QCOMPARE(control<QLabel>(&w, "StaticTextVerboseFailureStatus")->text(), QStringLiteral("No failures"));
        QCOMPARE(control<QLabel>(&w, "StaticTextTerseFailureStatus")->text(), QStringLiteral("No failures"));
        QCOMPARE(control<QLabel>(&w, "StaticTextLapStatus")->text(), QStringLiteral("Lap 1 of 1"));
        QCOMPARE(control<QLineEdit>(&w, "EditTerseSavedStatus")->text(), QStringLiteral("Terse report not saved"));
        QCOMPARE(control<QLineEdit>(&w, "EditVerboseSavedStatus")->text(), QStringLiteral("Verbose report not saved"));
        // isEnabledTo(PanelTop) looks at the button's own state and ignores that PanelTop itself
        // is disabled here, so this asks whether the button would be usable once the bar is
        // released.
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonFailures")->isEnabledTo(control<QFrame>(&w, "PanelTop")));
        // The beeper runs while the completion panel waits and must stop once OK is clicked, which
        // is checked at the end of this slot.
        QVERIFY(control<QTimer>(&w, "TimerBeeper")->isActive());
        const QPoint dialogCentre = f.dialogGeometry.center();
        // Allows two pixels of Manhattan distance, which absorbs the rounding of halving odd
        // widths and heights.
        QVERIFY2((dialogCentre - w.frameGeometry().center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(dialogCentre.x()).arg(dialogCentre.y())));
        // Like the failures button above, this is judged relative to PanelTop, which is still
        // disabled.
        QVERIFY(control<QToolButton>(&w, "SpeedButtonCancelTest")->isEnabledTo(control<QFrame>(&w, "PanelTop")));
        // The views reach the window's right edge and the status strip, which ends at the window's bottom.
        QCOMPARE(control<ReportView>(&w, "RichEditVerboseReport")->geometry(),
                 QRect(0, 40, w.width(), control<QFrame>(&w, "PanelStatus")->y() - 40));
        // The status strip is 32 pixels high and sits flush with the bottom of the window; the
        // verbose view fills the space from y 40 down to it.
        QCOMPARE(control<QFrame>(&w, "PanelStatus")->geometry(), QRect(0, w.height() - 32, w.width(), 32));
        // Both views occupy the same rectangle, so only one of them can be visible at a time.
        QCOMPARE(control<ReportView>(&w, "RichEditCondensedReport")->geometry(),
                 control<ReportView>(&w, "RichEditVerboseReport")->geometry());

        // OK on the completion panel: the verbose report comes back, the top bar is released, the
        // report buttons are enabled and the run buttons disabled.
        f.click(control<QToolButton>(&w, "SpeedButtonTestCompleted"));
        QCOMPARE(f.mistakes.join(", "), QString());
        QVERIFY(!control<QFrame>(&w, "PanelTestComplete")->isVisible());
        QVERIFY(control<ReportView>(&w, "RichEditVerboseReport")->isVisible());
        QVERIFY(!control<ReportView>(&w, "RichEditCondensedReport")->isVisible());
        QVERIFY(control<QFrame>(&w, "PanelTop")->isEnabled());
        QVERIFY(control<QFrame>(&w, "PanelMainMenu")->isEnabled());
        // The main menu is enabled but stays closed until it is opened.
        QVERIFY(!control<QFrame>(&w, "PanelMainMenu")->isVisible());
        for (QToolButton *on :
             {control<QToolButton>(&w, "SpeedButtonReportView"), control<QToolButton>(&w, "SpeedButtonCloseReport"),
              control<QToolButton>(&w, "SpeedButtonSaveReport")})
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        for (QToolButton *off :
             {control<QToolButton>(&w, "SpeedButtonMainMenu"), control<QToolButton>(&w, "SpeedButtonStartTest"),
              control<QToolButton>(&w, "SpeedButtonCancelTest"), control<QToolButton>(&w, "SpeedButtonFailures")})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        QVERIFY(!control<QTimer>(&w, "TimerBeeper")->isActive());
    }

    // Two moments when the report views are hidden: after the run, behind the completion panel,
    // and mid-run, while the cancel question is shown.
    void nothingStaleWhereTheViewsWere_data()
    {
        QTest::addColumn<bool>("cancelQuestion");
        QTest::newRow("completion panel") << false;
        QTest::newRow("cancel question") << true;
    }
    void nothingStaleWhereTheViewsWere()
    {
        QFETCH(bool, cancelQuestion);
        // An HV unit over two laps, so the run is still going when command 2019 is sent.
        RunFixture f(unit("HV"));
        TFormMain &w = f.window();
        control<QLineEdit>(&w, "EditLaps")->setText("2");
        QString stale = "not looked at";
        // The operator action fires once: after ">2019" has been sent, while the question is not
        // yet shown and stale still holds its sentinel. It opens the question, grabs, then answers
        // No, so the run carries on to completion.
        f.operatorAction = [&] {
            if (!cancelQuestion || !f.commands().contains(">2019") ||
                control<QFrame>(&w, "PanelAbortTestQuestion")->isVisible() || stale != "not looked at")
                return;
            f.click(control<QToolButton>(&w, "SpeedButtonCancelTest"));
            stale = stalePixel(w);
            f.click(control<QToolButton>(&w, "SpeedButtonAbortTestNo"));
        };
        f.enterUnit(1);
        f.runTest();
        // In the completion-panel row the check happens only after the run has ended.
        if (!cancelQuestion)
            stale = stalePixel(w);

        QCOMPARE(f.mistakes.join(", "), QString());
        QVERIFY(control<QFrame>(&w, "PanelTestComplete")->isVisible());
        QCOMPARE(stale, QString());
    }

    // Each row pairs a model choice with a simulated unit and expects the commands after
    // identification, the number of key prompts, the first terse line after the header, the final
    // state and the failure status.
    void families_data()
    {
        QTest::addColumn<int>("modelIndex");
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<bool>("memoryKey");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("keyPrompts");
        QTest::addColumn<QString>("firstTerseLine");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("failureStatus");

        // Only a run that gets past the key check writes this line first; a cancelled run starts
        // its terse tail with the blank line "K  ".
        const QString keyLine = "K CMU Memory Key = Test key: NILO-0042";
        QTest::newRow("LV without the key option")
            << 0 << unit("LV") << false << QStringList{">9003"} + checkCommands(1002, 1022) << 0 << keyLine
            << "Completed"
            << "No failures";
        QTest::newRow("LV with the key option")
            << 0 << unit("LV") << true << QStringList{">9003"} + checkCommands(1002, 1023) << 1 << keyLine
            << "Completed"
            << "No failures";
        QTest::newRow("HV") << 1 << unit("HV") << false << QStringList{">1000", ">9004"} + checkCommands(2002, 2022)
                            << 0 << keyLine << "Completed"
                            << "No failures";
        QTest::newRow("HV with the key option")
            << 1 << unit("HV") << true << QStringList{">1000", ">9004"} + checkCommands(2002, 2023) << 1 << keyLine
            << "Completed"
            << "No failures";
        // An LV unit under the HV model stops after ">1000": no family commands, no checks, and
        // the run is cancelled with one failure.
        QTest::newRow("HV model, LV unit") << 1 << unit("LV") << false << QStringList{">1000"} << 0 << "K  "
                                           << "Canceled"
                                           << "Failure count = 1";
        // The CMU-212 family sends no key command and runs 3002 through 3023 whether or not the
        // key option is ticked.
        QTest::newRow("CMU-212: no key command, 3023 without the option")
            << 2 << unit("CMU-212") << false << QStringList{">1000"} + checkCommands(3002, 3023) << 0
            << "K SB#1 Valid Response Test" + QString(26, ' ') + " : Pass"
            << "Completed"
            << "No failures";
        QTest::newRow("CMU-212: never a key prompt")
            << 2 << unit("CMU-212") << true << QStringList{">1000"} + checkCommands(3002, 3023) << 0
            << "K SB#1 Valid Response Test" + QString(26, ' ') + " : Pass"
            << "Completed"
            << "No failures";
        QTest::newRow("CMU-212 model, LV unit") << 2 << unit("LV") << false << QStringList{">1000"} << 0 << "K  "
                                                << "Canceled"
                                                << "Failure count = 1";
        // With the option on but a key that does not match, the run stops right after ">9003",
        // before any check and before a key prompt.
        QTest::newRow("LV without the maker's key")
            << 0 << unit("LV", "KEY-0042") << true << QStringList{">9003"} << 0 << "K  "
            << "Canceled"
            << "Failure count = 1";
        QTest::newRow("HV without the maker's key")
            << 1 << unit("HV", "nilo") << false << QStringList{">1000", ">9004"} << 0 << "K  "
            << "Canceled"
            << "Failure count = 1";
    }
    // Runs each family row and checks the command stream, prompts, first terse line, status texts
    // and which panel is left on screen.
    void families()
    {
        QFETCH(int, modelIndex);
        QFETCH(Scenario, scenario);
        QFETCH(bool, memoryKey);
        QFETCH(QStringList, commands);
        QFETCH(int, keyPrompts);
        QFETCH(QString, firstTerseLine);
        QFETCH(QString, state);
        QFETCH(QString, failureStatus);

        RunFixture f(scenario);
        TFormMain &w = f.window();
        // The model list gets a third entry so that model index 2 can be chosen.
        control<QComboBox>(&w, "ComboBoxModel")->addItem("CMU-212");
        control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->setChecked(memoryKey);
        f.enterUnit(modelIndex);
        f.runTest();

        QCOMPARE(f.mistakes.join(", "), QString());
        // Power-down follows even the cancelled runs.
        QCOMPARE(f.commandsAfterIdentification(), commands + PowerDown);
        QCOMPARE(f.keyPrompts, keyPrompts);
        QCOMPARE(tail(control<ReportView>(&w, "RichEditCondensedReport")).value(0), firstTerseLine);
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), state);
        QCOMPARE(control<QLabel>(&w, "StaticTextVerboseFailureStatus")->text(), failureStatus);
        // Exactly one power-down dialog, whether the run completed or was cancelled.
        QCOMPARE(f.powerDownDialogs, 1);
        QCOMPARE(f.driver().openDevices(), 0);
        // Only a completed run shows the completion panel; otherwise the report stays on screen.
        QCOMPARE(control<QFrame>(&w, "PanelTestComplete")->isVisible(), state == "Completed");
        // The verbose report is visible exactly when the completion panel is not.
        QCOMPARE(control<ReportView>(&w, "RichEditVerboseReport")->isVisible(), state != "Completed");
    }

    // Two setup failures that stop a run before any check: a unit answering as the wrong model,
    // and a key that does not match.
    void setupErrorBlocks_data()
    {
        QTest::addColumn<int>("modelIndex");
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<QString>("reason");
        QTest::newRow("model mismatch") << 1 << unit("LV") << "CMU responds as CMU-2212-LV";
        QTest::newRow("key missing") << 0 << unit("LV", "none") << "Did not find the NILO test key in the CMU";
    }
    // Checks that a setup failure writes the same block into both reports and leaves the window
    // ready to review and save it.
    void setupErrorBlocks()
    {
        QFETCH(int, modelIndex);
        QFETCH(Scenario, scenario);
        QFETCH(QString, reason);
        RunFixture f(scenario);
        TFormMain &w = f.window();
        f.enterUnit(modelIndex);
        f.runTest();

        // The two reports share this block word for word; only the final summary line differs
        // between them.
        const QStringList block = {"K  ",
                                   "K Test Setup Error!!",
                                   "K  ",
                                   "K " + reason,
                                   "K  ",
                                   "R  -Test Result = Fail**",
                                   "K  ",
                                   "K ",
                                   "K Testing not completed: Mar 05 2021 02:07 pm"};
        QCOMPARE(tail(control<ReportView>(&w, "RichEditVerboseReport")), block + QStringList{"R Failure count = 1"});
        QCOMPARE(tail(control<ReportView>(&w, "RichEditCondensedReport")),
                 block + QStringList{"R Failures were found"});
        // Asked without isEnabledTo: PanelTop is enabled again after a setup error, so the button
        // is usable as it stands.
        QVERIFY(control<QToolButton>(&w, "SpeedButtonFailures")->isEnabled());
        // Ends like a cancellation, but nobody cancelled.
        QVERIFY(!f.runLog().contains("Test Canceled"));
        QVERIFY(f.runLog().endsWith("Testing not completed: , Error Count = 1, Mar 05 2021 02:07 pm\r\n\r\n"));
        QVERIFY(control<QFrame>(&w, "PanelTop")->isEnabled());
        for (QToolButton *on :
             {control<QToolButton>(&w, "SpeedButtonReportView"), control<QToolButton>(&w, "SpeedButtonCloseReport"),
              control<QToolButton>(&w, "SpeedButtonSaveReport")})
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        // Cancel is no longer offered because the run has already ended.
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonCancelTest")->isEnabled());
    }

    // The diagnostics tick indices map onto the check commands: LV index i sends 1002 + i (17
    // gives 1019) and HV sends 2002 + i (3 gives 2005). Index 21 sends its command only when the
    // key option is on.
    void diagnostics_data()
    {
        QTest::addColumn<int>("modelIndex");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<bool>("memoryKey");
        QTest::addColumn<QStringList>("checks");
        QTest::addColumn<int>("keyPrompts");

        QList<int> all;
        // All 22 indices, 0 to 21; with the option off the last one adds no command, so the run
        // stops at 1022.
        for (int i = 0; i < 22; ++i)
            all << i;
        QTest::newRow("only Fault Ignore") << 0 << QList<int>{17} << false << QStringList{">1019"} << 0;
        QTest::newRow("nothing ticked") << 0 << QList<int>{} << true << QStringList{} << 0;
        QTest::newRow("memory key ticked, option off") << 0 << QList<int>{21} << false << QStringList{} << 0;
        QTest::newRow("memory key ticked, option on") << 0 << QList<int>{21} << true << QStringList{">1023"} << 1;
        QTest::newRow("option on, memory key not ticked") << 0 << QList<int>{0} << true << QStringList{">1002"} << 0;
        QTest::newRow("HV memory key with the option")
            << 1 << QList<int>{3, 21} << true << QStringList{">2005", ">2023"} << 1;
        QTest::newRow("all 22, option off") << 0 << all << false << checkCommands(1002, 1022) << 0;
    }
    void diagnostics()
    {
        QFETCH(int, modelIndex);
        QFETCH(QList<int>, ticked);
        QFETCH(bool, memoryKey);
        QFETCH(QStringList, checks);
        QFETCH(int, keyPrompts);

        // Row index 0 runs an LV unit; every other index runs an HV unit.
        RunFixture f(unit(modelIndex == 0 ? "LV" : "HV"));
        TFormMain &w = f.window();
        // Ticked while Certification still enables it: Diagnostics disables the box, its tick still counts.
        control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->setChecked(memoryKey);
        tickDiagnostics(w, ticked);
        // Judged relative to the settings panel, so the check covers the box alone and not an
        // ancestor.
        QVERIFY(
            !control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->isEnabledTo(control<QFrame>(&w, "PanelTestSettings")));
        f.enterUnit(modelIndex);
        f.runTest();

        // The family's lead-in commands: LV sends ">9003"; HV sends ">1000" and ">9004".
        const QStringList prefix = modelIndex == 0 ? QStringList{">9003"} : QStringList{">1000", ">9004"};
        QCOMPARE(f.mistakes.join(", "), QString());
        QCOMPARE(f.commandsAfterIdentification(), prefix + checks + PowerDown);
        QCOMPARE(f.keyPrompts, keyPrompts);
        // Both reports open with the diagnostics title instead of the certification one.
        for (ReportView *view :
             {control<ReportView>(&w, "RichEditVerboseReport"), control<ReportView>(&w, "RichEditCondensedReport")})
            QCOMPARE(view->lineText(0), QStringLiteral("ZAD Cabinet Monitor Unit (CMU) Diagnostics Test Report"));
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), QStringLiteral("Completed"));
        QVERIFY(control<QLabel>(&w, "StaticTextPass")->isVisible());
        QVERIFY(f.runLog().contains("Test Type 1\r\n"));
    }

    // With the key option on and indices 20 and 21 ticked, the run is 1022 then 1023; the cancel
    // question is opened during 1022 and the key prompt then arrives for 1023.
    void keyPromptWhileCancelQuestionOpen()
    {
        // The prompt closes an open cancel question unanswered and holds the top bar until OK.
        RunFixture f;
        TFormMain &w = f.window();
        control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->setChecked(true);
        tickDiagnostics(w, {20, 21});
        bool asked = false;
        bool topBarHeld = true;
        // The fixture does not answer the prompt itself; the operator action below clicks its
        // button and counts it.
        f.answerKeyPrompt = false;
        f.operatorAction = [&] {
            // The cancel question is opened once, as soon as ">1022" has been sent.
            if (!asked && f.commands().contains(">1022")) {
                asked = true;
                f.click(control<QToolButton>(&w, "SpeedButtonCancelTest"));
            }
            if (control<QFrame>(&w, "PanelCabinetMemoryKeyPrompt")->isVisible()) {
                const QPoint placed(w.width() / 2 - control<QFrame>(&w, "PanelCabinetMemoryKeyPrompt")->width() / 2,
                                    40);
                // topBarHeld is ANDed over every call that sees the prompt, so one bad moment
                // anywhere keeps it false.
                topBarHeld = topBarHeld && !control<QFrame>(&w, "PanelTop")->isEnabled() &&
                             !control<QFrame>(&w, "PanelAbortTestQuestion")->isVisible() &&
                             !control<ReportView>(&w, "RichEditVerboseReport")->isVisible() &&
                             control<QFrame>(&w, "PanelCabinetMemoryKeyPrompt")->pos() == placed;
                f.click(control<QToolButton>(&w, "SpeedButtonCabinetMemoryKeyInserted"));
                ++f.keyPrompts;
            }
        };
        f.enterUnit(0);
        f.runTest();

        QCOMPARE(f.mistakes.join(", "), QString());
        QVERIFY(asked);
        QCOMPARE(f.keyPrompts, 1);
        QVERIFY(topBarHeld);
        // The question was closed without an answer, so nothing was cancelled and 1023 still ran.
        QCOMPARE(f.commandsAfterIdentification(), QStringList({">9003", ">1022", ">1023"}) + PowerDown);
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), QStringLiteral("Completed"));
    }

    // The laps field as typed, the lap headers expected in each report, and how many times check
    // 1019 runs.
    void laps_data()
    {
        QTest::addColumn<QString>("laps");
        QTest::addColumn<QStringList>("lapHeaders");
        QTest::addColumn<int>("checks");
        QTest::newRow("one lap: no lap header") << "1" << QStringList{} << 1;
        QTest::newRow("three laps") << "3" << QStringList{"Lap 1 of 3", "Lap 2 of 3", "Lap 3 of 3"} << 3;
        // The header repeats the field's text: "02" is written as "of 02" while the run still
        // makes two laps.
        QTest::newRow("the field's text as it is") << "02" << QStringList{"Lap 1 of 02", "Lap 2 of 02"} << 2;
        // Zero laps runs no check, writes no header and leaves the lap status as six blanks.
        QTest::newRow("no laps") << "0" << QStringList{} << 0;
    }
    void laps()
    {
        QFETCH(QString, laps);
        QFETCH(QStringList, lapHeaders);
        QFETCH(int, checks);
        RunFixture f;
        TFormMain &w = f.window();
        tickDiagnostics(w, {17});
        control<QLineEdit>(&w, "EditLaps")->setText(laps);
        f.enterUnit(0);
        f.runTest();

        // Only index 17 is ticked, so the number of times ">1019" appears equals the number of
        // laps run.
        QCOMPARE(f.commandsAfterIdentification().count(">1019"), checks);
        for (ReportView *view :
             {control<ReportView>(&w, "RichEditVerboseReport"), control<ReportView>(&w, "RichEditCondensedReport")}) {
            const QStringList lines = tail(view);
            QStringList headers;
            for (int i = 0; i < lines.size(); ++i) {
                // Report lines start with a colour letter and a space, so mid(2) leaves the header
                // text; each header must be followed by a blank line.
                if (lines.at(i).startsWith("K Lap ")) {
                    headers << lines.at(i).mid(2);
                    QCOMPARE(lines.value(i + 1), QStringLiteral("K  "));
                }
            }
            QCOMPARE(headers, lapHeaders);
        }
        // After the run, the lap status shows the last lap against the field's text, for example
        // "Lap 2 of 02".
        const QString lastLap = checks == 0 ? QString(6, ' ') : QStringLiteral("Lap %1 of %2").arg(checks).arg(laps);
        QCOMPARE(control<QLabel>(&w, "StaticTextLapStatus")->text(), lastLap);
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), QStringLiteral("Completed"));
    }

    // Two laps of 1002, 1007 and 1022 against a scenario that fails 1007 and 1022, checked through
    // the per-check signal, the golden files, the status colours and the writing colour left at
    // the end.
    void failingDiagnosticsTwoLaps()
    {
        // Failures in 1007 and in 1022, the last check of each lap: the writing colour carries into the next
        // lap header and into the completion block.
        RunFixture f(failingSevenAndTwentyTwo());
        TFormMain &w = f.window();
        // The lambda below appends a copy of each result, so results lists the checks in the order
        // they finished.
        enterDiagnosticsTwoLaps(f);
        QList<CheckResult> results;
        QObject::connect(&w.runDocument(), &RunDocument::checkFinished, [&](const CheckResult &r) { results << r; });
        f.runTest();

        QCOMPARE(f.commandsAfterIdentification(),
                 QStringList({">9003", ">1002", ">1007", ">1022", ">1002", ">1007", ">1022"}) + PowerDown);
        // Each verdict names its lap, check and command, and points at the check's own lines in the verbose report.
        const QStringList verbose = RunFixture::dump(control<ReportView>(&w, "RichEditVerboseReport"));
        QStringList verdicts;
        for (const CheckResult &r : results) {
            // Written as lap (counted from 0), check index, command and passed (1 or 0); the check
            // index is the command minus 1000, for example 7 for 1007.
            verdicts << QStringLiteral("%1 %2 %3 %4").arg(r.lap).arg(r.checkIndex).arg(r.command).arg(r.passed);
            QVERIFY(r.verboseLineCount > 0);
            // The check's own slice of the verbose dump, taken with the line numbers from its
            // result.
            const QString lines = verbose.mid(r.firstVerboseLine, r.verboseLineCount).join('\n');
            QCOMPARE(lines.contains("Fail**"), !r.passed);
            QVERIFY2(lines.contains(r.name), qPrintable(lines + " / " + r.name));
            // The line just before the slice must not hold "Test", which would mean the check's
            // name line had been left outside it.
            QVERIFY(!verbose.value(r.firstVerboseLine - 1).contains("Test"));
        }
        QCOMPARE(verdicts,
                 QStringList({"0 2 1002 1", "0 7 1007 0", "0 22 1022 0", "1 2 1002 1", "1 7 1007 0", "1 22 1022 0"}));
        compareWithGolden(f, "diagnostics-fail-two-laps.txt");
        if (QTest::currentTestFailed())
            return;

        QVERIFY(control<QLabel>(&w, "StaticTextFail")->isVisible());
        QVERIFY(!control<QLabel>(&w, "StaticTextPass")->isVisible());
        QVERIFY(control<QToolButton>(&w, "SpeedButtonFailures")->isEnabledTo(control<QFrame>(&w, "PanelTop")));
        // Two failing checks in each of two laps give four.
        QCOMPARE(control<QLabel>(&w, "StaticTextVerboseFailureStatus")->text(), QStringLiteral("Failure count = 4"));
        QCOMPARE(control<QLabel>(&w, "StaticTextVerboseFailureStatus")->palette().color(QPalette::WindowText),
                 QColor(Qt::red));
        QCOMPARE(control<QLabel>(&w, "StaticTextTerseFailureStatus")->text(), QStringLiteral("Failures found"));
        QCOMPARE(control<QLabel>(&w, "StaticTextTerseFailureStatus")->palette().color(QPalette::WindowText),
                 QColor(Qt::red));
        // The run log ends with the final count of four.
        QVERIFY(f.runLog().endsWith("Testing Completed: , Error Count = 4, 05 Mar 2021 14:07\r\n\r\n"));
        // Black again after the failure summary.
        QCOMPARE(control<ReportView>(&w, "RichEditCondensedReport")->writingColour(), QColor(Qt::black));
        QCOMPARE(control<ReportView>(&w, "RichEditVerboseReport")->writingColour(), QColor(Qt::black));
    }

    // Result lines for check 1019 and how they come out: the reply lines, the expected verbose
    // lines, the single terse line and the failure count.
    void resultLines_data()
    {
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<QStringList>("verbose");
        QTest::addColumn<QString>("terse");
        QTest::addColumn<int>("failures");

        // The terse line pads the check name to 50 columns and then adds " : Pass" or " : Fail**";
        // "Fault Ignore Test" is 17 characters, so 33 blanks follow it.
        const QString blanks50(50, ' ');
        const QString named = "Fault Ignore Test" + QString(33, ' ');
        // The "%r" prefix is removed and the trailing blank and carriage return are trimmed; with
        // no name line the terse name is 50 blanks.
        QTest::newRow("no name: 50 blanks") << QList<QByteArray>{"%r   value 12   Pass \r"}
                                            << QStringList{"K    value 12   Pass"} << "K " + blanks50 + " : Pass" << 0;
        QTest::newRow("a line with neither marker is ignored")
            << QList<QByteArray>{"noise Test Fail**", "%rFault Ignore Test"} << QStringList{"K Fault Ignore Test"}
            << "K " + named + " : Pass" << 0;
        QTest::newRow("neither Test nor Fail**: black, no change")
            << QList<QByteArray>{"%rFault Ignore Test", "%r   12.5 V"}
            << QStringList{"K Fault Ignore Test", "K    12.5 V"} << "K " + named + " : Pass" << 0;
        // Each failing line adds one to the count and turns red, and the terse line turns red as
        // well.
        QTest::newRow("two failing lines count twice")
            << QList<QByteArray>{"%rFault Ignore Test", "%r   a Fail**", "%r   b Fail**"}
            << QStringList{"K Fault Ignore Test", "R    a Fail**", "R    b Fail**"} << "R " + named + " : Fail**" << 2;
        QTest::newRow("the last name wins")
            << QList<QByteArray>{"%rFirst Test", "%rSecond Test"} << QStringList{"K First Test", "K Second Test"}
            << "K Second Test" + QString(39, ' ') + " : Pass" << 0;
        // A line with both "Test" and "Fail**" serves as the name, whole, and also fails the
        // check.
        QTest::newRow("both markers on one line")
            << QList<QByteArray>{"%rFault Ignore Test Fail** %z"} << QStringList{"R Fault Ignore Test Fail** %z"}
            << "R " + QString("Fault Ignore Test Fail** %z").leftJustified(50) + " : Fail**" << 1;
        const QString longName = "Fault Ignore Test with a name far longer than fifty chars";
        // No truncation: a name longer than 50 characters is written out in full, with no padding.
        QTest::newRow("a longer name is written whole")
            << QList<QByteArray>{"%r" + longName.toLatin1()} << QStringList{"K " + longName}
            << "K " + longName + " : Pass" << 0;
    }
    void resultLines()
    {
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QStringList, verbose);
        QFETCH(QString, terse);
        QFETCH(int, failures);

        Scenario scenario;
        // Only 1019 has scripted replies; the 0 is passed to the CheckScript as it stands.
        scenario.checks.insert(1019, CheckScript{replies, 0});
        RunFixture f(scenario);
        TFormMain &w = f.window();
        tickDiagnostics(w, {17});
        f.enterUnit(0);
        f.runTest();

        // The verbose tail holds two key lines, then the check's lines, then three completion
        // lines; the slice below keeps only the check's lines.
        const int keyLines = 2;
        const int completionLines = 3;
        const QStringList verboseTail = tail(control<ReportView>(&w, "RichEditVerboseReport"));
        QCOMPARE(verboseTail.mid(keyLines, verboseTail.size() - keyLines - completionLines), verbose);
        const QStringList terseTail = tail(control<ReportView>(&w, "RichEditCondensedReport"));
        // The terse report has exactly one line for the check, between the key lines and the
        // completion lines.
        QCOMPARE(terseTail.size(), keyLines + 1 + completionLines);
        QCOMPARE(terseTail.at(keyLines), terse);
        const QString status = failures == 0 ? "No failures" : QStringLiteral("Failure count = %1").arg(failures);
        QCOMPARE(control<QLabel>(&w, "StaticTextVerboseFailureStatus")->text(), status);
    }

    void checkWithoutEndCountsAsFailed()
    {
        // The tester names the check, then falls silent for good: the check never ends, so it must not pass.
        Scenario scenario;
        // The tester sends one line of 1019 and then nothing more.
        scenario.stallCommand = 1019;
        scenario.stallAfterLines = 1;
        RunFixture f(scenario);
        TFormMain &w = f.window();
        tickDiagnostics(w, {17});
        f.enterUnit(0);
        f.runTest();

        const QStringList terseTail = tail(control<ReportView>(&w, "RichEditCondensedReport"));
        // A field width of -50 left-justifies the name to 50 columns, the same padding the terse
        // report uses.
        QCOMPARE(terseTail.at(2), QStringLiteral("R %1 : Fail**").arg("Fault Ignore Test", -50));
        QCOMPARE(control<QLabel>(&w, "StaticTextVerboseFailureStatus")->text(), QStringLiteral("Failure count = 1"));
        QVERIFY(control<QLabel>(&w, "StaticTextFail")->isVisible() &&
                !control<QLabel>(&w, "StaticTextPass")->isVisible());
    }
};

// Creates the application object and runs every slot of the class; the moc include is needed
// because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRunSequence)
#include "tst_runsequence.moc"
