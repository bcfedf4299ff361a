/*
 * Packs a bus and port path into a LocId one nibble per level, or hashes it when a level is
 * outside 1..15 or there are more than seven ports.
 */
#include "ftdilocation.h"

namespace {
constexpr int MaxNibbles = 8;

bool fitsNibbles(int bus, const QVector<int> &portPath)
{
    if (bus < 1 || bus > 15 || 1 + portPath.size() > MaxNibbles)
        return false;
    for (int port : portPath) {
        if (port < 1 || port > 15)
            return false;
    }
    return true;
}

quint32 hashed(int bus, const QVector<int> &portPath)
{
    // Mixes each value's four bytes, lowest first, by XOR then multiply.
    quint32 hash = 2166136261u;
    auto mix = [&hash](int value) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= static_cast<quint32>(value >> shift) & 0xFFu;
            hash *= 16777619u;
        }
    };
    mix(bus);
    for (int port : portPath)
        mix(port);
    // The top bit makes the hashed result nonzero whatever the hash.
    return hash | 0x80000000u;
}
} // namespace

quint32 ftdiLocationId(int bus, const QVector<int> &portPath)
{
    if (!fitsNibbles(bus, portPath))
        return hashed(bus, portPath);
    quint32 locId = static_cast<quint32>(bus);
    for (int port : portPath)
        locId = (locId << 4) | static_cast<quint32>(port);
    return locId;
}
