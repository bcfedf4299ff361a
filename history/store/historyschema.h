#pragma once

#include <QString>

class QSqlDatabase;

enum class HistoryEngine { SQLite, PostgreSQL };

// The newest schema this program knows. Version 1: runs and their verdicts; version 2: a serial key for
// case-insensitive prefix search and the indexes searches use; version 3: the bench's name and an index of the
// failed verdicts; version 4: the benches that seal records and each record's seal; version 5: each run's
// check sets (checksets.h) for the shop's figures, and the index they read a period by.
constexpr int HistorySchemaVersion = 5;

// Brings the database forward to `target`, one version after the other, in one transaction that benches
// opening the same database at once take in turn. A database newer than the program is refused.
bool migrateHistory(QSqlDatabase &db, HistoryEngine engine, QString *error, int target = HistorySchemaVersion);

// The version the database is at; 0 when it holds no history yet, -1 when it cannot be read.
int historySchemaVersion(QSqlDatabase &db);

// The key a serial number is searched by.
QString serialKey(const QString &serialNumber);
