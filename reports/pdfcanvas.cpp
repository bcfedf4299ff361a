/*
 * Writes a PDF directly. Each drawing call appends operators to m_content, the current page's
 * buffer, and finishPage turns that buffer into a content stream and a page object. The
 * constructor reserves object numbers for the catalog, page tree, resources and info, and finish
 * fills them in once all pages and fonts are known. Embeddable faces become cached PdfFonts; once
 * a face cannot be embedded, m_unsupported stops all drawing and finish returns false. m_state
 * caches fill, line width and font so their operators are written only on change, and save/restore
 * keep a stack of it in step with q/Q. ActualText spans attach the text to extract to the glyphs.
 */
#include "pdfcanvas.h"

#include "lineclusters.h"
#include "pdfinfoupdate.h"

#include <QGlyphRun>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace {
// Points; glyphs further than this from where the font's advances put them get an adjustment.
constexpr double PositionTolerance = 0.002;

// Writes the low 16 bits as four uppercase hex digits, e.g. 0x1F3 gives "01F3"; higher bits are
// dropped.
void appendHex4(std::string &out, quint32 value)
{
    static const char digits[] = "0123456789ABCDEF";
    const char hex[4] = {digits[(value >> 12) & 0xF], digits[(value >> 8) & 0xF], digits[(value >> 4) & 0xF],
                         digits[value & 0xF]};
    out.append(hex, 4);
}

// The size is not part of the key, so one face used at several sizes shares one PdfFont.
QString faceKey(const QRawFont &font)
{
    return font.familyName() + QLatin1Char('\n') + font.styleName() + QLatin1Char('\n') +
           QString::number(font.weight()) + QLatin1Char('\n') + QString::number(int(font.style()));
}

// Readers take the glyphs of right-to-left text from right to left and then reverse what they read into
// logical order, the characters a glyph stands for included: those are stated right to left, so that the
// reversal gives them back in logical order.
QString visualOrder(const QString &characters)
{
    // An empty string is returned unchanged.
    if (characters.isEmpty())
        return characters;
    // The first character decides the direction of the whole string; a leading surrogate pair is
    // decoded as one code point.
    const QChar::Direction direction = QChar::direction(characters.at(0).isHighSurrogate() && characters.size() > 1
                                                            ? QChar::surrogateToUcs4(characters.at(0), characters.at(1))
                                                            : characters.at(0).unicode());
    if (direction != QChar::DirR && direction != QChar::DirAL)
        return characters;
    // The reversal works on code points, so surrogate pairs stay whole: a right-to-left "abc"
    // becomes "cba".
    QList<uint> codes = characters.toUcs4();
    std::reverse(codes.begin(), codes.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codes.constData()), codes.size());
}

} // namespace

PdfCanvas::PdfCanvas(QIODevice &device, const QSizeF &pageSize, qreal pointsPerUnit)
    : m_file(device), m_pageSize(pageSize), m_scale(pointsPerUnit), m_catalog(m_file.reserve()),
      m_pages(m_file.reserve()), m_resources(m_file.reserve()), m_info(m_file.reserve())
{
    // Space for a typical page is reserved up front so appending rarely reallocates.
    m_content.reserve(64 * 1024);
    // Frame lines end square, as a pen's default.
    op("2 J\n");
}

PdfCanvas::~PdfCanvas() = default;

bool PdfCanvas::canEmbed(const QRawFont &font)
{
    // True only for a valid font whose program can be read for embedding.
    return font.isValid() && FontProgram::read(font).has_value();
}

