#pragma once

#include "memolayout.h"
#include "memotext.h"
#include "preparedband.h"

#include <vector>

// Every memo of one band instance (one record, one page), laid out.
class BandContent
{
public:
    BandContent(const PreparedBand &band, const MemoText::Values &values, QPaintDevice *device);

    QList<std::pair<qreal, qreal>> lineExtents() const;
    void draw(QPainter &painter, const QPointF &bandOrigin) const;

private:
    std::vector<MemoLayout> m_memos;
};
