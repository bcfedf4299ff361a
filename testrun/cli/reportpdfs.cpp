#include "reportpdfs.h"

#include "core/programfolder.h"
#include "reports/reportrenderer.h"
#include "reports/templatereader.h"
#include "testrun/savedreport.h"

#include <QFileInfo>

QString saveReportPdf(Report report, const QStringList &lines, const QString &path, const QString &verificationCode)
{
    const TemplateReadResult layout = TemplateReader::readFile(programFolder() + reportTemplateName(report));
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
