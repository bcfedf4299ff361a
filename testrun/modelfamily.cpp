/*
 * Derives a run's settings from the unit's model text: the command base, whether to ask for the
 * model, which commands read the test key, and how the key line is handled. Because HV, LV and
 * CMU-212 are tested in that order, text containing both HV and LV gets base 1000, and CMU-212
 * overrides both with 3000.
 */
#include "modelfamily.h"

namespace {
const QString LV = QStringLiteral("LV");
const QString HV = QStringLiteral("HV");
const QString Cmu212 = QStringLiteral("CMU-212");
} // namespace

ModelFamily ModelFamily::of(const QString &modelText)
{
    ModelFamily family;
    if (modelText.contains(HV))
        family.commandBase = 2000;
    if (modelText.contains(LV))
        family.commandBase = 1000;
    if (modelText.contains(Cmu212))
        family.commandBase = 3000;
    family.modelCheck = modelText.contains(HV) || modelText.contains(Cmu212);
    // The LV command is appended before the HV one, so text naming both reads both keys, and the
    // HV answer is the one that counts.
    if (modelText.contains(LV))
        family.keyCommands << 9003;
    if (modelText.contains(HV))
        family.keyCommands << 9004;
    family.keyWithoutAsking = modelText.contains(Cmu212);
    family.keyLine = !modelText.contains(Cmu212);
    return family;
}

bool unitAnswersAsLowVoltage(const QString &answer)
{
    return answer.contains(LV);
}

bool testKeyFound(const QString &keyText)
{
    return keyText.contains(QStringLiteral("NILO"));
}
