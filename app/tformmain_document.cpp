// The window as an observer of its run document: the report views and the status strip show what the
// document holds as it changes.
#include "tformmain.h"

#include "reports/ui/reportviews.h"
#include "statusstrip.h"
#include "testrun/document/rundocument.h"

#include <QColor>

namespace {
// Only Red draws red; every other ink draws black.
QColor colourOf(Ink ink)
{
    return ink == Ink::Red ? QColor(255, 0, 0) : QColor(0, 0, 0);
}
} // namespace

void TFormMain::observeRunDocument()
{
    // A new run empties both views: clear(true) is the terse one, clear(false) the verbose one.
    connect(m_document, &RunDocument::started, this, [this] {
        m_reports->clear(true);
        m_reports->clear(false);
    });
    // Only the report that restarts loses its lines and its saved mark; the other report is left
    // as it was.
    connect(m_document, &RunDocument::reportStarted, this, [this](Report report) {
        const bool terse = report == Report::Terse;
        m_reports->setSaved(terse, false);
        m_reports->clear(terse);
    });
    connect(m_document, &RunDocument::lineAdded, this, [this](Report report, const RunDocument::Line &line) {
        m_reports->addLine(report == Report::Terse, line.text);
    });
    connect(m_document, &RunDocument::writingColourChanged, this,
            [this](Report report, Ink ink) { m_reports->setWritingColour(report == Report::Terse, colourOf(ink)); });
    // A loaded document has no line-by-line signals, so each view is rebuilt from the stored
    // lines, setting each line's ink before adding it. The colour is reset to black afterwards so
    // later lines don't inherit the last line's red.
    connect(m_document, &RunDocument::loaded, this, [this] {
        for (Report report : {Report::Verbose, Report::Terse}) {
            const bool terse = report == Report::Terse;
            m_reports->clear(terse);
            for (const RunDocument::Line &line : m_document->lines(report)) {
                m_reports->setWritingColour(terse, colourOf(line.ink));
                m_reports->addLine(terse, line.text);
            }
            m_reports->setWritingColour(terse, colourOf(Ink::Black));
        }
    });
    // Lap status and failure count go straight to the status strip's slots with their arguments
    // unchanged.
    connect(m_document, &RunDocument::lapStatusChanged, m_status, &StatusStrip::setLapStatus);
    connect(m_document, &RunDocument::failuresChanged, m_status, &StatusStrip::showFailureCount);
}
