#pragma once

#include <cstdint>

// Programs the tester's microcontroller from an Intel HEX file over its serial ISP bootloader. Both run on
// the calling (UI) thread, pump window messages through eventPump() while they wait for the bootloader,
// report progress through firmwareprogress.h and return a FirmwareResult (0 programmed, -1 to -7).

// Reads the file (8-bit name) into a 512 KiB image, refuses an image without data, makes the first eight
// words a valid user-code sum when the image starts at 0, then programs it. The image exists only during
// the call.
int UpdateFirmwareFromFile(const char *fileName);

// Programs the image UpdateFirmwareFromFile holds: resets the microcontroller into its bootloader,
// synchronises, unlocks, prepares and erases the sectors from the lowest to the highest address, and
// writes every 4 KiB block in that range through RAM. The bootloader port is closed on every path after
// it was opened. Without an image (outside UpdateFirmwareFromFile): FirmwareFileCorrupt, nothing sent.
int ProgramFirmwareImage();

// The same for an image the caller holds (FirmwareImageSize bytes, user-code sum already applied), so one
// image read once can be programmed many times.
int ProgramFirmwareImage(const uint8_t *image, uint32_t lowest, uint32_t highest);
