#pragma once

#include "renderprogress.h"
#include "reportlayout.h"

#include <QDateTime>
#include <QStringList>

struct RenderOptions
{
    // Records drawn so far; called at least every 256 records and every few tens of milliseconds.
    RenderProgress progress;
    // Records counted so far by the passes that count the pages, before anything is drawn; as often.
    RenderProgress counting;
    // Printed by [Date] and [Time]; the current time when invalid.
    QDateTime printTime;
    QString title;
    // Printed by [VerificationCode] and drawn as a QR code in the template's picture named VerificationCode.
    QString verificationCode;
};

struct RenderResult
{
    bool ok = false;
    // Names the target file and the reason; empty on success.
    QString error;
    int pageCount = 0;
};

// Writes `lines`, one record each, as a PDF laid out by `layout`. The target is replaced only when the
// whole PDF is written; on any failure it is left as it was and no partial file remains. A layout that
// would need more than a few pages per record is refused before anything is drawn. Needs a
// QGuiApplication (fonts).
RenderResult renderReport(const ReportLayout &layout, const QStringList &lines, const QString &pdfPath,
                          const RenderOptions &options = {});
