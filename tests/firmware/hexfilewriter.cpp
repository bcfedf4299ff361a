/*
 * Builds test fixtures for firmware loading. writeHexFile turns bytes into Intel HEX text, one
 * record at a time through the record helper. flashImage builds the 512 KiB flash contents those
 * same bytes should leave behind. randomBytes gives seeded payloads, so a file and the image it
 * should produce can come from identical bytes.
 */
#include "hexfilewriter.h"

#include <QFile>
#include <QRandomGenerator>

namespace {
constexpr int BytesPerRecord = 16;
constexpr int FlashSize = 512 * 1024;

// Lays out the byte count, the big-endian address, the type and the data, then appends the two's
// complement of their sum, so every byte of a record, checksum included, adds to zero modulo 256;
// for the end record 00 0000 01 the sum is 1 and the checksum is FF.
QByteArray record(int type, quint16 address, const QByteArray &data)
{
    QByteArray raw;
    raw.append(char(data.size()));
    raw.append(char(address >> 8));
    raw.append(char(address & 0xFF));
    raw.append(char(type));
    raw.append(data);
    quint8 sum = 0;
    for (const char byte : raw)
        sum += quint8(byte);
    raw.append(char(quint8(-sum)));
    return ":" + raw.toHex().toUpper() + "\r\n";
}
} // namespace

bool writeHexFile(const QString &path, quint32 base, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    // Starting at 0 means a file whose addresses all stay below 0x10000 gets no extended address
    // record at all.
    quint32 upper = 0;
    for (int offset = 0; offset < bytes.size(); offset += BytesPerRecord) {
        const quint32 address = base + quint32(offset);
        if (address >> 16 != upper) {
            upper = address >> 16;
            text += record(4, 0, QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0')));
        }
        // A record never crosses a 64 KiB boundary here: bases and sizes in the tests are multiples of 16.
        text += record(0, quint16(address & 0xFFFF), bytes.mid(offset, BytesPerRecord));
    }
    text += record(1, 0, QByteArray());
    return file.write(text) == text.size();
}

QByteArray flashImage(quint32 base, const QByteArray &bytes)
{
    QByteArray image(FlashSize, char(0xFF));
    image.replace(int(base), bytes.size(), bytes);
    return image;
}

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}
