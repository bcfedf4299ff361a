// Save: the report on screen becomes a PDF file through its report template.
#include "tformmain.h"

#include "core/eventpump.h"
#include "core/programfolder.h"
#include "forms/ui/cmuinfoscreen.h"
#include "forms/ui/reportformatscreen.h"
#include "reports/reportrenderer.h"
#include "reports/templatereader.h"
#include "reports/ui/reportviews.h"
#include "statusstrip.h"
#include "testrun/document/rundocument.h"
#include "testrun/savedreport.h"
#include "uicontrols/dialogs.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProgressDialog>

namespace {
// The views report terse as true and verbose as false.
Report shownReport(bool terse)
{
    return terse ? Report::Terse : Report::Verbose;
}
} // namespace

QString TFormMain::proposedReportFileName(const QDateTime &now) const
{
    // Named after the report visible now, not the one the toggle names.
    return proposedPdfName(shownReport(m_reports->terseVisible()), m_cmuInfo->serialNumber(),
                           m_reportFormat->dateFormatIndex(), m_reportFormat->timeFormatIndex(), now);
}

void TFormMain::ButtonSaveReportClick()
{
    // Read once: events are processed during rendering, so the view could change before the saved
    // mark is set.
    const bool terse = m_reports->terseVisible();
    const QStringList lines = m_document->lineTexts(shownReport(terse));
    // Read from the program folder before the dialog opens, so the template's state is known once
    // a path is chosen.
    const TemplateReadResult layout =
        TemplateReader::readFile(programFolder() + reportTemplateName(shownReport(terse)));
    const QString proposed = proposedReportFileName(QDateTime::currentDateTime());

    const QString path =
        dialogs().saveFileName(this, QStringLiteral("Save Test Report"), m_reportFormat->reportFolder() + proposed,
                               QStringLiteral("PDF File (*.pdf)"), QStringLiteral("pdf"));
    // A cancelled dialog marks the shown report unsaved.
    if (path.isEmpty()) {
        m_reports->setSaved(terse, false);
        return;
    }
    // A missing template can fall back to the reference layout; a malformed one stops the save.
    if (!layout.ok() && !layout.canFallBack()) {
        // A template that is there but malformed is the operator's to mend; guessing a layout would hide it.
        m_reports->setSaved(terse, false);
        dialogs().message(this, layout.error);
        return;
    }

    // The maximum is the line count. The null cancel text leaves the dialog with no cancel button.
    QProgressDialog progress(QStringLiteral("Saving ") + QFileInfo(path).fileName(), QString(), 0, int(lines.size()),
                             this);
    progress.setWindowTitle(QStringLiteral("Save Test Report"));
    // Appears only if saving takes longer than 500 ms.
    progress.setMinimumDuration(500);
    RenderOptions options;
    // completeBaseName drops only the last suffix: "a.b.pdf" gives "a.b".
    options.title = QFileInfo(path).completeBaseName();
    options.verificationCode = m_document->verificationCode();
    options.progress = [&progress](qsizetype done, qsizetype) {
        // Events are processed at each step so the dialog repaints.
        progress.setValue(int(done));
        eventPump().processEvents();
    };
    // Counting the pages comes first and shows no figures; the dialog still appears if it takes long.
    progress.setValue(0);
    options.counting = [](qsizetype, qsizetype) { eventPump().processEvents(); };
    const RenderResult result =
        renderReport(layout.ok() ? layout.layout : ReportLayout::reference(), lines, path, options);
    // Hides the dialog before any message is shown.
    progress.reset();
    if (!result.ok) {
        m_reports->setSaved(terse, false);
        dialogs().message(this, result.error);
        return;
    }
    m_reports->setSaved(terse, true);
    QString text = (terse ? QStringLiteral("Terse report saved: ") : QStringLiteral("Verbose report saved: ")) + path;
    // The status line says when the built-in layout stood in for a missing template.
    if (!layout.ok())
        text += QStringLiteral(" (template missing: built-in layout used)");
    m_status->showSaved(terse, text);
}
