#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

class QGlyphRun;
class QTextLine;

// What the paginator and the memos draw on: pages of glyph runs, clip rectangles and frame lines, in device
// units from the page's top-left corner.
class ReportCanvas
{
public:
    virtual ~ReportCanvas() = default;

    virtual void newPage() = 0;
    virtual void save() = 0;
    virtual void restore() = 0;
    // Intersects the clip with `rect` until the matching restore().
    virtual void clipRect(const QRectF &rect) = 0;
    // Glyphs placed from `origin`; `text` holds one character per glyph.
    virtual void drawGlyphRun(const QPointF &origin, const QGlyphRun &run, const QString &text,
                              const QColor &colour) = 0;
    // A laid-out line of text, as QTextLine::draw would place it at `position`; `text` is its layout's text.
    virtual void drawTextLine(const QTextLine &line, const QString &text, const QPointF &position,
                              const QColor &colour) = 0;
    // A black line with square ends.
    virtual void drawLine(const QPointF &from, const QPointF &to, qreal width) = 0;
    // A black rectangle, filled.
    virtual void fillRect(const QRectF &rect) = 0;
};
