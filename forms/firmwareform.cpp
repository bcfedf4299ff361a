// The firmware update screen's controls, its opener and its Back.
#include "tformmain.h"

#include "aboutscreen.h"
#include "cmuinfoscreen.h"
#include "controls.h"
#include "reportformatscreen.h"
#include "submitscreen.h"
#include "testerinfoscreen.h"
#include "testsettingsscreen.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

namespace {
// The colour handed to each speed button this file creates.
const QColor Navy(0, 0, 128);
}

// Creates the firmware panel's widgets and wires its buttons, including SpeedButton2, which is not
// created here; connecting it here is what makes it open this screen.
void TFormMain::buildFirmwareUpdate()
{
    PanelFirmwareUpdate = makeScreen("PanelFirmwareUpdate", 448);
    SpeedButtonFirmwarePanelBack = makeScreenTitle(PanelFirmwareUpdate, "SpeedButtonFirmwarePanelBack", "StaticText20",
                                                   QStringLiteral("VEKO Firmware Update"), &StaticText20);

    SpeedButtonSelectFirmwareFile = makeSpeedButton(PanelFirmwareUpdate, "SpeedButtonSelectFirmwareFile", "Select File",
                                                    16, 50, 110, 28, Navy, QStyle::SP_DirOpenIcon);
    EditFirmwareFile = makeEdit(PanelFirmwareUpdate, "EditFirmwareFile", 16, 84, 416, 128);
    EditFirmwareFile->setReadOnly(true);
    SpeedButtonUpdate = makeSpeedButton(PanelFirmwareUpdate, "SpeedButtonUpdate", "Update", 16, 118, 110, 28, Navy,
                                        QStyle::SP_BrowserReload);
    // Update starts disabled, and Back disables it again, so every visit to the screen begins with
    // it unusable.
    SpeedButtonUpdate->setEnabled(false);
    ImageUpdateFailed = new QLabel(PanelFirmwareUpdate);
    ImageUpdateFailed->setObjectName(QStringLiteral("ImageUpdateFailed"));
    ImageUpdateFailed->setGeometry(140, 118, 28, 28);
    ImageUpdateFailed->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(28, 28));
    // The failure mark starts hidden; Back hides it again after a failed attempt.
    ImageUpdateFailed->hide();
    EditFirmwareUpdate = makeEdit(PanelFirmwareUpdate, "EditFirmwareUpdate", 16, 156, 416, 128);
    EditFirmwareUpdate->setReadOnly(true);
    ProgressBarFirmware = new QProgressBar(PanelFirmwareUpdate);
    ProgressBarFirmware->setObjectName(QStringLiteral("ProgressBarFirmware"));
    ProgressBarFirmware->setGeometry(16, 188, 416, 22);
    // A range of 0 to 1 at value 0 shows an empty bar until the range is changed.
    ProgressBarFirmware->setRange(0, 1);
    ProgressBarFirmware->setValue(0);

    connect(SpeedButtonSelectFirmwareFile, &QToolButton::clicked, this, &TFormMain::SpeedButtonSelectFirmwareFileClick);
    connect(SpeedButtonUpdate, &QToolButton::clicked, this, &TFormMain::SpeedButtonUpdateClick);
    connect(SpeedButtonFirmwarePanelBack, &QToolButton::clicked, this, &TFormMain::SpeedButtonFirmwarePanelBackClick);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFormMain::SpeedButton2Click);
}

void TFormMain::SpeedButton2Click()
{
    closePanel(PanelMainMenu);
    showPanel(PanelFirmwareUpdate);
}

// Back leaves the main menu as the only open panel whatever was showing, and resets this screen so
// the next visit starts fresh.
void TFormMain::SpeedButtonFirmwarePanelBackClick()
{
    closePanel(m_cmuInfo);
    closePanel(PanelFirmwareUpdate);
    // Both fields are reset to a single space rather than emptied.
    EditFirmwareUpdate->setText(QStringLiteral(" "));
    EditFirmwareFile->setText(QStringLiteral(" "));
    ImageUpdateFailed->hide();
    SpeedButtonUpdate->setEnabled(false);
    closePanel(m_testSettings);
    closePanel(m_reportFormat);
    closePanel(m_testerInfo);
    closePanel(m_about);
    hideServiceCommandRow();
    closePanel(m_submit);
    showPanel(PanelMainMenu);
    PanelMainMenu->setFocus();
    ImageNILOLogo->hide();
}
