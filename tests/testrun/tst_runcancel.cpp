// Runs that end early: the cancel question, a tester that vanishes, and the window closed mid-run.
#include "app/tformmain.h"
#include "golden.h"
#include "reports/ui/reportview.h"
#include "runfixture.h"
#include "tests/ui/controlfinder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
// The three power-down commands that these tests expect at the tail of the commands sent, after
// the checks or after the abort.
const QStringList PowerDown = {">1001", ">2001", ">3001"};

// Gives the commands ">first" through ">last" inclusive. For example, checkCommands(1002, 1005)
// gives >1002, >1003, >1004 and >1005. When first is greater than last, the list is empty.
QStringList checkCommands(int first, int last)
{
    QStringList commands;
    for (int command = first; command <= last; ++command)
        commands << QStringLiteral(">%1").arg(command);
    return commands;
}

} // namespace

// Each test drives a RunFixture run against a simulated unit and plays the operator from
// operatorAction at a chosen command. It then checks the commands the tester received, the state
// of the window's controls, the run log and the report files.
class TestRunCancel : public QObject
{
    Q_OBJECT

private slots:
    void cancelThenNo()
    {
        // A reference run without any operator action, in its own scope so that its fixture is
        // gone before the second one is made. Its reports are what answering No must leave
        // unchanged.
        QStringList untouched;
        {
            RunFixture f;
            f.enterUnit(0);
            f.runTest();
            untouched = f.reports();
        }
        RunFixture f;
        TFormMain &w = f.window();
        bool questionShown = false;
        bool answered = false;
        // The panel's state is sampled inside the action while the question is up; after runTest
        // returns it would be hidden again either way.
        f.operatorAction = once(f, ">1007", [&] {
            f.click(control<QToolButton>(&w, "SpeedButtonCancelTest"));
            // The question is expected centred horizontally at y = 50. For example, an 800-wide
            // window and a 300-wide panel give (250, 50).
            const QPoint placed(w.width() / 2 - control<QFrame>(&w, "PanelAbortTestQuestion")->width() / 2, 50);
            questionShown = control<QFrame>(&w, "PanelAbortTestQuestion")->isVisible() &&
                            control<QFrame>(&w, "PanelAbortTestQuestion")->pos() == placed &&
                            !control<QFrame>(&w, "PanelTop")->isEnabled() &&
                            !control<ReportView>(&w, "RichEditVerboseReport")->isVisible() &&
                            !control<ReportView>(&w, "RichEditCondensedReport")->isVisible();
            // No must hide the question, enable the top panel again, show the report and keep
            // Cancel usable, so the run can go on.
            f.click(control<QToolButton>(&w, "SpeedButtonAbortTestNo"));
            answered = !control<QFrame>(&w, "PanelAbortTestQuestion")->isVisible() &&
                       control<QFrame>(&w, "PanelTop")->isEnabled() &&
                       control<ReportView>(&w, "RichEditVerboseReport")->isVisible() &&
                       control<QToolButton>(&w, "SpeedButtonCancelTest")->isEnabled();
        });
        f.enterUnit(0);
        f.runTest();

        QCOMPARE(f.mistakes.join(", "), QString());
        QVERIFY(questionShown);
        QVERIFY(answered);
        // No abort "a" appears: every check from 1002 to 1022 is sent, then the power-down.
        QCOMPARE(f.commandsAfterIdentification(), QStringList{">9003"} + checkCommands(1002, 1022) + PowerDown);
        QCOMPARE(f.reports(), untouched);
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), QStringLiteral("Completed"));
        QVERIFY(!f.runLog().contains("Test Canceled"));
    }

    // Yes at >1007 stops the run after that check: the tester receives the abort "a", then the
    // power-down, and the run ends as Canceled.
    void cancelThenYes()
    {
        RunFixture f;
        TFormMain &w = f.window();
        f.operatorAction = once(f, ">1007", [&] {
            f.click(control<QToolButton>(&w, "SpeedButtonCancelTest"));
            f.click(control<QToolButton>(&w, "SpeedButtonAbortTestYes"));
        });
        f.enterUnit(0, "C-1");
        f.runTest();

        QCOMPARE(f.mistakes.join(", "), QString());
        QCOMPARE(f.commandsAfterIdentification(),
                 QStringList{">9003"} + checkCommands(1002, 1007) + QStringList{"a"} + PowerDown);
        // Exactly one power-down dialog is shown, and >1001 had not been sent when it appeared, so
        // the dialog precedes the power-down commands.
        QCOMPARE(f.powerDownDialogs, 1);
        QVERIFY(!f.commandsAtDialog.contains(">1001"));
        QCOMPARE(f.driver().openDevices(), 0);
        compareWithGolden(f, "cancelled.txt");
        // compareWithGolden fails inside a helper, which cannot return from this slot. The check
        // stops here so that later comparisons don't add failures to a run already known wrong.
        if (QTest::currentTestFailed())
            return;
        // Error Count = 1 is the cancel inside a check: closingMidRun shows the same cancel
        // counting one failure.
        QCOMPARE(f.runLog(), QByteArray("\r\nTest Started Mar 05 2021 02:07 pm\r\n"
                                        "Model: CMU2212-LV, Mfg: , SN: C-1, Test Type 0\r\n"
                                        "Test Canceled\r\n"
                                        "Testing not completed: , Error Count = 1, Mar 05 2021 02:07 pm\r\n\r\n"));

        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), QStringLiteral("Canceled"));
        QVERIFY(!control<QFrame>(&w, "PanelTestComplete")->isVisible());
        QVERIFY(control<ReportView>(&w, "RichEditVerboseReport")->isVisible());
        QVERIFY(control<QFrame>(&w, "PanelTop")->isEnabled());
        QVERIFY(control<QFrame>(&w, "PanelMainMenu")->isEnabled());
        // After a cancel, the report buttons are enabled while the main menu, start and cancel
        // buttons stay disabled. Each failing check names its button.
        for (QToolButton *on :
             {control<QToolButton>(&w, "SpeedButtonReportView"), control<QToolButton>(&w, "SpeedButtonCloseReport"),
              control<QToolButton>(&w, "SpeedButtonSaveReport"), control<QToolButton>(&w, "SpeedButtonFailures")})
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        for (QToolButton *off :
             {control<QToolButton>(&w, "SpeedButtonMainMenu"), control<QToolButton>(&w, "SpeedButtonStartTest"),
              control<QToolButton>(&w, "SpeedButtonCancelTest")})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        QCOMPARE(control<QLabel>(&w, "StaticTextVerboseFailureStatus")->text(), QStringLiteral("Failure count = 1"));
    }

    void cancelOutsideACheck_data()
    {
        // Each row confirms the question at one command outside the checks. It gives the commands
        // expected before the power-down, the status label at the end and the error count the log
        // ends with.
        QTest::addColumn<int>("modelIndex");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QString>("cancelAt");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("failures");

        // Confirmed before the run resets its flag: overwritten, the run goes on.
        QTest::newRow("during identification")
            << 0 << QList<int>{0, 1} << ">9000" << QStringList{">9003", ">1002", ">1003"} << "Completed" << 0;
        // Confirmed during the model check: noticed at the first read inside the first check.
        QTest::newRow("during the model check")
            << 1 << QList<int>{0, 1} << ">1000" << QStringList{">1000", ">9004", ">2002", "a"} << "Canceled" << 1;
        // With no check to run the run still ends as not completed, without the cancel line.
        QTest::newRow("model check, nothing ticked")
            << 1 << QList<int>{} << ">1000" << QStringList{">1000", ">9004"} << "Canceled" << 0;
    }
    void cancelOutsideACheck()
    {
        QFETCH(int, modelIndex);
        QFETCH(QList<int>, ticked);
        QFETCH(QString, cancelAt);
        QFETCH(QStringList, commands);
        QFETCH(QString, state);
        QFETCH(int, failures);

        Scenario scenario;
        // The simulated unit matches the model the operator enters: index 0 with LV, otherwise HV.
        scenario.unit = modelIndex == 0 ? "LV" : "HV";
        RunFixture f(scenario);
        TFormMain &w = f.window();
        tickDiagnostics(w, ticked);
        f.operatorAction = once(f, cancelAt, [&] {
            f.click(control<QToolButton>(&w, "SpeedButtonCancelTest"));
            f.click(control<QToolButton>(&w, "SpeedButtonAbortTestYes"));
        });
        f.enterUnit(modelIndex);
        f.runTest();

        QCOMPARE(f.mistakes.join(", "), QString());
        QCOMPARE(f.commandsAfterIdentification(), commands + PowerDown);
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), state);
        // The log always gets "Test Canceled", even in the row where the flag was overwritten and
        // the run completed.
        QVERIFY(f.runLog().contains("Test Canceled\r\n"));
        // For example, the model-check row must end its log with "Testing not completed: , Error
        // Count = 1, Mar 05 2021 02:07 pm" and CR LF twice.
        const QString prefix = state == "Completed" ? "Testing Completed: " : "Testing not completed: ";
        QVERIFY(f.runLog().endsWith(
            QStringLiteral("%1, Error Count = %2, Mar 05 2021 02:07 pm\r\n\r\n").arg(prefix).arg(failures).toLatin1()));
        // The red cancel line is in the verbose report only in the row with one failure. The
        // completed run and the run with nothing ticked have none.
        const bool cancelLine =
            f.dump(control<ReportView>(&w, "RichEditVerboseReport")).contains("R Test Canceled: Fail**");
        QCOMPARE(cancelLine, failures == 1);
        // The question's own effects stay even when the run went on.
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonCancelTest")->isEnabledTo(control<QFrame>(&w, "PanelTop")));
        // isEnabledTo(PanelTop) reads each button's own enabled state up to the top panel. These
        // checks hold whether or not the panel itself is enabled at the end.
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonStartTest")->isEnabledTo(control<QFrame>(&w, "PanelTop")));
        QVERIFY(control<QToolButton>(&w, "SpeedButtonSaveReport")->isEnabledTo(control<QFrame>(&w, "PanelTop")));
    }

    void unpluggedTester_data()
    {
        QTest::addColumn<int>("modelIndex");
        QTest::addColumn<int>("leavesAt");
        QTest::addColumn<QStringList>("commands");
        // leavesAt is the command at which the simulated tester disconnects. The commands that
        // reach it end with that command, and nothing after it, not even the power-down, arrives.
        QTest::newRow("inside a check") << 0 << 1005 << (QStringList{">9003"} + checkCommands(1002, 1005));
        QTest::newRow("at the model check") << 1 << 1000 << QStringList{">1000"};
        QTest::newRow("at the key read") << 0 << 9003 << QStringList{">9003"};
    }
    void unpluggedTester()
    {
        QFETCH(int, modelIndex);
        QFETCH(int, leavesAt);
        QFETCH(QStringList, commands);

        Scenario scenario;
        scenario.unit = modelIndex == 0 ? "LV" : "HV";
        scenario.disconnectCommand = leavesAt;
        RunFixture f(scenario);
        TFormMain &w = f.window();
        f.enterUnit(modelIndex);
        f.runTest();

        // The commands written after the tester has gone never reach it.
        QCOMPARE(f.commandsAfterIdentification(), commands);
        // In both reports the red "not responding" line must be followed by a black blank line and
        // then the not-completed line. lost > 0 also fails when the line is missing (-1).
        for (ReportView *view :
             {control<ReportView>(&w, "RichEditVerboseReport"), control<ReportView>(&w, "RichEditCondensedReport")}) {
            const QStringList lines = f.dump(view);
            const int lost = lines.indexOf("R VEKO not responding!");
            QVERIFY2(lost > 0, qPrintable(view->objectName()));
            QCOMPARE(lines.mid(lost + 1, 2), QStringList({"K ", "K Testing not completed: Mar 05 2021 02:07 pm"}));
        }
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), QStringLiteral("Canceled"));
        // The lost tester counts as one failure, both in the verbose status and in the log's error
        // count.
        QCOMPARE(control<QLabel>(&w, "StaticTextVerboseFailureStatus")->text(), QStringLiteral("Failure count = 1"));
        QVERIFY(f.runLog().endsWith("Testing not completed: , Error Count = 1, Mar 05 2021 02:07 pm\r\n\r\n"));
        QCOMPARE(f.powerDownDialogs, 1);
        QCOMPARE(f.driver().openDevices(), 0);
        // The last-report files are still written for the cut-short run, with CR LF line ends.
        QVERIFY(f.fileBytes("lastreport_verbose.txt").contains("VEKO not responding!\r\n"));
        QVERIFY(f.fileBytes("lastreport_terse.txt").contains("VEKO not responding!\r\n"));
        // Ended at once, not after thousands of empty passes.
        QVERIFY2(f.pump().elapsedMs() < 60 * 1000, qPrintable(QString::number(f.pump().elapsedMs())));
    }

    void closingMidRun_data()
    {
        // closeAt is either a command that triggers the close or "prompt" for the cabinet memory
        // key prompt. closeEntry says whether the close also logs "Software closed" and saves
        // settings.txt.
        QTest::addColumn<bool>("memoryKey");
        QTest::addColumn<QString>("closeAt");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("closeEntry");

        QTest::newRow("inside a check") << false << ">1007"
                                        << QStringList{">9003"} + checkCommands(1002, 1007) + QStringList{"a"} << 1
                                        << false;
        // Only this row enables the memory key, so that the prompt appears. Closing there leaves
        // all checks sent with no failure and no abort.
        QTest::newRow("at the key prompt")
            << true << "prompt" << QStringList{">9003"} + checkCommands(1002, 1022) << 0 << false;
        // Before the progress timer runs the close rule logs and saves as usual; the run still stops.
        QTest::newRow("during identification") << false << ">9000" << QStringList{} << 0 << true;
    }
    void closingMidRun()
    {
        QFETCH(bool, memoryKey);
        QFETCH(QString, closeAt);
        QFETCH(QStringList, commands);
        QFETCH(int, failures);
        QFETCH(bool, closeEntry);

        RunFixture f;
        TFormMain &w = f.window();
        control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->setChecked(memoryKey);
        // The fixture must not answer the prompt, so the window is still waiting at it when the
        // action closes it.
        f.answerKeyPrompt = false;
        if (closeAt == "prompt") {
            // Not wrapped in once: each time it is called, the action looks at the prompt, and it
            // closes only while the prompt is shown and the window is still open.
            f.operatorAction = [&] {
                if (control<QFrame>(&w, "PanelCabinetMemoryKeyPrompt")->isVisible() && w.isVisible())
                    w.close();
            };
        } else {
            f.operatorAction = once(f, closeAt, [&] { w.close(); });
        }
        f.enterUnit(0);
        f.runTest();

        QCOMPARE(f.mistakes.join(", "), QString());
        QVERIFY(!w.isVisible());
        // The power-down commands still go out, but a closed window shows no power-down dialog.
        QCOMPARE(f.commandsAfterIdentification(), commands + PowerDown);
        QCOMPARE(f.powerDownDialogs, 0);
        QCOMPARE(f.driver().openDevices(), 0);
        // The progress timer is stopped, so nothing drives the run once the window is gone.
        QVERIFY(!control<QTimer>(&w, "TimerTesting")->isActive());
        QVERIFY(!control<QFrame>(&w, "PanelCabinetMemoryKeyPrompt")->isVisible());
        QCOMPARE(f.runLog().contains("Software closed"), closeEntry);
        QCOMPARE(QFile::exists(f.folder() + "settings.txt"), closeEntry);
        QVERIFY(!f.runLog().contains("Test Canceled"));
        QVERIFY(f.runLog().endsWith(
            QStringLiteral("Testing not completed: , Error Count = %1, Mar 05 2021 02:07 pm\r\n\r\n")
                .arg(failures)
                .toLatin1()));
        const QByteArray stored = f.fileBytes("lastreport_verbose.txt");
        // The saved verbose report holds the cancel line only when the close came inside a check.
        // It ends with "No failures" or "Failure count = 1" to match.
        QCOMPARE(stored.contains("\r\n\r\nTest Canceled: Fail**\r\n"), failures == 1);
        QVERIFY(stored.endsWith("Testing not completed: Mar 05 2021 02:07 pm\r\n" +
                                QByteArray(failures == 0 ? "No failures" : "Failure count = 1") + "\r\n"));
        QVERIFY(f.fileBytes("lastreport_terse.txt").contains("Testing not completed: "));
    }

    void focusStaysOffTheStatusFields_data()
    {
        // An empty focusAtTheEnd only requires that neither status field holds focus; a name
        // requires that widget to have it.
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("focusAtTheEnd");
        QTest::newRow("cancel question answered No, completion panel") << false << "";
        QTest::newRow("cancel question answered Yes") << true << "RichEditVerboseReport";
    }
    void focusStaysOffTheStatusFields()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, focusAtTheEnd);
        RunFixture f;
        TFormMain &w = f.window();
        // The focus widget is read from the application, so the window must be active before focus
        // means anything here.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const auto focused = [] {
            QWidget *widget = QApplication::focusWidget();
            return widget ? widget->objectName() : QString();
        };
        const QStringList statusFields = {"EditTerseSavedStatus", "EditVerboseSavedStatus"};
        QString focusDuringQuestion = "not asked";
        f.operatorAction = once(f, ">1007", [&] {
            f.click(control<QToolButton>(&w, "SpeedButtonCancelTest"));
            // Processing events lets the focus changes from showing the question take effect
            // before the focus is read.
            QCoreApplication::processEvents();
            focusDuringQuestion = focused();
            f.click(cancel ? control<QToolButton>(&w, "SpeedButtonAbortTestYes")
                           : control<QToolButton>(&w, "SpeedButtonAbortTestNo"));
        });
        f.enterUnit(0);
        f.runTest();

        QCOMPARE(f.mistakes.join(", "), QString());
        QVERIFY2(!statusFields.contains(focusDuringQuestion), qPrintable(focusDuringQuestion));
        // Only the run answered No reaches the completion panel.
        QCOMPARE(control<QFrame>(&w, "PanelTestComplete")->isVisible(), !cancel);
        QVERIFY2(!statusFields.contains(focused()), qPrintable(focused()));
        if (!focusAtTheEnd.isEmpty())
            QCOMPARE(focused(), focusAtTheEnd);
    }

    void closingAtTheEndOfARun_data()
    {
        // closeAt picks when the window closes: while the power-down dialog runs, with the
        // completion panel still up, or after its OK. Only the last one writes the close entry and
        // the settings.
        QTest::addColumn<QString>("closeAt");
        QTest::addColumn<bool>("closeEntry");
        QTest::newRow("power-down dialog") << "dialog" << false;
        QTest::newRow("completion panel") << "panel" << false;
        QTest::newRow("after the completion panel's OK") << "report" << true;
    }
    void closingAtTheEndOfARun()
    {
        QFETCH(QString, closeAt);
        QFETCH(bool, closeEntry);
        RunFixture f;
        TFormMain &w = f.window();
        const auto answer = f.dialogs().execAnswer;
        // The previous answer is copied into the lambda, so the replacement closes the window
        // first and then still answers the dialog as before.
        f.dialogs().execAnswer = [&w, answer, closeAt](QDialog *dialog) {
            if (closeAt == "dialog")
                w.close();
            return answer(dialog);
        };
        f.enterUnit(0);
        f.runTest();
        if (closeAt == "report")
            f.click(control<QToolButton>(&w, "SpeedButtonTestCompleted"));
        if (closeAt != "dialog")
            w.close();

        QCOMPARE(f.mistakes.join(", "), QString());
        QVERIFY(!w.isVisible());
        // mid(22) skips ">9003" and the 21 checks from 1002 to 1022, leaving only the power-down
        // the run sent last.
        QCOMPARE(f.commandsAfterIdentification().mid(22), PowerDown);
        QCOMPARE(f.driver().openDevices(), 0);
        QVERIFY(f.fileBytes("lastreport_verbose.txt").contains("Testing Completed: "));
        QCOMPARE(f.runLog().contains("Software closed"), closeEntry);
        QCOMPARE(QFile::exists(f.folder() + "settings.txt"), closeEntry);
    }
};

// QTEST_MAIN creates the application object that the window and its widgets need.
QTEST_MAIN(TestRunCancel)
#include "tst_runcancel.moc"
