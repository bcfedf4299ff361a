#include "lineclusters.h"

#include <QTextLine>

#include <numeric>

namespace {
class Components
{
public:
    explicit Components(size_t count) : m_parent(count) { std::iota(m_parent.begin(), m_parent.end(), size_t(0)); }
    size_t find(size_t node)
    {
        while (m_parent[node] != node)
            node = m_parent[node] = m_parent[m_parent[node]];
        return node;
    }
    void join(size_t a, size_t b) { m_parent[find(a)] = find(b); }

private:
    std::vector<size_t> m_parent;
};

// Characters up to U+024F other than controls and the soft hyphen shape one glyph each, left to right.
bool plainCharacter(QChar c)
{
    const char16_t code = c.unicode();
    return (code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code < 0x250 && code != 0xAD);
}

bool joinsNeighbour(const QString &text, int at)
{
    const QChar c = text.at(at);
    char32_t code = c.unicode();
    if (c.isLowSurrogate() && at > 0 && text.at(at - 1).isHighSurrogate())
        code = QChar::surrogateToUcs4(text.at(at - 1), c);
    else if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        code = QChar::surrogateToUcs4(c, text.at(at + 1));
    const QChar::Category category = QChar::category(code);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing || category == QChar::Other_Format;
}

bool rightToLeft(const QString &text, int start, int end)
{
    for (int i = start; i < end; ++i) {
        switch (text.at(i).direction()) {
        case QChar::DirR:
        case QChar::DirAL:
            return true;
        case QChar::DirL:
            return false;
        default:
            break;
        }
    }
    return false;
}

// Runs whose glyphs are their fonts' own glyphs of the characters, one each, in reading order: shaping
// changed nothing, each character is its own cluster. The runs of a left-to-right line follow each other in
// the text; a right-to-left line of one run has its glyphs right to left. Spaces at the end of a wrapped
// line may have no glyphs.
bool byCharacterMap(const QString &text, int start, int end, const QList<QGlyphRun> &runs, LineClusters &clusters)
{
    const bool reversed = rightToLeft(text, start, end);
    if (reversed && runs.size() != 1)
        return false;
    std::vector<std::pair<int, int>> characters;
    for (int i = start; i < end;) {
        const int length = text.at(i).isHighSurrogate() && i + 1 < end && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        characters.emplace_back(i, length);
        i += length;
    }
    size_t next = 0;
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const QList<quint32> glyphs = runs.at(r).glyphIndexes();
        const auto count = size_t(glyphs.size());
        if (count == 0 || next + count > characters.size())
            return false;
        const int from = characters[next].first;
        const int to = characters[next + count - 1].first + characters[next + count - 1].second;
        const QList<quint32> mapped = runs.at(r).rawFont().glyphIndexesForString(text.mid(from, to - from));
        if (size_t(mapped.size()) != count)
            return false;
        for (size_t g = 0; g < count; ++g) {
            if (glyphs.at(qsizetype(g)) != mapped.at(qsizetype(reversed ? count - 1 - g : g)))
                return false;
        }
        for (size_t g = 0; g < count; ++g) {
            const auto [at, length] = characters[next + (reversed ? count - 1 - g : g)];
            clusters.clusterOf[size_t(r)][g] = int(clusters.text.size());
            clusters.text.push_back(text.mid(at, length));
            clusters.glyphCount.push_back(1);
        }
        next += count;
    }
    for (; next < characters.size(); ++next) {
        if (!text.at(characters[next].first).isSpace())
            break;
    }
    return next == characters.size();
}

qsizetype glyphIn(const QGlyphRun &run, quint32 glyph, const QPointF &position)
{
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (glyphs.at(i) == glyph && positions.at(i) == position)
            return i;
    }
    return -1;
}
} // namespace

