#pragma once

#include <QtGlobal>

// Paper and margins in millimetres, already oriented.
struct PageSetup
{
    qreal widthMm = 210;
    qreal heightMm = 297;
    qreal leftMm = 10;
    qreal rightMm = 10;
    qreal topMm = 10;
    qreal bottomMm = 10;
};
