#include "pdffont.h"

#include "pdffile.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
QByteArray subsetTag(int index)
{
    QByteArray tag(6, 'A');
    for (int i = 5; i >= 0 && index > 0; --i, index /= 26)
        tag[i] = char('A' + index % 26);
    return tag;
}

QByteArray hex4(uint value)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

QByteArray utf16Hex(const QString &text)
{
    QByteArray out;
    for (const QChar c : text)
        out += hex4(c.unicode());
    return out;
}

QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 3);
}
} // namespace

PdfFont::PdfFont(TrueTypeSubset font, const QString &postScriptName, int index, int object)
    : m_font(std::move(font)), m_resourceName("F" + QByteArray::number(index)), m_object(object)
{
    QByteArray name;
    for (const QChar c : postScriptName) {
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'-'))
            name += char(c.unicode());
    }
    m_baseName = subsetTag(index) + '+' + (name.isEmpty() ? QByteArray("Font") : name);
    const auto count = size_t(m_font.glyphCount());
    m_widths.resize(count);
    for (size_t glyph = 0; glyph < count; ++glyph)
        m_widths[glyph] = std::round(m_font.advance(quint32(glyph)) * 1000000.0 / m_font.unitsPerEm()) / 1000;
    m_used.resize(count);
    m_text.resize(count);
}

void PdfFont::use(quint32 glyph, const QString &text)
{
    if (glyph >= m_used.size())
        return;
    m_used[glyph] = true;
    if (m_text[glyph].isEmpty())
        m_text[glyph] = text;
}

void PdfFont::use(quint32 glyph, QChar character)
{
    if (glyph >= m_used.size())
        return;
    m_used[glyph] = true;
    if (m_text[glyph].isEmpty())
        m_text[glyph] = QString(character);
}

QByteArray PdfFont::widthArray() const
{
    QByteArray out = "[";
    for (size_t glyph = 0; glyph < m_used.size(); ++glyph) {
        if (m_used[glyph])
            out += QByteArray::number(qulonglong(glyph)) + " [" + number(m_widths[glyph]) + "]\n";
    }
    return out + ']';
}

QByteArray PdfFont::toUnicode() const
{
    std::vector<size_t> mapped;
    for (size_t glyph = 0; glyph < m_used.size(); ++glyph) {
        if (m_used[glyph] && !m_text[glyph].isEmpty())
            mapped.push_back(glyph);
    }
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A CMap takes at most 100 entries per block.
    for (size_t from = 0; from < mapped.size(); from += 100) {
        const size_t to = std::min(mapped.size(), from + 100);
        out += QByteArray::number(qulonglong(to - from)) + " beginbfchar\n";
        for (size_t i = from; i < to; ++i)
            out += '<' + hex4(uint(mapped[i])) + "> <" + utf16Hex(m_text[mapped[i]]) + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

void PdfFont::write(PdfFile &file) const
{
    const int descendant = file.reserve();
    const int descriptor = file.reserve();
    const int fontFile = file.reserve();
    const int unicode = file.reserve();
    const QByteArray ref = " 0 R";
    file.writeObject(m_object, "<<\n/Type /Font\n/Subtype /Type0\n/BaseFont /" + m_baseName +
                                   "\n/Encoding /Identity-H\n/DescendantFonts [" + QByteArray::number(descendant) +
                                   ref + "]\n/ToUnicode " + QByteArray::number(unicode) + ref + "\n>>");
    file.writeObject(descendant, "<<\n/Type /Font\n/Subtype /CIDFontType2\n/BaseFont /" + m_baseName +
                                     "\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                     "\n/FontDescriptor " +
                                     QByteArray::number(descriptor) + ref + "\n/CIDToGIDMap /Identity\n/W " +
                                     widthArray() + "\n>>");
    const double scale = 1000.0 / m_font.unitsPerEm();
    const QRect box = m_font.boundingBox();
    const auto scaled = [&](int value) { return QByteArray::number(qRound(value * scale)); };
    file.writeObject(descriptor, "<<\n/Type /FontDescriptor\n/FontName /" + m_baseName + "\n/Flags 4\n/FontBBox [" +
                                     scaled(box.left()) + ' ' + scaled(box.top()) + ' ' + scaled(box.right()) + ' ' +
                                     scaled(box.bottom()) + "]\n/ItalicAngle 0\n/Ascent " + scaled(m_font.ascent()) +
                                     "\n/Descent " + scaled(m_font.descent()) + "\n/CapHeight " +
                                     scaled(m_font.ascent()) + "\n/StemV 80\n/FontFile2 " +
                                     QByteArray::number(fontFile) + ref + "\n>>");
    const QByteArray program = m_font.subset(m_used);
    file.writeStream(fontFile, program.constData(), size_t(program.size()),
                     "/Length1 " + QByteArray::number(program.size()) + '\n');
    const QByteArray cmap = toUnicode();
    file.writeStream(unicode, cmap.constData(), size_t(cmap.size()));
}
