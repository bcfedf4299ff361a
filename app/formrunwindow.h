#pragma once

#include "testrun/runwindow.h"

class TFormMain;

// The main window as a run sees it: the screens read once as the run starts, the laps field before every lap,
// and controls set exactly as each step of a run asks.
class FormRunWindow : public RunWindow
{
public:
    explicit FormRunWindow(TFormMain &form) : m_form(form) {}

    RunInputs inputs() const override;
    QString lapsText() const override;

    int cancelFlag() const override;
    void setCancelFlag(int value) override;
    bool closeRequested() const override;

    void showRunScreen() override;
    void showConnectionFailure() override;
    void startProgress() override;
    void showKeyPrompt() override;
    bool keyInserted() const override;
    void hideKeyPrompt() override;
    void stopProgress(const QString &stateText) override;
    void setFailuresAvailable(bool available) override;
    void showCompletion(bool passed) override;
    void handBackAfterCancel() override;
    void askPowerDown() override;
    void focusReport() override;
    void showMessage(const QString &text) override;

private:
    TFormMain &m_form;
};
