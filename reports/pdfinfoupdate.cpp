/*
 * Appends a new information dictionary to a finished PDF as an incremental update, leaving the
 * existing bytes as they are. build reads the last startxref offset, and the /Size and /Root of
 * the last trailer, from the tail. It writes the dictionary as object number /Size, then a
 * one-entry cross-reference section and a trailer. That trailer keeps the root, points /Info at
 * the new object and chains /Prev to the old cross-reference. Text goes out as hex UTF-16BE
 * strings and the date in PDF date form.
 */
#include "pdfinfoupdate.h"

#include <QRegularExpression>

namespace {
// UTF-16BE with a byte-order mark: valid for any text.
QByteArray textString(const QString &text)
{
    // Each UTF-16 code unit becomes four upper-case hex digits, so "A" gives <FEFF0041>;
    // characters outside the BMP pass through as their two surrogate units.
    QByteArray out = "<FEFF";
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

QByteArray dateString(const QDateTime &time)
{
    // The sign is taken apart from the magnitude; an offset of 5400 seconds gives 90 minutes,
    // written +01'30'.
    const int offsetMinutes = time.offsetFromUtc() / 60;
    const char sign = offsetMinutes < 0 ? '-' : '+';
    const int absolute = std::abs(offsetMinutes);
    return "(D:" + time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + sign +
           QByteArray::number(absolute / 60).rightJustified(2, '0') + '\'' +
           QByteArray::number(absolute % 60).rightJustified(2, '0') + "')";
}

std::optional<qint64> lastNumberAfter(const QByteArray &text, const char *keyword)
{
    // The last occurrence is taken, so the newest startxref or /Size wins. At most 64 bytes after
    // the keyword are searched, for leading whitespace and then digits.
    const qsizetype at = text.lastIndexOf(keyword);
    if (at < 0)
        return std::nullopt;
    const QRegularExpression number(QStringLiteral("^\\s*(\\d+)"));
    const auto match = number.match(QString::fromLatin1(text.mid(at + qsizetype(qstrlen(keyword)), 64)));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}
} // namespace

QByteArray PdfInfoUpdate::dictionary(const PdfInfo &info)
{
    QByteArray dictionary = "<<\n";
    // Only the title is left out when empty; the other entries are always written, even as empty
    // strings.
    if (!info.title.isEmpty())
        dictionary += "/Title " + textString(info.title) + '\n';
    dictionary += "/Author " + textString(info.author) + '\n';
    dictionary += "/Creator " + textString(info.creator) + '\n';
    dictionary += "/Producer " + textString(info.producer) + '\n';
    dictionary += "/CreationDate " + dateString(info.created) + '\n';
    return dictionary + ">>";
}

std::optional<QByteArray> PdfInfoUpdate::build(const QByteArray &tail, qint64 fileSize, const PdfInfo &info)
{
    // Both the final startxref and a trailer keyword must lie inside the tail, or no update is
    // built.
    const std::optional<qint64> previousXref = lastNumberAfter(tail, "startxref");
    const qsizetype trailerAt = tail.lastIndexOf("trailer");
    if (!previousXref || trailerAt < 0)
        return std::nullopt;
    const QByteArray trailer = tail.mid(trailerAt);
    // /Size is looked for only from the last trailer on, so an earlier trailer's value is never
    // used.
    const std::optional<qint64> size = lastNumberAfter(trailer, "/Size");
    const QRegularExpression rootPattern(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    const auto root = rootPattern.match(QString::fromLatin1(trailer));
    if (!size || !root.hasMatch())
        return std::nullopt;

    // The new object takes number /Size, the first unused one, and the new trailer's /Size is one
    // more.
    const qint64 object = *size;
    const QByteArray dictionary =
        QByteArray::number(object) + " 0 obj\n" + PdfInfoUpdate::dictionary(info) + "\nendobj\n";

    // A newline first, in case the file does not end with one.
    const qint64 objectOffset = fileSize + 1;
    // Offsets count bytes and the dictionary is pure ASCII, so its size is exact: with fileSize
    // 1000 the object starts at 1001 and a 200-byte object puts the xref at 1201.
    const qint64 xrefOffset = objectOffset + dictionary.size();
    QByteArray update = '\n' + dictionary;
    update += "xref\n" + QByteArray::number(object) + " 1\n";
    // The entry is exactly 20 bytes: ten-digit offset, space, five-digit generation, space, n,
    // space, newline.
    update += QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n \n";
    update += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " + root.captured(1).toLatin1() +
              "\n/Info " + QByteArray::number(object) + " 0 R\n/Prev " + QByteArray::number(*previousXref) +
              "\n>>\nstartxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return update;
}
