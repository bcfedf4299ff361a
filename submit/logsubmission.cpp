/*
 * Builds the request for one log submission from a fixed table of program files, taking only those
 * present in the folder, each to be sent zipped under its own field name, followed by the Subject
 * and OSType fields.
 */
#include "logsubmission.h"

#include <QFileInfo>

namespace {
struct AttachmentRow
{
    const char *file;
    const char *zip;
    const char *field;
};

const AttachmentRow attachmentTable[] = {
    {"log.txt", "log.zip", "Log"},
    {"log_old.txt", "log_old.zip", "Log_old"},
    {"settings.txt", "settings.zip", "Settings"},
    {"lastreport_terse.txt", "lastreport_terse.zip", "Lastreport_terse"},
    {"lastreport_verbose.txt", "lastreport_verbose.zip", "Lastreport_verbose"},
};
} // namespace

UploadRequest logSubmissionRequest(const QString &folder, const QString &subject, const QString &osType)
{
    UploadRequest request;
    for (const AttachmentRow &row : attachmentTable) {
        const QString orgFile = folder + QLatin1String(row.file);
        // A missing file, or a directory of that name, is skipped without a trace; only files
        // present but unreadable are recorded later, when the body is built.
        if (!QFileInfo(orgFile).isFile())
            continue;
        request.attachments.append(
            {orgFile, QLatin1String(row.file), QLatin1String(row.zip), QLatin1String(row.field)});
    }
    request.fields.append({QStringLiteral("Subject"), subject});
    request.fields.append({QStringLiteral("OSType"), osType});
    request.logFile = folder + QStringLiteral("log.txt");
    return request;
}
