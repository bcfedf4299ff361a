#pragma once

#include "testrun/document/reportline.h"

#include <QDateTime>
#include <QStringList>

// The name the window's Save proposes for a report: "SN_" + serial number + "_" + the time in the file-name
// picture of the report format + "_verbose.pdf" or "_terse.pdf".
QString proposedPdfName(Report report, const QString &serialNumber, int dateFormatIndex, int timeFormatIndex,
                        const QDateTime &now);

// Prints `lines` through the program folder's template for the report (the built-in layout when it is
// missing or unreadable) into `path`. Empty on success, else the reason.
QString saveReportPdf(Report report, const QStringList &lines, const QString &path, const QString &verificationCode);
