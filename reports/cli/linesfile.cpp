#include "linesfile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {
// The offset of the first byte that does not belong to a well-formed UTF-8 sequence.
qsizetype firstInvalidByte(const QByteArray &data)
{
    qsizetype at = 0;
    while (at < data.size()) {
        const auto lead = quint8(data.at(at));
        const int length = lead < 0x80             ? 1
                           : (lead & 0xE0) == 0xC0 ? 2
                           : (lead & 0xF0) == 0xE0 ? 3
                           : (lead & 0xF8) == 0xF0 ? 4
                                                   : 0;
        if (length == 0 || at + length > data.size())
            return at;
        for (int i = 1; i < length; ++i) {
            if ((quint8(data.at(at + i)) & 0xC0) != 0x80)
                return at;
        }
        // Right in shape but not allowed: overlong, a surrogate, beyond U+10FFFF.
        QStringDecoder one(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        one.decode(data.mid(at, length));
        if (one.hasError())
            return at;
        at += length;
    }
    return 0;
}
} // namespace

std::optional<QStringList> readLinesFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return std::nullopt;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return std::nullopt;
    }
    // Bytes that are not UTF-8 (a file saved as Latin-1 or a Windows code page) would print as replacement
    // characters; the file is refused instead, naming the first such byte.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError()) {
        const qsizetype at = firstInvalidByte(data);
        *error = QStringLiteral("Cannot read %1: it is not UTF-8 text (byte 0x%2 at offset %3); convert it to UTF-8 "
                                "first, for example with iconv -f LATIN1 -t UTF-8")
                     .arg(QDir::toNativeSeparators(path))
                     .arg(quint8(data.at(at)), 2, 16, QLatin1Char('0'))
                     .arg(at);
        return std::nullopt;
    }
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}
