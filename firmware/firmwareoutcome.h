#pragma once

// How the firmware panel shows the result of an update.
struct FirmwareOutcome
{
    const char *text;   // for the status line
    bool failed;        // the failure picture shows
    bool updateEnabled; // Update may be pressed again without choosing the file again
};

// For a FirmwareResult; any other value is shown as a file that cannot be opened.
FirmwareOutcome firmwareOutcome(int result);
