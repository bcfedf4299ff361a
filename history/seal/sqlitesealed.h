#pragma once

#include "recordseal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The sealed runs of an SQLite history read with SQLite's own calls on the driver's `connection`: the runs
// and the verdicts each in the order of the file, side by side, the verdicts of a run usually right after
// the one before. A run that cannot be read so is named in `again` for the caller to read whole: one with a
// column of an unexpected type, verdicts out of order, or verdicts found away from the others (only hand
// edits leave them so; such a run was already handed, without them). The statements are meant to run in one
// read transaction the caller holds. False with `error` when SQLite fails; `again` is left empty when `use`
// stopped the reading.
bool readSealedSqlite(void *connection, const std::function<bool(SealedRecord &&)> &use, const QString &runId,
                      const QString &bench, QStringList *again, QString *error);
