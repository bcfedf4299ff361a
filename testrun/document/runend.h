#pragma once

#include "checkresult.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What a run that got as far as its report headers says about itself at its end, after the last-report
// files are stored: how it ended, the tester, the times, the checks its settings chose and every verdict.
struct RunEnd
{
    enum class How {
        Completed,  // every lap ran
        Cancelled,  // the operator cancelled
        Closed,     // the window was closed during the run
        TesterLost, // the tester stopped answering
        Stopped     // the tester refused the unit: wrong model or no test key
    };

    How how = How::Completed;
    int failures = 0;
    int laps = 0;
    QList<int> selectedCommands; // in order
    QString testerSerial;
    QString testerFirmware;
    QDateTime startedAt; // the run's clock, local time
    QDateTime endedAt;
    QList<CheckResult> checks;
};
