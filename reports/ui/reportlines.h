#pragma once

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <utility>

// The lines of a report as its view shows them: the report's text once, in UTF-8 with CR LF after every line
// (as the last-report files and the test history keep it), where each line starts in it and in the text the
// view counts positions in (the lines joined by one line feed each), and where the writing colour changes.
// Reading a line decodes just that line; searching for the watched word reads nothing again.
class ReportLines
{
public:
    void append(const QString &line, QRgb colour);
    // Forgets every line; a word being indexed stays so.
    void clear();

    int count() const { return int(m_offsets.size()); }
    QString text(int index) const;
    QRgb colour(int index) const;
    // Every line, decoded: a copy of the whole report.
    QStringList all() const;
    // The whole report in UTF-8, CR LF after every line. It shares the lines' own storage (a later line added
    // copies it first), so it costs nothing to take and may be read on another thread.
    QByteArray utf8Text() const { return m_text; }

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
    QByteArrayView bytes(int index) const;
    void indexFrom(int line) const;

    QByteArray m_text;
    // Where each line starts in m_text (a report is far below 2 GiB, as its positions are).
    QList<int> m_offsets;
    // Where each line starts in the view's text, and the last line's length there.
    QList<int> m_starts;
    int m_lastLength = 0;
    // (first line, colour) for every change of colour.
    QList<std::pair<int, QRgb>> m_colours;

    mutable QString m_word;
    mutable QList<int> m_hits;
    mutable int m_indexedLines = 0;
};
