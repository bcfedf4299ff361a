#pragma once

#include <QCommandLineParser>
#include <QStringList>

#include <optional>

// The answers every executable of the program gives on its command line: --help prints the usage (one line per
// option) and --version the name and version, both exiting 0; an unknown option or a wrong argument prints the
// error and the usage to stderr and exits 2. Call after adding the program's own options.
// Returns the exit code when the command line has been answered here, nothing when the program goes on.
std::optional<int> answerCommandLine(QCommandLineParser &parser, const QStringList &arguments);

// Prints an error about the arguments and the usage to stderr; returns the exit code for it (2).
int commandLineUsageError(const QCommandLineParser &parser, const QString &message);
