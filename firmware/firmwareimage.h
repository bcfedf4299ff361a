#pragma once

#include <cstdint>

// The tester's flash as the updater holds it: byte i is flash address i, 0xFF where the file gives nothing.
constexpr uint32_t FirmwareImageSize = 512 * 1024;

// Sets the sixth little-endian word (bytes 20-23) so that the first eight words add up to 0, which the
// boot ROM takes as the sign of valid user code. Applies only to an image that starts at address 0 and
// holds at least 33 bytes (highest >= 32); returns whether it applied. Words already summing to 0 keep
// their values.
bool applyUserCodeChecksum(uint8_t *image, uint32_t lowest, uint32_t highest);

// FirmwareFileCorrupt for an image without any data (lowest above highest), which must not reach the
// bootloader: it would erase sector 0 and program nothing. FirmwareProgrammed (0) otherwise.
int checkFirmwareImageRange(uint32_t lowest, uint32_t highest);
