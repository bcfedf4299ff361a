#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A zip archive, in memory, holding content as its one entry nameInZip (deflated). Empty when libzip
// fails.
std::optional<QByteArray> zipSingleEntry(const QByteArray &content, const QString &nameInZip);
