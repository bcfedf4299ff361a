/*
 * Assembles the multipart body: field parts first, then each openable attachment zipped into a
 * temporary folder and streamed as a file part. build tests every file for opening before zipping
 * any, so entries written by leaveOut reach log.txt before that file is itself zipped and sent.
 * The temporary folder and the zip files, children of the QHttpMultiPart, must outlive the upload,
 * so both stay owned by this object.
 */
#include "multipartbody.h"

#include "core/eventlog.h"
#include "zipattachment.h"

#include <QDir>
#include <QFile>
#include <QHttpPart>
#include <QNetworkRequest>

namespace {
// Names in the table are fixed ASCII; quotes and line breaks are dropped so a name can never end
// its header early.
QByteArray quoted(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "").replace('\r', "").replace('\n', "");
    return '"' + bytes + '"';
}

QHttpPart fieldPart(const UploadField &field)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=" + quoted(field.name));
    part.setBody(field.value.toUtf8());
    return part;
}

QHttpPart attachmentPart(const AttachmentItem &item, QIODevice *zip)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   "form-data; name=" + quoted(item.field) + "; filename=" + quoted(item.zip));
    part.setHeader(QNetworkRequest::ContentTypeHeader, "application/zip");
    part.setBodyDevice(zip);
    return part;
}

int percentOf(qint64 done, qint64 total)
{
    // Clamps at 100 and treats a zero or unknown total as done: 50 of 200 gives 25, 300 of 200
    // gives 100, anything of 0 gives 100.
    return total <= 0 ? 100 : int(qMin<qint64>(100, done * 100 / total));
}
} // namespace

void MultipartBody::leaveOut(const UploadRequest &request, const AttachmentItem &item, const QString &reason)
{
    m_leftOut << item.orgFile;
    if (!request.logFile.isEmpty())
        EventLog(request.logFile)
            .append("Log submission: %s left out, %s\r\n\r\n", {QDir::toNativeSeparators(item.orgFile), reason});
}

bool MultipartBody::build(const UploadRequest &request, const UploadProgressHandler &progress)
{
    m_leftOut.clear();
    // Rebuilt on every call, which frees the previous body with its zip files and replaces the
    // previous temporary folder.
    m_body = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid())
        return false;
    for (const UploadField &field : request.fields)
        m_body->append(fieldPart(field));

    // Files that cannot even be opened are recorded before any is zipped, so the log sent names them.
    QList<AttachmentItem> readable;
    for (const AttachmentItem &item : request.attachments) {
        // Opened only as a test and closed at the end of the iteration; zipping opens the file
        // again.
        QFile file(item.orgFile);
        if (file.open(QIODevice::ReadOnly))
            readable << item;
        else
            leaveOut(request, item, file.errorString());
    }
    for (const AttachmentItem &item : readable) {
        const QString zipPath = m_folder->filePath(item.zip);
        const ZipProgress zipping = [&](qint64 done, qint64 total) {
            if (progress)
                progress({UploadProgress::Zipping, item.sendAs, percentOf(done, total)});
        };
        QString reason;
        if (!zipFileAsSingleEntry(item.orgFile, item.sendAs, zipPath, zipping, &reason)) {
            leaveOut(request, item, reason);
            continue;
        }
        // Parented to the multipart so it is closed and freed together with the body.
        auto *zip = new QFile(zipPath, m_body.get());
        if (!zip->open(QIODevice::ReadOnly)) {
            leaveOut(request, item, zip->errorString());
            continue;
        }
        m_body->append(attachmentPart(item, zip));
    }
    return true;
}
