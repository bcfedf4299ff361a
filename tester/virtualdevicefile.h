#pragma once

#include "ftdidriver.h"

#include <optional>

// One `*.device` file of the virtual-device folder: key=value lines naming a serial device that stands
// in for an FTDI chip. Keys: description, id (hex), locid (decimal), serial, tty, pid. Unknown keys are
// ignored so that newer writers stay readable.
struct VirtualDeviceEntry
{
    FtdiDeviceInfo info;
    QByteArray tty;
    qint64 pid = 0; // 0: no serving process named
};

// Nothing when the text is not a usable description (no tty, a malformed number).
std::optional<VirtualDeviceEntry> parseVirtualDeviceFile(const QByteArray &content);
