#pragma once

#include <QString>

// One check's verdict in one lap, as the terse report states it, with where its lines sit in the verbose
// report. Views of a run beyond the two reports (an overview, a stored history) are built from these.
struct CheckResult
{
    int lap = 0;        // counted from 0
    int checkIndex = 0; // FirstCheck .. LastCheck
    int command = 0;    // the command number sent to the tester
    QString name;       // the check's name as the terse report gives it
    bool passed = false;
    int firstVerboseLine = 0; // index of the check's first line in the verbose report
    int verboseLineCount = 0;
};
