#include "multipartform.h"

#include <QRegularExpression>

namespace {
QByteArray parameter(const QByteArray &header, const char *name)
{
    const QRegularExpression pattern(QStringLiteral("(?:^|;)\\s*%1=\"([^\"]*)\"").arg(QLatin1String(name)));
    return pattern.match(QString::fromUtf8(header)).captured(1).toUtf8();
}

std::optional<FormPart> parsePart(const QByteArray &part)
{
    const qsizetype headerEnd = part.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    FormPart parsed;
    for (const QByteArray &line : part.left(headerEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            return std::nullopt;
        const QByteArray key = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (key == "content-disposition") {
            if (!value.startsWith("form-data"))
                return std::nullopt;
            parsed.name = parameter(value, "name");
            parsed.fileName = parameter(value, "filename");
        } else if (key == "content-type") {
            parsed.contentType = value;
        }
    }
    parsed.body = part.mid(headerEnd + 4);
    return parsed;
}
} // namespace

std::optional<QList<FormPart>> parseMultipartForm(const QByteArray &contentType, const QByteArray &body)
{
    if (!contentType.startsWith("multipart/form-data"))
        return std::nullopt;
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return std::nullopt;
    QByteArray boundary = contentType.mid(at + 9);
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    if (!body.startsWith(delimiter))
        return std::nullopt;

    QList<FormPart> parts;
    qsizetype pos = delimiter.size();
    while (!body.mid(pos, 2).startsWith("--")) {
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype end = body.indexOf("\r\n" + delimiter, pos);
        if (end < 0)
            return std::nullopt;
        const std::optional<FormPart> part = parsePart(body.mid(pos, end - pos));
        if (!part)
            return std::nullopt;
        parts.append(*part);
        pos = end + 2 + delimiter.size();
    }
    return parts;
}
