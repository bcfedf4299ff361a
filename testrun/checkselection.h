#pragma once

#include <QString>

// The 22 checks of a lap are numbered 2 to 23; the command of check i is the family's base + i.
constexpr int FirstCheck = 2;
constexpr int LastCheck = 23;

struct CheckChoice
{
    bool runs = false;
    bool promptForKey = false; // ask the operator to insert the cabinet memory key first
};

struct CheckSettings
{
    int testTypeIndex = 0;         // 1 = Diagnostics; any other index runs every check
    bool diagnosticTicked = false; // the check's item in the Diagnostics list
    bool memoryKeyOption = false;  // "Test Cabinet Memory Key", counted even while the box is disabled
};

// Whether check i runs for this command base and model. The cabinet memory key checks of LV and HV units
// (1023, 2023) run only with the memory key option and after the key prompt; 3023 runs like any other.
CheckChoice chooseCheck(int checkIndex, int commandBase, const QString &modelText, const CheckSettings &settings);

// The laps field read as a decimal number; text that is not one counts as no laps.
int lapCount(const QString &lapsText);
