/*
 * Names the template file a report is saved as PDF through and builds the file name Save proposes
 * for that report.
 */
#include "savedreport.h"

#include "core/datetimepicture.h"

QString reportTemplateName(Report report)
{
    return report == Report::Terse ? QStringLiteral("terse_report_template.fr3")
                                   : QStringLiteral("verbose_report_template.fr3");
}

QString proposedPdfName(Report report, const QString &serialNumber, int dateFormatIndex, int timeFormatIndex,
                        const QDateTime &now)
{
    const auto picture = pickDateTimePicture(dateFormatIndex, timeFormatIndex, PictureForm::FileName);
    // When no picture matches the two indexes, the date part is empty, giving for example
    // "SN_123__terse.pdf".
    const QString dateTime = picture ? formatDateTime(*picture, now) : QString();
    return QStringLiteral("SN_") + serialNumber + QStringLiteral("_") + dateTime +
           (report == Report::Terse ? QStringLiteral("_terse.pdf") : QStringLiteral("_verbose.pdf"));
}
