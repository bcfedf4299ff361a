// The window without a mouse: every button of the top bar, the menu, the screens' Back, the questions' Yes and
// No, the OK buttons and Save has a key, named in its tooltip, which clicks it only while it is in reach; and a
// whole run, from the menu to the closed report, done by keys alone.
#include "app/tformmain.h"
#include "reports/ui/reportview.h"
#include "runfixture.h"
#include "tests/ui/controlfinder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {
// Keys go where a keyboard sends them: to the widget with the focus, else to the window.
void press(TFormMain &w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *to = QApplication::focusWidget();
    QTest::keyClick(to && to->window() == &w ? to : static_cast<QWidget *>(&w), key, modifiers);
}
} // namespace

class TestKeyboardRun : public QObject
{
    Q_OBJECT

private slots:
    void eachButtonHasItsKeys_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QKeySequence>("key");
        const QKeySequence escape(Qt::Key_Escape);
        const auto row = [](const char *button, const QKeySequence &key) {
            QTest::addRow("%s %s", button, qPrintable(key.toString())) << QString::fromLatin1(button) << key;
        };
        // Top bar
        row("SpeedButtonMainMenu", QKeySequence(Qt::CTRL | Qt::Key_M));
        row("SpeedButtonReportView", QKeySequence(Qt::CTRL | Qt::Key_T));
        row("SpeedButtonCloseReport", QKeySequence(Qt::CTRL | Qt::Key_W));
        row("SpeedButtonSaveReport", QKeySequence(Qt::CTRL | Qt::Key_S));
        row("SpeedButtonStartTest", QKeySequence(Qt::Key_F5));
        row("SpeedButtonCancelTest", escape);
        row("SpeedButtonFailures", QKeySequence(Qt::Key_F3));
        row("SpeedButtonOverview", QKeySequence(Qt::CTRL | Qt::Key_G));
        row("SpeedButtonSavePicture", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        // Main menu
        row("SpeedButtonMainMenuClose", escape);
        row("SpeedButtonCMUInfo", QKeySequence(Qt::Key_C));
        row("SpeedButtonTestSettings", QKeySequence(Qt::Key_T));
        row("SpeedButtonReportFormat", QKeySequence(Qt::Key_R));
        row("SpeedButtonVEKOInfo", QKeySequence(Qt::Key_V));
        row("SpeedButtonManual", QKeySequence(Qt::Key_M));
        row("SpeedButtonSubmitLogFiles", QKeySequence(Qt::Key_L));
        row("SpeedButton2", QKeySequence(Qt::Key_F));
        row("SpeedButtonAbout", QKeySequence(Qt::Key_A));
        row("SpeedButtonTestHistory", QKeySequence(Qt::Key_H));
        // Back of every screen
        for (const char *back :
             {"SpeedButtonCMUInfoBack", "SpeedButtonTestSettingsBack", "SpeedButtonReportFormatBack", "SpeedButton3",
              "SpeedButton1", "SpeedButtonAboutBack", "SpeedButtonFirmwarePanelBack", "SpeedButtonTestHistoryBack"})
            row(back, escape);
        // Questions and prompts
        for (const char *yes : {"SpeedButtonCMUInfoYes", "SpeedButtonTestSettingsYes", "SpeedButtonAbortTestYes",
                                "SpeedButtonReportSavedYes"})
            row(yes, QKeySequence(Qt::Key_Y));
        for (const char *no : {"SpeedButtonCMUInfoNo", "SpeedButtonTestSettingsNo", "SpeedButtonAbortTestNo",
                               "SpeedButtonReportSavedNo"}) {
            row(no, QKeySequence(Qt::Key_N));
            row(no, escape);
        }
        for (const char *ok : {"SpeedButtonTestCompleted", "SpeedButtonCabinetMemoryKeyInserted"}) {
            row(ok, QKeySequence(Qt::Key_Return));
            row(ok, QKeySequence(Qt::Key_Enter));
        }
        // The screens' own buttons
        row("SpeedButtonCheck", QKeySequence(Qt::ALT | Qt::Key_A));
        row("SpeedButtonUncheck", QKeySequence(Qt::ALT | Qt::Key_N));
        row("SpeedButtonUseDefault", QKeySequence(Qt::ALT | Qt::Key_D));
        row("SpeedButtonChooseDir", QKeySequence(Qt::ALT | Qt::Key_C));
        row("SpeedButtonCallVEKO", QKeySequence(Qt::ALT | Qt::Key_C));
        row("SpeedButtonSubmit", QKeySequence(Qt::ALT | Qt::Key_S));
        row("SpeedButtonSelectFirmwareFile", QKeySequence(Qt::ALT | Qt::Key_S));
        row("SpeedButtonUpdate", QKeySequence(Qt::ALT | Qt::Key_U));
        row("SpeedButtonRunSpecialCommand", QKeySequence(Qt::ALT | Qt::Key_R));
    }

