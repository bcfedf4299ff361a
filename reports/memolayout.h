#pragma once

#include "preparedmemo.h"

#include <QList>
#include <QPointF>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <utility>

class QPaintDevice;
class ReportCanvas;

// The text of one memo for one record, wrapped and placed in its box.
class MemoLayout
{
public:
    // In a stretched band a memo with a stretch mode lays out its whole text and grows its box to it.
    // heightOnly: the layout serves only to learn the box's height and is not drawn.
    MemoLayout(const PreparedMemo &memo, const QString &text, QPaintDevice *device, bool stretch,
               bool heightOnly = false);

    // The bottom of the box in band coordinates when it grew to hold its text; nothing when it kept its height.
    std::optional<qreal> grownBottom() const;
    // Once the band's height is known: a MaxHeight memo reaches down to the band's bottom.
    void fitBand(qreal bandHeight);
    // The visible part of each text line, top and bottom, in band coordinates.
    void appendLineExtents(QList<std::pair<qreal, qreal>> &extents) const;
    // Draws the text lines that are visible between `from` and `to` (band coordinates) and the frame.
    // Lines outside are left out rather than clipped, so no hidden text ends up in the PDF.
    void draw(ReportCanvas &canvas, const QPointF &bandOrigin, qreal from, qreal to) const;

private:
    void layOut(const QString &text, QPaintDevice *device, bool wholeText);
    void growTo(qreal boxHeight);
    QRectF inner() const;
    void placeText();
    std::pair<qreal, qreal> visibleExtent(qreal lineTop, qreal lineHeight) const;
    bool drawsWhole(const QRectF &naturalTextRect) const;
    void drawRow(ReportCanvas &canvas, const QPointF &bandOrigin, qreal from, qreal to) const;
    void drawFrame(ReportCanvas &canvas, const QPointF &bandOrigin) const;

    const PreparedMemo *m_memo;
    std::unique_ptr<QTextLayout> m_layout;
    // Instead of the layout: plain text in one row, drawn from its glyphs.
    std::optional<OneRowCheck::Row> m_row;
    // The memo's box for this record: the template's, or grown to the text.
    QRectF m_box;
    bool m_grown = false;
    qreal m_textHeight = 0;
    QPointF m_textOrigin;
};
