/*
 * Shows a report in a read-only plain-text editor whose document is filled in batches. addLine
 * only stores lines in m_lines and holds repaints; when the single-shot 40 ms timer fires, every
 * line not yet shown goes into the document in one edit block, updates come back on and the view
 * scrolls to the end. document(), toPlainText() and textCursor() write any pending lines first, so
 * whatever they return holds each line added so far. clearLines empties the document and the
 * stored lines together, and resets the count of shown lines to 0.
 */
#include "reportview.h"

#include "controls.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

ReportView::ReportView(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont font;
    font.setFamilies(consolasFamilies());
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(15);
    setFont(font);

    // Single-shot, and holdRepaints starts it only when it is idle, so a burst of lines arriving
    // within 40 ms is written and painted once.
    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setInterval(40);
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] {
        showAddedLines();
        setUpdatesEnabled(true);
        repaint();
    });
}

namespace {
// Besides line ends, the characters the document takes as paragraph ends, so that lines and blocks match.
bool endsParagraph(QChar c)
{
    const char16_t code = c.unicode();
    return code == u'\r' || code == u'\n' || code == 0x2029 || code == 0xFDD0 || code == 0xFDD1;
}
} // namespace

void ReportView::addLine(const QString &text)
{
    // CR LF comes first in the alternation so that it counts as one break: "a\r\nb" gives "a" and
    // "b", not an empty line between them, and "a\r\n" gives "a" and "".
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|[\r\n\\x{2029}\\x{fdd0}\\x{fdd1}]"));
    holdRepaints();
    const QRgb colour = m_writingColour.rgb();
    // Most lines hold no break, so the regular expression is skipped for them.
    if (std::none_of(text.begin(), text.end(), endsParagraph)) {
        m_lines.append(text, colour);
        return;
    }
    for (const QString &part : text.split(lineEnd))
        m_lines.append(part, colour);
}

void ReportView::showAddedLines()
{
    // Nothing new since the last flush: no edit and no jump to the end.
    if (m_shownLines == m_lines.count())
        return;
    QTextCursor cursor(QPlainTextEdit::document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    const QList<std::pair<QString, QRgb>> runs = m_lines.runsFrom(m_shownLines);
    const auto inkOf = [](QRgb colour) {
        QTextCharFormat format;
        format.setForeground(QColor(colour));
        return format;
    };
    // The first block exists before any text: it takes the first line's colour.
    if (m_shownLines == 0)
        cursor.setBlockCharFormat(inkOf(runs.constFirst().second));
    for (const auto &[text, colour] : runs)
        cursor.insertText(text, inkOf(colour));
    cursor.endEditBlock();
    // Counted only after the insert, so the next flush starts right after these lines.
    m_shownLines = m_lines.count();
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ReportView::holdRepaints()
{
    if (m_repaintTimer.isActive())
        return;
    // Painting stays off until the timer fires, so lines added meanwhile cost no repaint.
    setUpdatesEnabled(false);
    m_repaintTimer.start();
}

void ReportView::clearLines()
{
    clear();
    m_lines.clear();
    m_shownLines = 0;
    m_writingColour = Qt::black;
}

QTextDocument *ReportView::document() const
{
    // Writing pending lines changes the widget, hence the const_cast inside a const accessor.
    const_cast<ReportView *>(this)->showAddedLines();
    return QPlainTextEdit::document();
}

QString ReportView::toPlainText() const
{
    return document()->toPlainText();
}

QTextCursor ReportView::textCursor() const
{
    // Called only for its side effect, so the caret is taken after every pending line is in the
    // document.
    document();
    return QPlainTextEdit::textCursor();
}
