#pragma once

#include "truetypesubset.h"

#include <QByteArray>
#include <QString>

#include <vector>

class PdfFile;

// One TrueType font embedded in a PDF as a CID font (glyph ids as codes, Identity-H): the glyphs drawn, their
// widths, and the characters they stand for so that the text can be read back from the PDF.
class PdfFont
{
public:
    // `object` is the number the pages' resources refer to; `index` makes the subset's name unique.
    PdfFont(TrueTypeSubset font, const QString &postScriptName, int index, int object);

    int object() const { return m_object; }
    const QByteArray &resourceName() const { return m_resourceName; }
    // Advance in thousandths of the font size, as the width array states it.
    double width(quint32 glyph) const { return glyph < m_widths.size() ? m_widths[glyph] : 0; }
    bool hasText(quint32 glyph) const { return glyph < m_text.size() && !m_text[glyph].isEmpty(); }
    // Marks the glyph drawn; the first characters given for a glyph are the ones read back.
    void use(quint32 glyph, const QString &text = {});
    void use(quint32 glyph, QChar character);
    void write(PdfFile &file) const;

private:
    QByteArray widthArray() const;
    QByteArray toUnicode() const;

    TrueTypeSubset m_font;
    QByteArray m_baseName;
    QByteArray m_resourceName;
    int m_object;
    std::vector<double> m_widths;
    std::vector<bool> m_used;
    std::vector<QString> m_text;
};
