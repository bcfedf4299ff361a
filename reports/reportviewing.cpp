// Viewing the two reports: the view toggle, stepping through failures, closing a report.
#include "tformmain.h"

#include "cmuinfoscreen.h"
#include "controls.h"
#include "eventlog.h"
#include "questionpanel.h"
#include "reportview.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
// Its length, six, is both how far the search steps past the current selection and how many
// characters it selects.
const QString FailureMarker = QStringLiteral("Fail**");
}

ReportView *TFormMain::namedReportView() const
{
    // The toggle's text names the current view: "Terse" means the condensed report, anything else
    // the verbose one.
    return SpeedButtonReportView->text() == QLatin1String("Terse") ? RichEditCondensedReport : RichEditVerboseReport;
}

void TFormMain::SpeedButtonReportViewClick()
{
    // Both views are hidden first, so exactly one shows afterwards.
    RichEditVerboseReport->hide();
    RichEditCondensedReport->hide();
    if (SpeedButtonReportView->isChecked()) {
        SpeedButtonReportView->setText(QStringLiteral("Terse"));
        // The terse label takes the verbose label's place, so the status appears at the same spot
        // in both views.
        StaticTextTerseFailureStatus->move(StaticTextVerboseFailureStatus->pos());
        StaticTextVerboseFailureStatus->hide();
        StaticTextTerseFailureStatus->show();
        RichEditCondensedReport->show();
        RichEditCondensedReport->setFocus();
        return;
    }
    SpeedButtonReportView->setText(QStringLiteral("Verbose"));
    StaticTextVerboseFailureStatus->show();
    StaticTextTerseFailureStatus->hide();
    RichEditVerboseReport->show();
    RichEditVerboseReport->setFocus();
}

void TFormMain::SpeedButtonFailuresClick()
{
    // Only visible views are searched.
    for (ReportView *view : {RichEditVerboseReport, RichEditCondensedReport}) {
        if (!view->isVisible())
            continue;
        // Six on from the caret, so a marker left selected by the previous press is passed over.
        const int start = view->selectionStart() + int(FailureMarker.size());
        // Nothing found after the caret wraps round to the start; a view without the marker is
        // left unchanged.
        int at = view->findWord(FailureMarker, start);
        if (at < 0)
            at = view->findWord(FailureMarker, 0);
        if (at < 0)
            continue;
        view->setFocus();
        view->setSelection(at, at + int(FailureMarker.size()));
    }
}

void TFormMain::CloseReport_Click()
{
    // A nonzero tag on either view closes the report at once. With both tags zero, the save
    // question is shown instead and the report stays until it is answered.
    if (tagOf(RichEditVerboseReport) != 0 || tagOf(RichEditCondensedReport) != 0) {
        RichEditVerboseReport->hide();
        RichEditCondensedReport->hide();
        m_cmuInfo->clearSerialNumber();
        PanelTop->setEnabled(true);
        ImageNILOLogo->show();
        PanelStatus->hide();
        for (QToolButton *button :
             {SpeedButtonCloseReport, SpeedButtonSaveReport, SpeedButtonReportView, SpeedButtonFailures})
            button->setEnabled(false);
    } else {
        PanelTop->setEnabled(false);
        RichEditVerboseReport->hide();
        RichEditCondensedReport->hide();
        // The question panel is centred across the window, level with the top of the report views.
        m_saveReportQuestion->move(width() / 2 - m_saveReportQuestion->width() / 2, RichEditVerboseReport->y());
        showPanel(m_saveReportQuestion);
        m_saveReportQuestion->raise();
    }
    // The main menu button is enabled in both branches.
    SpeedButtonMainMenu->setEnabled(true);
}

// Yes closes the report without saving, as the log entry says: the same reset as a direct close,
// with Start Test also disabled.
void TFormMain::ReportSavedQuestionYes_Click()
{
    RichEditVerboseReport->hide();
    RichEditCondensedReport->hide();
    closePanel(m_saveReportQuestion);
    m_cmuInfo->clearSerialNumber();
    SpeedButtonStartTest->setEnabled(false);
    PanelTop->setEnabled(true);
    ImageNILOLogo->show();
    PanelStatus->hide();
    for (QToolButton *button :
         {SpeedButtonReportView, SpeedButtonSaveReport, SpeedButtonCloseReport, SpeedButtonFailures})
        button->setEnabled(false);
    // The entry supplies its own CRLF line ending.
    EventLog(LogFileName).append("Report closed without saving\r\n", {});
}

// No returns to the report: the panel closes and only the view the toggle names is shown again.
void TFormMain::ReportSavedQuestionNo_Click()
{
    closePanel(m_saveReportQuestion);
    PanelTop->setEnabled(true);
    namedReportView()->show();
}

void TFormMain::connectReportViewing()
{
    // Each view indexes the marker once, when the buttons are connected, before any findWord
    // search.
    for (ReportView *view : {RichEditVerboseReport, RichEditCondensedReport})
        view->indexWord(FailureMarker);
    connect(SpeedButtonReportView, &QToolButton::clicked, this, &TFormMain::SpeedButtonReportViewClick);
    connect(SpeedButtonSaveReport, &QToolButton::clicked, this, &TFormMain::ButtonSaveReportClick);
    connect(SpeedButtonFailures, &QToolButton::clicked, this, &TFormMain::SpeedButtonFailuresClick);
    connect(SpeedButtonCloseReport, &QToolButton::clicked, this, &TFormMain::CloseReport_Click);
    connect(m_saveReportQuestion, &QuestionPanel::yesClicked, this, &TFormMain::ReportSavedQuestionYes_Click);
    connect(m_saveReportQuestion, &QuestionPanel::noClicked, this, &TFormMain::ReportSavedQuestionNo_Click);
}
