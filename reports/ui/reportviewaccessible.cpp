/*
 * Gives assistive technology a report view as read-only, multi-line, selectable text: a factory
 * function builds one text interface per ReportView. Offsets are the view's own positions, so the
 * character count, selection and caret map straight onto the view's calls. Text is built a line at
 * a time from lineText, with a line feed appended and the result cut to the range asked for. Line
 * and paragraph boundaries, and NoBoundary, are answered from the view's line starts; other
 * boundaries go to the interface's default implementation. Geometry is converted between the
 * view's viewport coordinates and global screen coordinates.
 */
#include "reportviewaccessible.h"

#include "reportview.h"

#include <QAccessibleWidget>
#include <QScrollBar>

#include <algorithm>

namespace {
// What a screen reader sees of a report view: the text the view counts positions in (its lines joined by one
// line feed each), read a line at a time without building the whole report.
class ReportViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ReportViewAccessible(ReportView *view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text kind) const override
    {
        // The Value text is the whole report, built line by line.
        if (kind == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(kind);
    }

    // Selection and caret
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // There is at most one selection; any other index, or no selection, gives 0..0.
        if (selectionIndex != 0 || !view()->hasSelection())
            return;
        *startOffset = view()->selectionStart();
        *endOffset = view()->selectionEnd();
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            view()->setCursorPosition(view()->cursorPosition());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            view()->setSelection(startOffset, endOffset);
    }
    int cursorPosition() const override { return view()->cursorPosition(); }
    void setCursorPosition(int position) override { view()->setCursorPosition(position); }

    // Text
    int characterCount() const override { return view()->lineStart(view()->lineCount()); }

    QString text(int startOffset, int endOffset) const override
    {
        const int count = characterCount();
        const int from = std::clamp(startOffset, 0, count);
        // A negative end means the end of the text, and the end never falls before the start.
        const int to = std::clamp(endOffset < 0 ? count : endOffset, from, count);
        if (from == to)
            return {};
        QString result;
        // The last line is the one holding the last wanted character, so a range ending exactly at
        // a line start takes nothing from that line.
        const int last = view()->lineAt(to - 1);
        for (int line = view()->lineAt(from); line <= last; ++line) {
            const int start = view()->lineStart(line);
            const QString lineText = view()->lineText(line) + QLatin1Char('\n');
            // With lines "ab" and "cd" (starts 0 and 3), the range 1..4 takes "b\n" from the first
            // line and "c" from the second.
            result += QStringView(lineText).mid(std::max(from - start, 0), to - std::max(from, start));
        }
        return result;
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        if (!byLine(boundary))
            return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
        // Offsets past the text are clamped to its end, which lies on the last line.
        return lineAround(view()->lineAt(std::clamp(offset, 0, characterCount())), boundary, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        if (!byLine(boundary))
            return QAccessibleTextInterface::textBeforeOffset(offset, boundary, startOffset, endOffset);
        const int line = view()->lineAt(std::clamp(offset, 0, characterCount()));
        // A line before the first or past the last gives empty text and offsets of -1 through
        // lineAround.
        return lineAround(line - 1, boundary, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        if (!byLine(boundary))
            return QAccessibleTextInterface::textAfterOffset(offset, boundary, startOffset, endOffset);
        const int line = view()->lineAt(std::clamp(offset, 0, characterCount()));
        return lineAround(line + 1, boundary, startOffset, endOffset);
    }

    // Geometry
    QRect characterRect(int offset) const override
    {
        // Only characters have rectangles; the end of the text has none.
        if (offset < 0 || offset >= characterCount())
            return {};
        const int line = view()->lineAt(offset);
        const QRect row = view()->lineRect(line);
        const QString lineText = view()->lineText(line);
        const int column = offset - view()->lineStart(line);
        const QFontMetrics metrics = view()->fontMetrics();
        const int left = row.left() + metrics.horizontalAdvance(lineText.left(column));
        // An offset on a line feed gets a space's width.
        const int width = column < lineText.size() ? metrics.horizontalAdvance(lineText.at(column))
                                                   : metrics.horizontalAdvance(QLatin1Char(' '));
        // lineRect is in viewport coordinates, so the corner is mapped from the viewport to the
        // screen.
        return QRect(view()->viewport()->mapToGlobal(QPoint(left, row.top())), QSize(width, row.height()));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        // Points outside the viewport, such as over the scroll bars, have no offset.
        if (!view()->viewport()->rect().contains(local))
            return -1;
        return view()->positionAtPoint(local);
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // Scrolling to the end first and the start last leaves the start in sight when both do not
        // fit.
        view()->scrollToPosition(endIndex);
        view()->scrollToPosition(startIndex);
    }

    // A report line has one colour; its run reaches to the next line's start.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        if (offset < 0 || offset >= characterCount() || lines() == 0) {
            *startOffset = *endOffset = -1;
            return {};
        }
        // Each run is one line with its line feed, given in the colour it was written in as
        // "color:rgb(r,g,b);".
        const int line = view()->lineAt(offset);
        *startOffset = view()->lineStart(line);
        *endOffset = std::min(view()->lineStart(line + 1), characterCount());
        const QColor colour = view()->lineColour(line);
        return QStringLiteral("color:rgb(%1,%2,%3);").arg(colour.red()).arg(colour.green()).arg(colour.blue());
    }

private:
    ReportView *view() const { return static_cast<ReportView *>(object()); }
    int lines() const { return view()->lineCount(); }

    static bool byLine(QAccessible::TextBoundaryType boundary)
    {
        // NoBoundary is routed here too, so that it returns the whole text instead of going to the
        // default implementation.
        return boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary ||
               boundary == QAccessible::NoBoundary;
    }

    // A line with its line feed; the whole text for NoBoundary.
    QString lineAround(int line, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const
    {
        const int count = characterCount();
        if (boundary == QAccessible::NoBoundary) {
            *startOffset = 0;
            *endOffset = count;
            return text(0, count);
        }
        if (line < 0 || line >= lines()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        *startOffset = view()->lineStart(line);
        *endOffset = std::min(view()->lineStart(line + 1), count);
        // The end is capped at the text's length, so the run never reaches past the end of the
        // text.
        return text(*startOffset, *endOffset);
    }
};
} // namespace

QAccessibleInterface *reportViewAccessible(const QString &className, QObject *object)
{
    // Qt calls factories with the class names along an object's meta-object chain, so this answers
    // for ReportView and classes derived from it; for anything else it returns nullptr, leaving
    // the object to other factories.
    if (className == QLatin1String("ReportView") && object && object->isWidgetType())
        return new ReportViewAccessible(static_cast<ReportView *>(object));
    return nullptr;
}
