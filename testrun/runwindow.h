#pragma once

#include "runinputs.h"

#include <QString>

// What a run still asks of the window while it goes: its inputs once at the start, the laps field before every
// lap, the flags that handlers running in the middle of a run set in controls, the questions and prompts, and
// the control states of each step. What the run writes goes to its RunDocument; the window implements this
// and observes the document, and the run never touches a widget itself.
class RunWindow
{
public:
    virtual ~RunWindow() = default;

    virtual RunInputs inputs() const = 0;
    virtual QString lapsText() const = 0;

    // Flags set by the cancel question and the window's close while the run pumps messages.
    virtual int cancelFlag() const = 0;
    virtual void setCancelFlag(int value) = 0;
    virtual bool closeRequested() const = 0;

    // Control states, step by step.
    virtual void showRunScreen() = 0;
    virtual void showConnectionFailure() = 0;
    virtual void startProgress() = 0;
    virtual void showKeyPrompt() = 0;
    virtual bool keyInserted() const = 0;
    virtual void hideKeyPrompt() = 0;
    virtual void stopProgress(const QString &stateText) = 0;
    virtual void setFailuresAvailable(bool available) = 0;
    virtual void showCompletion(bool passed) = 0;
    virtual void handBackAfterCancel() = 0;
    virtual void askPowerDown() = 0;
    virtual void focusReport() = 0;
    virtual void showMessage(const QString &text) = 0;
};