LineClusters lineClusters(const QTextLine &line, const QString &text, const QList<QGlyphRun> &runs)
{
    LineClusters clusters;
    const int start = line.textStart();
    const int end = std::min<int>(start + line.textLength(), int(text.size()));
    std::vector<size_t> firstGlyph(size_t(runs.size()) + 1, 0);
    for (qsizetype r = 0; r < runs.size(); ++r)
        firstGlyph[size_t(r) + 1] = firstGlyph[size_t(r)] + size_t(runs.at(r).glyphIndexes().size());
    const size_t glyphs = firstGlyph.back();
    for (const QGlyphRun &run : runs)
        clusters.clusterOf.emplace_back(size_t(run.glyphIndexes().size()), -1);

    // Plain left-to-right text of one run, a glyph per character: the clusters are the characters.
    if (runs.size() == 1 && std::all_of(text.begin() + start, text.begin() + end, plainCharacter) &&
        qsizetype(glyphs) <= end - start) {
        bool trailingSpaces = true;
        for (int i = start + int(glyphs); i < end; ++i)
            trailingSpaces = trailingSpaces && text.at(i).isSpace();
        if (trailingSpaces) {
            for (size_t g = 0; g < glyphs; ++g) {
                clusters.clusterOf[0][g] = int(g);
                clusters.text.emplace_back(text.at(start + int(g)));
                clusters.glyphCount.push_back(1);
            }
            return clusters;
        }
    }

    if (byCharacterMap(text, start, end, runs, clusters))
        return clusters;
    // Shaping changed something: start again the long way.
    clusters.text.clear();
    clusters.glyphCount.clear();
    for (std::vector<int> &run : clusters.clusterOf)
        std::fill(run.begin(), run.end(), -1);

    // Nodes: the line's characters, then its glyphs. Asking the layout for the glyphs of each character
    // reads back the clusters its shaping formed.
    const size_t characters = size_t(end - start);
    Components components(characters + glyphs);
    std::vector<bool> drawn(characters);
    std::vector<bool> tied(glyphs);
    for (int i = start; i < end;) {
        const int length = text.at(i).isHighSurrogate() && i + 1 < end && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        if (length == 2)
            components.join(size_t(i - start), size_t(i + 1 - start));
        for (const QGlyphRun &part : line.glyphRuns(i, length)) {
            const QList<quint32> partGlyphs = part.glyphIndexes();
            const QList<QPointF> partPositions = part.positions();
            for (qsizetype r = 0; r < runs.size(); ++r) {
                if (!(runs.at(r).rawFont() == part.rawFont()))
                    continue;
                for (qsizetype g = 0; g < partGlyphs.size(); ++g) {
                    const qsizetype at = glyphIn(runs.at(r), partGlyphs.at(g), partPositions.at(g));
                    if (at < 0)
                        continue;
                    const size_t node = characters + firstGlyph[size_t(r)] + size_t(at);
                    components.join(size_t(i - start), node);
                    drawn[size_t(i - start)] = true;
                    tied[node - characters] = true;
                }
            }
        }
        i += length;
    }
    // A mark or format character shaping drew with no glyph of its own (a joiner, a variation selector)
    // belongs to the cluster before it; spaces, breaks and controls that draw nothing read back as nothing.
    for (size_t c = 0; c < characters; ++c) {
        if (drawn[c] || !joinsNeighbour(text, start + int(c)))
            continue;
        if (c > 0)
            components.join(c, c - 1);
        else if (c + 1 < characters)
            components.join(c, c + 1);
    }
    std::vector<int> index(characters + glyphs, -1);
    for (size_t c = 0; c < characters; ++c) {
        const size_t root = components.find(c);
        if (index[root] < 0) {
            index[root] = int(clusters.text.size());
            clusters.text.emplace_back();
            clusters.glyphCount.push_back(0);
        }
        clusters.text[size_t(index[root])] += text.at(start + int(c));
    }
    for (qsizetype r = 0; r < runs.size(); ++r) {
        for (size_t g = 0; g < clusters.clusterOf[size_t(r)].size(); ++g) {
            const size_t node = characters + firstGlyph[size_t(r)] + g;
            if (!tied[node - characters])
                continue;
            const int cluster = index[components.find(node)];
            clusters.clusterOf[size_t(r)][g] = cluster;
            if (cluster >= 0)
                ++clusters.glyphCount[size_t(cluster)];
        }
    }
    return clusters;
}
