#pragma once

#include <QList>
#include <QString>

// What the unit's model text decides about a run. Every rule is a case-sensitive substring test on the
// model text, made in a fixed order; later matches overwrite earlier ones.
struct ModelFamily
{
    int commandBase = 0;           // 1000 LV, 2000 HV, 3000 CMU-212; tested HV, LV, CMU-212 in this order
    bool modelCheck = false;       // ask ">1000" which type the unit answers as (HV, CMU-212)
    QList<int> keyCommands;        // commands that read the test key, in order (9003 LV, then 9004 HV)
    bool keyWithoutAsking = false; // CMU-212: the key is taken as "NILO"
    bool keyLine = true;           // the key line is written unless the model is a CMU-212

    static ModelFamily of(const QString &modelText);
};

// The answer to the model check names a low-voltage unit.
bool unitAnswersAsLowVoltage(const QString &answer);
// The test key text shows the maker's key.
bool testKeyFound(const QString &keyText);
