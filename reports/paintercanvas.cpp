/*
 * Implements ReportCanvas by passing each call to a QPainter, with page breaks going to the paged
 * device. The text arguments are ignored because the painter draws glyphs only.
 */
#include "paintercanvas.h"

#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLine>

void PainterCanvas::newPage()
{
    m_device.newPage();
}

void PainterCanvas::save()
{
    m_painter.save();
}

void PainterCanvas::restore()
{
    m_painter.restore();
}

void PainterCanvas::clipRect(const QRectF &rect)
{
    // The first clip replaces any earlier one; a clip set while one is active only narrows it.
    m_painter.setClipRect(rect, m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void PainterCanvas::drawGlyphRun(const QPointF &origin, const QGlyphRun &run, const QString &, const QColor &colour)
{
    m_painter.setPen(colour);
    m_painter.drawGlyphRun(origin, run);
}

void PainterCanvas::drawTextLine(const QTextLine &line, const QString &, const QPointF &position, const QColor &colour)
{
    m_painter.setPen(colour);
    line.draw(&m_painter, position);
}

void PainterCanvas::fillRect(const QRectF &rect)
{
    m_painter.fillRect(rect, Qt::black);
}

void PainterCanvas::drawLine(const QPointF &from, const QPointF &to, qreal width)
{
    // Frames are always black, and the pen set here replaces the text colour.
    m_painter.setPen(QPen(Qt::black, width));
    m_painter.drawLine(from, to);
}
