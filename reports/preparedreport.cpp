/*
 * Scales a layout into device units: page size and margins from millimetres, bands from template
 * pixels. Each optional band stays empty when the layout has none, while the master data band is
 * always prepared.
 */
#include "preparedreport.h"

namespace {
std::optional<PreparedBand> prepared(const std::optional<ReportBand> &band, qreal deviceUnitsPerPx,
                                     QPaintDevice *device)
{
    if (!band)
        return std::nullopt;
    return PreparedBand::prepare(*band, deviceUnitsPerPx, device);
}
} // namespace

PreparedReport PreparedReport::prepare(const ReportLayout &layout, qreal deviceUnitsPerPx, QPaintDevice *device)
{
    // At 1200 dpi, deviceUnitsPerPx is 12.5, so perMm is 96 / 25.4 × 12.5, about 47.24 device
    // units.
    const qreal perMm = ReportLayout::PixelsPerMm * deviceUnitsPerPx;
    PreparedReport report;
    report.pageWidth = layout.page.widthMm * perMm;
    report.pageHeight = layout.page.heightMm * perMm;
    report.contentLeft = layout.page.leftMm * perMm;
    report.contentTop = layout.page.topMm * perMm;
    // Measured from the paper's top: a 279.4 mm page with a 10 mm bottom margin ends its content
    // at 269.4 mm.
    report.contentBottom = (layout.page.heightMm - layout.page.bottomMm) * perMm;
    report.reportTitle = prepared(layout.reportTitle, deviceUnitsPerPx, device);
    report.pageHeader = prepared(layout.pageHeader, deviceUnitsPerPx, device);
    report.masterData = PreparedBand::prepare(layout.masterData, deviceUnitsPerPx, device);
    report.pageFooter = prepared(layout.pageFooter, deviceUnitsPerPx, device);
    report.reportSummary = prepared(layout.reportSummary, deviceUnitsPerPx, device);
    return report;
}
