#include "lastreportfiles.h"

#include "singlebytetext.h"

#include <QSaveFile>

namespace {
bool saveLines(const QString &fileName, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += toSingleByte(line, asciiHighest) + "\r\n";
    // Written aside and moved into place, so a failed write leaves the previous file whole.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}
} // namespace

bool saveLastReports(const QString &programFolder, const QStringList &verboseLines, const QStringList &terseLines)
{
    return saveLines(programFolder + QStringLiteral("lastreport_verbose.txt"), verboseLines) &&
           saveLines(programFolder + QStringLiteral("lastreport_terse.txt"), terseLines);
}