// Writes the value rounded to thousandths, with trailing zeros dropped, no exponent and a
// following space. For example 3.14159 gives "3.142 ", 12.5 gives "12.5 ", 1.0 gives "1 ", and
// -0.0004 rounds to 0 and gives "0 ".
void PdfCanvas::number(double value)
{
    long long thousandths = std::llround(value * 1000);
    // The sign is written once, and the digit arithmetic below then works on a non-negative count.
    if (thousandths < 0) {
        m_content += '-';
        thousandths = -thousandths;
    }
    char digits[32];
    int n = 0;
    long long whole = thousandths / 1000;
    int fraction = int(thousandths % 1000);
    // A do-while loop, so a whole part of 0 still writes "0".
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
        // Since the fraction is non-zero, at least one digit remains: 250 thousandths become
        // ".25".
        while (part[length - 1] == '0')
            --length;
        m_content.append(part, size_t(length));
    }
    m_content += ' ';
}

PdfFont *PdfCanvas::fontFor(const QRawFont &raw)
{
    // Runs in one raw font usually follow each other, so the last match is tried before the face
    // lookup.
    if (m_lastFont && raw == m_lastRaw)
        return m_lastFont;
    // The stand-in Qt uses when no installed font has a character names no family and has no tables.
    if (!raw.isValid() || raw.fontTable("head").isEmpty())
        return nullptr;
    const QString key = faceKey(raw);
    const auto known = m_byFace.find(key);
    // A face whose program could not be read is stored as null, so reading is tried only once per
    // face.
    PdfFont *font = known != m_byFace.end() ? known->second : nullptr;
    if (known == m_byFace.end()) {
        std::optional<FontProgram> program = FontProgram::read(raw);
        if (program) {
            const QString name = raw.familyName() + QLatin1Char('-') + raw.styleName();
            // A bold or italic asked of a face that has none is drawn as Qt draws it on screen.
            PdfFont::Synthetic synthetic;
            // Bold is synthesised when at least DemiBold was asked for but the embedded program is
            // lighter.
            synthetic.bold = raw.weight() >= QFont::DemiBold && program->weight() < QFont::DemiBold;
            synthetic.italic = raw.style() != QFont::StyleNormal && !program->italicFace();
            // Records whether any embedded program has CFF outlines; finish raises the version for
            // it.
            m_cff = m_cff || program->outlines() == FontProgram::Outlines::Cff;
            m_fonts.push_back(
                std::make_unique<PdfFont>(std::move(*program), name, int(m_fonts.size()), m_file.reserve(), synthetic));
            font = m_fonts.back().get();
        }
        m_byFace.emplace(key, font);
    }
    // One face that cannot be embedded marks the whole document unsupported.
    if (!font) {
        m_unsupported = true;
        return nullptr;
    }
    m_lastRaw = raw;
    m_lastFont = font;
    return font;
}

bool PdfCanvas::fontForRun(const QGlyphRun &run, PdfFont *&font)
{
    font = fontFor(run.rawFont());
    return font || !m_unsupported;
}

void PdfCanvas::beginText()
{
    // Path, state and clip operators call endText first, because PDF does not allow them inside a
    // BT/ET text object.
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
    // The cached state is pushed so that restore brings back what Q restores in the file.
    m_saved.push_back(m_state);
}

void PdfCanvas::restore()
{
    // A restore without a matching save is ignored, so no Q is written without its q.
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
    // W always intersects with the current clip, which matches the painter canvas's behaviour when
    // nesting.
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
    // The width is written only when it changes; finishPage resets the cache for each page.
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

void PdfCanvas::fillRect(const QRectF &rect)
{
    if (m_unsupported)
        return;
    endText();
    setFill(Qt::black);
    x(rect.left());
    y(rect.bottom());
    number(rect.width() * m_scale);
    number(rect.height() * m_scale);
    op("re f\n");
}

void PdfCanvas::drawGlyphRun(const QPointF &origin, const QGlyphRun &run, const QString &text, const QColor &colour)
{
    if (m_unsupported)
        return;
    PdfFont *font = nullptr;
    if (!fontForRun(run, font))
        return;
    if (!font) {
        drawMissing(run, origin, colour);
        return;
    }
    const QList<quint32> glyphs = run.glyphIndexes();
    Spans spans;
    // Characters are paired with glyphs only when their counts match. Otherwise each glyph is just
    // marked as used, and no text is stated for it.
    if (text.size() == glyphs.size()) {
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            if (font->name(glyphs.at(i), text.at(i)))
                continue;
            // A glyph the map names otherwise (one glyph drawn for two characters) states its character.
            if (spans.of.empty())
                spans.of.assign(size_t(glyphs.size()), -1);
            spans.of[size_t(i)] = int(spans.text.size());
            spans.text.emplace_back(text.at(i));
        }
    } else {
        for (const quint32 glyph : glyphs)
            font->use(glyph);
    }
    drawGlyphs(*font, run.rawFont().pixelSize(), origin, glyphs, run.positions(), colour,
               spans.of.empty() ? nullptr : &spans);
}

