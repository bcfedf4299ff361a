#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;

// The strip at the window's foot while a report shows: the run's state, its failures, its lap and whether each
// report is saved. The terse report's failure text takes the verbose one's place while the terse report shows.
class StatusStrip : public QFrame
{
    Q_OBJECT
public:
    explicit StatusStrip(QWidget *parent);

    // The two saved-report fields share the room right of the lap.
    void layOut();

    // A run's screen opens: every field blank.
    void clearForRun();
    // The run talks to the tester: no failures yet, nothing saved.
    void startProgress();
    // One step of the blinking "Testing"; returns how long until the next.
    int blinkTesting();
    void setLapStatus(const QString &text);
    void showFailureCount(int count);
    // The run has stopped: its state instead of the blinking, neither report saved.
    void showStopped(const QString &stateText);
    void showSaved(bool terse, const QString &text);
    void showTerseFailures(bool terse);
    // A run of the history shown again, with its failures.
    void showRecorded(int failures);

private:
    QLabel *StaticTextTestStatus = nullptr;
    QLabel *StaticTextVerboseFailureStatus = nullptr;
    QLabel *StaticTextLapStatus = nullptr;
    QLineEdit *EditTerseSavedStatus = nullptr;
    QLineEdit *EditVerboseSavedStatus = nullptr;
    QLabel *StaticTextTerseFailureStatus = nullptr;
};
