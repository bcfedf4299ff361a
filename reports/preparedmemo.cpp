/*
 * Turns a memo view into a form ready for one device. Its font gets the families from fontFamilies
 * and no hinting, and its text option is set from the alignment and the wrap setting. Its boxes
 * and line spacing are scaled from template pixels. When the inner box has positive width, a
 * shared OneRowCheck is also built for that font, option and width.
 */
#include "preparedmemo.h"

#include "fontfamilies.h"

namespace {
QRectF scaled(const QRectF &rect, qreal factor)
{
    return QRectF(rect.x() * factor, rect.y() * factor, rect.width() * factor, rect.height() * factor);
}

// Left falls through to the final return, as would any value the switch does not list; Block
// becomes justified text.
Qt::Alignment alignment(MemoView::HAlign align)
{
    switch (align) {
    case MemoView::HAlign::Right:
        return Qt::AlignRight;
    case MemoView::HAlign::Center:
        return Qt::AlignHCenter;
    case MemoView::HAlign::Block:
        return Qt::AlignJustify;
    case MemoView::HAlign::Left:
        break;
    }
    return Qt::AlignLeft;
}
} // namespace

PreparedMemo PreparedMemo::prepare(const MemoView &view, qreal deviceUnitsPerPx, QPaintDevice *device)
{
    PreparedMemo memo;
    memo.view = &view;
    memo.font.setFamilies(fontFamilies(view.font.name));
    // Point sizes resolve against the device's own resolution, so the character height comes out exact.
    memo.font.setPointSizeF(view.font.heightPx * 0.75);
    memo.font.setHintingPreference(QFont::PreferNoHinting);
    memo.font.setBold(view.font.bold);
    memo.font.setItalic(view.font.italic);
    memo.font.setUnderline(view.font.underline);
    memo.font.setStrikeOut(view.font.strikeOut);
    memo.option.setAlignment(alignment(view.hAlign));
    // Wrapping prefers word boundaries but breaks inside a word that alone is wider than the line.
    memo.option.setWrapMode(view.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    memo.colour = view.font.color;
    memo.box = scaled(view.box, deviceUnitsPerPx);
    // The inner box loses the gap on each side; a gap of half the box width or more leaves zero or
    // negative width.
    memo.inner = memo.box.adjusted(view.gapX * deviceUnitsPerPx, view.gapY * deviceUnitsPerPx,
                                   -view.gapX * deviceUnitsPerPx, -view.gapY * deviceUnitsPerPx);
    memo.lineSpacing = view.lineSpacing * deviceUnitsPerPx;
    // Frame lines are one template pixel wide in device units.
    memo.frameWidth = deviceUnitsPerPx;
    // Without positive inner width, oneRow stays null.
    if (memo.inner.width() > 0)
        memo.oneRow = std::make_shared<const OneRowCheck>(memo.font, memo.option, memo.inner.width(), device);
    return memo;
}
