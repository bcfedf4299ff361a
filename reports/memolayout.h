#pragma once

#include "preparedmemo.h"

#include <QList>
#include <QPointF>
#include <QTextLayout>

#include <memory>
#include <utility>

class QPaintDevice;
class QPainter;

// The text of one memo for one record, wrapped and placed in its box.
class MemoLayout
{
public:
    MemoLayout(const PreparedMemo &memo, const QString &text, QPaintDevice *device);

    // The visible part of each text line, top and bottom, in band coordinates.
    void appendLineExtents(QList<std::pair<qreal, qreal>> &extents) const;
    // Draws the text lines that are visible between `from` and `to` (band coordinates) and the frame.
    // Lines outside are left out rather than clipped, so no hidden text ends up in the PDF.
    void draw(QPainter &painter, const QPointF &bandOrigin, qreal from, qreal to) const;

private:
    void layOut(const QString &text, QPaintDevice *device);
    std::pair<qreal, qreal> visibleExtent(const QTextLine &line) const;
    void drawFrame(QPainter &painter, const QPointF &bandOrigin) const;

    const PreparedMemo *m_memo;
    std::unique_ptr<QTextLayout> m_layout;
    QPointF m_textOrigin;
};
