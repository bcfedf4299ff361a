#pragma once

#include "testrun/document/runheader.h"

#include <QString>

#include <array>

struct RunOptions;

// What the window's entry screens would hold for this run: the command line over the settings file.
struct RunSetup
{
    QString model;
    // The unit's identity, the test type and the program's version caption, as the screens give them.
    RunHeader header;
    int testTypeIndex = 0; // 0 Certification, 1 Diagnostics
    std::array<bool, 22> diagnosticsTicked{};
    QString lapsText;
    bool memoryKeyOption = false;
    int dateFormatIndex = 1;
    int timeFormatIndex = 0;
    QString reportFolder; // where PDFs go, ending in a separator
};

// The settings file of the program folder under the options. `settingsError` is set when settings.txt exists
// but cannot be read whole (what was read before the damage still counts, as in the window).
RunSetup runSetup(const RunOptions &options, bool *settingsError);
