#pragma once

#include "reportlines.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

// A report on screen: read-only plain text in a monospaced font, never wrapped, both scroll bars, one colour
// per line. Lines are written in the view's current writing colour, which stays until it is set again, so a
// red line colours the lines written after it until black is set.
//
// A run adds lines far faster than anyone reads them. Each line goes at once into a compact copy of the
// report (which answers every question about the lines and the failure search) and reaches the document
// on screen in batches, a few times a second, so the document is laid out once per batch rather than once
// per line. Whatever reads the document through this class (document(), toPlainText(), textCursor()) gets
// it with every line added so far.
class ReportView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit ReportView(QWidget *parent = nullptr);

    void setWritingColour(const QColor &colour) { m_writingColour = colour; }
    QColor writingColour() const { return m_writingColour; }

    // Adds one line; a text holding CR LF (or a lone CR or LF) becomes several lines.
    void addLine(const QString &text);
    // Empties the view and resets the writing colour to black.
    void clearLines();

    int lineCount() const { return m_lines.count(); }
    QString lineText(int index) const { return m_lines.text(index); }
    QColor lineColour(int index) const { return QColor(m_lines.colour(index)); }
    QStringList lines() const { return m_lines.all(); }

    // Indexes `word` as lines arrive, so that finding it never reads the report.
    void indexWord(const QString &word) { m_lines.indexWord(word); }
    // The position of the next whole-word, case-insensitive `word` at or after `from`, -1 when none.
    int findWord(const QString &word, int from) const { return m_lines.findWord(word, from); }

    QTextDocument *document() const;
    QString toPlainText() const;
    QTextCursor textCursor() const;

private:
    void holdRepaints();
    void showAddedLines();

    QColor m_writingColour = Qt::black;
    ReportLines m_lines;
    // Lines already in the document.
    int m_shownLines = 0;
    QTimer m_repaintTimer;
};
