// Starting a run: Start, the two confirmation questions, and the run itself behind the last Yes.
#include "tformmain.h"

#include "formrunwindow.h"
#include "forms/ui/cmuinfoscreen.h"
#include "forms/ui/testsettingsscreen.h"
#include "mainmenu.h"
#include "testrun/testrun.h"
#include "testrun/ui/completionpanel.h"
#include "testrun/ui/questionpanel.h"
#include "uicontrols/controls.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>

namespace {
// Centred in the part of the window to the right of the screen it asks about.
void placeQuestion(QWidget *question, int windowWidth, int screenWidth, int top)
{
    question->move(screenWidth + (windowWidth - screenWidth) / 2 - question->width() / 2, top);
    showPanel(question);
    question->raise();
}

// Marks the window as running a test for as long as the run's handler is on the stack.
class RunInProgress
{
public:
    RunInProgress(bool &running, bool &closeRequested) : m_running(running)
    {
        m_running = true;
        closeRequested = false;
    }
    ~RunInProgress() { m_running = false; }
    RunInProgress(const RunInProgress &) = delete;
    RunInProgress &operator=(const RunInProgress &) = delete;

private:
    bool &m_running;
};
} // namespace

void TFormMain::StartTest_Click()
{
    PanelTop->setEnabled(false);
    ImageNILOLogo->hide();
    closeEveryScreen();
    hideServiceCommandRow();
    closePanel(m_mainMenu);
    m_cmuInfo->show();
    placeQuestion(m_cmuInfoQuestion, width(), m_cmuInfo->width(), PanelTop->height() + 10);
    m_cmuInfo->prepareForConfirmation();
}

void TFormMain::CMUInfoNo_Click()
{
    closePanel(m_cmuInfoQuestion);
    m_cmuInfo->hideModelWarning();
    m_cmuInfo->setEnabled(true);
    PanelTop->setEnabled(true);
}

void TFormMain::CMUInfoYes_Click()
{
    closePanel(m_cmuInfoQuestion);
    m_cmuInfo->hideModelWarning();
    closePanel(m_cmuInfo);
    m_testSettings->show();
    placeQuestion(m_testSettingsQuestion, width(), m_testSettings->width(), PanelTop->height() + 15);
}

void TFormMain::TestSettingsNo_Click()
{
    closePanel(m_testSettingsQuestion);
    m_testSettings->setEnabled(true);
    PanelTop->setEnabled(true);
}

void TFormMain::TestSettingsYes_Click()
{
    {
        const RunInProgress running(m_runInProgress, m_runCloseRequested);
        FormRunWindow window(*this);
        TestRun(window, *m_document).run();
    }
    // A completed run goes on until the operator acknowledges its completion panel.
    if (m_completion->isHidden())
        m_runEnding = false;
}
