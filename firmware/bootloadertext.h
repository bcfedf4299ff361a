#pragma once

// Reads the bootloader port byte by byte, pumping window messages before each byte, until expected (a
// line ending in CR LF) has arrived as a whole line from its first character. Lines that start otherwise
// (echoed commands, error codes) are skipped. 0 when it arrived; -1 after a read that brought nothing
// within the port's 1000 ms timeout, a driver error, or 4096 bytes without it.
int WaitForBootloaderText(const char *expected);
