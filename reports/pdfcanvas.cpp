#include "pdfcanvas.h"

#include "pdfinfoupdate.h"

#include <QGlyphRun>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace {
// Points; glyphs further than this from where the font's advances put them get an adjustment.
constexpr double PositionTolerance = 0.002;

void appendHex4(std::string &out, quint32 value)
{
    static const char digits[] = "0123456789ABCDEF";
    const char hex[4] = {digits[(value >> 12) & 0xF], digits[(value >> 8) & 0xF], digits[(value >> 4) & 0xF],
                         digits[value & 0xF]};
    out.append(hex, 4);
}

QString faceKey(const QRawFont &font)
{
    return font.familyName() + QLatin1Char('\n') + font.styleName() + QLatin1Char('\n') +
           QString::number(font.weight()) + QLatin1Char('\n') + QString::number(int(font.style()));
}

bool decorated(const QGlyphRun &run)
{
    return run.underline() || run.overline() || run.strikeOut();
}
} // namespace

PdfCanvas::PdfCanvas(QIODevice &device, const QSizeF &pageSize, qreal pointsPerUnit)
    : m_file(device), m_pageSize(pageSize), m_scale(pointsPerUnit), m_catalog(m_file.reserve()),
      m_pages(m_file.reserve()), m_resources(m_file.reserve()), m_info(m_file.reserve())
{
    m_content.reserve(64 * 1024);
    // Frame lines end square, as a pen's default.
    op("2 J\n");
}

PdfCanvas::~PdfCanvas() = default;

bool PdfCanvas::canEmbed(const QRawFont &font)
{
    return font.isValid() && TrueTypeSubset::read(font).has_value();
}

