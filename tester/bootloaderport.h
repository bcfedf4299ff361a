#pragma once

// Raw access to the tester microcontroller's serial bootloader: the first device the driver lists,
// 19200 8N1 with XON/XOFF. Used only while programming firmware, never while the tester port is open.
// These functions show nothing and log nothing.

// 0 when device index 0 was opened; -1 otherwise. The line settings' results are not checked.
int OpenBootloaderPort();
// Always 0; harmless when nothing is open.
int CloseBootloaderPort();
// Modem lines; always 0, the driver's status is not looked at.
int SetBootloaderRts();
int ClearBootloaderRts();
int SetBootloaderDtr();
int ClearBootloaderDtr();
// The count written, or -1 on a driver error or without an open port.
int WriteBootloaderBytes(const char *bytes, int count);
// The count read (0 when 1000 ms pass with nothing), or -1 on a driver error or without an open port.
int ReadBootloaderBytes(char *buffer, int count);
// Purges the receive and the transmit buffer. Always 0.
int PurgeBootloaderPort();
