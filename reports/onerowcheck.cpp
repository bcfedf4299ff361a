#include "onerowcheck.h"

#include <QFont>
#include <QTextLayout>

#include <algorithm>

namespace {
// Kerning and rounding may make shaped text a little wider than its glyphs' advances.
constexpr qreal WidthMargin = 0.95;

constexpr char16_t PlainEnd = 0x250;

// Characters that shape to their own glyph side by side: no tabs, breaks, soft hyphens or combining marks.
bool plain(char16_t code)
{
    return (code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code < PlainEnd && code != 0xAD);
}

bool hasInk(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
}
} // namespace

OneRowCheck::OneRowCheck(const QFont &font, const QTextOption &option, qreal rowWidth, QPaintDevice *device)
    : m_font(QRawFont::fromFont(QFont(font, device))), m_limit(rowWidth * WidthMargin)
{
    const QString probe = QStringLiteral("0");
    if (!m_font.isValid() || !m_font.supportsCharacter(probe.at(0)))
        return;
    QString characters;
    for (char16_t code = 0; code < PlainEnd; ++code)
        characters.append(plain(code) ? QChar(code) : QChar(u' '));
    const QList<quint32> glyphs = m_font.glyphIndexesForString(characters);
    if (glyphs.size() != characters.size())
        return;
    const QList<QPointF> advances = m_font.advancesForGlyphIndexes(glyphs);
    m_glyphs.assign(PlainEnd, 0);
    m_advances.assign(PlainEnd, 0);
    for (char16_t code = 0; code < PlainEnd; ++code) {
        if (plain(code)) {
            m_glyphs[code] = glyphs.at(code);
            m_advances[code] = advances.at(code).x();
        }
    }
    QTextLayout layout(probe, font, device);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(rowWidth);
    const bool oneRow = !layout.createLine().isValid();
    layout.endLayout();
    if (!oneRow)
        return;
    m_rowHeight = line.height();
    m_ascent = line.ascent();
    // A single row is never justified (it is its paragraph's last), so only right and centred rows move.
    const bool leftAligned = !(option.alignment() & (Qt::AlignRight | Qt::AlignHCenter));
    m_drawable = leftAligned && option.textDirection() != Qt::RightToLeft && !font.underline() && !font.strikeOut() &&
                 !font.overline();
}

std::optional<qreal> OneRowCheck::rowHeight(const QString &text) const
{
    const std::optional<Row> plainRow = row(text, false);
    return plainRow ? std::optional<qreal>(plainRow->height) : std::nullopt;
}

std::optional<OneRowCheck::Row> OneRowCheck::drawableRow(const QString &text) const
{
    return m_drawable ? row(text, true) : std::nullopt;
}

std::optional<OneRowCheck::Row> OneRowCheck::row(const QString &text, bool withGlyphs) const
{
    // Spaces alone may give a row of another height.
    if (!m_rowHeight || !hasInk(text))
        return std::nullopt;
    Row result{*m_rowHeight, m_ascent, 0, {}, {}};
    // Sized once and filled in place: this runs for every record of a long report.
    QList<quint32> glyphs(withGlyphs ? text.size() : 0);
    QList<QPointF> positions(withGlyphs ? text.size() : 0);
    quint32 *glyph = glyphs.data();
    QPointF *position = positions.data();
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code >= PlainEnd || !plain(code) || m_glyphs[code] == 0)
            return std::nullopt;
        if (withGlyphs) {
            *glyph++ = m_glyphs[code];
            *position++ = QPointF(result.width, 0);
        }
        result.width += m_advances[code];
    }
    if (result.width > m_limit)
        return std::nullopt;
    if (withGlyphs) {
        result.glyphs.setRawFont(m_font);
        result.glyphs.setGlyphIndexes(glyphs);
        result.glyphs.setPositions(positions);
        result.text = text;
    }
    return result;
}
