#pragma once

#include "progressline.h"
#include "runsetup.h"
#include "testrun/runwindow.h"

class RunDocument;

// The run without a window: the entry fields come from the command line and the settings, progress and
// questions go to the terminal, following the run's document. The key prompt is answered by Enter on standard
// input (or beforehand); an interrupt cancels the run as the Cancel question's Yes does.
class ConsoleRunWindow : public RunWindow
{
public:
    ConsoleRunWindow(const RunSetup &setup, bool keyInserted, RunDocument &document, std::FILE *progress);

    // SIGINT: the first cancels (the tester gets its abort at the next read of a check), a second one ends
    // the run also where no check runs, as closing the window would.
    void interrupt();

    RunInputs inputs() const override { return m_setup.inputs; }
    QString lapsText() const override { return m_setup.lapsText; }

    int cancelFlag() const override { return m_cancelFlag; }
    void setCancelFlag(int value) override;
    bool closeRequested() const override { return m_closeRequested; }

    void showRunScreen() override {}
    void showConnectionFailure() override;
    void startProgress() override {}
    void showKeyPrompt() override;
    bool keyInserted() const override;
    void hideKeyPrompt() override { m_keyPromptShown = false; }
    void stopProgress(const QString &stateText) override { m_stateText = stateText; }
    void setFailuresAvailable(bool) override {}
    void showCompletion(bool) override {}
    void handBackAfterCancel() override {}
    void askPowerDown() override;
    void focusReport() override {}
    void showMessage(const QString &text) override { m_progress.say(text); }

private:
    void readKeyAnswer() const;

    RunSetup m_setup;
    RunDocument &m_document;
    mutable ProgressLine m_progress;
    int m_cancelFlag = 0;
    int m_interrupts = 0;
    mutable bool m_closeRequested = false;
    bool m_keyAnsweredBeforehand = false;
    bool m_keyPromptShown = false;
    mutable bool m_keyInserted = false;
    QString m_stateText;
};
