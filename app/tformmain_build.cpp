// Creation of the window's fixed areas: top bar, logo, report views, status strip.
#include "tformmain.h"

#include "completionpanel.h"
#include "controls.h"
#include "keyprompt.h"
#include "logo.h"
#include "questionpanel.h"
#include "reportview.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
const QColor Navy(0, 0, 128);
const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);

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
    m_cmuInfoQuestion = makeCmuInfoQuestion(this);
    m_testSettingsQuestion = makeTestSettingsQuestion(this);
    m_abortTestQuestion = makeAbortTestQuestion(this);
    m_saveReportQuestion = makeSaveReportQuestion(this);
    m_completion = new CompletionPanel(this);
    m_keyPrompt = new KeyPrompt(this);
}
