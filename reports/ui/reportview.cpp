/*
 * Draws a report's lines straight from a ReportLines store onto a scroll area, one row per line,
 * painting only the rows from the vertical bar's value down to the viewport's bottom. addLine puts
 * lines into the store at once, but the scroll ranges, the painted rows and the screen-reader
 * insert events catch up only when showAddedLines runs. That happens from a 40 ms single-shot
 * timer, or first thing in calls such as setSelection, followEnd and a mouse press. The vertical
 * value is the index of the top line in sight. verticalMoved and hold switch following on and off,
 * and m_ownScroll is set around scrolls the view makes itself so they are not taken as the
 * operator's. Caret and anchor are positions in the lines joined by line feeds; setSelection, also
 * reached through moveCaret, clamps them, scrolls them into sight and announces them.
 */
#include "reportview.h"

#include "reportviewaccessible.h"
#include "uicontrols/controls.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <QScopedValueRollback>

#include <cmath>

namespace {
// The room between the frame and the text, as a text document leaves it.
constexpr int Margin = 4;

// Besides line ends, the characters a text document takes as paragraph ends; a report line never holds one.
bool endsParagraph(QChar c)
{
    const char16_t code = c.unicode();
    return code == u'\r' || code == u'\n' || code == 0x2029 || code == 0xFDD0 || code == 0xFDD1;
}

bool inWord(const QString &text, qsizetype at)
{
    return at >= 0 && at < text.size() && text.at(at).isLetterOrNumber();
}
} // namespace

ReportView::ReportView(QWidget *parent) : QAbstractScrollArea(parent)
{
    // Installs the accessibility factory once per process, when the first view is built; the comma
    // expression turns the install into a static's initializer.
    static const bool accessible = (QAccessible::installFactory(reportViewAccessible), true);
    Q_UNUSED(accessible);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    QFont font;
    font.setFamilies(consolasFamilies());
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(15);
    setFont(font);
    // A step of one makes the vertical value a line index, which paintEvent, ensureVisible and
    // positionAt all read as the top line in sight.
    verticalScrollBar()->setSingleStep(1);
    updateScrollRanges();
    // Every change of the vertical value, the view's own included, reaches verticalMoved, which
    // drops its own through m_ownScroll.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ReportView::verticalMoved);

    m_followButton = new QToolButton(viewport());
    m_followButton->setObjectName(QStringLiteral("ButtonFollow"));
    m_followButton->setText(tr("Follow"));
    m_followButton->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    m_followButton->setIconSize(QSize(16, 16));
    m_followButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_followButton->setToolTip(tr("Follow the end of the report (Ctrl+End)"));
    // Like the window's other buttons it takes no focus: the caret stays in the report.
    m_followButton->setFocusPolicy(Qt::NoFocus);
    m_followButton->setCursor(Qt::ArrowCursor);
    m_followButton->setAutoFillBackground(true);
    m_followButton->hide();
    connect(m_followButton, &QToolButton::clicked, this, &ReportView::followEnd);

    // Lines arriving within 40 ms of the first share one catch-up, because addLine starts the
    // timer only while it is idle; a steady stream is shown about 25 times a second rather than
    // once per line.
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(40);
    connect(&m_showTimer, &QTimer::timeout, this, &ReportView::showAddedLines);
}

void ReportView::addLine(const QString &text)
{
    // CR LF is tried first so it counts as one break, and every other line or paragraph end breaks
    // alone: "a\r\nb" gives two lines, and "a\n" gives "a" and an empty line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|[\r\n\\x{2029}\\x{fdd0}\\x{fdd1}]"));
    if (!m_showTimer.isActive())
        m_showTimer.start();
    const QRgb colour = m_writingColour.rgb();
    // Most lines hold no break and go straight in without a regular-expression split.
    if (std::none_of(text.begin(), text.end(), endsParagraph)) {
        m_lines.append(text, colour);
        // m_widest counts characters; updateScrollRanges turns it into pixels with the advance of
        // the digit zero.
        m_widest = std::max(m_widest, int(text.size()));
        return;
    }
    for (const QString &part : text.split(lineEnd)) {
        m_lines.append(part, colour);
        m_widest = std::max(m_widest, int(part.size()));
    }
}

