/*
 * Lays out one memo's text within its box and draws it. The constructor takes a one-row path when
 * the memo offers one and otherwise lays the text out with QTextLayout. When the memo stretches,
 * the box grows to fit the text plus its padding, and placeText then sets the text origin for the
 * vertical alignment. fitBand may later extend the box down to the band's bottom, which moves the
 * text again. Drawing visits only lines within the requested span, clips only those reaching
 * outside the box, and draws the frame on the box as finally sized.
 */
#include "memolayout.h"

#include "reportcanvas.h"

#include <QTextLine>

namespace {
// CR LF, LF and a lone CR each become one Unicode line separator, so the layout breaks lines
// inside a single paragraph. CR LF is replaced first so that it yields one break, not two.
QString withLineSeparators(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    out.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    out.replace(QLatin1Char('\n'), QChar::LineSeparator);
    out.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return out;
}

// Device units; far below anything visible.
constexpr qreal Tolerance = 1e-3;
} // namespace

MemoLayout::MemoLayout(const PreparedMemo &memo, const QString &text, QPaintDevice *device, bool stretch,
                       bool heightOnly)
    : m_memo(&memo), m_box(memo.box)
{
    // Empty text or an inner area with no width leaves no layout and the box as designed.
    if (text.isEmpty() || memo.inner.width() <= 0)
        return;
    const bool stretches = stretch && memo.view->stretchMode != MemoView::StretchMode::None;
    // A height-only pass asks only for the row's height; when neither row call gives a result, the
    // text is laid out with QTextLayout.
    const std::optional<qreal> oneRow = heightOnly && memo.oneRow ? memo.oneRow->rowHeight(text) : std::nullopt;
    if (!heightOnly && memo.oneRow)
        m_row = memo.oneRow->drawableRow(text);
    if (oneRow)
        m_textHeight = *oneRow;
    else if (m_row)
        m_textHeight = m_row->height;
    else
        layOut(text, device, stretches);
    // The padding above and below is kept: a box from 10 to 40 with inner 12 to 38 and text 50
    // tall asks for 2 + 50 + 2 = 54.
    if (stretches)
        growTo((memo.inner.top() - memo.box.top()) + m_textHeight + (memo.box.bottom() - memo.inner.bottom()));
    placeText();
}

void MemoLayout::layOut(const QString &text, QPaintDevice *device, bool wholeText)
{
    // clipAt is the distance from the text's top to the box's bottom, in text coordinates. Only
    // top-aligned text can stop there, because the other alignments need the whole height to place
    // the text.
    const qreal clipAt = m_memo->box.bottom() - m_memo->inner.top();
    const bool topAligned = m_memo->view->vAlign == MemoView::VAlign::Top;
    m_layout = std::make_unique<QTextLayout>(withLineSeparators(text), m_memo->font, device);
    m_layout->setTextOption(m_memo->option);
    m_layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(m_memo->inner.width());
        line.setPosition(QPointF(0, y));
        // The text height ends at the last line's bottom, without the spacing after that line.
        m_textHeight = y + line.height();
        y = m_textHeight + m_memo->lineSpacing;
        // Lines below the box are clipped away; a long record need not be laid out to its end.
        if (!wholeText && topAligned && y > clipAt)
            break;
    }
    m_layout->endLayout();
}

// Boxes only grow, so text that fits prints exactly where it would without stretching.
void MemoLayout::growTo(qreal boxHeight)
{
    // Within the tolerance the box is not marked grown, so rounding alone never raises the band.
    if (boxHeight <= m_box.height() + Tolerance)
        return;
    m_box.setHeight(boxHeight);
    m_grown = true;
}

std::optional<qreal> MemoLayout::grownBottom() const
{
    return m_grown ? std::optional<qreal>(m_box.bottom()) : std::nullopt;
}

void MemoLayout::fitBand(qreal bandHeight)
{
    // Only MaxHeight memos reach down to the band's bottom, and the box never shrinks. The text is
    // placed again because its alignment offset depends on the inner height.
    if (m_memo->view->stretchMode != MemoView::StretchMode::MaxHeight || bandHeight <= m_box.bottom())
        return;
    m_box.setBottom(bandHeight);
    if (m_layout || m_row)
        placeText();
}

QRectF MemoLayout::inner() const
{
    const QRectF &designed = m_memo->inner;
    // The inner area keeps its designed paddings: it grows by exactly as much as the box did.
    return QRectF(designed.left(), designed.top(), designed.width(),
                  designed.height() + (m_box.height() - m_memo->box.height()));
}

