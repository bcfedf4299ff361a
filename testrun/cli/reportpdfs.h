#pragma once

#include "testrun/document/reportline.h"

#include <QStringList>

// Prints `lines` through the program folder's template for the report (the built-in layout when it is
// missing or unreadable) into `path`. Empty on success, else the reason.
QString saveReportPdf(Report report, const QStringList &lines, const QString &path, const QString &verificationCode);
