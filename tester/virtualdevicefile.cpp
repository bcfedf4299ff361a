/*
 * Parses a device description line by line, setting the entry field that each known key names;
 * blank lines, comment lines and lines without a key are skipped. A later line with the same key
 * overwrites an earlier one.
 */
#include "virtualdevicefile.h"

#include <QList>

namespace {
bool parseHex(QByteArray text, quint32 *value)
{
    // The prefix is optional: "0x04036001" and "04036001" give the same id.
    if (text.startsWith("0x") || text.startsWith("0X"))
        text = text.mid(2);
    bool ok = false;
    *value = text.toUInt(&ok, 16);
    return ok;
}
} // namespace

std::optional<VirtualDeviceEntry> parseVirtualDeviceFile(const QByteArray &content)
{
    VirtualDeviceEntry entry;
    for (const QByteArray &rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const int equals = line.indexOf('=');
        // An equals sign at position 0 means an empty key, so the line is skipped.
        if (line.isEmpty() || line.startsWith('#') || equals < 1)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        // The value is everything after the first equals sign, so it may contain more of them.
        const QByteArray value = line.mid(equals + 1).trimmed();
        bool ok = true;
        if (key == "description")
            entry.info.description = value;
        else if (key == "serial")
            entry.info.serialNumber = value;
        else if (key == "tty")
            entry.tty = value;
        else if (key == "id")
            ok = parseHex(value, &entry.info.id);
        else if (key == "locid")
            entry.info.locId = value.toUInt(&ok, 10);
        else if (key == "pid")
            entry.pid = value.toLongLong(&ok, 10);
        // One malformed or empty number rejects the whole file, for example "locid=abc".
        if (!ok)
            return std::nullopt;
    }
    // A file without a pid line keeps pid 0 and is accepted.
    if (entry.tty.isEmpty() || entry.pid < 0)
        return std::nullopt;
    return entry;
}
