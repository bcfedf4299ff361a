#pragma once

#include <QStringList>

#include <functional>

// veko5000-history's subcommands about seals. `arguments` begins with the subcommand's name; `programDir` is
// the folder whose history to read, asked for only when a command needs the database. Each returns the exit
// status: 0 only when every seal and chain checked holds, 1 when one does not or the history cannot be read,
// 2 for a wrong command line.
int verifyCommand(const QStringList &arguments, const std::function<QString()> &programDir);
int exportCommand(const QStringList &arguments, const std::function<QString()> &programDir);
