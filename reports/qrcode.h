#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class ReportCanvas;

// The modules of a QR code for `text` (libqrencode, the modes it picks, error correction level M), row by
// row, true for dark; empty when the text does not fit a QR code.
QList<QList<bool>> qrModules(const QString &text);

// Draws the modules as dark squares centred in `box`, as large as the box holds them with a margin of two
// modules.
void drawQrCode(ReportCanvas &canvas, const QRectF &box, const QList<QList<bool>> &modules);
