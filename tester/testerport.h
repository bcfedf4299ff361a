#pragma once

#include <QByteArray>

// The command channel to the tester's firmware: one port, opened for one operator action and closed
// before it ends. These functions show nothing and log nothing; callers turn results into texts.

// 0 when the tester was found, opened and set to 57600 8N1; -1 otherwise, with nothing left open.
int OpenTesterPort();
// True when the open port was taken from the kernel's serial driver.
bool TesterPortDetachedKernelDriver();
// Reads one line, byte by byte, into buffer (size characters including the terminator). Stops after the
// line feed, at size - 1 characters, or after emptyReadLimit consecutive empty reads of 200 ms. Returns
// the count stored (the buffer is always terminated) or -1 on a driver error, keeping what was read.
int ReadTesterLine(char *buffer, int size, int emptyReadLimit);
// Writes the terminated text in one go; a lost command shows up as a missing reply. Always 0.
int WriteTesterText(const char *text);
// Closes the port; harmless when it is not open. Always 0.
int CloseTesterPort();
// The USB serial number of the device the last successful search selected; empty before any.
const QByteArray &TesterUsbSerial();

// Three times: send a bare line feed and read two lines (limit 8) into buffer. True when the last line
// read holds the reply end marker "%z", i.e. the tester answers.
bool ProbeTesterPresence(char *buffer, int size);
