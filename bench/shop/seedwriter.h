#pragma once

#include <QString>

// A seeded history (shopseed.h) written into a database the program has created: on PostgreSQL with COPY, the
// runs and their verdicts in two streams at once; on SQLite in one transaction of prepared inserts. The check
// sets go in last. False with the reason in *error.
bool seedPostgres(const QString &conninfo, int runs, QString *error);
bool seedSqlite(const QString &file, int runs, QString *error);
