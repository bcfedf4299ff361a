#include "lastreportfiles.h"

#include "core/eventpump.h"
#include "core/filereplacement.h"
#include "core/pumpedjob.h"
#include "core/singlebytetext.h"

#include <QDir>

#include <algorithm>

namespace {
constexpr qsizetype LinesBetweenPumps = 2048;

bool isAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Every character past ASCII becomes '?', line by line; a long run's report takes a while to convert, and the
// window keeps answering meanwhile.
QByteArray asciiText(QByteArrayView text)
{
    static constexpr QByteArrayView lineEnd("\r\n");
    QByteArray bytes;
    qsizetype lines = 0;
    for (qsizetype from = 0; from < text.size();) {
        qsizetype end = text.indexOf(lineEnd, from);
        if (end < 0)
            end = text.size();
        bytes += toSingleByte(QString::fromUtf8(text.sliced(from, end - from)), asciiHighest);
        bytes += lineEnd;
        from = end + lineEnd.size();
        if (++lines % LinesBetweenPumps == 0)
            eventPump().processEvents();
    }
    return bytes;
}

bool saveText(const QString &fileName, const QByteArray &text, QString *error)
{
    // A report in plain ASCII, as the tester writes it, is its own file: no copy is made.
    const QByteArray content = isAscii(text) ? text : asciiText(text);
    // The file reaches the disk before it replaces the old one, a moment for a long run's report: the window
    // keeps answering meanwhile.
    QString reason;
    if (runWhilePumping([&] { return replaceFile(fileName, content, &reason); }))
        return true;
    if (error)
        *error = QDir::toNativeSeparators(fileName) + QStringLiteral(": ") + reason;
    return false;
}
} // namespace

bool saveLastReports(const QString &programFolder, const QByteArray &verboseText, const QByteArray &terseText,
                     QString *error)
{
    return saveText(programFolder + QStringLiteral("lastreport_verbose.txt"), verboseText, error) &&
           saveText(programFolder + QStringLiteral("lastreport_terse.txt"), terseText, error);
}
