/*
 * Encodes up to 45 bytes as one UU line: a length character of 0x20 + count, four characters per
 * three bytes, CR LF and NUL, with the raw bytes summed into the checksum.
 */
#include "uuencode.h"

int UuEncodeLine(const uint8_t *bytes, int count, char *line, uint32_t *checksum)
{
    if (count < 1 || count > UuMaxBytesPerLine)
        return 0;
    char *out = line;
    *out++ = char(0x20 + count);
    for (int i = 0; i < count; i += 3) {
        const uint32_t b0 = bytes[i];
        // A short last group is padded with zero bytes, so 1 byte still yields four characters.
        const uint32_t b1 = i + 1 < count ? bytes[i + 1] : 0;
        const uint32_t b2 = i + 2 < count ? bytes[i + 2] : 0;
        const uint32_t group = b0 << 16 | b1 << 8 | b2;
        for (int shift = 18; shift >= 0; shift -= 6)
            *out++ = char(0x20 + (group >> shift & 0x3F));
    }
    *out++ = '\r';
    *out++ = '\n';
    *out = '\0';
    if (checksum) {
        for (int i = 0; i < count; ++i)
            *checksum += bytes[i];
    }
    return int(out - line);
}
