#pragma once

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <utility>

// The lines of a report kept beside its view: each line as it came, where it starts in the view's document
// (whose blocks are the lines, joined by one separator each) and where the writing colour changes. Reading
// the lines or searching them needs no text layout and copies nothing.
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

    // The text of the lines from `first` on, as the view's document holds it, in runs of one colour; the
    // first run starts with the line feed that ends line `first - 1`, when there is one.
    QList<std::pair<QString, QRgb>> runsFrom(int first) const;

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
