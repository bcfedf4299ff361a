// Feeds arbitrary bytes to the template reader. A layout it accepts must also be one the renderer can
// lay out: finite geometry, paper in range, room for the data; anything else aborts.
#include "reports/templatereader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
// Aborting makes libFuzzer record the input as a crash.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

// std::isfinite rejects NaN and infinity; the size checks also fail for NaN, since every
// comparison with NaN is false.
void checkRect(const QRectF &rect)
{
    require(std::isfinite(rect.x()) && std::isfinite(rect.y()));
    require(std::isfinite(rect.width()) && rect.width() >= 0);
    require(std::isfinite(rect.height()) && rect.height() >= 0);
}

void checkBand(const ReportBand &band, const MemoText::Values &values)
{
    // NaN in width or height fails the >= 0 tests, and the height must also be finite.
    require(std::isfinite(band.left) && band.width >= 0 && band.height >= 0 && std::isfinite(band.height));
    for (const MemoView &memo : band.memos) {
        checkRect(memo.box);
        require(memo.font.heightPx > 0 && memo.font.color.isValid());
        require(memo.gapX >= 0 && memo.gapY >= 0 && memo.lineSpacing >= 0);
        // Evaluated only to check that accepted memo text can be rendered without crashing; the
        // result is discarded.
        memo.text.evaluate(values);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fromRawData copies nothing, which holds because data outlives this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const TemplateReadResult result = TemplateReader::readBytes(bytes, QStringLiteral("fuzz.fr3"));
    if (!result.ok()) {
        require(!result.error.isEmpty());
        return 0;
    }
    const ReportLayout &layout = result.layout;
    const PageSetup &page = layout.page;
    // The margins must leave a positive printable width and height.
    require(page.widthMm > page.leftMm + page.rightMm && page.heightMm > page.topMm + page.bottomMm);
    require(page.leftMm >= 0 && page.rightMm >= 0 && page.topMm >= 0 && page.bottomMm >= 0);
    MemoText::Values values;
    // Page 1 of 1 gives page-number fields something to substitute.
    values.singleLine = QStringLiteral("[Page#]");
    values.page = 1;
    values.totalPages = 1;
    checkBand(layout.masterData, values);
    // masterData is always checked; the other bands only when the template has them.
    for (const auto *band : {&layout.reportTitle, &layout.pageHeader, &layout.pageFooter, &layout.reportSummary}) {
        if (*band)
            checkBand(**band, values);
    }
    return 0;
}
