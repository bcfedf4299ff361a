#pragma once

#include "historyfilter.h"
#include "historyschema.h"

#include <QDate>
#include <QString>
#include <QVariantList>

// A filter as SQL: " WHERE ..." (empty when it matches everything) over the runs table, its columns named with
// `prefix` ("r." in a join), and the values to bind to its placeholders, in order.
struct HistoryConditions
{
    QString sql;
    QVariantList values;
};

HistoryConditions historyConditions(const HistoryFilter &filter, HistoryEngine engine,
                                    const QString &prefix = QString());

// A moment as the runs table keeps it: UTC, ISO 8601 with milliseconds.
QString historyTimeValue(const QDateTime &time);
// A day the command line was given: exactly yyyy-MM-dd, else an invalid date.
QDate historyDateArgument(const QString &text);
