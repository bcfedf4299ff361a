/*
 * Decodes pairs of hex characters into bytes through a 256-entry lookup table, group by group, and
 * can add each byte into an 8-bit checksum.
 */
#include "hexfields.h"

#include <array>

namespace {

// -1 for every character that is not 0-9, A-F or a-f.
constexpr std::array<int8_t, 256> makeDigitTable()
{
    std::array<int8_t, 256> table{};
    for (auto &value : table)
        value = -1;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = int8_t(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = int8_t(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        table[c] = int8_t(c - 'a' + 10);
    return table;
}

constexpr std::array<int8_t, 256> DigitTable = makeDigitTable();

} // namespace

int DecodeHexFields(const char *text, void *destination, int groupWidth, int groupCount, uint8_t *checksum)
{
    // A non-positive width or count decodes nothing and returns 0, the same value as a bad digit.
    if (groupWidth <= 0 || groupCount <= 0)
        return 0;
    auto *out = static_cast<uint8_t *>(destination);
    const auto *in = reinterpret_cast<const unsigned char *>(text);
    for (int group = 0; group < groupCount; ++group) {
        // Within a group, bytes are stored from last to first. Text "1234" with width 2 gives
        // out[1]=0x12 and out[0]=0x34.
        for (int i = groupWidth - 1; i >= 0; --i) {
            // A NUL maps to -1, so decoding stops at the end of a short string instead of reading
            // past it, whether the NUL falls on a high or a low digit.
            const int high = DigitTable[*in++]; // NOLINT(bugprone-signed-char-misuse): -1 is "not a digit"
            if (high < 0)
                return 0;
            const int low = DigitTable[*in++]; // NOLINT(bugprone-signed-char-misuse): -1 is "not a digit"
            if (low < 0)
                return 0;
            const auto byte = uint8_t(high << 4 | low);
            // The sum is kept even when out is null, so a caller can check without storing. After
            // a bad digit, the checksum and out already hold the earlier bytes.
            if (checksum)
                *checksum = uint8_t(*checksum + byte);
            if (out)
                out[i] = byte;
        }
        if (out)
            out += groupWidth;
    }
    return groupCount;
}
