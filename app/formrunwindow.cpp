#include "formrunwindow.h"

#include "forms/ui/aboutscreen.h"
#include "forms/ui/cmuinfoscreen.h"
#include "testrun/ui/completionpanel.h"
#include "uicontrols/controls.h"
#include "uicontrols/dialogs.h"
#include "testrun/ui/keyprompt.h"
#include "mainmenu.h"
#include "testrun/ui/questionpanel.h"
#include "forms/ui/reportformatscreen.h"
#include "reports/ui/reportviews.h"
#include "statusstrip.h"
#include "forms/ui/testsettingsscreen.h"
#include "tformmain.h"
#include "tformtestcomplete.h"

#include <QFrame>
#include <QTimer>
#include <QToolButton>

namespace {
// Placed centred across the window, its top at `top`; shown above the views it stands for.
void placeCentred(QWidget *panel, int windowWidth, int top)
{
    panel->move(windowWidth / 2 - panel->width() / 2, top);
    showPanel(panel);
    panel->raise();
}
} // namespace

QString FormRunWindow::modelText() const
{
    return m_form.cmuInfo().model();
}

RunHeader FormRunWindow::headerFields() const
{
    RunHeader header;
    const CmuInfoScreen &unit = m_form.cmuInfo();
    header.certification = m_form.testSettings().testTypeIndex() == 0;
    header.model = unit.model();
    header.manufacturer = unit.manufacturer();
    header.serialNumber = unit.serialNumber();
    header.agency = unit.agency();
    header.location = unit.location();
    header.testedBy = unit.testedBy();
    header.notes1 = unit.notes1();
    header.notes2 = unit.notes2();
    header.softwareVersion = m_form.aboutScreen().versionText();
    return header;
}

int FormRunWindow::testTypeIndex() const
{
    return m_form.testSettings().testTypeIndex();
}

bool FormRunWindow::diagnosticTicked(int item) const
{
    return m_form.testSettings().diagnosticTicked(item);
}

QString FormRunWindow::lapsText() const
{
    return m_form.testSettings().lapsText();
}

bool FormRunWindow::memoryKeyOption() const
{
    return m_form.testSettings().cabinetKey();
}

int FormRunWindow::dateFormatIndex() const
{
    return m_form.reportFormat().dateFormatIndex();
}

int FormRunWindow::timeFormatIndex() const
{
    return m_form.reportFormat().timeFormatIndex();
}

QString FormRunWindow::logFileName() const
{
    return m_form.LogFileName;
}

void FormRunWindow::clearReport(Report report)
{
    m_form.m_reports->clear(report == Report::Terse);
}

void FormRunWindow::addReportLine(Report report, const QString &text)
{
    m_form.m_reports->addLine(report == Report::Terse, text);
}

void FormRunWindow::setWritingColour(Report report, Ink ink)
{
    m_form.m_reports->setWritingColour(report == Report::Terse, ink == Ink::Red ? QColor(255, 0, 0) : QColor(0, 0, 0));
}

void FormRunWindow::clearSavedFlag(Report report)
{
    m_form.m_reports->setSaved(report == Report::Terse, false);
}

QByteArray FormRunWindow::reportText(Report report) const
{
    return m_form.m_reports->utf8Text(report == Report::Terse);
}

int FormRunWindow::cancelFlag() const
{
    return tagOf(m_form.SpeedButtonCancelTest);
}

void FormRunWindow::setCancelFlag(int value)
{
    setTag(m_form.SpeedButtonCancelTest, value);
}

bool FormRunWindow::closeRequested() const
{
    return m_form.m_runCloseRequested;
}

void FormRunWindow::showRunScreen()
{
    TFormMain &f = m_form;
    f.PanelTop->setEnabled(true);
    f.SpeedButtonMainMenu->setEnabled(false);
    f.SpeedButtonStartTest->setEnabled(false);
    f.SpeedButtonCancelTest->setEnabled(true);
    f.SpeedButtonReportView->setEnabled(true);
    closePanel(f.m_testSettingsQuestion);
    f.closeEveryScreen();
    f.hideServiceCommandRow();

    f.m_reports->place(f.width(), f.m_status->y());
    f.m_reports->setEnabled(true);
    f.m_reports->showOnly(f.SpeedButtonReportView->text() != QLatin1String("Verbose"));

    f.m_status->show();
    f.m_status->clearForRun();
}

