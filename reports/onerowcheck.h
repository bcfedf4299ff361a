#pragma once

#include <QGlyphRun>
#include <QRawFont>
#include <QString>

#include <optional>
#include <vector>

class QFont;
class QPaintDevice;
class QTextOption;

// Shaping each record's text to learn its height, and again to draw it, is most of the work of a long
// report. Plain Latin text whose unshaped advances leave a clear margin in the row can only take one row of
// the memo's first font, whose height is measured once here; such a row is drawn from its glyphs and their
// advances, side by side, as shaping would place them.
class OneRowCheck
{
public:
    OneRowCheck(const QFont &font, const QTextOption &option, qreal rowWidth, QPaintDevice *device);

    struct Row
    {
        qreal height = 0;
        qreal ascent = 0;
        qreal width = 0;
        // Glyphs positioned from the row's left end on its baseline; only filled when asked for.
        QGlyphRun glyphs;
        // The characters of the glyphs, one each; filled with them.
        QString text;
    };

    // The height of the one row `text` takes, or nothing when only a real layout can tell.
    std::optional<qreal> rowHeight(const QString &text) const;
    // The row `text` takes, ready to draw, or nothing when it needs a real layout: also for alignments other
    // than to the left and for lines drawn across the text, which a layout places.
    std::optional<Row> drawableRow(const QString &text) const;

private:
    std::optional<Row> row(const QString &text, bool withGlyphs) const;

    QRawFont m_font;
    // Glyph and advance of every plain character, by its code; glyph 0 where the font has none.
    std::vector<quint32> m_glyphs;
    std::vector<qreal> m_advances;
    qreal m_limit = 0;
    std::optional<qreal> m_rowHeight;
    qreal m_ascent = 0;
    bool m_drawable = false;
};
