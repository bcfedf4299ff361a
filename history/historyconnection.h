#pragma once

#include "historyschema.h"

#include <QString>

// Where the history is kept: history.sqlite in the program folder, or the PostgreSQL server history.conf
// names there.
struct HistoryConnection
{
    HistoryEngine engine = HistoryEngine::SQLite;
    QString sqliteFile;
    QString conninfo; // libpq connection string
    QString error;    // history.conf could not be used; nothing is connected then

    QString description() const;
    bool operator==(const HistoryConnection &other) const
    {
        return engine == other.engine && sqliteFile == other.sqliteFile && conninfo == other.conninfo &&
               error == other.error;
    }
};

// history.conf: `key=value` lines, `#` comments. `connection=` takes a libpq connection string
// (host=... port=... dbname=... user=...), `service=` a service name from the PostgreSQL service file;
// passwords belong in ~/.pgpass. Without the file, history.sqlite in the folder.
HistoryConnection historyConnection(const QString &programFolder);

// The same from the text of a history.conf.
HistoryConnection parseHistoryConf(const QString &text);