    // The key clicks its button once it is shown and enabled, and never while it is disabled; the tooltip names it.
    void eachButtonHasItsKeys()
    {
        QFETCH(QString, button);
        QFETCH(QKeySequence, key);
        RunFixture f;
        TFormMain &w = f.window();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *target = w.findChild<QToolButton *>(button);
        QVERIFY(target);
        QVERIFY2(target->focusPolicy() == Qt::NoFocus, "buttons take no focus");
        QVERIFY2(target->toolTip().contains(key.toString(QKeySequence::NativeText)), qPrintable(target->toolTip()));
        // Only the click is counted: what the button does is tested where the button belongs.
        QObject::disconnect(target, &QToolButton::clicked, nullptr, nullptr);
        int clicks = 0;
        QObject::connect(target, &QToolButton::clicked, [&] { ++clicks; });
        for (QWidget *shown = target; shown != &w; shown = shown->parentWidget()) {
            shown->show();
            shown->setEnabled(true);
        }
        const auto pressKey = [&] {
            const QKeyCombination combination = key[0];
            QTest::keyClick(&w, combination.key(), combination.keyboardModifiers());
        };
        pressKey();
        QCOMPARE(clicks, 1);
        target->setEnabled(false);
        pressKey();
        QCOMPARE(clicks, 1);
        target->setEnabled(true);
        target->hide();
        pressKey();
        QCOMPARE(clicks, 1);
    }

    // Menu, CMU information typed in, Start, both questions, Cancel asked and declined mid-run, the completion
    // panel, the power-down dialog, both reports and their failures, the overview, Save and Close: keys only.
    void aWholeRunByKeys()
    {
        Scenario scenario;
        scenario.failures = {1007};
        RunFixture f(scenario);
        TFormMain &w = f.window();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The memory key check stops at its prompt, which is answered by a key too.
        tickDiagnostics(w, {0, 5, 20, 21});
        control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->setChecked(true);
        control<QLineEdit>(&w, "EditLaps")->setText("2");
        f.answerKeyPrompt = false;

        press(w, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(control<QFrame>(&w, "PanelMainMenu")->isVisible());
        press(w, Qt::Key_C);
        QVERIFY(control<QFrame>(&w, "PanelCMUInfo")->isVisible());
        QCOMPARE(QApplication::focusWidget(), control<QComboBox>(&w, "ComboBoxModel"));
        press(w, Qt::Key_Down);
        QCOMPARE(control<QComboBox>(&w, "ComboBoxModel")->currentText(), QStringLiteral("CMU2212-LV"));
        for (int tab = 0; tab < 10 && QApplication::focusWidget() != control<QLineEdit>(&w, "EditSerialNumber"); ++tab)
            press(w, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(&w, "EditSerialNumber"));
        QTest::keyClicks(control<QLineEdit>(&w, "EditSerialNumber"), "KEY-1");
        QVERIFY(control<QToolButton>(&w, "SpeedButtonStartTest")->isEnabled());
        press(w, Qt::Key_Escape);
        QVERIFY(control<QFrame>(&w, "PanelMainMenu")->isVisible() && !control<QFrame>(&w, "PanelCMUInfo")->isVisible());
        press(w, Qt::Key_Escape);
        QVERIFY(!control<QFrame>(&w, "PanelMainMenu")->isVisible() &&
                control<QToolButton>(&w, "SpeedButtonMainMenu")->isEnabled());

        // A question declined and asked again.
        press(w, Qt::Key_F5);
        QVERIFY(control<QFrame>(&w, "PanelCMUInfoQuestion")->isVisible());
        press(w, Qt::Key_Escape);
        QVERIFY(!control<QFrame>(&w, "PanelCMUInfoQuestion")->isVisible() &&
                control<QFrame>(&w, "PanelTop")->isEnabled());
        press(w, Qt::Key_F5);
        press(w, Qt::Key_Y);
        QVERIFY(control<QFrame>(&w, "PanelTestSettingsQuestion")->isVisible());

        bool cancelAsked = false;
        const auto cancelThenNo = once(f, QStringLiteral(">1007"), [&] {
            press(w, Qt::Key_Escape);
            cancelAsked = control<QFrame>(&w, "PanelAbortTestQuestion")->isVisible();
            press(w, Qt::Key_N);
        });
        int promptsAnswered = 0;
        f.operatorAction = [&] {
            cancelThenNo();
            if (control<QFrame>(&w, "PanelCabinetMemoryKeyPrompt")->isVisible()) {
                ++promptsAnswered;
                press(w, Qt::Key_Return);
            }
        };
        f.dialogs().execAnswer = [&](QDialog *dialog) {
            ++f.powerDownDialogs;
            // Shown modally, the dialog is the active window and takes the key.
            dialog->show();
            QApplication::setActiveWindow(dialog);
            QTest::keyClick(dialog, Qt::Key_Return);
            return dialog->result();
        };
        // The run goes on inside the answer to the second question.
        press(w, Qt::Key_Y);
        f.operatorAction = nullptr;
        QVERIFY(cancelAsked);
        QVERIFY(!control<QFrame>(&w, "PanelAbortTestQuestion")->isVisible());
        QVERIFY(promptsAnswered > 0);
        QVERIFY(f.mistakes.isEmpty());
        QCOMPARE(f.powerDownDialogs, 1);
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), QStringLiteral("Completed"));
        QVERIFY(control<QFrame>(&w, "PanelTestComplete")->isVisible());

