#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes placed at address base as an Intel HEX file: 16 data bytes a record, an extended linear
// address record wherever the upper 16 address bits change, and the end record. False when the file
// cannot be written.
bool writeHexFile(const QString &path, quint32 base, const QByteArray &bytes);

// A 512 KiB flash image (0xFF where bytes gives nothing) with bytes placed at base.
QByteArray flashImage(quint32 base, const QByteArray &bytes);

// Reproducible bytes for a test image.
QByteArray randomBytes(int size, quint32 seed);
