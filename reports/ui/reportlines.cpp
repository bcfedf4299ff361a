/*
 * Keeps a growing list of text lines as one UTF-8 buffer with CRLF after each line, plus the byte
 * offset of each line and its character start as if lines were joined by one separator. Colours
 * are stored as runs, each starting at the first line of a new colour. A case-insensitive,
 * whole-word index of one word holds character positions in m_hits, and append and findWord extend
 * it over new lines.
 */
#include "reportlines.h"

#include <QStringMatcher>

#include <algorithm>

namespace {
constexpr QByteArrayView LineEnd("\r\n");
}

void ReportLines::append(const QString &line, QRgb colour)
{
    // Each line adds one separator character: lines "ab" and "cde" start at 0 and 3.
    m_starts.append(m_offsets.isEmpty() ? 0 : m_starts.constLast() + m_lastLength + 1);
    m_lastLength = int(line.size());
    m_offsets.append(int(m_text.size()));
    m_text += line.toUtf8();
    m_text += LineEnd;
    // A run starts only where the colour changes, so colour() can binary-search the runs.
    if (m_colours.isEmpty() || m_colours.constLast().second != colour)
        m_colours.append({count() - 1, colour});
    // When a word is indexed, the new line is searched at once, so m_hits stays complete and
    // sorted.
    if (!m_word.isEmpty())
        indexFrom(count() - 1);
}

void ReportLines::clear()
{
    m_text.clear();
    m_offsets.clear();
    m_starts.clear();
    m_lastLength = 0;
    m_colours.clear();
    m_hits.clear();
    m_indexedLines = 0;
}

QByteArrayView ReportLines::bytes(int index) const
{
    const qsizetype from = m_offsets.at(index);
    const qsizetype to = index + 1 < count() ? m_offsets.at(index + 1) : m_text.size();
    // The slice drops the trailing CRLF.
    return QByteArrayView(m_text).sliced(from, to - from - LineEnd.size());
}

QString ReportLines::text(int index) const
{
    if (index < 0 || index >= count())
        return QString();
    return QString::fromUtf8(bytes(index));
}

QStringList ReportLines::all() const
{
    QStringList lines;
    lines.reserve(count());
    for (int i = 0; i < count(); ++i)
        lines.append(text(i));
    return lines;
}

QRgb ReportLines::colour(int index) const
{
    const auto after = std::upper_bound(m_colours.begin(), m_colours.end(), index,
                                        [](int line, const std::pair<int, QRgb> &run) { return line < run.first; });
    // Indexes before the first run are black.
    return after == m_colours.begin() ? qRgb(0, 0, 0) : std::prev(after)->second;
}

int ReportLines::start(int index) const
{
    if (index < count())
        return m_starts.at(index);
    // Past the end, this is the position just after the last line's text, with no separator.
    return m_starts.isEmpty() ? 0 : m_starts.constLast() + m_lastLength;
}

int ReportLines::lineAt(int position) const
{
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    return std::max(int(after - m_starts.begin()) - 1, 0);
}

void ReportLines::indexWord(const QString &word)
{
    // A word with a line feed could span lines, which the per-line index cannot find, so the
    // previous index is kept.
    if (word.contains(QLatin1Char('\n')))
        return;
    m_word = word;
    m_hits.clear();
    m_indexedLines = 0;
    if (count() > 0)
        indexFrom(0);
}

int ReportLines::findWord(const QString &word, int from) const
{
    if (word.isEmpty() || word.contains(QLatin1Char('\n')))
        return -1;
    if (word != m_word) {
        m_word = word;
        m_hits.clear();
        m_indexedLines = 0;
    }
    if (m_indexedLines < count())
        indexFrom(m_indexedLines);
    // Returns the first hit at or after from, or -1.
    const auto next = std::lower_bound(m_hits.begin(), m_hits.end(), from);
    return next == m_hits.end() ? -1 : *next;
}

namespace {
// A character of `word` that has no other case, so a plain (vectorised) search for it finds every place the
// word could start; -1 when every character has cases.
qsizetype uncasedCharacter(const QString &word)
{
    for (qsizetype i = word.size() - 1; i >= 0; --i) {
        const QChar c = word.at(i);
        // Digits and punctuation qualify: for "Ab1", the anchor is "1" at index 2.
        if (c.toLower() == c && c.toUpper() == c && c.toCaseFolded() == c)
            return i;
    }
    return -1;
}
} // namespace

// Only whole lines are ever added, and the word holds no line feed, so lines indexed once never change.
void ReportLines::indexFrom(int line) const
{
    const qsizetype length = m_word.size();
    const auto keep = [&](int index, QStringView text, qsizetype at) {
        // A candidate must lie within the line, match ignoring case, and not be touched by a
        // letter or digit on either side.
        if (at < 0 || at + length > text.size())
            return;
        if (text.mid(at, length).compare(m_word, Qt::CaseInsensitive) != 0)
            return;
        if (at > 0 && text.at(at - 1).isLetterOrNumber())
            return;
        if (at + length < text.size() && text.at(at + length).isLetterOrNumber())
            return;
        m_hits.append(m_starts.at(index) + int(at));
    };
    const qsizetype anchor = uncasedCharacter(m_word);
    if (anchor >= 0) {
        const QChar c = m_word.at(anchor);
        // An ASCII character is its own byte in UTF-8: a line without that byte is passed over undecoded.
        const bool asciiAnchor = c.unicode() < 0x80;
        for (int i = line; i < count(); ++i) {
            if (asciiAnchor && !bytes(i).contains(char(c.unicode())))
                continue;
            const QString text = this->text(i);
            // Each occurrence of the anchor at or after its offset in the word gives a candidate
            // start, which keep checks.
            for (qsizetype at = text.indexOf(c, anchor); at >= 0; at = text.indexOf(c, at + 1))
                keep(i, text, at - anchor);
        }
    } else {
        // With no uncased character to anchor on, a case-insensitive matcher finds the candidates
        // directly.
        const QStringMatcher matcher(m_word, Qt::CaseInsensitive);
        for (int i = line; i < count(); ++i) {
            const QString text = this->text(i);
            for (qsizetype at = matcher.indexIn(text, 0); at >= 0; at = matcher.indexIn(text, at + 1))
                keep(i, text, at);
        }
    }
    // Every line present is now indexed, so findWord searches nothing again until lines are added.
    m_indexedLines = count();
}
