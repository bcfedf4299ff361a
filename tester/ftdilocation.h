#pragma once

#include <QVector>
#include <QtGlobal>

// The LocId of a USB device from its bus number and port path (root port first). Short paths are packed
// one nibble per level with the bus in front (bus 1, ports 2.3 -> 0x123), as the driver reports them;
// anything that does not fit is hashed with the top bit set. Never 0, so a real device is never
// mistaken for one without a location.
quint32 ftdiLocationId(int bus, const QVector<int> &portPath);
