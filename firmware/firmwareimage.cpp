/*
 * Little-endian word helpers for the flash image, used to set the user-code checksum word, plus
 * the empty-range test.
 */
#include "firmwareimage.h"

#include "firmwareresult.h"

namespace {

constexpr int ChecksumWord = 5;

uint32_t wordAt(const uint8_t *image, int index)
{
    const uint8_t *p = image + 4 * index;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void setWordAt(uint8_t *image, int index, uint32_t value)
{
    uint8_t *p = image + 4 * index;
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

} // namespace

bool applyUserCodeChecksum(uint8_t *image, uint32_t lowest, uint32_t highest)
{
    // Words 0-7 span bytes 0-31, so all eight words must come from the file.
    if (lowest != 0 || highest < 32)
        return false;
    uint32_t others = 0;
    for (int i = 0; i < 8; ++i) {
        if (i != ChecksumWord)
            others += wordAt(image, i);
    }
    // This is the two's complement of the other seven words. For example, if they sum to 0x10,
    // word 5 becomes 0xFFFFFFF0, and all eight wrap to 0.
    setWordAt(image, ChecksumWord, 0u - others);
    return true;
}

int checkFirmwareImageRange(uint32_t lowest, uint32_t highest)
{
    return lowest > highest ? FirmwareFileCorrupt : FirmwareProgrammed;
}
