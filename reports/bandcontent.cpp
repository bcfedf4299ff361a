/*
 * Lays out every memo of one band instance from its evaluated text and settles the band's height
 * as the lowest bottom of any memo that grew, never less than the template height. Once that
 * height is final, memos that stretch to the band are extended to it. Each MemoLayout keeps a
 * pointer to its PreparedMemo, so the PreparedBand must outlive this content.
 */
#include "bandcontent.h"

#include "qrcode.h"

BandContent::BandContent(const PreparedBand &band, const MemoText::Values &values, QPaintDevice *device,
                         Purpose purpose)
    : m_height(band.height)
{
    const bool heightOnly = purpose == Purpose::HeightOnly;
    if (!heightOnly && !band.codePictures.isEmpty() && !values.verificationCode.isEmpty()) {
        // In capitals the code fits QR's alphanumeric mode: fewer, larger modules in the same footer.
        m_code = qrModules(values.verificationCode.toUpper());
        m_codePictures = band.codePictures;
    }
    // A band that does not stretch keeps its template height, so a height-only pass needs no
    // layout at all.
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
    // This is a second pass because every memo's bottom must be known before any memo can be
    // fitted to the band.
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
    for (const QRectF &box : m_codePictures) {
        // Drawn on the page that holds its top.
        if (box.top() >= from && box.top() < to)
            drawQrCode(canvas, box.translated(bandOrigin), m_code);
    }
}
