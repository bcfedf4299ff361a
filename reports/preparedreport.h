#pragma once

#include "preparedband.h"
#include "reportlayout.h"

#include <optional>

// A whole layout made ready for one paint device; lengths in device units, page origin at the paper's
// top-left corner. Holds pointers into the layout, which must outlive it.
struct PreparedReport
{
    qreal pageWidth = 0;
    qreal pageHeight = 0;
    qreal contentLeft = 0;
    qreal contentTop = 0;
    qreal contentBottom = 0;
    std::optional<PreparedBand> reportTitle;
    std::optional<PreparedBand> pageHeader;
    PreparedBand masterData;
    std::optional<PreparedBand> pageFooter;
    std::optional<PreparedBand> reportSummary;

    static PreparedReport prepare(const ReportLayout &layout, qreal deviceUnitsPerPx, QPaintDevice *device);
};