void PdfCanvas::drawTextLine(const QTextLine &line, const QString &text, const QPointF &position, const QColor &colour)
{
    if (m_unsupported)
        return;
    const QList<QGlyphRun> runs = line.glyphRuns();
    std::vector<PdfFont *> fonts;
    for (const QGlyphRun &run : runs) {
        PdfFont *font = nullptr;
        if (!fontForRun(run, font))
            return;
        fonts.push_back(font);
    }
    // lineClusters gives, for each glyph of each run, its cluster index or -1, plus each cluster's
    // text and glyph count.
    const LineClusters clusters = lineClusters(line, text, runs);
    // Clusters whose text a span states, by cluster; a cluster drawn in several places states it once.
    std::vector<bool> stated(clusters.text.size());
    // Clusters drawn only with glyph 0 or boxes stand for characters no font has: they read back as nothing.
    std::vector<bool> inked(clusters.text.size());
    std::vector<QString> visual(clusters.text.size());
    // Every run is checked before any is drawn, because a cluster may have glyphs in several runs.
    for (size_t r = 0; r < clusters.clusterOf.size(); ++r) {
        const QList<quint32> glyphs = runs.at(qsizetype(r)).glyphIndexes();
        for (size_t g = 0; g < clusters.clusterOf[r].size(); ++g) {
            const int cluster = clusters.clusterOf[r][g];
            // Glyph 0 and glyphs of a run with no embeddable font do not count as ink.
            if (cluster >= 0 && fonts[r] && glyphs.at(qsizetype(g)) != 0)
                inked[size_t(cluster)] = true;
        }
    }
    for (size_t c = 0; c < clusters.text.size(); ++c)
        visual[c] = inked[c] ? visualOrder(clusters.text[c]) : QString();
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const QGlyphRun &run = runs.at(r);
        PdfFont *font = fonts[size_t(r)];
        if (!font) {
            drawMissing(run, position, colour);
            continue;
        }
        const QList<quint32> glyphs = run.glyphIndexes();
        const std::vector<int> &clusterOf = clusters.clusterOf[size_t(r)];
        Spans spans;
        // This array is sized for the whole run; if no span text is added, drawGlyphs receives
        // null instead.
        spans.of.assign(size_t(glyphs.size()), -1);
        int previous = -1;
        for (qsizetype g = 0; g < glyphs.size(); ++g) {
            const quint32 glyph = glyphs.at(g);
            const int cluster = clusterOf[size_t(g)];
            // Every glyph is marked as used for embedding, including those that belong to no
            // cluster.
            font->use(glyph);
            if (cluster < 0)
                continue;
            const QString &characters = visual[size_t(cluster)];
            const bool alone = clusters.glyphCount[size_t(cluster)] == 1;
            // A single-glyph cluster that the font can name needs no span.
            if (alone && font->name(glyph, characters))
                continue;
            // A glyph of a larger cluster that the font's own map gives for one of its characters names
            // that character, for readers that do not take the span's text.
            if (!alone && glyph != 0)
                nameFromCharacterMap(*font, run.rawFont(), glyph, clusters.text[size_t(cluster)]);
            // Glyphs of one cluster side by side share one span.
            if (previous == cluster && g > 0 && spans.of[size_t(g - 1)] >= 0) {
                spans.of[size_t(g)] = spans.of[size_t(g - 1)];
                continue;
            }
            previous = cluster;
            spans.of[size_t(g)] = int(spans.text.size());
            // A cluster met again gets an empty span, so text extraction yields its characters
            // only once.
            spans.text.push_back(stated[size_t(cluster)] ? QString() : characters);
            stated[size_t(cluster)] = true;
        }
        drawGlyphs(*font, run.rawFont().pixelSize(), position, glyphs, run.positions(), colour,
                   spans.text.empty() ? nullptr : &spans);
        drawDecorations(*font, run, position, colour);
    }
}

