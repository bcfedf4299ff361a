#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QRectF>

#include <optional>
#include <vector>

// A TrueType font (glyf outlines) read from its tables, and the reduced copy of it a PDF embeds: glyphs
// not used are emptied, every glyph keeps its id, so text can name glyphs by their ids.
class TrueTypeSubset
{
public:
    // Nothing when the font has no TrueType outlines (CFF) or its tables do not hold together.
    static std::optional<TrueTypeSubset> read(const QRawFont &font);

    int glyphCount() const { return m_glyphCount; }
    int unitsPerEm() const { return m_unitsPerEm; }
    // Advance of a glyph in font units.
    int advance(quint32 glyph) const;
    // In font units, y up.
    QRect boundingBox() const { return m_box; }
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }

    // A font file with only `used` glyphs' outlines (and the glyphs composites are built of) and glyph 0.
    QByteArray subset(std::vector<bool> used) const;

private:
    std::pair<quint32, quint32> glyphRange(quint32 glyph) const;

    QByteArray m_head;
    QByteArray m_hhea;
    QByteArray m_maxp;
    QByteArray m_hmtx;
    QByteArray m_loca;
    QByteArray m_glyf;
    QByteArray m_cvt;
    QByteArray m_fpgm;
    QByteArray m_prep;
    int m_glyphCount = 0;
    int m_unitsPerEm = 1000;
    int m_metricCount = 0;
    bool m_longOffsets = false;
    QRect m_box;
    int m_ascent = 0;
    int m_descent = 0;
};
