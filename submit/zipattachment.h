#pragma once

#include <QString>

#include <functional>

// Called after every chunk read while zipping: bytes read so far and the file's size when zipping began.
using ZipProgress = std::function<void(qint64 done, qint64 total)>;

// Writes a new zip archive at archivePath holding the file source as its one entry nameInZip (deflated).
// The file is read in 64 KiB chunks, so memory stays small whatever its size; window messages are pumped
// after each chunk. False, with error naming the reason, when the file cannot be read or the archive not
// written; a partial archive is then removed.
bool zipFileAsSingleEntry(const QString &source, const QString &nameInZip, const QString &archivePath,
                          const ZipProgress &progress, QString *error);
