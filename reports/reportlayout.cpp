/*
 * Builds the reference layout in code: a Letter page with 10 mm margins, and a master data band
 * with one Courier New memo per record that stretches to its wrapped height. It also adds a page
 * footer with a title on the left and a right-aligned page count.
 */
#include "reportlayout.h"

namespace {
qreal mm(qreal millimetres)
{
    // 25.4 mm gives 96 template pixels.
    return millimetres * ReportLayout::PixelsPerMm;
}

// The text goes through MemoText::parse rather than being stored raw, and the font height is in
// template pixels.
MemoView courierMemo(const QString &name, const QRectF &box, int heightPx, const QString &text)
{
    MemoView memo;
    memo.name = name;
    memo.box = box;
    memo.text = MemoText::parse(text);
    memo.font.name = QStringLiteral("Courier New");
    memo.font.heightPx = heightPx;
    return memo;
}
} // namespace

ReportLayout ReportLayout::reference()
{
    ReportLayout layout;
    layout.source = QStringLiteral("built-in layout");
    // Letter is 215.9 by 279.4 mm; each of the four margins is 10 mm.
    layout.page = PageSetup{215.9, 279.4, 10, 10, 10, 10};

    layout.masterData.name = QStringLiteral("MasterData1");
    // 195.9 mm is the page width less the left and right margins: 215.9 − 2 × 10.
    layout.masterData.width = mm(195.9);
    layout.masterData.height = mm(4);
    layout.masterData.allowSplit = true;
    // A line longer than the memo is wide wraps; the band grows so that no row is clipped away.
    layout.masterData.stretched = true;
    MemoView line =
        courierMemo(QStringLiteral("SingleLine"), QRectF(0, 0, mm(190), mm(5)), 13, QStringLiteral("[SingleLine]"));
    line.lineSpacing = 1;
    line.stretchMode = MemoView::StretchMode::ActualHeight;
    layout.masterData.memos.append(line);

    ReportBand footer;
    footer.name = QStringLiteral("PageFooter1");
    footer.width = mm(195.9);
    footer.height = mm(9);
    footer.memos.append(courierMemo(QStringLiteral("FooterTitle"), QRectF(mm(4), mm(2), mm(141), mm(5)), 12,
                                    QStringLiteral("Test Report")));
    // The page memo's right edge meets the band's: it starts at 195.9 − 47 mm and is 47 mm wide.
    MemoView page = courierMemo(QStringLiteral("FooterPage"), QRectF(mm(195.9 - 47), mm(1), mm(47), mm(5)), 12,
                                QStringLiteral("[Page#] of [TotalPages#]"));
    page.hAlign = MemoView::HAlign::Right;
    footer.memos.append(page);
    layout.pageFooter = footer;
    return layout;
}
