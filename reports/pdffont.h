#pragma once

#include "fontprogram.h"

#include <QByteArray>
#include <QString>

#include <vector>

class PdfFile;

// One font embedded in a PDF as a CID font (glyph ids as codes, Identity-H): the glyphs drawn, their widths,
// and the characters they stand for so that the text can be read back from the PDF.
class PdfFont
{
public:
    // Styles the face lacks, which the writer draws: bold by stroking the outlines too, italic by slanting.
    struct Synthetic
    {
        bool bold = false;
        bool italic = false;
    };

    // `object` is the number the pages' resources refer to; `index` names its resource.
    PdfFont(FontProgram font, const QString &postScriptName, int index, int object, Synthetic synthetic);

    int object() const { return m_object; }
    const QByteArray &resourceName() const { return m_resourceName; }
    const FontProgram &program() const { return m_font; }
    Synthetic synthetic() const { return m_synthetic; }
    // Advance in thousandths of the font size, as the width array states it.
    double width(quint32 glyph) const { return glyph < m_widths.size() ? m_widths[glyph] : 0; }
    // Marks the glyph drawn.
    void use(quint32 glyph);
    // Marks the glyph drawn for `text`; true when the character map reads it back as `text` (the first text
    // a glyph is drawn for is the one it names). Glyph 0, the font's missing-glyph box, names nothing.
    bool name(quint32 glyph, const QString &text);
    bool name(quint32 glyph, QChar character);
    // False when the font program could not be reduced to its glyphs.
    bool write(PdfFile &file) const;

private:
    QByteArray widthArray() const;
    QByteArray toUnicode() const;

    FontProgram m_font;
    QByteArray m_name;
    QByteArray m_resourceName;
    int m_object;
    Synthetic m_synthetic;
    std::vector<double> m_widths;
    std::vector<bool> m_used;
    std::vector<QString> m_text;
};