// Underline, strike-out and overline at the places and in the thickness the font states.
void PdfCanvas::drawDecorations(const PdfFont &font, const QGlyphRun &run, const QPointF &origin, const QColor &colour)
{
    if (!run.underline() && !run.strikeOut() && !run.overline())
        return;
    const QList<QPointF> positions = run.positions();
    const QList<quint32> glyphs = run.glyphIndexes();
    if (positions.isEmpty())
        return;
    const FontProgram &program = font.program();
    // Converts font units to pixels, e.g. a pixel size of 12 with 2048 units per em gives 12/2048.
    const qreal unit = run.rawFont().pixelSize() / program.unitsPerEm();
    qreal left = positions.first().x();
    qreal right = left;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        left = std::min(left, positions.at(i).x());
        // font.width is in thousandths of an em, as drawGlyphs uses it. Multiplying by
        // unitsPerEm/1000 and then by unit gives pixels, so the right edge is the furthest end of
        // any glyph.
        right = std::max(right, positions.at(i).x() + font.width(glyphs.at(i)) * program.unitsPerEm() / 1000 * unit);
    }
    // The bars follow the first glyph's baseline for the whole run.
    const qreal baseline = origin.y() + positions.first().y();
    endText();
    setFill(colour);
    // Each bar spans from the leftmost to the rightmost glyph edge; it is placed by its lower
    // edge, middle plus half the thickness, just as fillRect passes rect.bottom().
    const auto bar = [&](qreal middle, qreal thickness) {
        x(origin.x() + left);
        y(middle + thickness / 2);
        number((right - left) * m_scale);
        number(thickness * m_scale);
        op("re f\n");
    };
    // The font states where the top of each line is.
    const qreal underline = program.underlineThickness() * unit;
    const qreal strikeOut = program.strikeOutThickness() * unit;
    if (run.underline())
        bar(baseline - program.underlinePosition() * unit + underline / 2, underline);
    if (run.strikeOut())
        bar(baseline - program.strikeOutPosition() * unit + strikeOut / 2, strikeOut);
    if (run.overline())
        bar(baseline - program.ascent() * unit, program.underlineThickness() * unit);
}

void PdfCanvas::nameFromCharacterMap(PdfFont &font, const QRawFont &raw, quint32 glyph, const QString &characters)
{
    // One glyph per character, a surrogate pair being one character.
    const QList<quint32> mapped = raw.glyphIndexesForString(characters);
    // Characters and mapped glyphs are walked in step, and the first character that maps to
    // `glyph` names it.
    qsizetype g = 0;
    for (qsizetype i = 0; i < characters.size() && g < mapped.size(); ++g) {
        // A surrogate pair is consumed as one character, matching its single entry in mapped.
        const qsizetype length = characters.at(i).isHighSurrogate() && i + 1 < characters.size() ? 2 : 1;
        if (mapped.at(g) == glyph) {
            font.name(glyph, characters.mid(i, length));
            return;
        }
        i += length;
    }
}

