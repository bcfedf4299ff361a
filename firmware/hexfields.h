#pragma once

#include <cstdint>

// Decodes groupCount groups of groupWidth bytes written as hexadecimal digit pairs at text. Within a group
// the first pair is the most significant byte; each group is stored at destination (may be null) as a
// little-endian number of groupWidth bytes, and destination moves on by groupWidth. Every decoded byte is
// added to *checksum (may be null). Returns groupCount, or 0 at the first character that is not a hex digit
// (a terminating NUL counts as such, so decoding never runs past the end of a C string).
int DecodeHexFields(const char *text, void *destination, int groupWidth, int groupCount, uint8_t *checksum);