void ReportView::clearLines()
{
    // The remove event carries the whole text, so it must be sent while the lines can still be
    // read.
    if (QAccessible::isActive() && m_lines.count() > 0) {
        QAccessibleTextRemoveEvent removed(this, 0, lines().join(QLatin1Char('\n')));
        QAccessible::updateAccessibility(&removed);
    }
    m_lines.clear();
    m_widest = 0;
    m_anchor = 0;
    m_position = 0;
    // With no lines counted, updateScrollRanges collapses both ranges before the bars are set back
    // to zero.
    m_shownLines = 0;
    m_writingColour = Qt::black;
    updateScrollRanges();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    m_following = true;
    m_followButton->hide();
    viewport()->update();
}

// The view follows the end of the report while it grows, unless the operator has moved away from the end.
void ReportView::showAddedLines()
{
    // Returns at once when the timer fires after a direct call has already caught up.
    if (m_shownLines == m_lines.count())
        return;
    if (QAccessible::isActive()) {
        // The lines come after the line feed that now ends the last line shown.
        QString added = m_shownLines > 0 ? QStringLiteral("\n") : QString();
        for (int line = m_shownLines; line < m_lines.count(); ++line)
            added += (line > m_shownLines ? QStringLiteral("\n") : QString()) + m_lines.text(line);
        // With shown lines "ab" and "x" (starts 0 and 3) and a new line "cd" at 5, the event
        // inserts "\ncd" at 4, where the line feed that now ends "x" sits.
        QAccessibleTextInsertEvent inserted(this, m_shownLines > 0 ? m_lines.start(m_shownLines) - 1 : 0, added);
        QAccessible::updateAccessibility(&inserted);
    }
    m_shownLines = m_lines.count();
    updateScrollRanges();
    // This move is not shielded by m_ownScroll; if the value changes, verticalMoved sees the
    // maximum and keeps following.
    if (m_following)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    // The button shows only while the view holds and lines have come since hold() recorded
    // m_heldLines.
    m_followButton->setVisible(!m_following && m_shownLines > m_heldLines);
    viewport()->update();
}

void ReportView::followEnd()
{
    // Catching up first makes the maximum and the length below include every line added.
    showAddedLines();
    m_following = true;
    m_followButton->hide();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    m_anchor = m_position = m_lines.length();
    viewport()->update();
    announceCaret();
}

void ReportView::scrollToPosition(int position)
{
    showAddedLines();
    // Holding before the scroll, with m_ownScroll set, keeps the view held even when the position
    // lies in the last page.
    hold();
    const QScopedValueRollback<bool> ownScroll(m_ownScroll, true);
    ensureVisible(std::clamp(position, 0, m_lines.length()));
}

void ReportView::announceCaret() const
{
    if (!QAccessible::isActive())
        return;
    // The accessibility events take a non-const object, hence the cast.
    auto *self = const_cast<ReportView *>(this);
    QAccessibleTextCursorEvent caret(self, m_position);
    QAccessible::updateAccessibility(&caret);
    QAccessibleTextSelectionEvent selection(self, selectionStart(), selectionEnd());
    QAccessible::updateAccessibility(&selection);
}

void ReportView::hold()
{
    if (!m_following)
        return;
    m_following = false;
    // Recorded only on the switch away from following, so the button waits for lines newer than
    // the moment the view first stopped.
    m_heldLines = m_lines.count();
}

// Scrolled by the operator (wheel, keys, scroll bar, the caret): at the end the view follows, elsewhere it holds.
void ReportView::verticalMoved(int value)
{
    if (m_ownScroll)
        return;
    if (value < verticalScrollBar()->maximum()) {
        hold();
        return;
    }
    m_following = true;
    m_followButton->hide();
}

void ReportView::placeFollowButton()
{
    m_followButton->adjustSize();
    const QSize size = m_followButton->size();
    m_followButton->move(viewport()->width() - size.width() - Margin, viewport()->height() - size.height() - Margin);
}

