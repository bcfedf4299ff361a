#pragma once

#include <array>
#include <cstdint>

// One erase sector of the tester's 512 KiB flash, addresses inclusive.
struct FlashSector
{
    uint32_t first;
    uint32_t last;
};

constexpr int FlashSectorCount = 30;

// Sectors 0-15 of 4 KiB cover 0x00000-0x0FFFF, sectors 16-29 of 32 KiB cover 0x10000-0x7FFFF.
extern const std::array<FlashSector, FlashSectorCount> FlashSectorTable;

// The sector holding address; 0 for an address outside the flash.
int SectorOfAddress(uint32_t address);
