#pragma once

#include <QDateTime>
#include <QString>

// The document information dictionary of a PDF.
struct PdfInfo
{
    QString title;
    QString author;
    QString creator;
    QString producer;
    QDateTime created;
};
