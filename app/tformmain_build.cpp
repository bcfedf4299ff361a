// Creation of the window's fixed areas: top bar, logo, report views, status strip, question panels.
#include "tformmain.h"

#include "controls.h"
#include "logo.h"
#include "reportview.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
const QColor Navy(0, 0, 128);
const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);

QFrame *makeQuestionPanel(QWidget *parent, const char *name, int width, int height)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::NoFrame);
    panel->resize(width, height);
    setBackgroundColour(panel, Qt::white);
    setTextColour(panel, Qt::black);
    panel->hide();
    return panel;
}
} // namespace

QFrame *TFormMain::makeScreen(const char *name, int width)
{
    auto *panel = new QFrame(this);
    makeScreenFrame(panel, name, width);
    return panel;
}

void TFormMain::buildTopBar()
{
    PanelTop = new QFrame(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setFrameShape(QFrame::NoFrame);
    PanelTop->setGeometry(0, 0, 670, 40);

    SpeedButtonMainMenu =
        makeSpeedButton(PanelTop, "SpeedButtonMainMenu", "Menu", 6, 6, 85, 27, Navy, QStyle::SP_FileDialogListView);
    SpeedButtonReportView = makeSpeedButton(PanelTop, "SpeedButtonReportView", "Verbose", 97, 6, 85, 27, QColor(),
                                            QStyle::SP_FileDialogDetailedView);
    SpeedButtonReportView->setCheckable(true);
    SpeedButtonCloseReport = makeSpeedButton(PanelTop, "SpeedButtonCloseReport", "Close", 188, 6, 85, 27, Navy,
                                             QStyle::SP_DialogCloseButton);
    SpeedButtonSaveReport =
        makeSpeedButton(PanelTop, "SpeedButtonSaveReport", "Save", 279, 6, 85, 27, Green, QStyle::SP_DialogSaveButton);
    SpeedButtonStartTest =
        makeSpeedButton(PanelTop, "SpeedButtonStartTest", "Start", 370, 6, 85, 27, Green, QStyle::SP_MediaPlay);
    SpeedButtonCancelTest =
        makeSpeedButton(PanelTop, "SpeedButtonCancelTest", "Cancel", 461, 6, 85, 27, Red, QStyle::SP_MediaStop);
    SpeedButtonFailures =
        makeSpeedButton(PanelTop, "SpeedButtonFailures", "Failures", 552, 6, 85, 27, Red, QStyle::SP_ArrowDown);
    for (QToolButton *button : {SpeedButtonReportView, SpeedButtonCloseReport, SpeedButtonSaveReport,
                                SpeedButtonStartTest, SpeedButtonCancelTest, SpeedButtonFailures})
        button->setEnabled(false);
    setTag(SpeedButtonCancelTest, 0);

    connect(SpeedButtonMainMenu, &QToolButton::clicked, this, &TFormMain::SidePanelOpen);

    ImageNILOLogo = new QLabel(this);
    ImageNILOLogo->setObjectName(QStringLiteral("ImageNILOLogo"));
    ImageNILOLogo->resize(201, 73);
    ImageNILOLogo->setPixmap(drawMakerLogo(QSize(201, 73)));
    ImageNILOLogo->setScaledContents(true);
}

void TFormMain::buildReportViews()
{
    RichEditVerboseReport = new ReportView(this);
    RichEditVerboseReport->setObjectName(QStringLiteral("RichEditVerboseReport"));
    RichEditCondensedReport = new ReportView(this);
    RichEditCondensedReport->setObjectName(QStringLiteral("RichEditCondensedReport"));
    for (ReportView *view : {RichEditVerboseReport, RichEditCondensedReport}) {
        view->setGeometry(0, 40, 670, 540);
        view->hide();
        setTag(view, 0);
    }
}

void TFormMain::buildStatusStrip()
{
    PanelStatus = new QFrame(this);
    PanelStatus->setObjectName(QStringLiteral("PanelStatus"));
    PanelStatus->setFrameShape(QFrame::StyledPanel);
    PanelStatus->setGeometry(0, 580, 670, 32);
    setTextColour(PanelStatus, Qt::black);
    QFont font;
    font.setFamilies(tahomaFamilies());
    font.setPixelSize(13);
    PanelStatus->setFont(font);

    StaticTextTestStatus = makeLabel(PanelStatus, "StaticTextTestStatus", QString(), 4, 7, 74, 18);
    StaticTextTestStatus->setAutoFillBackground(true);
    StaticTextVerboseFailureStatus =
        makeLabel(PanelStatus, "StaticTextVerboseFailureStatus", QString(), 82, 7, 118, 18);
    StaticTextLapStatus = makeLabel(PanelStatus, "StaticTextLapStatus", QString(), 205, 7, 97, 18);
    EditTerseSavedStatus = makeEdit(PanelStatus, "EditTerseSavedStatus", 306, 4, 170);
    EditTerseSavedStatus->setReadOnly(true);
    EditVerboseSavedStatus = makeEdit(PanelStatus, "EditVerboseSavedStatus", 480, 4, 170);
    EditVerboseSavedStatus->setReadOnly(true);
    // Status fields only show; taking the focus when the views hide would show their text selected.
    EditTerseSavedStatus->setFocusPolicy(Qt::NoFocus);
    EditVerboseSavedStatus->setFocusPolicy(Qt::NoFocus);
    StaticTextTerseFailureStatus = makeLabel(PanelStatus, "StaticTextTerseFailureStatus", QString(), 82, 7, 118, 18);
    StaticTextTerseFailureStatus->hide();
    PanelStatus->hide();
}

void TFormMain::buildQuestionPanels()
{
    PanelCMUInfoQuestion = makeQuestionPanel(this, "PanelCMUInfoQuestion", 360, 150);
    makeLabel(PanelCMUInfoQuestion, "StaticTextCMUInfoQuestion", QStringLiteral("Is the CMU Information correct?"), 16,
              12, 330, 22);
    auto *warning = makeLabel(PanelCMUInfoQuestion, "StaticTextModelWarning",
                              QStringLiteral("If model is incorrect unit may be damaged."), 16, 40, 330, 22);
    setTextColour(warning, Red);
    SpeedButtonCMUInfoYes = makeSpeedButton(PanelCMUInfoQuestion, "SpeedButtonCMUInfoYes", "Yes", 80, 90, 85, 30, Green,
                                            QStyle::SP_DialogYesButton);
    SpeedButtonCMUInfoNo = makeSpeedButton(PanelCMUInfoQuestion, "SpeedButtonCMUInfoNo", "No", 195, 90, 85, 30, Red,
                                           QStyle::SP_DialogNoButton);

    PanelTestSettingsQuestion = makeQuestionPanel(this, "PanelTestSettingsQuestion", 320, 120);
    makeLabel(PanelTestSettingsQuestion, "StaticTextTestSettingsQuestion",
              QStringLiteral("Are the Test Settings correct?"), 16, 12, 290, 22);
    SpeedButtonTestSettingsYes = makeSpeedButton(PanelTestSettingsQuestion, "SpeedButtonTestSettingsYes", "Yes", 60, 60,
                                                 85, 30, Green, QStyle::SP_DialogYesButton);
    SpeedButtonTestSettingsNo = makeSpeedButton(PanelTestSettingsQuestion, "SpeedButtonTestSettingsNo", "No", 175, 60,
                                                85, 30, Red, QStyle::SP_DialogNoButton);

    PanelAbortTestQuestion = makeQuestionPanel(this, "PanelAbortTestQuestion", 340, 110);
    makeLabel(PanelAbortTestQuestion, "StaticTextAbortTestQuestion",
              QStringLiteral("Are you sure you want to cancel the test?"), 12, 12, 320, 22);
    SpeedButtonAbortTestYes = makeSpeedButton(PanelAbortTestQuestion, "SpeedButtonAbortTestYes", "Yes", 70, 60, 85, 30,
                                              Green, QStyle::SP_DialogYesButton);
    SpeedButtonAbortTestNo = makeSpeedButton(PanelAbortTestQuestion, "SpeedButtonAbortTestNo", "No", 185, 60, 85, 30,
                                             Red, QStyle::SP_DialogNoButton);

    PanelSaveReportQuestion = makeQuestionPanel(this, "PanelSaveReportQuestion", 320, 130);
    auto *notSaved = makeLabel(PanelSaveReportQuestion, "StaticTextReportNotSaved",
                               QStringLiteral("Report is not saved!"), 16, 12, 290, 22);
    setTextColour(notSaved, Red);
    makeLabel(PanelSaveReportQuestion, "StaticTextSureToClose", QStringLiteral("Are you sure you want to close?"), 16,
              40, 290, 22);
    SpeedButtonReportSavedYes = makeSpeedButton(PanelSaveReportQuestion, "SpeedButtonReportSavedYes", "Yes", 60, 84, 85,
                                                30, Green, QStyle::SP_DialogYesButton);
    SpeedButtonReportSavedNo = makeSpeedButton(PanelSaveReportQuestion, "SpeedButtonReportSavedNo", "No", 175, 84, 85,
                                               30, Red, QStyle::SP_DialogNoButton);

    PanelTestComplete = makeQuestionPanel(this, "PanelTestComplete", 300, 130);
    makeLabel(PanelTestComplete, "StaticTextTestCompleted", QStringLiteral("Test Completed."), 16, 12, 270, 22);
    StaticTextPass =
        makeLabel(PanelTestComplete, "StaticTextPass", QStringLiteral("All tests were passed."), 16, 40, 270, 22);
    setTextColour(StaticTextPass, Green);
    StaticTextFail = makeLabel(PanelTestComplete, "StaticTextFail", QStringLiteral("Failures found."), 16, 40, 270, 22);
    setTextColour(StaticTextFail, Red);
    SpeedButtonTestCompleted = makeSpeedButton(PanelTestComplete, "SpeedButtonTestCompleted", "OK", 107, 84, 85, 30,
                                               Navy, QStyle::SP_DialogOkButton);

    PanelCabinetMemoryKeyPrompt = makeQuestionPanel(this, "PanelCabinetMemoryKeyPrompt", 300, 120);
    makeLabel(PanelCabinetMemoryKeyPrompt, "StaticTextInsertKey", QStringLiteral("Insert Cabinet Memory Key"), 16, 12,
              270, 22);
    makeLabel(PanelCabinetMemoryKeyPrompt, "StaticTextClickOkWhenDone", QStringLiteral("Click OK when done"), 16, 40,
              270, 22);
    SpeedButtonCabinetMemoryKeyInserted =
        makeSpeedButton(PanelCabinetMemoryKeyPrompt, "SpeedButtonCabinetMemoryKeyInserted", "OK", 107, 76, 85, 30, Navy,
                        QStyle::SP_DialogOkButton);
    setTag(SpeedButtonCabinetMemoryKeyInserted, 0);
}