void MemoLayout::placeText()
{
    const QRectF area = inner();
    qreal offset = 0;
    // With an inner height of 30 and text 20 tall, centred text starts 5 below the top and
    // bottom-aligned text 10 below; taller text gives a negative offset.
    if (m_memo->view->vAlign == MemoView::VAlign::Center)
        offset = (area.height() - m_textHeight) / 2;
    else if (m_memo->view->vAlign == MemoView::VAlign::Bottom)
        offset = area.height() - m_textHeight;
    m_textOrigin = QPointF(area.left(), area.top() + offset);
}

std::pair<qreal, qreal> MemoLayout::visibleExtent(qreal lineTop, qreal lineHeight) const
{
    const qreal top = m_textOrigin.y() + lineTop;
    // The line's span in band coordinates, cut to the box; a line wholly outside gives an empty
    // span, which callers skip.
    return {std::max(top, m_box.top()), std::min(top + lineHeight, m_box.bottom())};
}

void MemoLayout::appendLineExtents(QList<std::pair<qreal, qreal>> &extents) const
{
    if (m_row) {
        const auto extent = visibleExtent(0, m_row->height);
        if (extent.second > extent.first)
            extents.append(extent);
        return;
    }
    if (!m_layout)
        return;
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        const auto extent = visibleExtent(line.y(), line.height());
        if (extent.second > extent.first)
            extents.append(extent);
    }
}

// Text (in text coordinates) that lies within the box is drawn without a clip.
bool MemoLayout::drawsWhole(const QRectF &naturalTextRect) const
{
    const QRectF allowed = m_box.adjusted(-Tolerance, -Tolerance, Tolerance, Tolerance);
    return allowed.contains(naturalTextRect.translated(m_textOrigin));
}

void MemoLayout::drawRow(ReportCanvas &canvas, const QPointF &bandOrigin, qreal from, qreal to) const
{
    const auto [top, bottom] = visibleExtent(0, m_row->height);
    // The tolerance keeps a line that only touches from or to off that page, so the line is drawn
    // on one page, not two.
    if (bottom <= top || bottom <= from + Tolerance || top >= to - Tolerance)
        return;
    const QPointF baseline = bandOrigin + m_textOrigin + QPointF(0, m_row->ascent);
    if (drawsWhole(QRectF(0, 0, m_row->width, m_row->height))) {
        canvas.drawGlyphRun(baseline, m_row->glyphs, m_row->text, m_memo->colour);
        return;
    }
    // The clip is saved and restored so that it does not reach later lines or the frame.
    canvas.save();
    canvas.clipRect(m_box.translated(bandOrigin));
    canvas.drawGlyphRun(baseline, m_row->glyphs, m_row->text, m_memo->colour);
    canvas.restore();
}

void MemoLayout::draw(ReportCanvas &canvas, const QPointF &bandOrigin, qreal from, qreal to) const
{
    if (m_row)
        drawRow(canvas, bandOrigin, from, to);
    if (m_layout) {
        const QPointF position = bandOrigin + m_textOrigin;
        for (int i = 0; i < m_layout->lineCount(); ++i) {
            const QTextLine line = m_layout->lineAt(i);
            const auto [top, bottom] = visibleExtent(line.y(), line.height());
            if (bottom <= top || bottom <= from + Tolerance || top >= to - Tolerance)
                continue;
            if (drawsWhole(line.naturalTextRect())) {
                canvas.drawTextLine(line, m_layout->text(), position, m_memo->colour);
                continue;
            }
            canvas.save();
            canvas.clipRect(m_box.translated(bandOrigin));
            canvas.drawTextLine(line, m_layout->text(), position, m_memo->colour);
            canvas.restore();
        }
    }
    // The frame follows the box as grown or fitted, so it encloses stretched text.
    drawFrame(canvas, bandOrigin);
}

void MemoLayout::drawFrame(ReportCanvas &canvas, const QPointF &bandOrigin) const
{
    const int sides = m_memo->view->frameSides;
    if (sides == 0)
        return;
    const QRectF box = m_box.translated(bandOrigin);
    const qreal width = m_memo->frameWidth;
    if (sides & MemoView::FrameLeft)
        canvas.drawLine(box.topLeft(), box.bottomLeft(), width);
    if (sides & MemoView::FrameRight)
        canvas.drawLine(box.topRight(), box.bottomRight(), width);
    if (sides & MemoView::FrameTop)
        canvas.drawLine(box.topLeft(), box.topRight(), width);
    if (sides & MemoView::FrameBottom)
        canvas.drawLine(box.bottomLeft(), box.bottomRight(), width);
}
