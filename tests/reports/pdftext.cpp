/*
 * Runs poppler's command-line tools on a PDF and turns their output into page strings, pdfinfo
 * fields, de-indented rows and word boxes for tests to compare. Every function that reads a file
 * goes through the local run helper, so a tool that fails or times out gives an empty result
 * instead of an error. rows takes one page string from pages or plainPages, not a path.
 */
#include "pdftext.h"

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {
// Gives the program's standard output decoded as UTF-8, or an empty string when it runs longer
// than 60 s or exits with a nonzero code.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}
} // namespace

QStringList PdfText::pages(const QString &pdfPath)
{
    // Splitting on form feeds gives one piece per page plus a trailing empty piece: "a\fb\f" gives
    // "a", "b", "". When pdftotext fails, the empty output splits into one empty piece, which the
    // next step removes, so the list comes back empty.
    QStringList pages = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-fixed"),
                                                          QStringLiteral("5.85"), pdfPath, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    // pdftotext ends every page with a form feed.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QStringList PdfText::plainPages(const QString &pdfPath)
{
    QStringList pages = run(QStringLiteral("pdftotext"), {pdfPath, QStringLiteral("-")}).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString PdfText::info(const QString &pdfPath, const QString &field)
{
    const QString text = run(QStringLiteral("pdfinfo"), {pdfPath});
    // The field is escaped so it is matched literally, and MultilineOption lets ^ and $ match at
    // each line of the pdfinfo output. With no matching line, captured(1) is empty.
    const QRegularExpression pattern(QStringLiteral("^%1:\\s*(.*)$").arg(QRegularExpression::escape(field)),
                                     QRegularExpression::MultilineOption);
    return pattern.match(text).captured(1).trimmed();
}

QStringList PdfText::rows(const QString &page)
{
    // indent ends up as the smallest column of the first non-whitespace character over all kept
    // rows. For example, "   ab" and "     c" give indent 3, which turns them into "ab" and "  c".
    // Blank rows are dropped, and indent stays -1 only when no row is kept.
    static const QRegularExpression firstInk(QStringLiteral("\\S"));
    QStringList rows;
    qsizetype indent = -1;
    for (const QString &row : page.split(QLatin1Char('\n'))) {
        const qsizetype ink = row.indexOf(firstInk);
        if (ink < 0)
            continue;
        indent = indent < 0 ? ink : std::min(indent, ink);
        rows.append(row);
    }
    for (QString &row : rows) {
        row.remove(0, indent);
        // Only trailing spaces are chopped; tabs and other whitespace stay.
        while (row.endsWith(QLatin1Char(' ')))
            row.chop(1);
    }
    return rows;
}

QList<PdfText::Word> PdfText::words(const QString &pdfPath)
{
    QXmlStreamReader xml(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")}));
    QList<Word> words;
    // Starts at -1 because each <page> start element increments it before its words, so words on
    // the first page get 0.
    int page = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
            continue;
        }
        if (xml.name() != QLatin1String("word"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const auto at = [&](const char *name) { return a.value(QLatin1String(name)).toDouble(); };
        const QRectF box(QPointF(at("xMin"), at("yMin")), QPointF(at("xMax"), at("yMax")));
        // readElementText consumes the word element's text, and the box spans from the xMin/yMin
        // corner to the xMax/yMax corner.
        words.append(Word{page, xml.readElementText(), box});
    }
    return words;
}
