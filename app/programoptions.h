#pragma once

#include <QStringList>

#include <optional>

// The program's own command-line options; Qt's window options (-platform, -style, ...) are taken by the
// application object before these are read.
struct ProgramOptions
{
    // Closes the window as the operator would after this many milliseconds (scripted checks); -1: never.
    int quitAfterMs = -1;
};

// Reads the options into *options. Returns the exit code when the command line has been answered (--help,
// --version, a wrong option), nothing when the window opens.
std::optional<int> readProgramOptions(const QStringList &arguments, ProgramOptions *options);
