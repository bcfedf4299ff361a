#pragma once

#include "testrun/document/reportline.h"

#include <QDateTime>
#include <QString>

// The template in the program folder that a report is saved as PDF through.
QString reportTemplateName(Report report);

// The name Save proposes for a report: "SN_" + serial number + "_" + the time in the file-name picture of the
// report format + "_verbose.pdf" or "_terse.pdf". The window and veko5000-run both name their PDFs so.
QString proposedPdfName(Report report, const QString &serialNumber, int dateFormatIndex, int timeFormatIndex,
                        const QDateTime &now);
