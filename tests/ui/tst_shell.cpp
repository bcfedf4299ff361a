/*
 * Drives the main window's shell through a fixture that shows it over a temporary folder, with
 * dialogs that record message boxes and opened paths instead of showing them. The tests check the
 * start-up state, the resize rule and the minimum size, and the side menu with its seven screens.
 * They also cover the hidden service-command row and its commands, the manual link and the website
 * link. Each slot gets a fresh ShownWindow from init and loses it in cleanup, so no test sees
 * another's clicks, files or recorded dialogs. Widgets are reached by object name through
 * control<T>, and some tests call the window's handlers directly instead of clicking.
 */
#include "app/sidemodifiertracker.h"
#include "app/tformmain.h"
#include "app/tformtestcomplete.h"
#include "controlfinder.h"
#include "core/eventpump.h"
#include "forms/ui/aboutscreen.h"
#include "forms/ui/testsettingsscreen.h"
#include "reports/ui/reportview.h"
#include "shownwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

namespace {
// Builds a key event whose native virtual key is keysym, with scan code and native modifiers zero
// and no Qt modifiers, and delivers it synchronously. Left and right Shift or Ctrl then differ
// only in the native code, which is what the side tracker is fed.
void sendNativeKey(QWidget *target, QEvent::Type type, Qt::Key key, quint32 keysym)
{
    QKeyEvent event(type, key, Qt::NoModifier, 0, keysym, 0);
    QApplication::sendEvent(target, &event);
}

// The seven side screens opened from the main menu. At start each must be hidden, disabled and
// placed at (0, 40), just under the 40-pixel top strip. After opening one, it must be the only one
// of them visible.
const QStringList screens = {"PanelCMUInfo", "PanelTestSettings",   "PanelReportFormat",  "PanelVEKOInfo",
                             "PanelAbout",   "PanelSubmitLogFiles", "PanelFirmwareUpdate"};
} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    // A new shown window per test, so each starts from the first-start state checked below.
    void init() { m_ui = std::make_unique<ShownWindow>(); }
    void cleanup() { m_ui.reset(); }

    void firstStartInAnEmptyFolder()
    {
        TFormMain &w = m_ui->window;
        // Size and minimum size are both the designed 670 x 612, so the designed size is also the
        // floor that windowCannotShrinkBelowItsDesignedSize relies on.
        QCOMPARE(w.size(), QSize(670, 612));
        QCOMPARE(w.minimumSize(), QSize(670, 612));
        QCOMPARE(w.windowTitle(), QStringLiteral("VEKO-5000 Test Manager"));
        // The reports folder is created under the fixture's empty folder at start, without any
        // message box.
        QVERIFY(QDir(m_ui->folder.path() + "/testreports").exists());
        QVERIFY(m_ui->dialogs.messages.isEmpty());
        QVERIFY(w.logFileName().endsWith(QDir::separator() + QStringLiteral("log.txt")));

        QVERIFY(control<QFrame>(&w, "PanelTop")->isEnabled());
        QVERIFY(control<QToolButton>(&w, "SpeedButtonMainMenu")->isEnabled());
        // Every button that needs a report or a running test starts disabled; the failing button's
        // name is printed on error.
        for (QToolButton *off :
             {control<QToolButton>(&w, "SpeedButtonReportView"), control<QToolButton>(&w, "SpeedButtonCloseReport"),
              control<QToolButton>(&w, "SpeedButtonSaveReport"), control<QToolButton>(&w, "SpeedButtonStartTest"),
              control<QToolButton>(&w, "SpeedButtonCancelTest"), control<QToolButton>(&w, "SpeedButtonFailures")})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        QCOMPARE(control<QToolButton>(&w, "SpeedButtonReportView")->text(), QStringLiteral("Verbose"));
        QVERIFY(control<QLabel>(&w, "ImageNILOLogo")->isVisible());
        QVERIFY(!control<QFrame>(&w, "PanelMainMenu")->isVisible());
        // findChild rather than control, so the check itself reports a missing panel by name.
        for (const QString &name : screens) {
            auto *panel = w.findChild<QFrame *>(name);
            QVERIFY2(panel && !panel->isVisible() && !panel->isEnabled(), qPrintable(name));
            QCOMPARE(panel->pos(), QPoint(0, 40));
        }
        QVERIFY(!control<QFrame>(&w, "PanelStatus")->isVisible());
        QVERIFY(!control<ReportView>(&w, "RichEditVerboseReport")->isVisible() &&
                !control<ReportView>(&w, "RichEditCondensedReport")->isVisible());

        // No model is chosen at start (index -1), though the list already holds two entries;
        // specialCommands changes this count.
        QCOMPARE(control<QComboBox>(&w, "ComboBoxModel")->currentIndex(), -1);
        QCOMPARE(control<QComboBox>(&w, "ComboBoxModel")->count(), 2);
        QCOMPARE(w.testSettings().testTypeIndex(), 0);
        // isEnabledTo asks whether the box would be enabled once its panel is. isEnabled alone
        // would be false for every child here, because the panel itself starts disabled.
        QVERIFY(
            control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->isEnabledTo(control<QFrame>(&w, "PanelTestSettings")));
        QVERIFY(!control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->isChecked());
        QVERIFY(!control<QListWidget>(&w, "CheckListBoxDiagnosticTests")
                     ->isEnabledTo(control<QFrame>(&w, "PanelTestSettings")));
        // The diagnostic list holds 22 entries. Entry 16's text is compared exactly, including its
        // double space.
        QCOMPARE(control<QListWidget>(&w, "CheckListBoxDiagnosticTests")->count(), 22);
        QCOMPARE(control<QListWidget>(&w, "CheckListBoxDiagnosticTests")->item(16)->text(),
                 QStringLiteral("Multiple Indication  Detect"));
        QCOMPARE(control<QLineEdit>(&w, "EditLaps")->text(), QStringLiteral("1"));
        QCOMPARE(control<QComboBox>(&w, "ComboBoxDateFormat")->currentIndex(), 1);
        QCOMPARE(control<QComboBox>(&w, "ComboBoxTimeFormat")->currentIndex(), 0);
        QVERIFY(control<QLineEdit>(&w, "EditTestReportDir")->text().isEmpty());
        QVERIFY(!w.formTestComplete()->isVisible());
    }

    // Both rows fit savedWidth = (width - 330) / 2 with integer division: (670 - 330) / 2 = 170
    // and (1001 - 330) / 2 = 335. The verbose field starts 4 pixels after the terse one ends: 306
    // + 170 + 4 = 480 and 306 + 335 + 4 = 645.
    void resizeRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("savedWidth");
        QTest::addColumn<int>("verboseLeft");
        QTest::newRow("designed size") << 670 << 612 << 170 << 480;
        QTest::newRow("wider and taller") << 1001 << 700 << 335 << 645;
    }
    void resizeRule()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, savedWidth);
        QFETCH(int, verboseLeft);
        TFormMain &w = m_ui->window;
        w.resize(width, height);
        // The terse field stays at x 306 whatever the width; only its width grows.
        QCOMPARE(control<QLineEdit>(&w, "EditTerseSavedStatus")->x(), 306);
        QCOMPARE(control<QLineEdit>(&w, "EditTerseSavedStatus")->width(), savedWidth);
        QCOMPARE(control<QLineEdit>(&w, "EditVerboseSavedStatus")->width(), savedWidth);
        QCOMPARE(control<QLineEdit>(&w, "EditVerboseSavedStatus")->x(), verboseLeft);
        QCOMPARE(control<QFrame>(&w, "PanelTop")->width(), width);
        // The status strip ends at the window's bottom; the report views reach its right edge.
        QCOMPARE(control<QFrame>(&w, "PanelStatus")->geometry(), QRect(0, height - 32, width, 32));
        // Both report views fill the band between the 40-pixel top strip and the 32-pixel status
        // strip, e.g. 0, 40, 670 x 540 at the designed size.
        QCOMPARE(control<ReportView>(&w, "RichEditVerboseReport")->geometry(), QRect(0, 40, width, height - 32 - 40));
        QCOMPARE(control<ReportView>(&w, "RichEditCondensedReport")->geometry(), QRect(0, 40, width, height - 32 - 40));
        // A question panel is centred on x = (width - 264) / 2 + 264. At 670 wide that centre is
        // 203 + 264 = 467, so a 200-wide panel would sit at 367.
        QCOMPARE(control<QFrame>(&w, "PanelCMUInfoQuestion")->x(),
                 (width - 264) / 2 + 264 - control<QFrame>(&w, "PanelCMUInfoQuestion")->width() / 2);
        QCOMPARE(control<QFrame>(&w, "PanelTestSettingsQuestion")->x(),
                 (width - 264) / 2 + 264 - control<QFrame>(&w, "PanelTestSettingsQuestion")->width() / 2);
        // The logo is centred in the whole window: (670 - 201) / 2 = 234 and (612 - 73) / 2 = 269
        // at the designed size.
        QCOMPARE(control<QLabel>(&w, "ImageNILOLogo")->x(), (width - 201) / 2);
        QCOMPARE(control<QLabel>(&w, "ImageNILOLogo")->y(), (height - 73) / 2);
        QCOMPARE(control<QFrame>(&w, "PanelCMUInfo")->height(), height - 40);
    }

    // A smaller resize request is clamped to the minimum size, not applied.
    void windowCannotShrinkBelowItsDesignedSize()
    {
        m_ui->window.resize(300, 200);
        QCOMPARE(m_ui->window.size(), QSize(670, 612));
    }

    // Opening the menu disables its own button and hides the logo; closing it restores both, which
    // is the idle state firstStartInAnEmptyFolder checks.
    void menuThenCloseReturnsToIdle()
    {
        TFormMain &w = m_ui->window;
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonMainMenu"), Qt::LeftButton);
        QVERIFY(control<QFrame>(&w, "PanelMainMenu")->isVisible() && control<QFrame>(&w, "PanelMainMenu")->isEnabled());
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonMainMenu")->isEnabled());
        QVERIFY(!control<QLabel>(&w, "ImageNILOLogo")->isVisible());
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonMainMenuClose"), Qt::LeftButton);
        QVERIFY(!control<QFrame>(&w, "PanelMainMenu")->isVisible() &&
                !control<QFrame>(&w, "PanelMainMenu")->isEnabled());
        QVERIFY(control<QToolButton>(&w, "SpeedButtonMainMenu")->isEnabled());
        QVERIFY(control<QLabel>(&w, "ImageNILOLogo")->isVisible());
    }

    // Each row names the menu button, the screen it opens and that screen's back button; several
    // buttons have numbered names, used as they stand.
    void openerAndBack_data()
    {
        QTest::addColumn<QString>("menuButton");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("back");
        QTest::newRow("CMU information") << "SpeedButtonCMUInfo"
                                         << "PanelCMUInfo"
                                         << "SpeedButtonCMUInfoBack";
        QTest::newRow("test settings") << "SpeedButtonTestSettings"
                                       << "PanelTestSettings"
                                       << "SpeedButtonTestSettingsBack";
        QTest::newRow("report format") << "SpeedButtonReportFormat"
                                       << "PanelReportFormat"
                                       << "SpeedButtonReportFormatBack";
        QTest::newRow("tester information") << "SpeedButtonVEKOInfo"
                                            << "PanelVEKOInfo"
                                            << "SpeedButton3";
        QTest::newRow("log submission") << "SpeedButtonSubmitLogFiles"
                                        << "PanelSubmitLogFiles"
                                        << "SpeedButton1";
        QTest::newRow("about") << "SpeedButtonAbout"
                               << "PanelAbout"
                               << "SpeedButtonAboutBack";
        QTest::newRow("firmware update") << "SpeedButton2"
                                         << "PanelFirmwareUpdate"
                                         << "SpeedButtonFirmwarePanelBack";
    }
    // Opening a screen hides the menu, and Back returns to the menu rather than to idle. The main
    // menu button stays disabled until the menu is closed.
    void openerAndBack()
    {
        QFETCH(QString, menuButton);
        QFETCH(QString, screen);
        QFETCH(QString, back);
        TFormMain &w = m_ui->window;
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonMainMenu"), Qt::LeftButton);
        QTest::mouseClick(w.findChild<QToolButton *>(menuButton), Qt::LeftButton);
        auto *panel = w.findChild<QFrame *>(screen);
        QVERIFY(panel->isVisible() && panel->isEnabled());
        QVERIFY(!control<QFrame>(&w, "PanelMainMenu")->isVisible() &&
                !control<QFrame>(&w, "PanelMainMenu")->isEnabled());
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonMainMenu")->isEnabled());
        // Exactly one of the seven screens is visible after opening: the requested one.
        for (const QString &other : screens)
            QCOMPARE(w.findChild<QFrame *>(other)->isVisible(), other == screen);

        QTest::mouseClick(w.findChild<QToolButton *>(back), Qt::LeftButton);
        QVERIFY(!panel->isVisible() && !panel->isEnabled());
        QVERIFY(control<QFrame>(&w, "PanelMainMenu")->isVisible() && control<QFrame>(&w, "PanelMainMenu")->isEnabled());
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonMainMenu")->isEnabled());
        QVERIFY(!control<QLabel>(&w, "ImageNILOLogo")->isVisible());
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonMainMenuClose"), Qt::LeftButton);
        QVERIFY(control<QToolButton>(&w, "SpeedButtonMainMenu")->isEnabled());
    }

    // Calls the handlers directly, so the firmware screen is reached without clicks. Back resets
    // both fields to a single space, not to empty, and disables Update even after it was enabled
    // by hand.
    void firmwareBackClearsItsFields()
    {
        TFormMain &w = m_ui->window;
        w.SidePanelOpen();
        w.SpeedButton2Click();
        control<QLineEdit>(&w, "EditFirmwareFile")->setText("/tmp/raz_idu.hex");
        control<QToolButton>(&w, "SpeedButtonUpdate")->setEnabled(true);
        w.SpeedButtonFirmwarePanelBackClick();
        QCOMPARE(control<QLineEdit>(&w, "EditFirmwareFile")->text(), QStringLiteral(" "));
        QCOMPARE(control<QLineEdit>(&w, "EditFirmwareUpdate")->text(), QStringLiteral(" "));
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonUpdate")->isEnabled());
        QVERIFY(control<QFrame>(&w, "PanelMainMenu")->isVisible());
    }

    // Only same-side pairs reveal the service row; a mixed left/right chord must leave it hidden.
    void serviceCommandRowChord_data()
    {
        QTest::addColumn<quint32>("shift");
        QTest::addColumn<quint32>("control");
        QTest::addColumn<bool>("revealed");
        QTest::newRow("right Shift + right Ctrl")
            << SideModifierTracker::ShiftRight << SideModifierTracker::ControlRight << true;
        QTest::newRow("left Shift + left Ctrl")
            << SideModifierTracker::ShiftLeft << SideModifierTracker::ControlLeft << true;
        QTest::newRow("left Shift + right Ctrl")
            << SideModifierTracker::ShiftLeft << SideModifierTracker::ControlRight << false;
        QTest::newRow("right Shift + left Ctrl")
            << SideModifierTracker::ShiftRight << SideModifierTracker::ControlLeft << false;
    }
    // The chord must be held while About is clicked and released only afterwards. A row revealed
    // this way starts with an empty command field even though text was left in it. Leaving with
    // Back and reopening About without the chord hides the row again.
    void serviceCommandRowChord()
    {
        QFETCH(quint32, shift);
        QFETCH(quint32, control);
        QFETCH(bool, revealed);
        TFormMain &w = m_ui->window;
        w.SidePanelOpen();
        ::control<QLineEdit>(&w, "EditSpecialCommand")->setText("left over");
        sendNativeKey(&w, QEvent::KeyPress, Qt::Key_Shift, shift);
        sendNativeKey(&w, QEvent::KeyPress, Qt::Key_Control, control);
        QTest::mouseClick(::control<QToolButton>(&w, "SpeedButtonAbout"), Qt::LeftButton);
        sendNativeKey(&w, QEvent::KeyRelease, Qt::Key_Control, control);
        sendNativeKey(&w, QEvent::KeyRelease, Qt::Key_Shift, shift);
        QCOMPARE(::control<QLabel>(&w, "StaticTextSpecialCommand")->isVisible(), revealed);
        QCOMPARE(::control<QLineEdit>(&w, "EditSpecialCommand")->isVisible(), revealed);
        QCOMPARE(::control<QToolButton>(&w, "SpeedButtonRunSpecialCommand")->isVisible(), revealed);
        if (revealed)
            QVERIFY(::control<QLineEdit>(&w, "EditSpecialCommand")->text().isEmpty());

        QTest::mouseClick(::control<QToolButton>(&w, "SpeedButtonAboutBack"), Qt::LeftButton);
        QVERIFY(!::control<QLineEdit>(&w, "EditSpecialCommand")->isVisible());
        QTest::mouseClick(::control<QToolButton>(&w, "SpeedButtonAbout"), Qt::LeftButton);
        QVERIFY(!::control<QLineEdit>(&w, "EditSpecialCommand")->isVisible());
    }

    // run writes a command, presses Run through the about screen and returns the field's text,
    // which then holds the answer.
    void specialCommands()
    {
        TFormMain &w = m_ui->window;
        auto run = [&w](const QString &command) {
            control<QLineEdit>(&w, "EditSpecialCommand")->setText(command);
            w.aboutScreen().SpeedButtonRunSpecialCommandClick();
            return control<QLineEdit>(&w, "EditSpecialCommand")->text();
        };
        struct Step
        {
            QString command;
            QString answer;
            int models;
        };
        // The steps check that repeating the command that raises the model count keeps it at 3, so
        // no entry is added twice. Commands with a leading space, a trailing space or lower case
        // are answered "Invalid command" and change nothing. Only the exact spelling is accepted.
        const Step steps[] = {
            {"#ZAV-748 -d", "Command executed", 2}, {"#ZAV-748 -n", "Command executed", 3},
            {"#ZAV-748 -n", "Command executed", 3}, {" #ZAV-748 -n", "Invalid command", 3},
            {"#zav-748 -d", "Invalid command", 3},  {"#ZAV-748 -d ", "Invalid command", 3},
            {"#ZAV-748 -d", "Command executed", 2},
        };
        for (const Step &step : steps) {
            QCOMPARE(run(step.command), step.answer);
            QCOMPARE(control<QComboBox>(&w, "ComboBoxModel")->count(), step.models);
        }
        // After the last step the count is back to 2, so this run adds the third entry again at
        // index 2.
        control<QLineEdit>(&w, "EditSpecialCommand")->setText("#ZAV-748 -n");
        w.aboutScreen().SpeedButtonRunSpecialCommandClick();
        QCOMPARE(control<QComboBox>(&w, "ComboBoxModel")->itemText(2), QStringLiteral("CMU-212"));
        // A second press runs the answer, which is no command.
        w.aboutScreen().SpeedButtonRunSpecialCommandClick();
        QCOMPARE(control<QLineEdit>(&w, "EditSpecialCommand")->text(), QStringLiteral("Invalid command"));
    }

    // Each message carries a %1 that manual() fills with the manual's native path.
    void manual_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("shellOpens");
        QTest::addColumn<QStringList>("messages");
        // The box names the manual's full path, so the operator can open it by hand.
        QTest::newRow("missing") << false << true << QStringList{"File not found!\n\n%1"};
        QTest::newRow("present") << true << true << QStringList{};
        QTest::newRow("cannot be opened")
            << true << false << QStringList{"There was a problem opening the file!\n\n%1"};
    }
    // Three cases: no file, a file the shell opens, and a file the shell refuses. The dialogs
    // record the opened path even in the refused case.
    void manual()
    {
        QFETCH(bool, present);
        QFETCH(bool, shellOpens);
        QFETCH(QStringList, messages);
        const QString path = m_ui->folder.path() + "/veko5000_users_manual.pdf";
        if (present) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A minimal header is enough here; only the file's presence matters to the handler.
            file.write("%PDF-1.4\n");
        }
        m_ui->dialogs.shellAnswer = shellOpens;
        // The 3000 ms checked at the end is read from this pump, so the wait the handler makes
        // passes through it in every row, with or without the file.
        VirtualEventPump pump;
        ScopedEventPump scoped(&pump);
        m_ui->window.SidePanelOpen();
        QTest::mouseClick(control<QToolButton>(&m_ui->window, "SpeedButtonManual"), Qt::LeftButton);
        // Fills the placeholder with the path as the platform writes it, matching what the message
        // box was given.
        for (QString &message : messages)
            message = message.arg(QDir::toNativeSeparators(path));
        QCOMPARE(m_ui->dialogs.messages, messages);
        QCOMPARE(m_ui->dialogs.opened.isEmpty(), !present);
        QCOMPARE(pump.elapsedMs(), 3000);
        QVERIFY(control<QFrame>(&m_ui->window, "PanelMainMenu")->isVisible());
    }

    // The opened address is exactly the label's text, and it must start with http.
    void websiteOpensTheConfiguredAddress()
    {
        m_ui->window.SidePanelOpen();
        m_ui->window.About_HLClick();
        QTest::mouseClick(control<QLabel>(&m_ui->window, "StaticTextWebsite"), Qt::LeftButton);
        QCOMPARE(m_ui->dialogs.opened, QStringList{control<QLabel>(&m_ui->window, "StaticTextWebsite")->text()});
        QVERIFY(m_ui->dialogs.opened.constFirst().startsWith("http"));
    }

private:
    // Created in init and released in cleanup, one window per test.
    std::unique_ptr<ShownWindow> m_ui;
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
