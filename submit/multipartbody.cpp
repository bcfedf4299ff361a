#include "multipartbody.h"

#include "zipattachment.h"

#include <QFile>
#include <QHttpPart>
#include <QNetworkRequest>

namespace {
// Names in the table are fixed ASCII; quotes and line breaks are dropped so a name can never end
// its header early.
QByteArray quoted(const QString &text) {
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "").replace('\r', "").replace('\n', "");
    return '"' + bytes + '"';
}

QHttpPart fieldPart(const UploadField &field) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=" + quoted(field.name));
    part.setBody(field.value.toUtf8());
    return part;
}

std::optional<QHttpPart> attachmentPart(const AttachmentItem &item) {
    QFile file(item.orgFile);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    const std::optional<QByteArray> zipped = zipSingleEntry(content, item.sendAs);
    if (!zipped) return std::nullopt;
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   "form-data; name=" + quoted(item.field) + "; filename=" + quoted(item.zip));
    part.setHeader(QNetworkRequest::ContentTypeHeader, "application/zip");
    part.setBody(*zipped);
    return part;
}
} // namespace

std::unique_ptr<QHttpMultiPart> multipartBody(const UploadRequest &request) {
    auto body = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const UploadField &field : request.fields)
        body->append(fieldPart(field));
    for (const AttachmentItem &item : request.attachments) {
        std::optional<QHttpPart> part = attachmentPart(item);
        if (!part) return nullptr;
        body->append(*part);
    }
    return body;
}
