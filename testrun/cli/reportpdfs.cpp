#include "reportpdfs.h"

#include "core/datetimepicture.h"
#include "core/programfolder.h"
#include "reports/reportrenderer.h"
#include "reports/templatereader.h"

#include <QFileInfo>

QString proposedPdfName(Report report, const QString &serialNumber, int dateFormatIndex, int timeFormatIndex,
                        const QDateTime &now)
{
    const auto picture = pickDateTimePicture(dateFormatIndex, timeFormatIndex, PictureForm::FileName);
    const QString dateTime = picture ? formatDateTime(*picture, now) : QString();
    return QStringLiteral("SN_") + serialNumber + QStringLiteral("_") + dateTime +
           (report == Report::Terse ? QStringLiteral("_terse.pdf") : QStringLiteral("_verbose.pdf"));
}

QString saveReportPdf(Report report, const QStringList &lines, const QString &path, const QString &verificationCode)
{
    const QString templateName = report == Report::Terse ? QStringLiteral("terse_report_template.fr3")
                                                         : QStringLiteral("verbose_report_template.fr3");
    const TemplateReadResult layout = TemplateReader::readFile(programFolder() + templateName);
    // A template that is there but malformed is the operator's to mend, as in the window.
    if (!layout.ok() && !layout.canFallBack())
        return layout.error;
    RenderOptions options;
    options.title = QFileInfo(path).completeBaseName();
    options.verificationCode = verificationCode;
    const RenderResult result =
        renderReport(layout.ok() ? layout.layout : ReportLayout::reference(), lines, path, options);
    return result.ok ? QString() : result.error;
}
