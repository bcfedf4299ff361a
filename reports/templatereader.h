#pragma once

#include "templatereadresult.h"

#include <QByteArray>
#include <QString>

// Reads report templates in the XML structure of .fr3 report definitions: the first page, its title,
// page header, master data, page footer and summary bands and their memo views. Everything else is
// skipped.
class TemplateReader
{
public:
    static constexpr qint64 MaxFileSize = qint64(16) * 1024 * 1024;
    static inline const QString DataSetName = QStringLiteral("StringDS");

    static TemplateReadResult readFile(const QString &path);
    // sourceName stands for the file in messages.
    static TemplateReadResult readBytes(const QByteArray &data, const QString &sourceName);
};
