// The tester information screen's controls and its opener.
#include "tformmain.h"

#include "controls.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {
// Caption colour of the call button.
const QColor Navy(0, 0, 128);
}

// Builds the information screen's panel and controls and connects its three buttons;
// SpeedButtonVEKOInfo must already point to its button here, since it is connected in this method.
void TFormMain::buildVEKOInfo()
{
    PanelVEKOInfo = makeScreen("PanelVEKOInfo", 264);
    SpeedButton3 = makeScreenTitle(PanelVEKOInfo, "SpeedButton3", "StaticTextVEKOInfo",
                                   QStringLiteral("VEKO Information"), &StaticTextVEKOInfo);

    SpeedButtonCallVEKO = makeSpeedButton(PanelVEKOInfo, "SpeedButtonCallVEKO", "Call VEKO", 16, 50, 110, 28, Navy,
                                          QStyle::SP_ComputerIcon);
    makeLabel(PanelVEKOInfo, "StaticTextVEKOResponse", QStringLiteral("VEKO Response:"), 16, 86, 232, 18);
    MemoVEKOresponse = new QPlainTextEdit(PanelVEKOInfo);
    MemoVEKOresponse->setObjectName(QStringLiteral("MemoVEKOresponse"));
    MemoVEKOresponse->setReadOnly(true);
    MemoVEKOresponse->setGeometry(16, 106, 232, 48);
    makeLabel(PanelVEKOInfo, "StaticTextVEKOSerialNumber", QStringLiteral("Serial Number:"), 16, 162, 232, 18);
    EditVEKOSerialNumber = makeEdit(PanelVEKOInfo, "EditVEKOSerialNumber", 16, 182, 232, 128);
    makeLabel(PanelVEKOInfo, "StaticTextVEKOFirmwareVer", QStringLiteral("Firmware Version:"), 16, 214, 232, 18);
    EditVEKOFirmwareVer = makeEdit(PanelVEKOInfo, "EditVEKOFirmwareVer", 16, 234, 232, 128);
    makeLabel(PanelVEKOInfo, "StaticTextVEKOLastCalibration", QStringLiteral("Last Calibration:"), 16, 266, 232, 18);
    EditVEKOLastCalibration = makeEdit(PanelVEKOInfo, "EditVEKOLastCalibration", 16, 286, 232, 128);
    // Read-only, so the operator cannot change what the three fields show.
    for (QLineEdit *edit : {EditVEKOSerialNumber, EditVEKOFirmwareVer, EditVEKOLastCalibration})
        edit->setReadOnly(true);
    ImageCalibrationWarning = new QLabel(PanelVEKOInfo);
    ImageCalibrationWarning->setObjectName(QStringLiteral("ImageCalibrationWarning"));
    ImageCalibrationWarning->setGeometry(16, 320, 26, 26);
    ImageCalibrationWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(26, 26));
    // The warning picture and its text start hidden and are hidden again each time the screen
    // opens.
    ImageCalibrationWarning->hide();
    StaticTextCalibrationWarning = makeLabel(PanelVEKOInfo, "StaticTextCalibrationWarning",
                                             QStringLiteral("Overdue for calibration!"), 48, 324, 200, 20);
    setTextColour(StaticTextCalibrationWarning, QColor(255, 0, 0));
    StaticTextCalibrationWarning->hide();

    connect(SpeedButtonCallVEKO, &QToolButton::clicked, this, &TFormMain::SpeedButtonCallVEKOClick);
    // The title's back button shares the handler of the test settings screen's back button.
    connect(SpeedButton3, &QToolButton::clicked, this, &TFormMain::SpeedButtonTestSettingsBackClick);
    connect(SpeedButtonVEKOInfo, &QToolButton::clicked, this, &TFormMain::ImageVEKOInfoClick);
}

void TFormMain::ImageVEKOInfoClick()
{
    // Clears every earlier result, so the screen opens empty until the call button is pressed
    // again.
    MemoVEKOresponse->clear();
    EditVEKOSerialNumber->clear();
    EditVEKOFirmwareVer->clear();
    EditVEKOLastCalibration->clear();
    ImageCalibrationWarning->hide();
    StaticTextCalibrationWarning->hide();
    showPanel(PanelVEKOInfo);
    closePanel(PanelMainMenu);
}
