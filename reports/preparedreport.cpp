#include "preparedreport.h"

namespace {
std::optional<PreparedBand> prepared(const std::optional<ReportBand> &band, qreal deviceUnitsPerPx)
{
    if (!band)
        return std::nullopt;
    return PreparedBand::prepare(*band, deviceUnitsPerPx);
}
} // namespace

PreparedReport PreparedReport::prepare(const ReportLayout &layout, qreal deviceUnitsPerPx)
{
    const qreal perMm = ReportLayout::PixelsPerMm * deviceUnitsPerPx;
    PreparedReport report;
    report.pageWidth = layout.page.widthMm * perMm;
    report.pageHeight = layout.page.heightMm * perMm;
    report.contentLeft = layout.page.leftMm * perMm;
    report.contentTop = layout.page.topMm * perMm;
    report.contentBottom = (layout.page.heightMm - layout.page.bottomMm) * perMm;
    report.reportTitle = prepared(layout.reportTitle, deviceUnitsPerPx);
    report.pageHeader = prepared(layout.pageHeader, deviceUnitsPerPx);
    report.masterData = PreparedBand::prepare(layout.masterData, deviceUnitsPerPx);
    report.pageFooter = prepared(layout.pageFooter, deviceUnitsPerPx);
    report.reportSummary = prepared(layout.reportSummary, deviceUnitsPerPx);
    return report;
}
