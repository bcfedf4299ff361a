#pragma once

#include "testrun/runinputs.h"

#include <QString>

struct RunOptions;

// What the window's entry screens would hold for this run: the command line over the settings file.
struct RunSetup
{
    RunInputs inputs;
    QString lapsText;
    QString reportFolder; // where PDFs go, ending in a separator
};

// The settings file of the program folder under the options. `settingsError` is set when settings.txt exists
// but cannot be read whole (what was read before the damage still counts, as in the window).
RunSetup runSetup(const RunOptions &options, bool *settingsError);
