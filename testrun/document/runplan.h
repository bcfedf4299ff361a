#pragma once

#include <QList>
#include <QString>

// A check a run is about to run, in report order.
struct PlannedCheck
{
    int checkIndex = 0;
    int command = 0;
    // The program's own name of the check, shown until the tester names it; empty shows the command number.
    QString name = {};
};

// What a run sets out to do, as it starts: its laps and the checks of every lap.
struct RunPlan
{
    int laps = 0;
    QList<PlannedCheck> checks;
    // "Test Cabinet Memory Key" as the run found it: the record of the run keeps it.
    bool memoryKeyOption = false;
};
