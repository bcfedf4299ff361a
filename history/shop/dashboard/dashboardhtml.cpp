/*
 * Turns text into HTML text, wraps a body in a fixed page with an inline style sheet and a link
 * home, and builds query links. htmlPage escapes only the title, so the body's parts must already
 * have passed through htmlEscaped.
 */
#include "dashboardhtml.h"

#include <QUrl>

QString htmlEscaped(const QString &text)
{
    QString escaped;
    // The reservation is only a lower bound: each escaped character grows the result by up to five
    // characters, e.g. "<" becomes "&lt;".
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            escaped += QLatin1String("&amp;");
            break;
        case '<':
            escaped += QLatin1String("&lt;");
            break;
        case '>':
            escaped += QLatin1String("&gt;");
            break;
        case '"':
            escaped += QLatin1String("&quot;");
            break;
        case '\'':
            escaped += QLatin1String("&#39;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString htmlPage(const QString &title, const QString &body)
{
    // Both placeholders are filled in one arg call, so a title or body holding "%2" is not filled
    // in again.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"/>"
                          "<title>%1</title><style>"
                          "body{font-family:sans-serif;margin:1em 2em;color:#222}"
                          "table{border-collapse:collapse;margin:0.5em 0 1.5em}"
                          "th,td{border:1px solid #bbb;padding:2px 8px;text-align:right}"
                          "th:first-child,td:first-child{text-align:left}"
                          "pre{background:#f4f4f4;padding:0.5em;overflow:auto}"
                          "</style></head><body><nav><a href=\"/\">Shop</a></nav><h1>%1</h1>\n%2</body></html>\n")
        .arg(htmlEscaped(title), body);
}

QString dashboardLink(const QString &path, const QList<std::pair<QString, QString>> &query)
{
    QString link = path;
    QChar separator = QLatin1Char('?');
    for (const auto &[key, value] : query) {
        // Only values are percent-encoded and keys are appended as given, e.g. ("/unit",
        // {{"model", "A B"}}) gives "/unit?model=A%20B".
        link += separator + key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
        separator = QLatin1Char('&');
    }
    return link;
}
