// Handlers that run while a test runs: the progress blink, the key prompt, cancelling, and the end of it.
#include "tformmain.h"

#include "core/eventlog.h"
#include "mainmenu.h"
#include "reports/ui/reportviews.h"
#include "statusstrip.h"
#include "testrun/ui/completionpanel.h"
#include "testrun/ui/questionpanel.h"
#include "uicontrols/controls.h"

#include <QApplication>
#include <QFrame>
#include <QTimer>
#include <QToolButton>

void TFormMain::TimerTestingTimer()
{
    // blinkTesting returns the next interval, so the status strip sets the blink rhythm tick by
    // tick.
    TimerTesting->setInterval(m_status->blinkTesting());
}

void TFormMain::AbortTest_Click()
{
    // The whole top bar is disabled while the question shows, and the reports are hidden. The
    // panel is centred, 10 px below the reports' top: in an 800-wide window a 300-wide panel goes
    // to x = 250.
    PanelTop->setEnabled(false);
    m_reports->hideAndRepaint();
    m_abortTestQuestion->move(width() / 2 - m_abortTestQuestion->width() / 2, m_reports->top() + 10);
    showPanel(m_abortTestQuestion);
    // Raised above the overview and the other panels.
    m_abortTestQuestion->raise();
}

void TFormMain::AbortTestNo_Click()
{
    closePanel(m_abortTestQuestion);
    // No: the report the toggle names returns, and so does the top bar.
    m_reports->show(namedReportTerse());
    PanelTop->setEnabled(true);
}

void TFormMain::AbortTestYesClick()
{
    // Yes: the buttons are set as for a finished run (save and close on, start and cancel off),
    // and the cancel goes into the event log.
    closePanel(m_abortTestQuestion);
    SpeedButtonCancelTest->setEnabled(false);
    SpeedButtonStartTest->setEnabled(false);
    SpeedButtonSaveReport->setEnabled(true);
    SpeedButtonCloseReport->setEnabled(true);
    PanelTop->setEnabled(true);
    EventLog(m_logFileName).append("Test Canceled\r\n", {});
    m_reports->show(namedReportTerse());
    // Tag 1 records the confirmed cancel.
    setTag(SpeedButtonCancelTest, 1);
}

void TFormMain::SpeedButtonTestCompletedClick()
{
    // Clearing m_runEnding ends the span in which a close still counts as during a run.
    m_runEnding = false;
    closePanel(m_completion);
    m_reports->show(namedReportTerse());
    PanelTop->setEnabled(true);
    m_mainMenu->setEnabled(true);
    SpeedButtonReportView->setEnabled(true);
    SpeedButtonCancelTest->setEnabled(false);
    SpeedButtonCloseReport->setEnabled(true);
    SpeedButtonSaveReport->setEnabled(true);
    // Until OK, the beeper timer beeps on every tick.
    TimerBeeper->stop();
}

void TFormMain::TimerBeeperTimer()
{
    QApplication::beep();
}

// Only sets a flag, and only while the run's handler is on the stack; the run reads it and ends as
// a cancel would. With no run in progress, nothing happens.
void TFormMain::endRunOnClose()
{
    // The run ends as a cancel would, without asking anything, before the window goes.
    if (m_runInProgress)
        m_runCloseRequested = true;
}

void TFormMain::connectTestRun()
{
    // Needs the top-bar buttons, the question panels, the completion panel and both timers to
    // exist first.
    connect(SpeedButtonStartTest, &QToolButton::clicked, this, &TFormMain::StartTest_Click);
    connect(m_cmuInfoQuestion, &QuestionPanel::noClicked, this, &TFormMain::CMUInfoNo_Click);
    connect(m_cmuInfoQuestion, &QuestionPanel::yesClicked, this, &TFormMain::CMUInfoYes_Click);
    connect(m_testSettingsQuestion, &QuestionPanel::noClicked, this, &TFormMain::TestSettingsNo_Click);
    connect(m_testSettingsQuestion, &QuestionPanel::yesClicked, this, &TFormMain::TestSettingsYes_Click);
    connect(SpeedButtonCancelTest, &QToolButton::clicked, this, &TFormMain::AbortTest_Click);
    connect(m_abortTestQuestion, &QuestionPanel::yesClicked, this, &TFormMain::AbortTestYesClick);
    connect(m_abortTestQuestion, &QuestionPanel::noClicked, this, &TFormMain::AbortTestNo_Click);
    connect(m_completion, &CompletionPanel::okClicked, this, &TFormMain::SpeedButtonTestCompletedClick);
    connect(TimerTesting, &QTimer::timeout, this, &TFormMain::TimerTestingTimer);
    connect(TimerBeeper, &QTimer::timeout, this, &TFormMain::TimerBeeperTimer);
}
