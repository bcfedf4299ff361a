#include "memolayout.h"

#include <QPainter>
#include <QTextLine>

namespace {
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

MemoLayout::MemoLayout(const PreparedMemo &memo, const QString &text, QPaintDevice *device) : m_memo(&memo)
{
    if (!text.isEmpty() && memo.inner.width() > 0)
        layOut(text, device);
}

void MemoLayout::layOut(const QString &text, QPaintDevice *device)
{
    const QRectF &inner = m_memo->inner;
    const QRectF &box = m_memo->box;
    const bool topAligned = m_memo->view->vAlign == MemoView::VAlign::Top;
    m_layout = std::make_unique<QTextLayout>(withLineSeparators(text), m_memo->font, device);
    m_layout->setTextOption(m_memo->option);
    m_layout->beginLayout();
    qreal y = 0;
    qreal textHeight = 0;
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(inner.width());
        line.setPosition(QPointF(0, y));
        textHeight = y + line.height();
        y = textHeight + m_memo->lineSpacing;
        // Lines below the box are clipped away; a long record need not be laid out to its end.
        if (topAligned && inner.top() + y > box.bottom())
            break;
    }
    m_layout->endLayout();

    qreal offset = 0;
    if (m_memo->view->vAlign == MemoView::VAlign::Center)
        offset = (inner.height() - textHeight) / 2;
    else if (m_memo->view->vAlign == MemoView::VAlign::Bottom)
        offset = inner.height() - textHeight;
    m_textOrigin = QPointF(inner.left(), inner.top() + offset);
}

std::pair<qreal, qreal> MemoLayout::visibleExtent(const QTextLine &line) const
{
    const QRectF &box = m_memo->box;
    const qreal top = m_textOrigin.y() + line.y();
    return {std::max(top, box.top()), std::min(top + line.height(), box.bottom())};
}

void MemoLayout::appendLineExtents(QList<std::pair<qreal, qreal>> &extents) const
{
    if (!m_layout)
        return;
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const auto extent = visibleExtent(m_layout->lineAt(i));
        if (extent.second > extent.first)
            extents.append(extent);
    }
}

void MemoLayout::draw(QPainter &painter, const QPointF &bandOrigin, qreal from, qreal to) const
{
    if (m_layout) {
        painter.setPen(m_memo->colour);
        const QPointF position = bandOrigin + m_textOrigin;
        const QRectF allowed = m_memo->box.adjusted(-Tolerance, -Tolerance, Tolerance, Tolerance);
        for (int i = 0; i < m_layout->lineCount(); ++i) {
            const QTextLine line = m_layout->lineAt(i);
            const auto [top, bottom] = visibleExtent(line);
            if (bottom <= top || bottom <= from + Tolerance || top >= to - Tolerance)
                continue;
            if (allowed.contains(line.naturalTextRect().translated(m_textOrigin))) {
                line.draw(&painter, position);
                continue;
            }
            painter.save();
            painter.setClipRect(m_memo->box.translated(bandOrigin), Qt::IntersectClip);
            line.draw(&painter, position);
            painter.restore();
        }
    }
    drawFrame(painter, bandOrigin);
}

void MemoLayout::drawFrame(QPainter &painter, const QPointF &bandOrigin) const
{
    const int sides = m_memo->view->frameSides;
    if (sides == 0)
        return;
    const QRectF box = m_memo->box.translated(bandOrigin);
    painter.setPen(QPen(Qt::black, m_memo->frameWidth));
    if (sides & MemoView::FrameLeft)
        painter.drawLine(box.topLeft(), box.bottomLeft());
    if (sides & MemoView::FrameRight)
        painter.drawLine(box.topRight(), box.bottomRight());
    if (sides & MemoView::FrameTop)
        painter.drawLine(box.topLeft(), box.topRight());
    if (sides & MemoView::FrameBottom)
        painter.drawLine(box.bottomLeft(), box.bottomRight());
}
