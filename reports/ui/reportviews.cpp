/*
 * Keeps two ReportView widgets on the window, a verbose one and a condensed (terse) one, and picks
 * between them with the bool that view() maps. Most calls just forward to the chosen view. Saved
 * state lives in each view's tag: 0 means unsaved and any other value means saved. The event
 * filter watches both views and turns their show, hide, move, resize and enable changes into
 * areaChanged(). area() and top() read only the verbose view; the constructor, place() and
 * stretch() give both views the same geometry.
 */
#include "reportviews.h"

#include "reportview.h"
#include "uicontrols/controls.h"

#include <QEvent>

#include <algorithm>

namespace {
// Marks a failed check in the report text. Each view is given it through indexWord, and
// findNextFailure() searches for it.
const QString FailureMarker = QStringLiteral("Fail**");
// Y where both views start. place() subtracts it from the bottom to get the height, so bottom 580
// gives height 540.
constexpr int TopBarHeight = 40;
} // namespace

ReportViews::ReportViews(QWidget *window) : QObject(window), m_window(window)
{
    RichEditVerboseReport = new ReportView(window);
    RichEditVerboseReport->setObjectName(QStringLiteral("RichEditVerboseReport"));
    RichEditCondensedReport = new ReportView(window);
    RichEditCondensedReport->setObjectName(QStringLiteral("RichEditCondensedReport"));
    for (ReportView *view : {RichEditVerboseReport, RichEditCondensedReport}) {
        // At y 40 with height 540, this designed place ends at 580.
        view->setGeometry(0, TopBarHeight, 670, 540);
        view->hide();
        // Tag 0 is what saved() reads as unsaved.
        setTag(view, 0);
        view->indexWord(FailureMarker);
        // Without this filter, areaChanged() would never fire for the views' own changes.
        view->installEventFilter(this);
    }
}

ReportView *ReportViews::view(bool terse) const
{
    return terse ? RichEditCondensedReport : RichEditVerboseReport;
}

bool ReportViews::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::EnabledChange:
        emit areaChanged();
        break;
    default:
        break;
    }
    // Returning false lets every event still reach the view.
    return false;
}

void ReportViews::clear(bool terse)
{
    view(terse)->clearLines();
}

void ReportViews::addLine(bool terse, const QString &text)
{
    view(terse)->addLine(text);
}

void ReportViews::setWritingColour(bool terse, const QColor &colour)
{
    view(terse)->setWritingColour(colour);
}

bool ReportViews::saved(bool terse) const
{
    return tagOf(view(terse)) != 0;
}

void ReportViews::setSaved(bool terse, bool saved)
{
    setTag(view(terse), saved ? 1 : 0);
}

bool ReportViews::anySaved() const
{
    return saved(false) || saved(true);
}

void ReportViews::place(int width, int bottom)
{
    for (ReportView *shown : {RichEditVerboseReport, RichEditCondensedReport})
        shown->setGeometry(0, TopBarHeight, width, bottom - TopBarHeight);
}

void ReportViews::stretch(int width, int bottom)
{
    // Each view keeps its own x and y, and only the height follows `bottom`: y 40 with bottom 600
    // gives height 560.
    for (ReportView *shown : {RichEditVerboseReport, RichEditCondensedReport})
        shown->setGeometry(shown->x(), shown->y(), width, bottom - shown->y());
}

QRect ReportViews::area() const
{
    // Only the verbose view is read; geometry calls in this class set both views alike.
    return RichEditVerboseReport->geometry();
}

int ReportViews::top() const
{
    return RichEditVerboseReport->y();
}

void ReportViews::setEnabled(bool enabled)
{
    RichEditVerboseReport->setEnabled(enabled);
    RichEditCondensedReport->setEnabled(enabled);
}

void ReportViews::show(bool terse)
{
    view(terse)->show();
}

void ReportViews::showOnly(bool terse)
{
    view(terse)->show();
    view(terse)->setFocus();
    view(!terse)->hide();
}

void ReportViews::hide()
{
    RichEditVerboseReport->hide();
    RichEditCondensedReport->hide();
}

void ReportViews::hideAndRepaint()
{
    // A view that holds its repaints while lines arrive leaves its area unpainted when hidden; the window
    // repaints that area now, so no stale report stays under the panel or dialog that comes next.
    const QRect shownArea = RichEditVerboseReport->geometry().united(RichEditCondensedReport->geometry());
    hide();
    m_window->repaint(shownArea);
}

bool ReportViews::terseVisible() const
{
    return RichEditCondensedReport->isVisible();
}

bool ReportViews::anyShown() const
{
    // isHidden() tests only the view's own hidden flag, so a view counts as shown even while the
    // window is not visible. terseVisible() and focusShown() use isVisible(), which also needs the
    // window to be shown.
    return !RichEditVerboseReport->isHidden() || !RichEditCondensedReport->isHidden();
}

void ReportViews::focusShown()
{
    if (RichEditVerboseReport->isVisible())
        RichEditVerboseReport->setFocus();
    // If both are visible, the condensed view gets the focus, because it is asked last.
    if (RichEditCondensedReport->isVisible())
        RichEditCondensedReport->setFocus();
}

void ReportViews::findNextFailure()
{
    for (ReportView *shown : {RichEditVerboseReport, RichEditCondensedReport}) {
        if (!shown->isVisible())
            continue;
        // Six on from the caret, so a marker left selected by the previous press is passed over.
        const int start = shown->selectionStart() + int(FailureMarker.size());
        int at = shown->findWord(FailureMarker, start);
        // Nothing found after the caret, so the search wraps to the top. A view with no marker at
        // all keeps its selection.
        if (at < 0)
            at = shown->findWord(FailureMarker, 0);
        if (at < 0)
            continue;
        shown->setFocus();
        // With a marker at 120, this selects 120..126, and the next press starts searching at 126.
        shown->setSelection(at, at + int(FailureMarker.size()));
    }
}

void ReportViews::selectVerboseLines(int first, int count)
{
    ReportView *verbose = RichEditVerboseReport;
    if (first < 0 || first >= verbose->lineCount())
        return;
    // With first 5 and count 0, max gives 1 and last is 5. With count 10 and only 8 lines, min
    // gives 8 and last is 7.
    const int last = std::min(first + std::max(count, 1), verbose->lineCount()) - 1;
    const int lastEnd = verbose->lineStart(last) + int(verbose->lineText(last).size());
    // The last line is brought into view first, then the first, so a check that fits is shown whole.
    verbose->setCursorPosition(lastEnd);
    verbose->setSelection(lastEnd, verbose->lineStart(first));
    verbose->setFocus();
}
