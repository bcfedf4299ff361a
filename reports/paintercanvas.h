/*
 * Declares a ReportCanvas that draws through a caller's QPainter and starts pages on a caller's
 * QPagedPaintDevice.
 */
#pragma once

#include "reportcanvas.h"

class QPagedPaintDevice;
class QPainter;

// Draws through QPainter, for fonts the own PDF writer cannot embed.
class PainterCanvas : public ReportCanvas
{
public:
    PainterCanvas(QPainter &painter, QPagedPaintDevice &device) : m_painter(painter), m_device(device) {}

    void newPage() override;
    void save() override;
    void restore() override;
    void clipRect(const QRectF &rect) override;
    void drawGlyphRun(const QPointF &origin, const QGlyphRun &run, const QString &text, const QColor &colour) override;
    void drawTextLine(const QTextLine &line, const QString &text, const QPointF &position,
                      const QColor &colour) override;
    void drawLine(const QPointF &from, const QPointF &to, qreal width) override;
    void fillRect(const QRectF &rect) override;

private:
    // Both are held by reference, so the painter and device must outlive the canvas.
    QPainter &m_painter;
    QPagedPaintDevice &m_device;
};
