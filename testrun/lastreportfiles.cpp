#include "lastreportfiles.h"

#include "filereplacement.h"
#include "singlebytetext.h"

#include <QDir>

namespace {
bool saveLines(const QString &fileName, const QStringList &lines, QString *error)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += toSingleByte(line, asciiHighest) + "\r\n";
    QString reason;
    if (replaceFile(fileName, bytes, &reason))
        return true;
    if (error)
        *error = QDir::toNativeSeparators(fileName) + QStringLiteral(": ") + reason;
    return false;
}
} // namespace

bool saveLastReports(const QString &programFolder, const QStringList &verboseLines, const QStringList &terseLines,
                     QString *error)
{
    return saveLines(programFolder + QStringLiteral("lastreport_verbose.txt"), verboseLines, error) &&
           saveLines(programFolder + QStringLiteral("lastreport_terse.txt"), terseLines, error);
}
