#pragma once

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <utility>

// The lines of a report as its view shows them: each line as it came, where it starts in the report's text
// (the lines joined by one line feed each, which is what positions count) and where the writing colour
// changes. Reading the lines or searching them needs no text layout and copies nothing.
class ReportLines
{
public:
    void append(const QString &line, QRgb colour);
    // Forgets every line; a word being indexed stays so.
    void clear();

    int count() const { return int(m_starts.size()); }
    QString text(int index) const { return m_lines.value(index); }
    QRgb colour(int index) const;
    const QStringList &all() const { return m_lines; }

    // Where line `index` starts in the text; the length of the text for `index == count()`.
    int start(int index) const;
    // The line holding `position`; a line's ending line feed belongs to it. Clamped to the lines there are.
    int lineAt(int position) const;
    int length() const { return start(count()); }

    // Keeps the places of `word` up to date as lines are added (and across clear()), so that no search for
    // it reads the report.
    void indexWord(const QString &word);
    // Where `word` next occurs, case-insensitively and as a whole word (no letter or digit on either side),
    // at or after `from`; -1 when it does not. Occurrences are indexed on the first search for a word and
    // kept up to date as lines are added, so each later search is a lookup.
    int findWord(const QString &word, int from) const;

private:
    void indexFrom(int line) const;

    QStringList m_lines;
    QList<int> m_starts;
    // (first line, colour) for every change of colour.
    QList<std::pair<int, QRgb>> m_colours;

    mutable QString m_word;
    mutable QList<int> m_hits;
    mutable int m_indexedLines = 0;
};
