#pragma once

#include "uploadprogress.h"
#include "uploadrequest.h"

#include <QHttpMultiPart>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The multipart/form-data body of a request: each field as a plain part, then each attachment zipped into
// a temporary folder and streamed from its zip file as a file part named by its field with the zip name
// as file name. Memory stays small whatever the files' size. An attachment that cannot be read is left
// out, as a missing file would be, and the others are sent; the request's log records each one left out.
class MultipartBody
{
public:
    // False only when the temporary folder cannot be made.
    bool build(const UploadRequest &request, const UploadProgressHandler &progress);
    QHttpMultiPart *multiPart() const { return m_body.get(); }
    // The files (orgFile) left out of the last build.
    QStringList leftOut() const { return m_leftOut; }

private:
    void leaveOut(const UploadRequest &request, const AttachmentItem &item, const QString &reason);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QHttpMultiPart> m_body;
    QStringList m_leftOut;
};
