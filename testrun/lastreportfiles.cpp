#include "lastreportfiles.h"

#include "eventpump.h"
#include "singlebytetext.h"

#include <QSaveFile>

namespace {
// A long run's report takes a while to convert; the window keeps answering meanwhile.
constexpr qsizetype LinesBetweenPumps = 2048;

bool saveLines(const QString &fileName, const QStringList &lines)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bytes += toSingleByte(lines.at(i), asciiHighest) + "\r\n";
        if ((i + 1) % LinesBetweenPumps == 0)
            eventPump().processEvents();
    }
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
