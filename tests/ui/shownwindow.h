#pragma once

#include "app/tformmain.h"
#include "recordingdialogs.h"

#include <QTemporaryDir>

// The main window shown over an empty program folder of its own, its dialogs answered by the test. Made in a
// test's init() and dropped in its cleanup(): the window goes first, then the dialogs, then the folder.
struct ShownWindow
{
    ShownWindow() { window.show(); }

    QTemporaryDir folder;
    RecordingDialogs dialogs;
    TFormMain window{folder.path()};
};
