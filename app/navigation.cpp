// The main menu and moving between screens: the menu opens a screen, Back returns to the menu.
#include "tformmain.h"

#include "aboutscreen.h"
#include "cmuinfoscreen.h"
#include "controls.h"
#include "dialogs.h"
#include "eventpump.h"
#include "programfolder.h"
#include "reportformatscreen.h"
#include "sidemodifiertracker.h"
#include "submitscreen.h"
#include "testerinfoscreen.h"
#include "testsettingsscreen.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
const QColor Navy(0, 0, 128);
constexpr int ManualPauseMs = 3000;
} // namespace

void TFormMain::buildMainMenu()
{
    PanelMainMenu = makeScreen("PanelMainMenu", 177);
    SpeedButtonMainMenuClose = makeSpeedButton(PanelMainMenu, "SpeedButtonMainMenuClose", "Close", 6, 8, 72, 24, Navy,
                                               QStyle::SP_DialogCloseButton);
    makeLabel(PanelMainMenu, "StaticTextMainMenu", QStringLiteral("Main Menu"), 86, 10, 87, 20);
    auto *bevel = new QFrame(PanelMainMenu);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setGeometry(4, 38, 169, 2);

    struct Entry
    {
        const char *name;
        const char *caption;
        QToolButton **button;
        QStyle::StandardPixmap glyph;
    };
    const Entry entries[] = {
        {"SpeedButtonCMUInfo", "CMU Information", &SpeedButtonCMUInfo, QStyle::SP_FileDialogInfoView},
        {"SpeedButtonTestSettings", "Test Settings", &SpeedButtonTestSettings, QStyle::SP_FileDialogContentsView},
        {"SpeedButtonReportFormat", "Report Format", &SpeedButtonReportFormat, QStyle::SP_FileIcon},
        {"SpeedButtonVEKOInfo", "VEKO Information", &SpeedButtonVEKOInfo, QStyle::SP_ComputerIcon},
        {"SpeedButtonManual", "Manual", &SpeedButtonManual, QStyle::SP_DialogHelpButton},
        {"SpeedButtonSubmitLogFiles", "Submit Log Files", &SpeedButtonSubmitLogFiles, QStyle::SP_ArrowUp},
        {"SpeedButton2", "Firmware Update", &SpeedButton2, QStyle::SP_BrowserReload},
        {"SpeedButtonAbout", "About", &SpeedButtonAbout, QStyle::SP_MessageBoxInformation},
        {"SpeedButtonTestHistory", "Test History", &SpeedButtonTestHistory, QStyle::SP_FileDialogDetailedView},
    };
    int top = 48;
    for (const Entry &entry : entries) {
        *entry.button = makeSpeedButton(PanelMainMenu, entry.name, QString::fromLatin1(entry.caption), 14, top, 148, 30,
                                        Navy, entry.glyph);
        top += 36;
        if (entry.button == &SpeedButtonReportFormat) {
            auto *second = new QFrame(PanelMainMenu);
            second->setFrameShape(QFrame::HLine);
            second->setGeometry(4, top, 169, 2);
            top += 8;
        }
    }

    connect(SpeedButtonMainMenuClose, &QToolButton::clicked, this, &TFormMain::MainMenuCloseClick);
    connect(SpeedButtonCMUInfo, &QToolButton::clicked, this, &TFormMain::CMUInfoClick);
    connect(SpeedButtonTestSettings, &QToolButton::clicked, this, &TFormMain::TestSettingsClick);
    connect(SpeedButtonReportFormat, &QToolButton::clicked, this, &TFormMain::ReportFormatClick);
    connect(SpeedButtonManual, &QToolButton::clicked, this, &TFormMain::SpeedButtonManualClick);
    connect(SpeedButtonAbout, &QToolButton::clicked, this, &TFormMain::About_HLClick);
    connect(SpeedButtonVEKOInfo, &QToolButton::clicked, this, &TFormMain::ImageVEKOInfoClick);
    connect(SpeedButtonSubmitLogFiles, &QToolButton::clicked, this, &TFormMain::SpeedButtonSubmitLogFilesClick);
}

void TFormMain::closeEveryScreen()
{
    for (QWidget *panel : {static_cast<QWidget *>(m_cmuInfo), static_cast<QWidget *>(m_testSettings),
                           static_cast<QWidget *>(m_reportFormat), static_cast<QWidget *>(m_testerInfo),
                           static_cast<QWidget *>(m_about), static_cast<QWidget *>(m_submit),
                           static_cast<QWidget *>(PanelFirmwareUpdate), static_cast<QWidget *>(PanelTestHistory)})
        closePanel(panel);
}

void TFormMain::hideServiceCommandRow()
{
    m_about->hideServiceCommandRow();
}

void TFormMain::SidePanelOpen()
{
    SpeedButtonMainMenu->setEnabled(false);
    closeEveryScreen();
    hideServiceCommandRow();
    showPanel(PanelMainMenu);
    PanelMainMenu->setFocus();
    ImageNILOLogo->hide();
}

void TFormMain::MainMenuCloseClick()
{
    closePanel(PanelMainMenu);
    SpeedButtonMainMenu->setEnabled(true);
    ImageNILOLogo->show();
}

void TFormMain::SpeedButtonTestSettingsBackClick()
{
    closeEveryScreen();
    hideServiceCommandRow();
    showPanel(PanelMainMenu);
    PanelMainMenu->setFocus();
    ImageNILOLogo->hide();
}

void TFormMain::CMUInfoClick()
{
    closePanel(PanelMainMenu);
    showPanel(m_cmuInfo);
    m_cmuInfo->takeFocus();
}

void TFormMain::TestSettingsClick()
{
    closePanel(PanelMainMenu);
    showPanel(m_testSettings);
    m_testSettings->takeFocus();
}

void TFormMain::ReportFormatClick()
{
    showPanel(m_reportFormat);
    closePanel(PanelMainMenu);
    m_reportFormat->takeFocus();
}

void TFormMain::ImageVEKOInfoClick()
{
    m_testerInfo->clearAnswers();
    showPanel(m_testerInfo);
    closePanel(PanelMainMenu);
}

void TFormMain::SpeedButtonSubmitLogFilesClick()
{
    closePanel(PanelMainMenu);
    m_submit->clearEntries();
    showPanel(m_submit);
    m_submit->setFocus();
}

void TFormMain::About_HLClick()
{
    closePanel(PanelMainMenu);
    showPanel(m_about);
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
    eventPump().processEvents();
}
