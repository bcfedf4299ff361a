#pragma once

#include "runrecord.h"

#include <QList>
#include <QString>

#include <optional>

class QSqlDatabase;

// What the shop's figures count of a run's verdicts, kept beside the run so they need not read them again: the
// checks of its first lap (which name every check it ran) and the checks that failed in any lap, each with the
// least of its names and its number of verdicts. Runs share sets: a shop's thousands of runs make a few hundred
// distinct ones, so the figures group runs by set and read each set's checks once.
struct CheckSetItem
{
    int command = 0;
    QString name;
    int verdicts = 0;

    bool operator==(const CheckSetItem &other) const
    {
        return command == other.command && name == other.name && verdicts == other.verdicts;
    }
};

struct CheckSet
{
    qint64 id = 0;   // from the content, the same on every bench
    QString content; // the items as text, one line each, by command
    QList<CheckSetItem> items;
};

// nullopt when the run has no such verdicts.
std::optional<CheckSet> firstLapChecks(const QList<RecordedCheck> &checks);
std::optional<CheckSet> failedChecks(const QList<RecordedCheck> &checks);

// The set in the check_sets tables, once; false with the reason when it cannot be written or another set has
// its id.
bool storeCheckSet(QSqlDatabase &db, const CheckSet &set, QString *error);
