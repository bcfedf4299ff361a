#include "reportview.h"

#include "controls.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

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

    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setInterval(40);
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] {
        setUpdatesEnabled(true);
        repaint();
    });
}

void ReportView::addLine(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    holdRepaints();
    QTextCharFormat format;
    format.setForeground(m_writingColour);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const bool severalLines = text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    const QStringList parts = severalLines ? text.split(lineEnd) : QStringList{text};
    for (const QString &part : parts) {
        if (m_empty)
            cursor.setBlockCharFormat(format);
        else
            cursor.insertBlock(QTextBlockFormat(), format);
        cursor.insertText(part, format);
        m_empty = false;
    }
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ReportView::holdRepaints()
{
    if (m_repaintTimer.isActive())
        return;
    setUpdatesEnabled(false);
    m_repaintTimer.start();
}

void ReportView::clearLines()
{
    clear();
    m_empty = true;
    m_writingColour = Qt::black;
}

int ReportView::lineCount() const
{
    return m_empty ? 0 : document()->blockCount();
}

QString ReportView::lineText(int index) const
{
    return document()->findBlockByNumber(index).text();
}

QColor ReportView::lineColour(int index) const
{
    const QTextBlock block = document()->findBlockByNumber(index);
    return block.charFormat().foreground().color();
}

QStringList ReportView::lines() const
{
    QStringList result;
    if (m_empty)
        return result;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        result << block.text();
    return result;
}
