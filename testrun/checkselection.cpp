/*
 * Decides whether a check runs and whether it needs a key prompt, and reads the lap count.
 */
#include "checkselection.h"

CheckChoice chooseCheck(int checkIndex, int commandBase, const QString &modelText, const CheckSettings &settings)
{
    if (settings.testTypeIndex == 1 && !settings.diagnosticTicked)
        return {};
    const int command = commandBase + checkIndex;
    // Example: base 1000 and check 23 give 1023, which runs without a prompt when the model text
    // holds "CMU-212".
    const bool memoryKeyCheck = command == 1023 || command == 2023;
    if (!memoryKeyCheck || modelText.contains(QStringLiteral("CMU-212")))
        return {true, false};
    if (!settings.memoryKeyOption)
        return {};
    return {true, true};
}

int lapCount(const QString &lapsText)
{
    bool ok = false;
    const int laps = lapsText.toInt(&ok, 10);
    return ok ? laps : 0;
}