void ReportView::updateScrollRanges()
{
    // setRange can clamp the bar's value and emit valueChanged; shielded, such a clamp is not
    // taken as the operator scrolling.
    const QScopedValueRollback<bool> ownScroll(m_ownScroll, true);
    const int rows = rowsInSight();
    // The range ends where the last counted line sits on the bottom row: 100 lines in 30 rows give
    // 0..70.
    verticalScrollBar()->setRange(0, std::max(m_shownLines - rows, 0));
    verticalScrollBar()->setPageStep(rows);
    const int width = viewport()->width();
    // The font is monospaced, so characters times the zero's advance gives the widest line: 120
    // characters at 8.25 px round up to 990 px.
    const int widest = int(std::ceil(m_widest * QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'))));
    // Both margins are added so the widest line can scroll wholly into sight; 990 px in an 800 px
    // viewport gives 0..198.
    horizontalScrollBar()->setRange(0, std::max(widest + 2 * Margin - width, 0));
    horizontalScrollBar()->setPageStep(width);
    horizontalScrollBar()->setSingleStep(charWidth() * 2);
}

int ReportView::firstShownLine() const
{
    // Const is cast away to catch up first, so the value reflects every line added.
    const_cast<ReportView *>(this)->showAddedLines();
    return verticalScrollBar()->value();
}

QRect ReportView::lineRect(int index) const
{
    const int left = Margin - horizontalScrollBar()->value();
    const int width = fontMetrics().horizontalAdvance(m_lines.text(index));
    // Rows are counted from the top line in sight, so a line above it gets a negative top.
    return QRect(left, top() + (index - verticalScrollBar()->value()) * lineHeight(), width, lineHeight());
}

// The room above the first line scrolls away with it, as in a text document.
int ReportView::top() const
{
    return verticalScrollBar()->value() == 0 ? Margin : 0;
}

int ReportView::lineHeight() const
{
    return std::max(fontMetrics().height(), 1);
}

int ReportView::charWidth() const
{
    return std::max(fontMetrics().horizontalAdvance(QLatin1Char('0')), 1);
}

// Rows wholly in sight, at least one.
int ReportView::rowsInSight() const
{
    // Margin is subtracted for the room above the first line: a 604 px viewport with 20 px lines
    // holds 30 rows.
    return std::max((viewport()->height() - Margin) / lineHeight(), 1);
}

int ReportView::xOf(int line, int column) const
{
    const QString text = m_lines.text(line);
    // The column is clamped to the line, so a column past its end measures the whole line.
    return Margin - horizontalScrollBar()->value() +
           fontMetrics().horizontalAdvance(QStringView(text).left(std::clamp(column, 0, int(text.size()))).toString());
}

int ReportView::positionAt(const QPoint &point) const
{
    if (m_lines.count() == 0)
        return 0;
    // Division truncates toward zero, so a point in the room above the first row would land on row
    // 0; the extra -1 moves it to the row above (y 0 with top 4 and 20 px rows gives row -1).
    const int row = (point.y() - top()) / lineHeight() - (point.y() < top() ? 1 : 0);
    // Points above the first line or below the last clamp to the nearest line, so dragging past
    // either end still selects up to it.
    const int line = std::clamp(verticalScrollBar()->value() + row, 0, m_lines.count() - 1);
    const QString text = m_lines.text(line);
    const QFontMetrics metrics = fontMetrics();
    int x = Margin - horizontalScrollBar()->value();
    int column = 0;
    // The caret goes before the character under the point when the point is on its left half.
    for (; column < text.size(); ++column) {
        const int advance = metrics.horizontalAdvance(text.at(column));
        // With advance 8 starting at x 4, a point at x 7 stays before the first character and one
        // at x 8 goes after it.
        if (point.x() < x + advance / 2)
            break;
        x += advance;
    }
    return m_lines.start(line) + column;
}

void ReportView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int height = lineHeight();
    const int first = verticalScrollBar()->value();
    const int x = Margin - horizontalScrollBar()->value();
    const int from = selectionStart();
    const int to = selectionEnd();
    const QPalette &colours = palette();
    // Only lines the scroll bars count are painted, and only down to the viewport's bottom, so
    // painting costs the rows in sight however long the report.
    for (int line = first, y = top(); line < m_shownLines && y < viewport()->height(); ++line, y += height) {
        const QString text = m_lines.text(line);
        painter.setPen(QColor(m_lines.colour(line)));
        painter.drawText(x, y + metrics.ascent(), text);
        const int start = m_lines.start(line);
        const int end = start + int(text.size());
        // A line is skipped when the selection ends at or before its start, starts past its line
        // feed, or is empty; a selection starting exactly at the line's end still marks that line
        // feed.
        if (to <= start || from > end || from == to)
            continue;
        const int left = xOf(line, from - start);
        // A selected line end shows as a character's width of selection.
        const int right = to > end ? xOf(line, int(text.size())) + charWidth() : xOf(line, to - start);
        const QRect selected(left, y, right - left, height);
        painter.fillRect(selected, colours.brush(QPalette::Highlight));
        painter.save();
        // The text is drawn again, clipped to the highlight and in the highlighted-text colour, so
        // the selected part reads over the highlight while the rest keeps the line's colour.
        painter.setClipRect(selected);
        painter.setPen(colours.color(QPalette::HighlightedText));
        painter.drawText(x, y + metrics.ascent(), text);
        painter.restore();
    }
    // The caret is drawn only with focus and only on a painted line.
    const int caretLine = m_lines.lineAt(m_position);
    if (!hasFocus() || caretLine < first || caretLine >= m_shownLines)
        return;
    const int caretX = xOf(caretLine, m_position - m_lines.start(caretLine));
    const int caretY = top() + (caretLine - first) * height;
    painter.fillRect(QRect(caretX, caretY, 1, height), colours.color(QPalette::Text));
}

void ReportView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRanges();
    placeFollowButton();
}

