#pragma once

#include "pdfinfo.h"

#include <QByteArray>

#include <optional>

// Builds an incremental update that gives a finished PDF a new information dictionary (the PDF engine
// writes no author). `tail` holds the last bytes of the file, with its trailer; `fileSize` is its length.
// Empty when the tail holds no usable trailer.
class PdfInfoUpdate
{
public:
    static std::optional<QByteArray> build(const QByteArray &tail, qint64 fileSize, const PdfInfo &info);
    // The information dictionary itself, from << to >>.
    static QByteArray dictionary(const PdfInfo &info);
};
