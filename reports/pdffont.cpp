/*
 * Builds one embedded PDF font. It records which glyphs the report used and the text each one
 * stands for, then writes the subset as a Type0 font with a descendant CID font, a descriptor, the
 * font program stream and a ToUnicode map. The constructor fixes the names and each glyph's width
 * in thousandths of an em. use() and name() mark glyphs as they are drawn. write() comes last,
 * because the subset, the widths and the map cover only the glyphs marked by then.
 */
#include "pdffont.h"

#include "pdffile.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Six capital letters from the subset's own bytes: two different subsets in one file get different names.
QByteArray subsetTag(const QByteArray &program)
{
    // Each letter is 'A' plus one digest byte modulo 26, so a byte of 27 gives 'B'.
    const QByteArray digest = QCryptographicHash::hash(program, QCryptographicHash::Sha1);
    QByteArray tag(6, 'A');
    for (int i = 0; i < 6; ++i)
        tag[i] = char('A' + quint8(digest.at(i)) % 26);
    return tag;
}

QByteArray hex4(uint value)
{
    // Pads to four uppercase hex digits, so 0x41 gives "0041"; values above 0xFFFF come out
    // longer.
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

QByteArray utf16Hex(const QString &text)
{
    QByteArray out;
    // QChar is one UTF-16 unit, so a character outside the basic plane is written as two
    // four-digit groups.
    for (const QChar c : text)
        out += hex4(c.unicode());
    return out;
}

QByteArray pdfNumber(double value)
{
    return QByteArray::number(value, 'f', 3);
}
} // namespace

PdfFont::PdfFont(FontProgram font, const QString &postScriptName, int index, int object, Synthetic synthetic)
    : m_font(std::move(font)), m_resourceName("F" + QByteArray::number(index)), m_object(object), m_synthetic(synthetic)
{
    // Only ASCII letters, digits and hyphens survive, so "My Font" becomes "MyFont".
    for (const QChar c : postScriptName) {
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'-'))
            m_name += char(c.unicode());
    }
    if (m_name.isEmpty())
        m_name = "Font";
    // The suffix marks a style that is drawn synthetically rather than taken from the font's own
    // outlines.
    if (synthetic.bold || synthetic.italic)
        m_name += synthetic.bold && synthetic.italic ? ",BoldItalic" : synthetic.bold ? ",Bold" : ",Italic";
    const auto count = size_t(m_font.glyphCount());
    m_widths.resize(count);
    for (size_t glyph = 0; glyph < count; ++glyph)
        m_widths[glyph] = std::round(m_font.advance(quint32(glyph)) * 1000000.0 / m_font.unitsPerEm()) / 1000;
    m_used.resize(count);
    m_text.resize(count);
}

void PdfFont::use(quint32 glyph)
{
    if (glyph < m_used.size())
        m_used[glyph] = true;
}

bool PdfFont::name(quint32 glyph, const QString &text)
{
    // Glyph 0 is never named, and neither is a glyph outside the font or an empty text.
    if (glyph == 0 || glyph >= m_used.size() || text.isEmpty())
        return false;
    m_used[glyph] = true;
    // The first text given for a glyph sticks, and a later call with a different text returns
    // false.
    if (m_text[glyph].isEmpty())
        m_text[glyph] = text;
    return m_text[glyph] == text;
}

bool PdfFont::name(quint32 glyph, QChar character)
{
    if (glyph == 0 || glyph >= m_used.size())
        return false;
    m_used[glyph] = true;
    QString &text = m_text[glyph];
    if (text.isEmpty())
        text = QString(character);
    // Succeeds only when the stored text is exactly this one character, whether it was just stored
    // or stored earlier.
    return text.size() == 1 && text.at(0) == character;
}

QByteArray PdfFont::widthArray() const
{
    QByteArray out = "[";
    for (size_t glyph = 0; glyph < m_used.size(); ++glyph) {
        // Each used glyph gets its own entry "glyph [width]", and unused glyphs are left out.
        if (m_used[glyph])
            out += QByteArray::number(qulonglong(glyph)) + " [" + pdfNumber(m_widths[glyph]) + "]\n";
    }
    return out + ']';
}

