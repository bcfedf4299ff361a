#pragma once

#include "preparedmemo.h"
#include "reportband.h"

#include <QList>

// A band made ready for one paint device; lengths in device units.
struct PreparedBand
{
    qreal left = 0;
    qreal height = 0;
    bool allowSplit = false;
    bool stretched = false;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    QList<PreparedMemo> memos;
    QList<QRectF> codePictures;

    static PreparedBand prepare(const ReportBand &band, qreal deviceUnitsPerPx, QPaintDevice *device);
};
