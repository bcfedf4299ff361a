#pragma once

#include <QByteArray>

// Decodes one UU line without its line end. Every character stands for (c - 0x20) & 0x3F, so a zero
// six-bit value may come as a space or a backtick. Returns the bytes the length character announces, fewer
// when the line is too short to hold them.
QByteArray decodeUuLine(const QByteArray &line);
