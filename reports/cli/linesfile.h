#pragma once

#include <QStringList>

#include <optional>

// The lines of a report stored as text: LF or CR LF line ends, UTF-8 (plain ASCII in practice; a leading byte
// order mark is dropped). A final line end does not start another line. Empty with `error` set when the file
// cannot be read or is not UTF-8.
std::optional<QStringList> readLinesFile(const QString &path, QString *error);
