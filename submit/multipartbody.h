#pragma once

#include "uploadrequest.h"

#include <QHttpMultiPart>

#include <memory>

// The multipart/form-data body of a request: each field as a plain part, then each attachment read
// from disk, zipped, and sent as a file part named by its field with the zip name as file name.
// Null when an attachment cannot be read or zipped: a partial submission would pass for a whole one.
std::unique_ptr<QHttpMultiPart> multipartBody(const UploadRequest &request);
