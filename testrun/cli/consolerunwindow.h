#pragma once

#include "progressline.h"
#include "runsetup.h"
#include "testrun/runwindow.h"

#include <QList>
#include <QStringList>

// The run without a window: the entry fields come from the command line and the settings, the two reports
// are kept in memory, progress and questions go to the terminal. The key prompt is answered by Enter on
// standard input (or beforehand); an interrupt cancels the run as the Cancel question's Yes does.
class ConsoleRunWindow : public RunWindow
{
public:
    ConsoleRunWindow(const RunSetup &setup, bool keyInserted, std::FILE *progress);

    // SIGINT: the first cancels (the tester gets its abort at the next read of a check), a second one ends
    // the run at once, as closing the window would.
    void interrupt();

    // Set once the run has ended: how, its failures; nothing for a run that never reached its headers.
    bool reachedHeaders() const { return m_opened; }
    const RunEnd &end() const { return m_end; }
    QStringList lines(Report report) const { return text(report).lines; }

    QString modelText() const override { return m_setup.model; }
    RunHeader headerFields() const override { return m_setup.header; }
    int testTypeIndex() const override { return m_setup.testTypeIndex; }
    bool diagnosticTicked(int item) const override;
    QString lapsText() const override { return m_setup.lapsText; }
    bool memoryKeyOption() const override { return m_setup.memoryKeyOption; }
    int dateFormatIndex() const override { return m_setup.dateFormatIndex; }
    int timeFormatIndex() const override { return m_setup.timeFormatIndex; }
    QString logFileName() const override;

    void clearReport(Report report) override;
    void addReportLine(Report report, const QString &text) override;
    void setWritingColour(Report report, Ink ink) override { text(report).writingColour = ink; }
    void clearSavedFlag(Report) override {}
    QByteArray reportText(Report report) const override { return text(report).utf8; }

    int cancelFlag() const override { return m_cancelFlag; }
    void setCancelFlag(int value) override;
    bool closeRequested() const override { return m_closeRequested; }

    void showRunScreen() override {}
    void showConnectionFailure() override;
    void startProgress() override {}
    void setLapStatus(const QString &text) override { m_progress.say(text); }
    void showFailureCount(int count) override { m_failures = count; }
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

    void runStarted(const RunPlan &plan) override;
    void checkFinished(const CheckResult &) override { m_progress.checkDone(m_failures); }
    void runOpened(const RunEnd &) override { m_opened = true; }
    void runFinished(const RunEnd &end) override;
    void runEnded(const RunEnd &end) override { m_end = end; }

private:
    struct Text
    {
        QStringList lines;
        QList<Ink> inks;
        QByteArray utf8; // CR LF after every line
        Ink writingColour = Ink::Black;
    };

    Text &text(Report report) { return m_reports[report == Report::Terse ? 1 : 0]; }
    const Text &text(Report report) const { return m_reports[report == Report::Terse ? 1 : 0]; }
    void readKeyAnswer() const;

    RunSetup m_setup;
    mutable ProgressLine m_progress;
    Text m_reports[2];
    int m_cancelFlag = 0;
    int m_interrupts = 0;
    mutable bool m_closeRequested = false;
    bool m_keyAnsweredBeforehand = false;
    bool m_keyPromptShown = false;
    mutable bool m_keyInserted = false;
    bool m_opened = false;
    int m_failures = 0;
    QString m_stateText;
    RunEnd m_end;
};
