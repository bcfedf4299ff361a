#include "onerowcheck.h"

#include <QFont>
#include <QTextLayout>

#include <algorithm>

namespace {
// Kerning and rounding may make shaped text a little wider than its glyphs' advances.
constexpr qreal WidthMargin = 0.95;

// Characters that shape to their own glyph side by side: no tabs, breaks, soft hyphens or combining marks.
bool plain(QChar c)
{
    const char16_t code = c.unicode();
    return (code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0x24F && code != 0xAD);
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
    QTextLayout layout(probe, font, device);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(rowWidth);
    const bool oneRow = !layout.createLine().isValid();
    layout.endLayout();
    if (oneRow)
        m_rowHeight = line.height();
}

std::optional<qreal> OneRowCheck::rowHeight(const QString &text) const
{
    // Spaces alone may give a row of another height.
    if (!m_rowHeight || !hasInk(text) || !std::all_of(text.begin(), text.end(), plain))
        return std::nullopt;
    const QList<quint32> glyphs = m_font.glyphIndexesForString(text);
    if (glyphs.size() != text.size() || glyphs.contains(0))
        return std::nullopt;
    qreal width = 0;
    for (const QPointF &advance : m_font.advancesForGlyphIndexes(glyphs))
        width += advance.x();
    if (width > m_limit)
        return std::nullopt;
    return m_rowHeight;
}
