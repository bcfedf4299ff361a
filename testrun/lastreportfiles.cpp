#include "lastreportfiles.h"

#include "eventpump.h"
#include "filereplacement.h"
#include "singlebytetext.h"

#include <QDir>

namespace {
// A long run's report takes a while to convert; the window keeps answering meanwhile.
constexpr qsizetype LinesBetweenPumps = 2048;

bool saveLines(const QString &fileName, const QStringList &lines, QString *error)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bytes += toSingleByte(lines.at(i), asciiHighest) + "\r\n";
        if ((i + 1) % LinesBetweenPumps == 0)
            eventPump().processEvents();
    }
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
