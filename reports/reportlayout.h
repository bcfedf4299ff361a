#pragma once

#include "pagesetup.h"
#include "reportband.h"

#include <optional>

// A report definition read from a template, or the built-in reference layout.
struct ReportLayout
{
    static constexpr qreal PixelsPerMm = 96.0 / 25.4;

    // Names the template file in messages.
    QString source;
    PageSetup page;
    std::optional<ReportBand> reportTitle;
    std::optional<ReportBand> pageHeader;
    ReportBand masterData;
    std::optional<ReportBand> pageFooter;
    std::optional<ReportBand> reportSummary;

    // Letter, 10 mm margins, one Courier New line per record and the "Test Report" / "[Page#] of
    // [TotalPages#]" footer: what the program prints when it has no usable template.
    static ReportLayout reference();
};
