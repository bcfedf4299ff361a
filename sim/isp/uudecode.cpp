/*
 * Decodes one UU-encoded line: the first character gives the byte count, and each group of four
 * characters after it gives 24 bits, which are split into three bytes.
 */
#include "uudecode.h"

namespace {
int sixBits(char c)
{
    return (static_cast<unsigned char>(c) - 0x20) & 0x3F;
}
} // namespace

QByteArray decodeUuLine(const QByteArray &line)
{
    if (line.isEmpty())
        return {};
    const int count = sixBits(line.at(0));
    QByteArray bytes;
    bytes.reserve(count + 2);
    for (int i = 1; i + 3 < line.size() && bytes.size() < count; i += 4) {
        const quint32 group = quint32(sixBits(line.at(i))) << 18 | quint32(sixBits(line.at(i + 1))) << 12 |
                              quint32(sixBits(line.at(i + 2))) << 6 | quint32(sixBits(line.at(i + 3)));
        bytes.append(char(group >> 16));
        bytes.append(char(group >> 8));
        bytes.append(char(group));
    }
    // This drops the padding from the last group: a count of 4 decodes two groups, six bytes in
    // all, and keeps the first four.
    bytes.truncate(count);
    return bytes;
}
