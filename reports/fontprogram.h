#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QRect>

#include <optional>
#include <vector>

// A font's outlines as a PDF embeds them, read from the tables of the font Qt found: TrueType (glyf) or
// OpenType with CFF outlines, its metrics, and the reduced copy of it a PDF carries, in which every glyph
// keeps its id so that text can name glyphs by their ids.
class FontProgram
{
public:
    enum class Outlines { TrueType, Cff };

    // Nothing when the font has no outlines a PDF can embed (CFF2, bitmaps) or its tables do not hold together.
    static std::optional<FontProgram> read(const QRawFont &font);

    Outlines outlines() const { return m_outlines; }
    int glyphCount() const { return m_glyphCount; }
    int unitsPerEm() const { return m_unitsPerEm; }
    // Advance of a glyph in font units.
    int advance(quint32 glyph) const;
    // In font units, y up.
    QRect boundingBox() const { return m_box; }
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    int capHeight() const { return m_capHeight; }
    // Degrees, counter-clockwise from the vertical.
    double italicAngle() const { return m_italicAngle; }
    bool fixedPitch() const { return m_fixedPitch; }
    // The face is drawn slanted or bold by its own outlines.
    bool italicFace() const { return m_italicFace; }
    bool serif() const { return m_serif; }
    int weight() const { return m_weight; }
    // Positions of the top of the underline and of the strike-out, and their thickness, in font units, y up.
    int underlinePosition() const { return m_underlinePosition; }
    int underlineThickness() const { return m_underlineThickness; }
    int strikeOutPosition() const { return m_strikeOutPosition; }
    int strikeOutThickness() const { return m_strikeOutThickness; }

    // A font file with the `used` glyphs and glyph 0 (and the glyphs those are built of), every glyph at its
    // id; empty when it could not be made.
    QByteArray subset(const std::vector<bool> &used) const;

private:
    Outlines m_outlines = Outlines::TrueType;
    // The font, and the tables a font file is built from again when the subset is made: only then, as a
    // CJK font's outlines take megabytes.
    QRawFont m_font;
    std::vector<const char *> m_tables;
    QByteArray m_hmtx;
    int m_glyphCount = 0;
    int m_unitsPerEm = 1000;
    int m_metricCount = 0;
    QRect m_box;
    int m_ascent = 0;
    int m_descent = 0;
    int m_capHeight = 0;
    double m_italicAngle = 0;
    bool m_fixedPitch = false;
    bool m_italicFace = false;
    bool m_serif = false;
    int m_weight = 400;
    int m_underlinePosition = 0;
    int m_underlineThickness = 0;
    int m_strikeOutPosition = 0;
    int m_strikeOutThickness = 0;
};
