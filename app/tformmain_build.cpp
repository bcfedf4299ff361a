// Creation of the window's fixed areas: top bar, logo, report views, question panels.
#include "tformmain.h"

#include "logo.h"
#include "testrun/ui/completionpanel.h"
#include "testrun/ui/keyprompt.h"
#include "testrun/ui/questionpanel.h"
#include "uicontrols/controls.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>

namespace {
// Colours given to makeSpeedButton for the top-bar buttons; the report-view toggle passes an
// invalid QColor() instead.
const QColor Navy(0, 0, 128);
const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);

} // namespace

// Fixed pixel layout: the bar is 670 by 40, and the seven 85-wide buttons sit 91 apart from x = 6
// (6, 97, 188, … 552). The last one ends at 637, which leaves room for the 27-wide overview toggle
// that buildOverview puts at 640.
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
    // Checkable, so its checked state can say which of the two reports the toggle names.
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
    // Only the menu button starts enabled. showRecord and SpeedButtonTestCompletedClick turn these
    // on once there is a report to view.
    for (QToolButton *button : {SpeedButtonReportView, SpeedButtonCloseReport, SpeedButtonSaveReport,
                                SpeedButtonStartTest, SpeedButtonCancelTest, SpeedButtonFailures})
        button->setEnabled(false);
    // The cancel button's tag starts at 0; AbortTestYesClick sets it to 1 once a cancel is
    // confirmed.
    setTag(SpeedButtonCancelTest, 0);

    connect(SpeedButtonMainMenu, &QToolButton::clicked, this, &TFormMain::SidePanelOpen);

    // The logo is a child of the window, not of the top bar, so it can be placed and hidden on its
    // own; showRecord hides it. It is drawn once at 201 by 73 and scales with the label.
    ImageNILOLogo = new QLabel(this);
    ImageNILOLogo->setObjectName(QStringLiteral("ImageNILOLogo"));
    ImageNILOLogo->resize(201, 73);
    ImageNILOLogo->setPixmap(drawMakerLogo(QSize(201, 73)));
    ImageNILOLogo->setScaledContents(true);
}

// Every panel is a child of the window. They must exist before connectTestRun, which connects
// their yes, no and OK signals.
void TFormMain::buildQuestionPanels()
{
    m_cmuInfoQuestion = makeCmuInfoQuestion(this);
    m_testSettingsQuestion = makeTestSettingsQuestion(this);
    m_abortTestQuestion = makeAbortTestQuestion(this);
    m_saveReportQuestion = makeSaveReportQuestion(this);
    m_completion = new CompletionPanel(this);
    m_keyPrompt = new KeyPrompt(this);
}