// Characters no installed font has print as empty boxes, as on screen, and read back as nothing.
void PdfCanvas::drawMissing(const QGlyphRun &run, const QPointF &origin, const QColor &colour)
{
    const QList<QPointF> positions = run.positions();
    if (positions.isEmpty())
        return;
    endText();
    const qreal size = run.rawFont().pixelSize();
    // Box widths come from the raw font's advances, because positions alone give no widths.
    const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
    // q/Q keeps the stroke colour and width of the boxes out of the cached state.
    op("q\n");
    // The stroke colour is black everywhere outside q/Q and synthetic-bold text, so black needs no
    // operator here.
    if (colour != Qt::black) {
        number(colour.redF());
        number(colour.greenF());
        number(colour.blueF());
        op("RG\n");
    }
    // The box outline is a twentieth of the font size wide.
    number(size * m_scale / 20);
    op("w\n");
    for (qsizetype i = 0; i < positions.size(); ++i) {
        // A missing or zero advance falls back to 0.6 of the size.
        const qreal advance = i < advances.size() && advances.at(i).x() > 0 ? advances.at(i).x() : size * 0.6;
        const QPointF at = origin + positions.at(i);
        // Each box is 70% of the advance wide, inset 15% from each side, and 70% of the size tall,
        // with its bottom on the baseline.
        x(at.x() + advance * 0.15);
        y(at.y());
        number(advance * 0.7 * m_scale);
        number(size * 0.7 * m_scale);
        op("re\n");
    }
    op("S\nQ\n");
}

void PdfCanvas::setFill(const QColor &colour)
{
    if (colour == m_state.fill)
        return;
    number(colour.redF());
    number(colour.greenF());
    number(colour.blueF());
    op("rg\n");
    m_state.fill = colour;
}

// Marked content whose text viewers and text extraction take instead of the glyphs' own: a PDF text string,
// UTF-16 with its byte order mark.
void PdfCanvas::beginSpan(const QString &text)
{
    // Each UTF-16 code unit is written as four hex digits, so a surrogate pair takes two groups.
    op("/Span <</ActualText <FEFF");
    for (const QChar c : text)
        appendHex4(m_content, c.unicode());
    // Closes the hex string and both dictionaries before the operator.
    op(">>> BDC\n");
}

void PdfCanvas::drawGlyphs(PdfFont &font, qreal pixelSize, const QPointF &origin, const QList<quint32> &glyphs,
                           const QList<QPointF> &positions, const QColor &colour, const Spans *spans)
{
    // Nothing is drawn when there is not one position per glyph.
    if (glyphs.isEmpty() || positions.size() != glyphs.size())
        return;
    beginText();
    setFill(colour);
    const double size = pixelSize * m_scale;
    // Tf is written only when the font or its size changes.
    if (m_state.font != &font || m_state.fontSize != size) {
        m_content += '/';
        m_content += font.resourceName().constData();
        m_content += ' ';
        number(size);
        op("Tf\n");
        m_state.font = &font;
        m_state.fontSize = size;
    }
    const PdfFont::Synthetic synthetic = font.synthetic();
    // Render mode 2 fills and strokes the outlines; RG sets the stroke colour to the fill colour.
    if (synthetic.bold) {
        // Outlines filled and stroked in the text's colour: a stroke of a thirtieth of the size.
        number(colour.redF());
        number(colour.greenF());
        number(colour.blueF());
        op("RG ");
        number(size / 30);
        op("w 2 Tr\n");
    }
    // The shear 0.2126 in the text matrix is tan 12°, a 12° slant.
    const char *matrix = synthetic.italic ? "1 0 0.2126 1 " : "1 0 0 1 ";
    bool inArray = false;
    int openSpan = -1;
    qreal baseline = 0;
    double pen = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const int span = spans ? spans->of[size_t(i)] : -1;
        // The TJ array is closed before EMC or BDC, because marked-content operators cannot appear
        // inside it.
        if (span != openSpan) {
            if (inArray)
                op(">] TJ\n");
            inArray = false;
            if (openSpan >= 0)
                op("EMC\n");
            if (span >= 0)
                beginSpan(spans->text[size_t(span)]);
            openSpan = span;
        }
        const double at = (origin.x() + positions.at(i).x()) * m_scale;
        // A new Tm and array start at the first glyph and whenever the baseline changes, placing
        // each row absolutely.
        if (!inArray || positions.at(i).y() != baseline) {
            // A row: the glyphs on one baseline.
            if (inArray)
                op(">] TJ\n");
            baseline = positions.at(i).y();
            op(matrix);
            number(at);
            y(origin.y() + baseline);
            op("Tm [<");
            pen = at;
            inArray = true;
        } else if (std::abs(at - pen) > PositionTolerance) {
            // Thousandths of the font size, to the left.
            const double adjustment = std::round(-(at - pen) * 1000 / size * 100) / 100;
            m_content += '>';
            number(adjustment);
            // The number's trailing space is replaced with '<', reopening the hex string, so the
            // output reads ">-5<".
            m_content.back() = '<';
            // The pen follows the adjustment just as a reader applies it, so later gaps are
            // measured from the same place.
            pen -= adjustment * size / 1000;
        }
        appendHex4(m_content, glyphs.at(i));
        pen += font.width(glyphs.at(i)) * size / 1000;
    }
    if (inArray)
        op(">] TJ\n");
    if (openSpan >= 0)
        op("EMC\n");
    if (synthetic.bold) {
        // Resets the stroke colour, the cached line width and render mode 0, so later paths match
        // m_state.
        op("0 0 0 RG ");
        number(m_state.lineWidth);
        op("w 0 Tr\n");
    }
}

