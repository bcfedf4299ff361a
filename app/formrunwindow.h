#pragma once

#include "testrun/runwindow.h"

class TFormMain;

// The main window as a run sees it: controls read and set exactly as each step of a run asks.
class FormRunWindow : public RunWindow
{
public:
    explicit FormRunWindow(TFormMain &form) : m_form(form) {}

    QString modelText() const override;
    RunHeader headerFields() const override;
    int testTypeIndex() const override;
    bool diagnosticTicked(int item) const override;
    QString lapsText() const override;
    bool memoryKeyOption() const override;
    int dateFormatIndex() const override;
    int timeFormatIndex() const override;
    QString logFileName() const override;

    void clearReport(Report report) override;
    void addReportLine(Report report, const QString &text) override;
    void setWritingColour(Report report, Ink ink) override;
    void clearSavedFlag(Report report) override;
    QByteArray reportText(Report report) const override;

    int cancelFlag() const override;
    void setCancelFlag(int value) override;
    bool closeRequested() const override;

    void showRunScreen() override;
    void showConnectionFailure() override;
    void startProgress() override;
    void setLapStatus(const QString &text) override;
    void showFailureCount(int count) override;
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
    void runStarted(const RunPlan &plan) override;
    void checkFinished(const CheckResult &result) override;
    void runOpened(const RunEnd &start) override;
    void runFinished(const RunEnd &end) override;
    void runEnded(const RunEnd &end) override;

private:
    TFormMain &m_form;
};
