#pragma once

#include "testrun/document/runheader.h"

#include <QList>
#include <QString>

// What a run takes from the screens once, as it starts. Only the laps field is read again, before every lap.
struct RunInputs
{
    QString model;
    // The unit's identity, the test type and the program's version caption; the run adds the rest.
    RunHeader header;
    int testTypeIndex = 0;
    QList<bool> diagnosticsTicked; // the Diagnostics list's items in order
    bool memoryKeyOption = false;
    int dateFormatIndex = 0;
    int timeFormatIndex = 0;
    QString logFileName;

    bool diagnosticTicked(int item) const
    {
        return item >= 0 && item < diagnosticsTicked.size() && diagnosticsTicked[item];
    }
};