void PdfCanvas::finishPage()
{
    endText();
    // Any unrestored saves are closed so each page stream has balanced q/Q.
    while (!m_saved.empty())
        restore();
    const int content = m_file.reserve();
    m_file.writeStream(content, m_content.data(), m_content.size());
    const int page = m_file.reserve();
    // The page refers to the reserved page tree and shared resources; its MediaBox is m_pageSize
    // exactly as given.
    m_file.writeObject(page, "<<\n/Type /Page\n/Parent " + QByteArray::number(m_pages) + " 0 R\n/Resources " +
                                 QByteArray::number(m_resources) + " 0 R\n/MediaBox [0 0 " +
                                 QByteArray::number(m_pageSize.width()) + ' ' +
                                 QByteArray::number(m_pageSize.height()) + "]\n/Contents " +
                                 QByteArray::number(content) + " 0 R\n>>");
    m_pageObjects.push_back(page);
    m_content.clear();
    // Each content stream starts in the default graphics state, so the cache is cleared and line
    // caps are set again.
    m_state = State();
    op("2 J\n");
}

void PdfCanvas::newPage()
{
    // Closes the current page; later operators go into the emptied buffer. finish writes the last
    // page the same way.
    finishPage();
}

bool PdfCanvas::finish(const PdfInfo &info)
{
    finishPage();
    // A document marked unsupported writes nothing further and reports failure.
    if (m_unsupported)
        return false;
    QByteArray fonts;
    for (const auto &font : m_fonts) {
        if (!font->write(m_file)) {
            m_unsupported = true;
            return false;
        }
        // Maps each font's resource name to its object for the shared resource dictionary.
        fonts += '/' + font->resourceName() + ' ' + QByteArray::number(font->object()) + " 0 R\n";
    }
    m_file.writeObject(m_resources, "<<\n/Font <<\n" + fonts + ">>\n/ProcSet [/PDF /Text]\n>>");
    QByteArray kids;
    for (const int page : m_pageObjects)
        kids += QByteArray::number(page) + " 0 R\n";
    m_file.writeObject(m_pages, "<<\n/Type /Pages\n/Kids [\n" + kids + "]\n/Count " +
                                    QByteArray::number(qsizetype(m_pageObjects.size())) + "\n>>");
    // OpenType font programs came with PDF 1.6.
    m_file.writeObject(m_catalog, "<<\n/Type /Catalog\n" + QByteArray(m_cff ? "/Version /1.6\n" : "") + "/Pages " +
                                      QByteArray::number(m_pages) + " 0 R\n>>");
    m_file.writeObject(m_info, PdfInfoUpdate::dictionary(info));
    // Writing the fonts may also fail, which sets m_unsupported before this point is reached.
    return m_file.finish(m_catalog, m_info);
}
