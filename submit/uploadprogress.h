#pragma once

#include <QString>

#include <functional>

// How far a log submission has come: zipping one file, then sending the request.
struct UploadProgress
{
    enum Stage { Zipping, Sending };
    Stage stage = Zipping;
    QString file; // the file being zipped (its name as sent); empty while sending
    int percent = 0;
};

using UploadProgressHandler = std::function<void(const UploadProgress &)>;