void ReportView::scrollContentsBy(int, int)
{
    // Painting reads the bars' values itself, so a repaint is enough and the base class's pixel
    // scroll is not used.
    viewport()->update();
}

QString ReportView::selectedText() const
{
    const int from = selectionStart();
    const int to = selectionEnd();
    if (from == to)
        return {};
    QString text;
    const int last = m_lines.lineAt(to);
    for (int line = m_lines.lineAt(from); line <= last; ++line) {
        const int start = m_lines.start(line);
        // A line feed goes in only when the one ending the previous line lies inside the
        // selection: with lines "ab" and "cd" (starts 0 and 3), selecting 1..4 gives "b", "\n",
        // "c".
        if (line > 0 && start > from)
            text += QLatin1Char('\n');
        // mid stops at the line's end, so a length reaching across the line feed just takes the
        // rest of the line.
        text += QStringView(m_lines.text(line)).mid(std::max(from - start, 0), to - std::max(from, start));
    }
    return text;
}

void ReportView::setSelection(int anchor, int position)
{
    // Catching up first lets the clamp below reach lines not yet shown.
    showAddedLines();
    const int length = m_lines.length();
    m_anchor = std::clamp(anchor, 0, length);
    m_position = std::clamp(position, 0, length);
    // The caret put at the very end (Ctrl+End) follows the end again; anywhere else the view stays with it,
    // even where bringing it into sight reaches the end of the scroll range.
    if (m_position == length && m_anchor == length) {
        followEnd();
        return;
    }
    // The view holds before scrolling, and m_ownScroll is set, so a caret brought into the last
    // page does not start following again.
    hold();
    {
        const QScopedValueRollback<bool> caretScroll(m_ownScroll, true);
        ensureVisible(m_position);
    }
    viewport()->update();
    announceCaret();
}

void ReportView::selectAll()
{
    // Unlike setSelection, this neither scrolls nor changes following.
    m_anchor = 0;
    m_position = m_lines.length();
    viewport()->update();
    announceCaret();
    offerSelection();
}

void ReportView::copy() const
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

