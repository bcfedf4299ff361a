// The main menu and moving between screens: the menu opens a screen, Back returns to the menu.
#include "tformmain.h"

#include "core/eventpump.h"
#include "core/programfolder.h"
#include "firmware/ui/firmwarescreen.h"
#include "forms/ui/aboutscreen.h"
#include "forms/ui/cmuinfoscreen.h"
#include "forms/ui/reportformatscreen.h"
#include "forms/ui/testsettingsscreen.h"
#include "history/ui/testhistoryscreen.h"
#include "historyrecording.h"
#include "mainmenu.h"
#include "sidemodifiertracker.h"
#include "submit/ui/submitscreen.h"
#include "tester/ui/testerinfoscreen.h"
#include "uicontrols/controls.h"
#include "uicontrols/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
// How long, in milliseconds, the Manual button holds the window after trying to open the manual.
constexpr int ManualPauseMs = 3000;
} // namespace

// Wires each menu signal to the form's handler. The menu itself opens nothing; Manual opens a
// document rather than a panel.
void TFormMain::buildMainMenu()
{
    m_mainMenu = new MainMenu(this);
    connect(m_mainMenu, &MainMenu::closeClicked, this, &TFormMain::MainMenuCloseClick);
    connect(m_mainMenu, &MainMenu::cmuInfoClicked, this, &TFormMain::CMUInfoClick);
    connect(m_mainMenu, &MainMenu::testSettingsClicked, this, &TFormMain::TestSettingsClick);
    connect(m_mainMenu, &MainMenu::reportFormatClicked, this, &TFormMain::ReportFormatClick);
    connect(m_mainMenu, &MainMenu::manualClicked, this, &TFormMain::SpeedButtonManualClick);
    connect(m_mainMenu, &MainMenu::aboutClicked, this, &TFormMain::About_HLClick);
    connect(m_mainMenu, &MainMenu::vekoInfoClicked, this, &TFormMain::ImageVEKOInfoClick);
    connect(m_mainMenu, &MainMenu::submitLogFilesClicked, this, &TFormMain::SpeedButtonSubmitLogFilesClick);
    connect(m_mainMenu, &MainMenu::firmwareUpdateClicked, this, &TFormMain::SpeedButton2Click);
    connect(m_mainMenu, &MainMenu::testHistoryClicked, this, &TFormMain::SpeedButtonTestHistoryClick);
}

// Closes all seven screen panels through closePanel. The history screen is closed through its own
// close(). The menu itself is left as it is.
void TFormMain::closeEveryScreen()
{
    for (QWidget *panel :
         {static_cast<QWidget *>(m_cmuInfo), static_cast<QWidget *>(m_testSettings),
          static_cast<QWidget *>(m_reportFormat), static_cast<QWidget *>(m_testerInfo), static_cast<QWidget *>(m_about),
          static_cast<QWidget *>(m_submit), static_cast<QWidget *>(m_firmware)})
        closePanel(panel);
    m_history->close();
}

void TFormMain::hideServiceCommandRow()
{
    m_about->hideServiceCommandRow();
}

// Opening the menu disables the Main Menu button so it can't be opened again, and hides the logo.
// MainMenuCloseClick undoes both.
void TFormMain::SidePanelOpen()
{
    SpeedButtonMainMenu->setEnabled(false);
    closeEveryScreen();
    hideServiceCommandRow();
    showPanel(m_mainMenu);
    m_mainMenu->setFocus();
    ImageNILOLogo->hide();
}

void TFormMain::MainMenuCloseClick()
{
    closePanel(m_mainMenu);
    SpeedButtonMainMenu->setEnabled(true);
    ImageNILOLogo->show();
}

// Back from a screen returns to the menu by the same steps as SidePanelOpen, but leaves the Main
// Menu button as it already is.
void TFormMain::SpeedButtonTestSettingsBackClick()
{
    closeEveryScreen();
    hideServiceCommandRow();
    showPanel(m_mainMenu);
    m_mainMenu->setFocus();
    ImageNILOLogo->hide();
}

void TFormMain::CMUInfoClick()
{
    closePanel(m_mainMenu);
    showPanel(m_cmuInfo);
    m_cmuInfo->takeFocus();
}

void TFormMain::TestSettingsClick()
{
    closePanel(m_mainMenu);
    showPanel(m_testSettings);
    m_testSettings->takeFocus();
}

void TFormMain::ReportFormatClick()
{
    showPanel(m_reportFormat);
    closePanel(m_mainMenu);
    m_reportFormat->takeFocus();
}

void TFormMain::ImageVEKOInfoClick()
{
    // The answers are cleared every time before the screen is shown, so earlier entries never
    // reappear.
    m_testerInfo->clearAnswers();
    showPanel(m_testerInfo);
    closePanel(m_mainMenu);
}

void TFormMain::SpeedButtonSubmitLogFilesClick()
{
    closePanel(m_mainMenu);
    m_submit->clearEntries();
    showPanel(m_submit);
    m_submit->setFocus();
}

void TFormMain::About_HLClick()
{
    closePanel(m_mainMenu);
    // The fingerprint is empty when there is no history recording.
    m_about->showBenchFingerprint(m_historyRecording ? m_historyRecording->benchFingerprint() : QString());
    showPanel(m_about);
    // The service command row is revealed only when Shift and Control on the same side are held as
    // About is chosen. Every other route hides it through hideServiceCommandRow.
    if (m_modifiers->sameSideShiftControlHeld())
        m_about->revealServiceCommandRow();
}

void TFormMain::SpeedButtonManualClick()
{
    const QString path = manualFile();
    // The full path lets the operator open the manual by hand where the desktop cannot.
    const QString where = QStringLiteral("\n\n") + QDir::toNativeSeparators(path);
    if (!QFileInfo::exists(path))
        dialogs().message(this, QStringLiteral("File not found!") + where);
    else if (!dialogs().openWithShell(path))
        dialogs().message(this, QStringLiteral("There was a problem opening the file!") + where);
    // The viewer takes a moment to appear; the menu waits for it before it answers again.
    eventPump().sleep(ManualPauseMs);
    // Events that queued up during the pause, such as further clicks, are handled only once it
    // ends.
    eventPump().processEvents();
}

void TFormMain::SpeedButton2Click()
{
    closePanel(m_mainMenu);
    showPanel(m_firmware);
}

// Firmware Back closes each screen panel one by one, clears the firmware entries and returns to
// the menu, leaving the Main Menu button as it is.
void TFormMain::SpeedButtonFirmwarePanelBackClick()
{
    closePanel(m_cmuInfo);
    closePanel(m_firmware);
    // Clearing the entries means the firmware screen opens empty the next time.
    m_firmware->clearEntries();
    closePanel(m_testSettings);
    closePanel(m_reportFormat);
    closePanel(m_testerInfo);
    closePanel(m_about);
    hideServiceCommandRow();
    closePanel(m_submit);
    showPanel(m_mainMenu);
    m_mainMenu->setFocus();
    // The logo is hidden whenever the menu is shown; only MainMenuCloseClick shows it again.
    ImageNILOLogo->hide();
}
