// Save: the report on screen becomes a PDF file through its report template.
#include "tformmain.h"

#include "forms/ui/cmuinfoscreen.h"
#include "core/datetimepicture.h"
#include "uicontrols/dialogs.h"
#include "core/eventpump.h"
#include "core/programfolder.h"
#include "forms/ui/reportformatscreen.h"
#include "reports/reportrenderer.h"
#include "reports/ui/reportviews.h"
#include "testrun/document/rundocument.h"
#include "statusstrip.h"
#include "reports/templatereader.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProgressDialog>

namespace {
struct SavedReportKind
{
    const char *templateName;
    const char *suffix;
    const char *statusText;
};
const SavedReportKind Terse{"terse_report_template.fr3", "_terse.pdf", "Terse report saved: "};
const SavedReportKind Verbose{"verbose_report_template.fr3", "_verbose.pdf", "Verbose report saved: "};
} // namespace

QString TFormMain::proposedReportFileName(const QDateTime &now) const
{
    const bool terse = m_reports->terseVisible();
    const auto picture = pickDateTimePicture(m_reportFormat->dateFormatIndex(), m_reportFormat->timeFormatIndex(),
                                             PictureForm::FileName);
    const QString dateTime = picture ? formatDateTime(*picture, now) : QString();
    return QStringLiteral("SN_") + m_cmuInfo->serialNumber() + QStringLiteral("_") + dateTime +
           QString::fromLatin1(terse ? Terse.suffix : Verbose.suffix);
}

void TFormMain::ButtonSaveReportClick()
{
    const bool terse = m_reports->terseVisible();
    const SavedReportKind &kind = terse ? Terse : Verbose;

    const QStringList lines = m_document->lineTexts(terse ? Report::Terse : Report::Verbose);
    const TemplateReadResult layout =
        TemplateReader::readFile(programFolder() + QString::fromLatin1(kind.templateName));
    const QString proposed = proposedReportFileName(QDateTime::currentDateTime());

    const QString path =
        dialogs().saveFileName(this, QStringLiteral("Save Test Report"), m_reportFormat->reportFolder() + proposed,
                               QStringLiteral("PDF File (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty()) {
        m_reports->setSaved(terse, false);
        return;
    }
    if (!layout.ok() && !layout.canFallBack()) {
        // A template that is there but malformed is the operator's to mend; guessing a layout would hide it.
        m_reports->setSaved(terse, false);
        dialogs().message(this, layout.error);
        return;
    }

    QProgressDialog progress(QStringLiteral("Saving ") + QFileInfo(path).fileName(), QString(), 0, int(lines.size()),
                             this);
    progress.setWindowTitle(QStringLiteral("Save Test Report"));
    progress.setMinimumDuration(500);
    RenderOptions options;
    options.title = QFileInfo(path).completeBaseName();
    options.verificationCode = m_document->verificationCode();
    options.progress = [&progress](qsizetype done, qsizetype) {
        progress.setValue(int(done));
        eventPump().processEvents();
    };
    // Counting the pages comes first and shows no figures; the dialog still appears if it takes long.
    progress.setValue(0);
    options.counting = [](qsizetype, qsizetype) { eventPump().processEvents(); };
    const RenderResult result =
        renderReport(layout.ok() ? layout.layout : ReportLayout::reference(), lines, path, options);
    progress.reset();
    if (!result.ok) {
        m_reports->setSaved(terse, false);
        dialogs().message(this, result.error);
        return;
    }
    m_reports->setSaved(terse, true);
    QString text = QString::fromLatin1(kind.statusText) + path;
    if (!layout.ok())
        text += QStringLiteral(" (template missing: built-in layout used)");
    m_status->showSaved(terse, text);
}
