#pragma once

#include "memoview.h"
#include "onerowcheck.h"

#include <QFont>
#include <QTextOption>

#include <memory>

class QPaintDevice;

// A memo view made ready for one paint device: fonts resolved and every length in device units.
struct PreparedMemo
{
    const MemoView *view = nullptr;
    QFont font;
    QTextOption option;
    QColor colour;
    QRectF box;
    QRectF inner;
    qreal lineSpacing = 0;
    qreal frameWidth = 0;
    // The height of one-row text without a layout, and its glyphs to draw, when that is certain.
    std::shared_ptr<const OneRowCheck> oneRow;

    // deviceUnitsPerPx: device units per template pixel (96 per inch).
    static PreparedMemo prepare(const MemoView &view, qreal deviceUnitsPerPx, QPaintDevice *device);
};
