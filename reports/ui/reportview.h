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
// second. The view follows the end of the report only while it is at the end: once the operator scrolls away
// or the caret is put somewhere before the end, it holds still, and a "Follow" button in its corner says so
// once more lines have come; the button, Ctrl+End or scrolling back to the end follows the end again.
//
// Positions count the characters of the lines joined by one line feed each. The operator selects with the
// mouse or the keyboard (Shift with the arrows, Page Up/Down, Home/End), Ctrl+A selects all and Ctrl+C or the
// context menu's Copy copies the selection.
class QToolButton;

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
    // Whether new lines scroll the view to the end of the report.
    bool isFollowing() const { return m_following; }
    // Scrolls to the end of the report and follows it again.
    void followEnd();
    // The corner button shown while the view holds still and lines have come since.
    QToolButton *followButton() const { return m_followButton; }
    // The top line in sight, with every line added so far reaching the scroll bars first.
    int firstShownLine() const;
    // Where line `index` is painted in the viewport, as the scroll bars now stand.
    QRect lineRect(int index) const;
    // The position under a point of the viewport.
    int positionAtPoint(const QPoint &point) const { return positionAt(point); }
    // Brings `position` into sight without moving the caret; the view then holds there.
    void scrollToPosition(int position);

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
    void verticalMoved(int value);
    void hold();
    void placeFollowButton();
    void announceCaret() const;

    QColor m_writingColour = Qt::black;
    ReportLines m_lines;
    // The longest line's length in characters, for the horizontal range.
    int m_widest = 0;
    int m_anchor = 0;
    int m_position = 0;
    // Lines the scroll bars already count.
    int m_shownLines = 0;
    QTimer m_showTimer;
    bool m_following = true;
    // The lines there were when the view stopped following.
    int m_heldLines = 0;
    // Set while the view itself changes the scroll range, which may move the bar without the operator.
    bool m_ownScroll = false;
    QToolButton *m_followButton = nullptr;
};