        // The dialog gone, the main window is active again.
        QApplication::setActiveWindow(&w);
        press(w, Qt::Key_Return);
        QVERIFY(!control<QFrame>(&w, "PanelTestComplete")->isVisible() &&
                control<ReportView>(&w, "RichEditVerboseReport")->isVisible());
        press(w, Qt::Key_F3);
        QCOMPARE(control<ReportView>(&w, "RichEditVerboseReport")->selectedText(), QStringLiteral("Fail**"));
        press(w, Qt::Key_T, Qt::ControlModifier);
        QVERIFY(control<ReportView>(&w, "RichEditCondensedReport")->isVisible());
        press(w, Qt::Key_F3);
        QCOMPARE(control<ReportView>(&w, "RichEditCondensedReport")->selectedText(), QStringLiteral("Fail**"));
        press(w, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(control<QFrame>(&w, "PanelRunOverview")->isVisible());
        press(w, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(!control<QFrame>(&w, "PanelRunOverview")->isVisible() &&
                control<ReportView>(&w, "RichEditCondensedReport")->isVisible());

        // Close unsaved asks; No keeps the report, Yes closes it.
        press(w, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(control<QFrame>(&w, "PanelSaveReportQuestion")->isVisible());
        press(w, Qt::Key_Escape);
        QVERIFY(!control<QFrame>(&w, "PanelSaveReportQuestion")->isVisible() &&
                control<ReportView>(&w, "RichEditCondensedReport")->isVisible());
        f.dialogs().saveAnswer = f.folder() + QStringLiteral("/keys.pdf");
        press(w, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f.dialogs().saveRequests.size(), 1);
        QVERIFY(QFile::exists(f.dialogs().saveAnswer));
        press(w, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!control<QFrame>(&w, "PanelSaveReportQuestion")->isVisible());
        QVERIFY(!control<ReportView>(&w, "RichEditCondensedReport")->isVisible() &&
                control<QLabel>(&w, "ImageNILOLogo")->isVisible());
        QVERIFY(control<QToolButton>(&w, "SpeedButtonMainMenu")->isEnabled());
    }
};

QTEST_MAIN(TestKeyboardRun)
#include "tst_keyboardrun.moc"
