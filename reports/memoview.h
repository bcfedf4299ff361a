#pragma once

#include "memofont.h"
#include "memotext.h"

#include <QRectF>

// A text object inside a band. Geometry is in pixels at 96 per inch, relative to the band.
struct MemoView
{
    enum class HAlign { Left, Right, Center, Block };
    enum class VAlign { Top, Center, Bottom };
    enum FrameSide { FrameLeft = 1, FrameRight = 2, FrameTop = 4, FrameBottom = 8 };
    // How the memo's box follows its text in a stretched band: ActualHeight grows it to the wrapped text
    // when the text needs more room; MaxHeight does that and also reaches down to the band's bottom.
    enum class StretchMode { None, ActualHeight, MaxHeight };

    QString name;
    QRectF box;
    MemoText text;
    FontSpec font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    int frameSides = 0;
    bool wordWrap = true;
    qreal gapX = 2;
    qreal gapY = 1;
    qreal lineSpacing = 2;
    StretchMode stretchMode = StretchMode::None;
};
