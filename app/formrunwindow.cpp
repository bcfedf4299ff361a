/*
 * Adapts the main window to the RunWindow interface that a test run drives. inputs() copies the
 * CMU information, test settings, report format and About version into one RunInputs snapshot, and
 * each other method sets the window's buttons and panels for one step of the run. The cancel
 * request lives in the Cancel Test button's tag, so the run and the window share it through that
 * control. The key prompt and the completion panel are placed where the report views stand, after
 * those views are hidden, and PanelTop stays disabled while either panel is up. Only a reference
 * to the form is held, so the form must outlive this object.
 */
#include "formrunwindow.h"

#include "forms/ui/aboutscreen.h"
#include "forms/ui/cmuinfoscreen.h"
#include "forms/ui/reportformatscreen.h"
#include "forms/ui/testsettingsscreen.h"
#include "mainmenu.h"
#include "reports/ui/reportviews.h"
#include "statusstrip.h"
#include "testrun/checkselection.h"
#include "testrun/ui/completionpanel.h"
#include "testrun/ui/keyprompt.h"
#include "testrun/ui/questionpanel.h"
#include "tformmain.h"
#include "tformtestcomplete.h"
#include "uicontrols/controls.h"
#include "uicontrols/dialogs.h"

#include <QFrame>
#include <QTimer>
#include <QToolButton>

namespace {
// Placed centred across the window, its top at `top`; shown above the views it stands for.
void placeCentred(QWidget *panel, int windowWidth, int top)
{
    // Centres the panel across the window: for an 800-pixel window and a 300-pixel panel, x is 400
    // - 150 = 250.
    panel->move(windowWidth / 2 - panel->width() / 2, top);
    showPanel(panel);
    panel->raise();
}
} // namespace

RunInputs FormRunWindow::inputs() const
{
    RunInputs inputs;
    const CmuInfoScreen &unit = m_form.cmuInfo();
    const TestSettingsScreen &settings = m_form.testSettings();
    inputs.model = unit.model();
    RunHeader &header = inputs.header;
    // Only test type index 0 counts as a certification run; every other index is not one.
    header.certification = settings.testTypeIndex() == 0;
    header.model = unit.model();
    header.manufacturer = unit.manufacturer();
    header.serialNumber = unit.serialNumber();
    header.agency = unit.agency();
    header.location = unit.location();
    header.testedBy = unit.testedBy();
    header.notes1 = unit.notes1();
    header.notes2 = unit.notes2();
    header.softwareVersion = m_form.aboutScreen().versionText();
    inputs.testTypeIndex = settings.testTypeIndex();
    // The bound is inclusive, so there is one entry per check from FirstCheck to LastCheck. That
    // gives LastCheck - FirstCheck + 1 items, indexed from 0.
    for (int item = 0; item <= LastCheck - FirstCheck; ++item)
        inputs.diagnosticsTicked << settings.diagnosticTicked(item);
    inputs.memoryKeyOption = settings.cabinetKey();
    inputs.dateFormatIndex = m_form.reportFormat().dateFormatIndex();
    inputs.timeFormatIndex = m_form.reportFormat().timeFormatIndex();
    inputs.logFileName = m_form.logFileName();
    return inputs;
}

QString FormRunWindow::lapsText() const
{
    return m_form.testSettings().lapsText();
}

int FormRunWindow::cancelFlag() const
{
    // The cancel request is kept in the Cancel Test button's tag rather than in a field, so
    // anything that sets that tag is seen by the run through here.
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
    // The argument is true whenever the report-view button's caption is anything other than
    // exactly "Verbose".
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

void FormRunWindow::showKeyPrompt()
{
    TFormMain &f = m_form;
    f.m_keyPrompt->arm();
    f.m_abortTestQuestion->hide();
    // The report views are hidden first, and the prompt is then placed at their top, so it stands
    // in their place instead of on top of them.
    f.m_reports->hideAndRepaint();
    placeCentred(f.m_keyPrompt, f.width(), f.m_reports->top());
    // PanelTop stays disabled until hideKeyPrompt enables it again, so the top buttons can't be
    // used while the prompt waits.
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
    // Sets the form's run-ending mark before the testing timer stops, and only then shows the
    // final state text in the status strip.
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
    // Shown in the same place as the key prompt: the report views are hidden and the panel is put
    // at their top.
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
    // The report, save and close buttons come back so the operator can handle the report of the
    // cancelled run, while Cancel Test is switched off.
    f.SpeedButtonCancelTest->setEnabled(false);
}

void FormRunWindow::askPowerDown()
{
    // Centres the dialog on the window's frame: with the frame centred at (500, 400) and a 200×100
    // dialog, the dialog's corner lands at (400, 350).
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
