#pragma once

#include "historyschema.h"

#include <QList>
#include <QString>

#include <optional>

// Where the history is kept: history.sqlite in the program folder, or the PostgreSQL server history.conf
// names there.
struct HistoryConnection
{
    HistoryEngine engine = HistoryEngine::SQLite;
    QString sqliteFile;
    QString conninfo; // libpq connection string
    QString bench;    // the name its records carry
    QString error;    // history.conf could not be used; nothing is connected then

    QString description() const;
    bool operator==(const HistoryConnection &other) const
    {
        return engine == other.engine && sqliteFile == other.sqliteFile && conninfo == other.conninfo &&
               bench == other.bench && error == other.error;
    }
};

// history.conf: `key=value` lines, `#` comments. `connection=` takes a libpq connection string
// (host=... port=... dbname=... user=...), `service=` a service name from the PostgreSQL service file;
// passwords belong in ~/.pgpass. `bench=` names the bench in the records (default: defaultBenchName); a file
// with a bench name only keeps history.sqlite. Without the file, history.sqlite in the folder.
HistoryConnection historyConnection(const QString &programFolder);
// Why a command that only reads cannot: its SQLite history does not exist, and opening it would create an empty
// one there (a mistyped folder would then list no runs instead of saying so). Empty otherwise.
QString missingHistory(const HistoryConnection &connection);

// "host:folder", the program folder without its closing slash: two benches on one computer differ by folder.
QString defaultBenchName(const QString &host, const QString &programFolder);

struct ConnectionParameter
{
    QString key;
    QString value;
};

// The parameters of a libpq connection string in either of its forms, key=value pairs or a
// postgresql:// URI; nullopt (with why, never holding a value of the string) when it cannot be read.
std::optional<QList<ConnectionParameter>> connectionParameters(const QString &conninfo, QString *error);

// The same from the text of a history.conf; the SQLite file and the default bench name are left to
// historyConnection().
HistoryConnection parseHistoryConf(const QString &text);

// A text bound for the log or a screen that may hold a connection string or a server's message: every
// password the connection strings of history.conf hold (and whatever follows `password=` or sits in a URI's
// user:password@) becomes ***, line breaks become spaces, and it is cut to a few hundred characters.
QString historyLogText(const QString &text);

// Creates `fileName` empty, readable and writable by its owner only, when it does not exist yet: the history's
// database files are made so before SQLite opens them (its journal files take the same permissions).
void createOwnerOnlyFile(const QString &fileName);

// history.conf exists in the folder and other users of the computer can read it (it may hold a password).
bool historyConfReadableByOthers(const QString &programFolder);
