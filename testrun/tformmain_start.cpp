// Starting a run: Start, the two confirmation questions, and the run itself behind the last Yes.
#include "tformmain.h"

#include "controls.h"
#include "formrunwindow.h"
#include "testrun.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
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
    closePanel(PanelMainMenu);
    PanelCMUInfo->show();
    placeQuestion(PanelCMUInfoQuestion, width(), PanelCMUInfo->width(), PanelTop->height() + 10);
    // Entries longer than their fields are shown from their beginning while the operator checks them.
    for (QLineEdit *edit : PanelCMUInfo->findChildren<QLineEdit *>())
        edit->setCursorPosition(0);
    const int model = ComboBoxModel->currentIndex();
    const bool verifyModel = model == 1 || model == 2;
    ImageHVWarning->setVisible(verifyModel);
    StaticTextHVWarning->setVisible(verifyModel);
}

void TFormMain::CMUInfoNo_Click()
{
    closePanel(PanelCMUInfoQuestion);
    ImageHVWarning->hide();
    StaticTextHVWarning->hide();
    PanelCMUInfo->setEnabled(true);
    PanelTop->setEnabled(true);
}

void TFormMain::CMUInfoYes_Click()
{
    closePanel(PanelCMUInfoQuestion);
    ImageHVWarning->hide();
    StaticTextHVWarning->hide();
    closePanel(PanelCMUInfo);
    PanelTestSettings->show();
    placeQuestion(PanelTestSettingsQuestion, width(), PanelTestSettings->width(), PanelTop->height() + 15);
}

void TFormMain::TestSettingsNo_Click()
{
    closePanel(PanelTestSettingsQuestion);
    PanelTestSettings->setEnabled(true);
    PanelTop->setEnabled(true);
}

void TFormMain::TestSettingsYes_Click()
{
    {
        const RunInProgress running(m_runInProgress, m_runCloseRequested);
        FormRunWindow window(*this);
        TestRun(window).run();
    }
    // A completed run goes on until the operator acknowledges its completion panel.
    if (PanelTestComplete->isHidden())
        m_runEnding = false;
}
