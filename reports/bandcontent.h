#pragma once

#include "memolayout.h"
#include "memotext.h"
#include "preparedband.h"

#include <limits>
#include <vector>

// Every memo of one band instance (one record, one page), laid out. A stretched band is as tall as the
// memos that grew to their text need, and never less than the template's height.
class BandContent
{
public:
    // HeightOnly lays out just what the height needs, as cheaply as it can; such content is not drawn.
    enum class Purpose { Draw, HeightOnly };

    BandContent(const PreparedBand &band, const MemoText::Values &values, QPaintDevice *device,
                Purpose purpose = Purpose::Draw);

    qreal height() const { return m_height; }

    QList<std::pair<qreal, qreal>> lineExtents() const;
    // Draws what lies between `from` and `to` in band coordinates; by default all of it.
    void draw(ReportCanvas &canvas, const QPointF &bandOrigin, qreal from = std::numeric_limits<qreal>::lowest(),
              qreal to = std::numeric_limits<qreal>::max()) const;

private:
    std::vector<MemoLayout> m_memos;
    // The QR code's modules and where it goes; none without a verification code or a picture for it.
    QList<QList<bool>> m_code;
    QList<QRectF> m_codePictures;
    qreal m_height;
};
