#pragma once

#include <cstdint>

// Room for the longest UU line: 63 characters for 45 bytes, and the terminator.
constexpr int UuLineCapacity = 64;
constexpr int UuMaxBytesPerLine = 45;

// Writes count bytes (1 to 45) as one UU-encoded line ending in CR LF into line (UuLineCapacity chars),
// a six-bit value of 0 written as a space, and adds every byte to *checksum (may be null). Returns the
// line length without the terminator: 63 for 45 bytes, 7 for 1; 0 (nothing written) for a count outside
// 1 to 45.
int UuEncodeLine(const uint8_t *bytes, int count, char *line, uint32_t *checksum);