// On desktops with a selection clipboard, what is selected can be pasted with the middle button.
void ReportView::offerSelection() const
{
    QClipboard *clipboard = QApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void ReportView::moveCaret(int position, bool keepAnchor)
{
    // Without keepAnchor the selection collapses onto the new caret.
    const int anchor = keepAnchor ? m_anchor : position;
    setSelection(anchor, position);
}

void ReportView::ensureVisible(int position)
{
    const int line = m_lines.lineAt(position);
    QScrollBar *vertical = verticalScrollBar();
    const int rows = rowsInSight();
    if (line < vertical->value())
        vertical->setValue(line);
    else if (line >= vertical->value() + rows)
        vertical->setValue(line - rows + 1);
    QScrollBar *horizontal = horizontalScrollBar();
    // xOf gives viewport pixels; adding the bar's value turns them into content pixels to compare
    // with the bar.
    const int x = xOf(line, position - m_lines.start(line)) + horizontal->value();
    // Keeps Margin to the caret's left, and one character's width to its right, inside the
    // viewport.
    if (x - Margin < horizontal->value())
        horizontal->setValue(x - Margin);
    else if (x + charWidth() > horizontal->value() + viewport()->width() - Margin)
        horizontal->setValue(x + charWidth() - viewport()->width() + Margin);
}

void ReportView::keyPressEvent(QKeyEvent *event)
{
    // Standard shortcuts are matched before the switch, so Ctrl+A and Ctrl+C never reach it.
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    const bool keep = event->modifiers() & Qt::ShiftModifier;
    const bool whole = event->modifiers() & Qt::ControlModifier;
    const int line = m_lines.lineAt(m_position);
    const int column = m_position - m_lines.start(line);
    // Moves to line `to`, clamped to the report, at the caret's current column, or at that line's
    // end if it is shorter: column 10 onto a 4-character line lands after its fourth character.
    const auto onLine = [&](int to) {
        const int target = std::clamp(to, 0, std::max(m_lines.count() - 1, 0));
        return m_lines.start(target) + std::min(column, int(m_lines.text(target).size()));
    };
    switch (event->key()) {
    case Qt::Key_Left:
        // Left and Right also step over a line feed into the neighbouring line; setSelection
        // clamps at both ends of the text.
        return moveCaret(m_position - 1, keep);
    case Qt::Key_Right:
        return moveCaret(m_position + 1, keep);
    case Qt::Key_Up:
        return moveCaret(onLine(line - 1), keep);
    case Qt::Key_Down:
        return moveCaret(onLine(line + 1), keep);
    case Qt::Key_PageUp:
        return moveCaret(onLine(line - rowsInSight()), keep);
    case Qt::Key_PageDown:
        return moveCaret(onLine(line + rowsInSight()), keep);
    case Qt::Key_Home:
        return moveCaret(whole ? 0 : m_lines.start(line), keep);
    case Qt::Key_End:
        // Ctrl+End without Shift puts both anchor and caret at the length, which setSelection
        // turns into following the end.
        return moveCaret(whole ? m_lines.length() : m_lines.start(line) + int(m_lines.text(line).size()), keep);
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void ReportView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // Catching up first makes the scroll range and the painted rows match the line positionAt
    // picks.
    showAddedLines();
    moveCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void ReportView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    // Dragging always keeps the anchor set by the press.
    moveCaret(positionAt(event->position().toPoint()), true);
}

void ReportView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    // The selection is offered once, when the drag ends, not at every move.
    offerSelection();
}

// Selects the word under the pointer.
void ReportView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const int at = positionAt(event->position().toPoint());
    const int line = m_lines.lineAt(at);
    const QString text = m_lines.text(line);
    const int start = m_lines.start(line);
    qsizetype from = at - start;
    qsizetype to = from;
    // Grows both ways over letters and digits: in "foo bar" a click at column 5 selects columns 4
    // to 7, and with no letter or digit on either side of the click the selection stays empty.
    while (inWord(text, from - 1))
        --from;
    while (inWord(text, to))
        ++to;
    setSelection(start + int(from), start + int(to));
    offerSelection();
}

void ReportView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("&Copy"), this, &ReportView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    // Copy is enabled only with a selection, Select All only when there is text.
    copyAction->setEnabled(hasSelection());
    menu.addSeparator();
    QAction *all = menu.addAction(tr("Select All"), this, &ReportView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(m_lines.length() > 0);
    menu.exec(event->globalPos());
}

void ReportView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Repaints so the caret appears or disappears with focus.
    viewport()->update();
}

void ReportView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
