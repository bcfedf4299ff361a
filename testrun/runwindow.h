#pragma once

#include "testrun/document/checkresult.h"
#include "testrun/document/reportline.h"
#include "testrun/document/runend.h"
#include "testrun/document/runheader.h"
#include "testrun/document/runplan.h"

#include <QStringList>

// What a run needs from the window: the entry controls, read at the moment they are used; the two report
// views; the flags that handlers running in the middle of a run set in controls; and the control states of
// each step. The window implements it; the run never touches a widget itself.
class RunWindow
{
public:
    virtual ~RunWindow() = default;

    // Entry controls.
    virtual QString modelText() const = 0;
    // The unit's identity, the test type and the program's version caption; the run adds the rest.
    virtual RunHeader headerFields() const = 0;
    virtual int testTypeIndex() const = 0;
    virtual bool diagnosticTicked(int item) const = 0;
    virtual QString lapsText() const = 0;
    virtual bool memoryKeyOption() const = 0;
    virtual int dateFormatIndex() const = 0;
    virtual int timeFormatIndex() const = 0;
    virtual QString logFileName() const = 0;

    // The report views. A line is written in the view's current writing colour.
    virtual void clearReport(Report report) = 0;
    virtual void addReportLine(Report report, const QString &text) = 0;
    virtual void setWritingColour(Report report, Ink ink) = 0;
    virtual void clearSavedFlag(Report report) = 0;
    // The whole report in UTF-8, CR LF after every line.
    virtual QByteArray reportText(Report report) const = 0;

    // Flags set by the cancel question and the window's close while the run pumps messages.
    virtual int cancelFlag() const = 0;
    virtual void setCancelFlag(int value) = 0;
    virtual bool closeRequested() const = 0;

    // Control states, step by step.
    virtual void showRunScreen() = 0;
    virtual void showConnectionFailure() = 0;
    virtual void startProgress() = 0;
    virtual void setLapStatus(const QString &text) = 0;
    virtual void showFailureCount(int count) = 0;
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

    // The run's laps and checks, as the run screen opens and before anything is sent to the tester.
    virtual void runStarted(const RunPlan &) {}
    // Each check that reached a verdict, as soon as its result line is written.
    virtual void checkFinished(const CheckResult &) {}
    // Both report headers are written, so the run will be recorded: what it says of itself so far (the
    // tester, the start, the checks and laps it will run).
    virtual void runOpened(const RunEnd &) {}
    // The run has ended and both reports are whole; the power-down question and the last-report files follow.
    virtual void runFinished(const RunEnd &) {}
    // The run has ended and both last-report files are stored.
    virtual void runEnded(const RunEnd &) {}
};
