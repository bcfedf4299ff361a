// Viewing the two reports: the view toggle, stepping through failures, closing a report.
#include "tformmain.h"

#include "core/eventlog.h"
#include "forms/ui/cmuinfoscreen.h"
#include "reports/ui/reportviews.h"
#include "statusstrip.h"
#include "testrun/ui/questionpanel.h"
#include "uicontrols/controls.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

// The caption, not the checked state, decides the answer here; setReportViewTerse and the toggle's
// click handler both set the caption to match the checked state.
bool TFormMain::namedReportTerse() const
{
    return SpeedButtonReportView->text() == QLatin1String("Terse");
}

// The checked state is what WindowSettings::snapshot saves as the report view.
bool TFormMain::reportViewTerse() const
{
    return SpeedButtonReportView->isChecked();
}

void TFormMain::setReportViewTerse(bool terse)
{
    // Blocks the button's signals for this scope. The reports are not reshown here, unlike in
    // SpeedButtonReportViewClick.
    const QSignalBlocker blocker(SpeedButtonReportView);
    SpeedButtonReportView->setChecked(terse);
    SpeedButtonReportView->setText(terse ? QStringLiteral("Terse") : QStringLiteral("Verbose"));
}

void TFormMain::SpeedButtonReportViewClick()
{
    // Both reports are hidden first, and then only the chosen one is shown.
    m_reports->hide();
    // A checkable button has already toggled when clicked arrives, so this is the new view.
    const bool terse = SpeedButtonReportView->isChecked();
    SpeedButtonReportView->setText(terse ? QStringLiteral("Terse") : QStringLiteral("Verbose"));
    m_status->showTerseFailures(terse);
    m_reports->showOnly(terse);
}

void TFormMain::SpeedButtonFailuresClick()
{
    m_reports->findNextFailure();
}

// Shared end of both close paths: the report area gives way to the logo and the four report
// buttons are disabled.
void TFormMain::closeShownReport()
{
    m_reports->hide();
    m_cmuInfo->clearSerialNumber();
    PanelTop->setEnabled(true);
    ImageNILOLogo->show();
    m_status->hide();
    for (QToolButton *button :
         {SpeedButtonCloseReport, SpeedButtonSaveReport, SpeedButtonReportView, SpeedButtonFailures})
        button->setEnabled(false);
}

// A report that was saved closes at once. Otherwise the save question is shown, and its Yes or No
// handler finishes the close. The main menu button comes back either way.
void TFormMain::CloseReport_Click()
{
    if (m_reports->anySaved()) {
        closeShownReport();
    } else {
        // While the question is up, the top panel is disabled.
        PanelTop->setEnabled(false);
        m_reports->hide();
        // Centred across the window at the report's top. For example, a window 800 wide and a
        // question 300 wide give x = 400 - 150 = 250.
        m_saveReportQuestion->move(width() / 2 - m_saveReportQuestion->width() / 2, m_reports->top());
        showPanel(m_saveReportQuestion);
        m_saveReportQuestion->raise();
    }
    SpeedButtonMainMenu->setEnabled(true);
}

// Yes closes the unsaved report, leaves Start disabled and logs the discard.
void TFormMain::ReportSavedQuestionYes_Click()
{
    closePanel(m_saveReportQuestion);
    closeShownReport();
    SpeedButtonStartTest->setEnabled(false);
    EventLog(m_logFileName).append("Report closed without saving\r\n", {});
}

void TFormMain::ReportSavedQuestionNo_Click()
{
    closePanel(m_saveReportQuestion);
    PanelTop->setEnabled(true);
    // No brings the report back in the view its caption names.
    m_reports->show(namedReportTerse());
}

void TFormMain::connectReportViewing()
{
    connect(SpeedButtonReportView, &QToolButton::clicked, this, &TFormMain::SpeedButtonReportViewClick);
    connect(SpeedButtonSaveReport, &QToolButton::clicked, this, &TFormMain::ButtonSaveReportClick);
    connect(SpeedButtonFailures, &QToolButton::clicked, this, &TFormMain::SpeedButtonFailuresClick);
    connect(SpeedButtonCloseReport, &QToolButton::clicked, this, &TFormMain::CloseReport_Click);
    connect(m_saveReportQuestion, &QuestionPanel::yesClicked, this, &TFormMain::ReportSavedQuestionYes_Click);
    connect(m_saveReportQuestion, &QuestionPanel::noClicked, this, &TFormMain::ReportSavedQuestionNo_Click);
}
