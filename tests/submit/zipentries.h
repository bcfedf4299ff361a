#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct ZipEntry
{
    QString name;
    QByteArray content;
};

// Every entry of an in-memory zip archive; empty when the bytes are not a readable archive.
std::optional<QList<ZipEntry>> unzipEntries(const QByteArray &archive);
