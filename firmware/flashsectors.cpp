/*
 * Builds the 30-entry sector table at compile time and finds the sector of an address by linear
 * search.
 */
#include "flashsectors.h"

namespace {

constexpr std::array<FlashSector, FlashSectorCount> makeSectorTable()
{
    std::array<FlashSector, FlashSectorCount> table{};
    for (uint32_t n = 0; n < 16; ++n)
        table[n] = {n * 0x1000, n * 0x1000 + 0xFFF};
    for (uint32_t n = 16; n < FlashSectorCount; ++n)
        table[n] = {0x10000 + (n - 16) * 0x8000, 0x10000 + (n - 16) * 0x8000 + 0x7FFF};
    return table;
}

} // namespace

const std::array<FlashSector, FlashSectorCount> FlashSectorTable = makeSectorTable();

int SectorOfAddress(uint32_t address)
{
    for (int n = 0; n < FlashSectorCount; ++n) {
        if (FlashSectorTable[n].first <= address && address <= FlashSectorTable[n].last)
            return n;
    }
    return 0;
}
