/*
 * Paints the logo into a new pixmap of the given size. It draws a navy rounded frame inset 2
 * pixels on a white fill, a column of red, amber and green dots near the frame's left edge, and
 * bold navy text centred in the frame to the right of the dots.
 */
#include "logo.h"

#include "uicontrols/controls.h"

#include <QPainter>

QPixmap drawMakerLogo(const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(2, 2, size.width() - 4, size.height() - 4);
    painter.setPen(QPen(QColor(0, 0, 128), 3));
    painter.setBrush(QColor(230, 236, 250));
    painter.drawRoundedRect(frame, 12, 12);
    // Each dot's diameter is 18% of the height. For a 100-pixel pixmap it is 18, so the dot
    // centres sit 22 pixels apart.
    const qreal lamp = size.height() * 0.18;
    const QColor lamps[] = {QColor(200, 0, 0), QColor(230, 170, 0), QColor(0, 140, 0)};
    for (int i = 0; i < 3; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(lamps[i]);
        painter.drawEllipse(QPointF(frame.left() + 18, frame.top() + 14 + i * (lamp + 4)), lamp / 2, lamp / 2);
    }
    QFont font;
    font.setFamilies(tahomaFamilies());
    font.setBold(true);
    // The text height is 42% of the pixmap's height, which is 42 pixels for a 100-pixel pixmap.
    font.setPixelSize(int(size.height() * 0.42));
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(frame.adjusted(32, 0, 0, 0), Qt::AlignCenter, QStringLiteral("NILO"));
    return pixmap;
}