QByteArray PdfFont::toUnicode() const
{
    std::vector<size_t> mapped;
    for (size_t glyph = 0; glyph < m_used.size(); ++glyph) {
        // Only glyphs that are both used and named get a mapping; the rest stay unmapped.
        if (m_used[glyph] && !m_text[glyph].isEmpty())
            mapped.push_back(glyph);
    }
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A CMap takes at most 100 entries per block.
    for (size_t from = 0; from < mapped.size(); from += 100) {
        // Splits the entries into blocks, so 250 mapped glyphs give blocks of 100, 100 and 50.
        const size_t to = std::min(mapped.size(), from + 100);
        out += QByteArray::number(qulonglong(to - from)) + " beginbfchar\n";
        for (size_t i = from; i < to; ++i)
            out += '<' + hex4(uint(mapped[i])) + "> <" + utf16Hex(m_text[mapped[i]]) + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

bool PdfFont::write(PdfFile &file) const
{
    const QByteArray program = m_font.subset(m_used);
    // Checked before any number is reserved, since a reserved but unwritten object would make
    // PdfFile::finish fail.
    if (program.isEmpty())
        return false;
    const bool cff = m_font.outlines() == FontProgram::Outlines::Cff;
    // The tag is hashed from the name as well, so the same subset under two names still gets two
    // tags.
    const QByteArray baseName = subsetTag(program + m_name) + '+' + m_name;
    const int descendant = file.reserve();
    const int descriptor = file.reserve();
    const int fontFile = file.reserve();
    const int unicode = file.reserve();
    const QByteArray ref = " 0 R";
    file.writeObject(m_object, "<<\n/Type /Font\n/Subtype /Type0\n/BaseFont /" + baseName +
                                   "\n/Encoding /Identity-H\n/DescendantFonts [" + QByteArray::number(descendant) +
                                   ref + "]\n/ToUnicode " + QByteArray::number(unicode) + ref + "\n>>");
    // The identity CID-to-glyph map is added only for TrueType outlines.
    file.writeObject(descendant, "<<\n/Type /Font\n/Subtype /" + QByteArray(cff ? "CIDFontType0" : "CIDFontType2") +
                                     "\n/BaseFont /" + baseName +
                                     "\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                     "\n/FontDescriptor " +
                                     QByteArray::number(descriptor) + ref +
                                     (cff ? QByteArray() : QByteArray("\n/CIDToGIDMap /Identity")) + "\n/W " +
                                     widthArray() + "\n>>");
    // Converts font units to the 1000-unit space that the descriptor values use.
    const double scale = 1000.0 / m_font.unitsPerEm();
    const QRect box = m_font.boundingBox();
    const auto scaled = [&](int value) { return QByteArray::number(qRound(value * scale)); };
    const bool italic = m_font.italicAngle() != 0 || m_synthetic.italic;
    const bool bold = m_font.weight() >= 600 || m_synthetic.bold;
    // Fixed pitch 1, serif 2, symbolic 4 (glyphs outside the standard Latin set), italic 64, force bold 2^18.
    const int flags =
        (m_font.fixedPitch() ? 1 : 0) | (m_font.serif() ? 2 : 0) | 4 | (italic ? 64 : 0) | (bold ? 1 << 18 : 0);
    // Uses the font's own angle when it has one; otherwise a synthetic italic gets -12 and an
    // upright face gets 0.
    const double angle = m_font.italicAngle() != 0 ? m_font.italicAngle() : m_synthetic.italic ? -12 : 0;
    // Vertical stem width estimated from the weight class, as no table states it.
    const int weight = m_synthetic.bold ? 700 : m_font.weight();
    // Weight 400 gives 10 + 220 × 350 / 900 ≈ 95.6, rounded to 96; weight 700 gives 169.
    const int stem = qRound(10 + 220 * (std::clamp(weight, 100, 900) - 50) / 900.0);
    file.writeObject(descriptor,
                     "<<\n/Type /FontDescriptor\n/FontName /" + baseName + "\n/Flags " + QByteArray::number(flags) +
                         "\n/FontBBox [" + scaled(box.left()) + ' ' + scaled(box.top()) + ' ' + scaled(box.right()) +
                         ' ' + scaled(box.bottom()) + "]\n/ItalicAngle " + QByteArray::number(angle, 'f', 2) +
                         "\n/Ascent " + scaled(m_font.ascent()) + "\n/Descent " + scaled(m_font.descent()) +
                         "\n/CapHeight " + scaled(m_font.capHeight()) + "\n/StemV " + QByteArray::number(stem) +
                         (cff ? "\n/FontFile3 " : "\n/FontFile2 ") + QByteArray::number(fontFile) + ref + "\n>>");
    // CFF outlines go in as an OpenType FontFile3, while TrueType gives Length1 as the
    // uncompressed program size.
    file.writeStream(fontFile, program.constData(), size_t(program.size()),
                     cff ? QByteArray("/Subtype /OpenType\n")
                         : "/Length1 " + QByteArray::number(program.size()) + '\n');
    const QByteArray cmap = toUnicode();
    file.writeStream(unicode, cmap.constData(), size_t(cmap.size()));
    return true;
}