void FormRunWindow::showConnectionFailure()
{
    TFormMain &f = m_form;
    f.PanelTop->setEnabled(true);
    f.m_mainMenu->setEnabled(true);
    f.SpeedButtonCancelTest->setEnabled(false);
    f.SpeedButtonCloseReport->setEnabled(true);
    f.SpeedButtonSaveReport->setEnabled(false);
}

void FormRunWindow::startProgress()
{
    TFormMain &f = m_form;
    f.TimerTesting->start();
    f.m_status->show();
    f.m_status->startProgress();
}

void FormRunWindow::setLapStatus(const QString &text)
{
    m_form.m_status->setLapStatus(text);
}

void FormRunWindow::showFailureCount(int count)
{
    m_form.m_status->showFailureCount(count);
}

void FormRunWindow::showKeyPrompt()
{
    TFormMain &f = m_form;
    f.m_keyPrompt->arm();
    f.m_abortTestQuestion->hide();
    f.m_reports->hideAndRepaint();
    placeCentred(f.m_keyPrompt, f.width(), f.m_reports->top());
    f.PanelTop->setEnabled(false);
}

bool FormRunWindow::keyInserted() const
{
    return m_form.m_keyPrompt->keyInserted();
}

void FormRunWindow::hideKeyPrompt()
{
    m_form.m_reports->show(m_form.namedReportTerse());
    closePanel(m_form.m_keyPrompt);
    m_form.PanelTop->setEnabled(true);
}

void FormRunWindow::stopProgress(const QString &stateText)
{
    TFormMain &f = m_form;
    f.m_runEnding = true;
    f.TimerTesting->stop();
    f.m_status->showStopped(stateText);
}

void FormRunWindow::setFailuresAvailable(bool available)
{
    m_form.SpeedButtonFailures->setEnabled(available);
}

void FormRunWindow::showCompletion(bool passed)
{
    TFormMain &f = m_form;
    f.m_reports->hideAndRepaint();
    f.m_completion->setPassed(passed);
    f.m_abortTestQuestion->hide();
    placeCentred(f.m_completion, f.width(), f.m_reports->top());
    f.PanelTop->setEnabled(false);
    // Calls the operator back to the bench until the panel's OK.
    f.TimerBeeper->start();
}

void FormRunWindow::handBackAfterCancel()
{
    TFormMain &f = m_form;
    f.PanelTop->setEnabled(true);
    f.m_mainMenu->setEnabled(true);
    f.SpeedButtonReportView->setEnabled(true);
    f.SpeedButtonCloseReport->setEnabled(true);
    f.SpeedButtonSaveReport->setEnabled(true);
    f.SpeedButtonCancelTest->setEnabled(false);
}

void FormRunWindow::askPowerDown()
{
    TFormTestComplete *dialog = m_form.formTestComplete();
    const QPoint centre = m_form.frameGeometry().center();
    dialog->move(centre.x() - dialog->width() / 2, centre.y() - dialog->height() / 2);
    dialogs().exec(dialog);
}

void FormRunWindow::focusReport()
{
    m_form.m_reports->focusShown();
}

void FormRunWindow::showMessage(const QString &text)
{
    dialogs().message(&m_form, text);
}

void FormRunWindow::runStarted(const RunPlan &plan)
{
    emit m_form.runStarted(plan);
}

void FormRunWindow::checkFinished(const CheckResult &result)
{
    emit m_form.checkFinished(result);
}

void FormRunWindow::runOpened(const RunEnd &start)
{
    emit m_form.runOpened(start);
}

void FormRunWindow::runFinished(const RunEnd &end)
{
    emit m_form.runFinished(end);
}

void FormRunWindow::runEnded(const RunEnd &end)
{
    emit m_form.runEnded(end);
}
