/*
 * Scales a band's template-pixel geometry into device units, copies its print flags and prepares
 * each memo for the device.
 */
#include "preparedband.h"

PreparedBand PreparedBand::prepare(const ReportBand &band, qreal deviceUnitsPerPx, QPaintDevice *device)
{
    PreparedBand prepared;
    prepared.left = band.left * deviceUnitsPerPx;
    prepared.height = band.height * deviceUnitsPerPx;
    prepared.allowSplit = band.allowSplit;
    prepared.stretched = band.stretched;
    prepared.printOnFirstPage = band.printOnFirstPage;
    prepared.printOnLastPage = band.printOnLastPage;
    for (const QRectF &box : band.codePictures)
        prepared.codePictures.append(QRectF(box.topLeft() * deviceUnitsPerPx, box.size() * deviceUnitsPerPx));
    for (const MemoView &memo : band.memos)
        prepared.memos.append(PreparedMemo::prepare(memo, deviceUnitsPerPx, device));
    return prepared;
}
