#include "bandcontent.h"

BandContent::BandContent(const PreparedBand &band, const MemoText::Values &values, QPaintDevice *device,
                         Purpose purpose)
    : m_height(band.height)
{
    const bool heightOnly = purpose == Purpose::HeightOnly;
    if (heightOnly && !band.stretched)
        return;
    m_memos.reserve(size_t(band.memos.size()));
    for (const PreparedMemo &memo : band.memos) {
        if (heightOnly && memo.view->stretchMode == MemoView::StretchMode::None)
            continue;
        const MemoLayout &layout =
            m_memos.emplace_back(memo, memo.view->text.evaluate(values), device, band.stretched, heightOnly);
        if (const std::optional<qreal> bottom = layout.grownBottom())
            m_height = std::max(m_height, *bottom);
    }
    if (!band.stretched)
        return;
    for (MemoLayout &memo : m_memos)
        memo.fitBand(m_height);
}

QList<std::pair<qreal, qreal>> BandContent::lineExtents() const
{
    QList<std::pair<qreal, qreal>> extents;
    for (const MemoLayout &memo : m_memos)
        memo.appendLineExtents(extents);
    return extents;
}

void BandContent::draw(ReportCanvas &canvas, const QPointF &bandOrigin, qreal from, qreal to) const
{
    for (const MemoLayout &memo : m_memos)
        memo.draw(canvas, bandOrigin, from, to);
}
