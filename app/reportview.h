#pragma once

#include "reportlines.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QStringList>
#include <QTimer>

#include <algorithm>

// A report on screen: read-only plain text in a monospaced font, never wrapped, both scroll bars, one colour
// per line. Lines are written in the view's current writing colour, which stays until it is set again, so a
// red line colours the lines written after it until black is set.
//
// The lines are kept once, compactly, and only the rows in sight are painted from them: nothing is laid out
// for lines off screen, so a long run costs the same per line from first to last and its memory is the text.
// A run adds lines far faster than anyone reads them; the scroll bars and the screen catch up a few times a
// second, following the end of the report.
//
// Positions count the characters of the lines joined by one line feed each. The operator selects with the
// mouse or the keyboard (Shift with the arrows, Page Up/Down, Home/End), Ctrl+A selects all and Ctrl+C or the
// context menu's Copy copies the selection.
class ReportView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit ReportView(QWidget *parent = nullptr);

    void setWritingColour(const QColor &colour) { m_writingColour = colour; }
    QColor writingColour() const { return m_writingColour; }

    // Adds one line; a text holding CR LF (or a lone CR or LF) becomes several lines.
    void addLine(const QString &text);
    // Empties the view, puts the caret at the start and resets the writing colour to black.
    void clearLines();

    int lineCount() const { return m_lines.count(); }
    QString lineText(int index) const { return m_lines.text(index); }
    QColor lineColour(int index) const { return QColor(m_lines.colour(index)); }
    // Every line, decoded: a copy of the whole report.
    QStringList lines() const { return m_lines.all(); }
    // The whole report in UTF-8, CR LF after every line, sharing the view's own storage.
    QByteArray utf8Text() const { return m_lines.utf8Text(); }
    // Where line `index` starts; the length of the whole text for `index == lineCount()`.
    int lineStart(int index) const { return m_lines.start(index); }
    // The line holding `position`.
    int lineAt(int position) const { return m_lines.lineAt(position); }

    // Indexes `word` as lines arrive, so that finding it never reads the report.
    void indexWord(const QString &word) { m_lines.indexWord(word); }
    // The position of the next whole-word, case-insensitive `word` at or after `from`, -1 when none.
    int findWord(const QString &word, int from) const { return m_lines.findWord(word, from); }

    // The caret is `cursorPosition()`; the selection runs from the anchor to it.
    int cursorPosition() const { return m_position; }
    int selectionStart() const { return std::min(m_anchor, m_position); }
    int selectionEnd() const { return std::max(m_anchor, m_position); }
    bool hasSelection() const { return m_anchor != m_position; }
    // The selected text, its lines joined by line feeds.
    QString selectedText() const;
    // Selects from `anchor` to `position` (both clamped to the text) and scrolls the caret into sight.
    void setSelection(int anchor, int position);
    void setCursorPosition(int position) { setSelection(position, position); }
    void selectAll();
    void copy() const;

    // Brings the scroll bars and the screen up to every line added so far, which otherwise happens a few
    // times a second while lines arrive.
    void showAddedLines();
    // The top line in sight, with every line added so far reaching the scroll bars first.
    int firstShownLine() const;
    // Where line `index` is painted in the viewport, as the scroll bars now stand.
    QRect lineRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int top() const;
    int lineHeight() const;
    int charWidth() const;
    int rowsInSight() const;
    int positionAt(const QPoint &point) const;
    int xOf(int line, int column) const;
    void moveCaret(int position, bool keepAnchor);
    void ensureVisible(int position);
    void updateScrollRanges();
    void offerSelection() const;

    QColor m_writingColour = Qt::black;
    ReportLines m_lines;
    // The longest line's length in characters, for the horizontal range.
    int m_widest = 0;
    int m_anchor = 0;
    int m_position = 0;
    // Lines the scroll bars already count.
    int m_shownLines = 0;
    QTimer m_showTimer;
};