void PdfCanvas::number(double value)
{
    long long thousandths = std::llround(value * 1000);
    if (thousandths < 0) {
        m_content += '-';
        thousandths = -thousandths;
    }
    char digits[32];
    int n = 0;
    long long whole = thousandths / 1000;
    int fraction = int(thousandths % 1000);
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (n > 0)
        m_content += digits[--n];
    if (fraction != 0) {
        m_content += '.';
        char part[3] = {char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
        int length = 3;
        while (part[length - 1] == '0')
            --length;
        m_content.append(part, size_t(length));
    }
    m_content += ' ';
}

PdfFont *PdfCanvas::fontFor(const QRawFont &raw)
{
    if (m_lastFont && raw == m_lastRaw)
        return m_lastFont;
    const QString key = faceKey(raw);
    const auto known = m_byFace.find(key);
    PdfFont *font = known != m_byFace.end() ? known->second : nullptr;
    if (known == m_byFace.end()) {
        std::optional<TrueTypeSubset> subset = TrueTypeSubset::read(raw);
        if (subset) {
            const QString name = raw.familyName() + QLatin1Char('-') + raw.styleName();
            m_fonts.push_back(
                std::make_unique<PdfFont>(std::move(*subset), name, int(m_fonts.size()), m_file.reserve()));
            font = m_fonts.back().get();
        }
        m_byFace.emplace(key, font);
    }
    if (!font) {
        m_unsupported = true;
        return nullptr;
    }
    m_lastRaw = raw;
    m_lastFont = font;
    return font;
}

// Decorated runs need drawn lines, which this canvas does not write: the caller draws the report another way.
PdfFont *PdfCanvas::fontForRun(const QGlyphRun &run)
{
    if (decorated(run)) {
        m_unsupported = true;
        return nullptr;
    }
    return fontFor(run.rawFont());
}

void PdfCanvas::beginText()
{
    if (m_inText)
        return;
    op("BT\n");
    m_inText = true;
}

void PdfCanvas::endText()
{
    if (!m_inText)
        return;
    op("ET\n");
    m_inText = false;
}

void PdfCanvas::save()
{
    endText();
    op("q\n");
    m_saved.push_back(m_state);
}

void PdfCanvas::restore()
{
    if (m_saved.empty())
        return;
    endText();
    op("Q\n");
    m_state = m_saved.back();
    m_saved.pop_back();
}

void PdfCanvas::clipRect(const QRectF &rect)
{
    endText();
    x(rect.left());
    y(rect.bottom());
    number(rect.width() * m_scale);
    number(rect.height() * m_scale);
    op("re W n\n");
}

void PdfCanvas::drawLine(const QPointF &from, const QPointF &to, qreal width)
{
    if (m_unsupported)
        return;
    endText();
    const double lineWidth = width * m_scale;
    if (lineWidth != m_state.lineWidth) {
        number(lineWidth);
        op("w\n");
        m_state.lineWidth = lineWidth;
    }
    x(from.x());
    y(from.y());
    op("m ");
    x(to.x());
    y(to.y());
    op("l S\n");
}

void PdfCanvas::drawGlyphRun(const QPointF &origin, const QGlyphRun &run, const QString &text, const QColor &colour)
{
    if (m_unsupported)
        return;
    PdfFont *font = fontForRun(run);
    if (!font)
        return;
    const QRawFont raw = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    if (text.size() == glyphs.size()) {
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            font->use(glyphs.at(i), text.at(i));
    } else {
        for (const quint32 glyph : glyphs)
            font->use(glyph);
    }
    drawGlyphs(*font, raw.pixelSize(), origin, glyphs, run.positions(), colour);
}

void PdfCanvas::drawTextLine(const QTextLine &line, const QString &text, const QPointF &position, const QColor &colour)
{
    if (m_unsupported)
        return;
    for (const QGlyphRun &run : line.glyphRuns()) {
        PdfFont *font = fontForRun(run);
        if (!font)
            return;
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        learnText(*font, raw, glyphs, line, text);
        drawGlyphs(*font, raw.pixelSize(), position, glyphs, run.positions(), colour);
    }
}

// Finds the characters of glyphs not seen before: through the font's character map, and for glyphs shaping
// made of several characters (ligatures), from the characters each glyph is drawn for.
void PdfCanvas::learnText(PdfFont &font, const QRawFont &raw, const QList<quint32> &glyphs, const QTextLine &line,
                          const QString &text)
{
    const auto allKnown = [&] {
        return std::all_of(glyphs.begin(), glyphs.end(), [&](quint32 glyph) { return font.hasText(glyph); });
    };
    if (allKnown()) {
        for (const quint32 glyph : glyphs)
            font.use(glyph);
        return;
    }
    const QString lineText = text.mid(line.textStart(), line.textLength());
    const QList<quint32> mapped = raw.glyphIndexesForString(lineText);
    for (qsizetype i = 0; i < mapped.size() && i < lineText.size(); ++i) {
        if (mapped.at(i) != 0 && !lineText.at(i).isSurrogate())
            font.use(mapped.at(i), lineText.at(i));
    }
    if (!allKnown()) {
        std::map<quint32, QString> pieces;
        for (int i = line.textStart(); i < line.textStart() + line.textLength(); ++i) {
            // A surrogate pair is one character.
            const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            for (const QGlyphRun &part : line.glyphRuns(i, length)) {
                for (const quint32 glyph : part.glyphIndexes()) {
                    if (!font.hasText(glyph))
                        pieces[glyph] += text.mid(i, length);
                }
            }
            i += length - 1;
        }
        for (const auto &[glyph, characters] : pieces)
            font.use(glyph, characters);
    }
    for (const quint32 glyph : glyphs)
        font.use(glyph);
}

void PdfCanvas::drawGlyphs(PdfFont &font, qreal pixelSize, const QPointF &origin, const QList<quint32> &glyphs,
                           const QList<QPointF> &positions, const QColor &colour)
{
    if (glyphs.isEmpty() || positions.size() != glyphs.size())
        return;
    beginText();
    if (colour != m_state.fill) {
        number(colour.redF());
        number(colour.greenF());
        number(colour.blueF());
        op("rg\n");
        m_state.fill = colour;
    }
    const double size = pixelSize * m_scale;
    if (m_state.font != &font || m_state.fontSize != size) {
        m_content += '/';
        m_content += font.resourceName().constData();
        m_content += ' ';
        number(size);
        op("Tf\n");
        m_state.font = &font;
        m_state.fontSize = size;
    }
    qsizetype i = 0;
    while (i < glyphs.size()) {
        // One row: the glyphs on one baseline.
        const qreal baseline = positions.at(i).y();
        op("1 0 0 1 ");
        const double startX = (origin.x() + positions.at(i).x()) * m_scale;
        number(startX);
        y(origin.y() + baseline);
        op("Tm [<");
        double pen = startX;
        for (; i < glyphs.size() && positions.at(i).y() == baseline; ++i) {
            const double at = (origin.x() + positions.at(i).x()) * m_scale;
            const double gap = at - pen;
            if (std::abs(gap) > PositionTolerance) {
                // Thousandths of the font size, to the left.
                const double adjustment = std::round(-gap * 1000 / size * 100) / 100;
                m_content += '>';
                number(adjustment);
                m_content.back() = '<';
                pen -= adjustment * size / 1000;
            }
            appendHex4(m_content, glyphs.at(i));
            pen += font.width(glyphs.at(i)) * size / 1000;
        }
        op(">] TJ\n");
    }
}

void PdfCanvas::finishPage()
{
    endText();
    while (!m_saved.empty())
        restore();
    const int content = m_file.reserve();
    m_file.writeStream(content, m_content.data(), m_content.size());
    const int page = m_file.reserve();
    m_file.writeObject(page, "<<\n/Type /Page\n/Parent " + QByteArray::number(m_pages) + " 0 R\n/Resources " +
                                 QByteArray::number(m_resources) + " 0 R\n/MediaBox [0 0 " +
                                 QByteArray::number(m_pageSize.width()) + ' ' +
                                 QByteArray::number(m_pageSize.height()) + "]\n/Contents " +
                                 QByteArray::number(content) + " 0 R\n>>");
    m_pageObjects.push_back(page);
    m_content.clear();
    m_state = State();
    op("2 J\n");
}

void PdfCanvas::newPage()
{
    finishPage();
}

bool PdfCanvas::finish(const PdfInfo &info)
{
    finishPage();
    if (m_unsupported)
        return false;
    QByteArray fonts;
    for (const auto &font : m_fonts) {
        font->write(m_file);
        fonts += '/' + font->resourceName() + ' ' + QByteArray::number(font->object()) + " 0 R\n";
    }
    m_file.writeObject(m_resources, "<<\n/Font <<\n" + fonts + ">>\n/ProcSet [/PDF /Text]\n>>");
    QByteArray kids;
    for (const int page : m_pageObjects)
        kids += QByteArray::number(page) + " 0 R\n";
    m_file.writeObject(m_pages, "<<\n/Type /Pages\n/Kids [\n" + kids + "]\n/Count " +
                                    QByteArray::number(qsizetype(m_pageObjects.size())) + "\n>>");
    m_file.writeObject(m_catalog, "<<\n/Type /Catalog\n/Pages " + QByteArray::number(m_pages) + " 0 R\n>>");
    m_file.writeObject(m_info, PdfInfoUpdate::dictionary(info));
    return m_file.finish(m_catalog, m_info);
}
