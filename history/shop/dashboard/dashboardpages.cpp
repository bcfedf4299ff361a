/*
 * Builds the dashboard's HTML from figures and records already read, escaping every value it
 * inserts. shopPageHtml strings together a line naming the filter, the yield table, the Pareto
 * chart with its table, and the bench table. The chart's bars and the Pareto table's first cells
 * both link to /failed with the page's filter items. Run lists link each run to /run and each
 * serial number to /unit. The run page lists the run's facts, embeds the checks-by-laps SVG when
 * one is drawn, and shows both reports.
 */
#include "dashboardpages.h"

#include "dashboardhtml.h"
#include "history/record/historyoverview.h"
#include "overview/gridpicture.h"

namespace {
// Chart geometry in SVG units: the y axis stands at ChartLeft, and the plot runs from ChartTop
// down to ChartTop + ChartHeight. Bars are BarWidth wide with BarGap between them.
constexpr int BarWidth = 36;
constexpr int BarGap = 8;
constexpr int ChartHeight = 200;
constexpr int ChartTop = 10;
constexpr int ChartLeft = 40;

// One decimal for coordinates and percentages, e.g. 73.333 gives "73.3".
QString number(double value)
{
    return QString::number(value, 'f', 1);
}

QString unitLink(const QString &model, const QString &serial)
{
    return dashboardLink(QStringLiteral("/unit"),
                         {{QStringLiteral("model"), model}, {QStringLiteral("serial"), serial}});
}
} // namespace

QString figureTableHtml(const FigureTable &table, const std::function<QString(int)> &rowLink)
{
    QString html = QStringLiteral("<table><tr>");
    for (const FigureTable::Column &column : table.columns)
        html += QStringLiteral("<th>%1</th>").arg(htmlEscaped(column.title));
    html += QStringLiteral("</tr>\n");
    for (int row = 0; row < table.rows.size(); ++row) {
        html += QStringLiteral("<tr>");
        for (int column = 0; column < table.columns.size(); ++column) {
            QString cell = htmlEscaped(figureCellText(table, row, column));
            // Only the first column can link, and only when rowLink is given and returns non-empty
            // text for that row.
            const QString link = column == 0 && rowLink ? rowLink(row) : QString();
            if (!link.isEmpty())
                cell = QStringLiteral("<a href=\"%1\">%2</a>").arg(htmlEscaped(link), cell);
            // Each cell carries its column's key in data-key, escaped like the rest.
            html += QStringLiteral("<td data-key=\"%1\">%2</td>").arg(htmlEscaped(table.columns.at(column).key), cell);
        }
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}

QString paretoRunsLink(int command, const QueryItems &filter)
{
    // The command comes first, then the filter's items in their order, e.g. command 12 under
    // model=M gives "/failed?command=12&model=M".
    return dashboardLink(QStringLiteral("/failed"),
                         QueryItems{{QStringLiteral("command"), QString::number(command)}} + filter);
}

QString paretoSvg(const QList<ParetoRow> &pareto, const QueryItems &filter)
{
    // Room for the axis and one gap per bar plus a closing gap, e.g. three bars: 40 + 3 * 44 + 8 =
    // 180. The last bar then ends at 172.
    const int width = ChartLeft + int(pareto.size()) * (BarWidth + BarGap) + BarGap;
    const int bottom = ChartTop + ChartHeight;
    // The height adds 40 below the plot for the command numbers drawn at bottom + 14.
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" role=\"img\" "
                                 "aria-label=\"Failures by check\">")
                      .arg(width)
                      .arg(bottom + 40);
    svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" stroke=\"#444\"/>")
               .arg(ChartLeft)
               .arg(ChartTop)
               .arg(bottom);
    svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#444\"/>")
               .arg(ChartLeft)
               .arg(bottom)
               .arg(width);
    // Axis labels at 0, 50 and 100 percent; with bottom at 210, the 50% label sits at 210 - 100 +
    // 4 = 114, the 4 lowering the text onto its mark.
    for (const int percent : {0, 50, 100})
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"10\" text-anchor=\"end\">%3%</text>")
                   .arg(ChartLeft - 4)
                   .arg(bottom - ChartHeight * percent / 100 + 4)
                   .arg(percent);
    QString cumulative;
    for (int i = 0; i < pareto.size(); ++i) {
        const ParetoRow &row = pareto.at(i);
        const int x = ChartLeft + BarGap + i * (BarWidth + BarGap);
        // share is a fraction of all failed verdicts, so 0.25 gives a bar 50 high whose top is at
        // 160.
        const double height = row.share * ChartHeight;
        // One pass: a value holding "%1" must not take a later argument.
        svg += QStringLiteral("<a href=\"%1\"><rect class=\"bar\" data-command=\"%2\" data-verdicts=\"%3\" x=\"%4\" "
                              "y=\"%5\" width=\"%6\" height=\"%7\" fill=\"#c0392b\"><title>%8: %9 failed verdicts, "
                              "%10%</title></rect></a>")
                   .arg(htmlEscaped(paretoRunsLink(row.command, filter)), QString::number(row.command),
                        QString::number(row.failedVerdicts), QString::number(x), number(bottom - height),
                        QString::number(BarWidth), number(height), htmlEscaped(row.name),
                        QString::number(row.failedVerdicts), number(row.share * 100));
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"10\" text-anchor=\"middle\">%3</text>")
                   .arg(x + BarWidth / 2)
                   .arg(bottom + 14)
                   .arg(row.command);
        // Each point sits over its bar's centre, at the height of the cumulative share; the
        // trailing space is trimmed before use.
        cumulative +=
            QStringLiteral("%1,%2 ").arg(x + BarWidth / 2).arg(number(bottom - row.cumulativeShare * ChartHeight));
    }
    // With no rows there is no polyline, only the axes and their labels.
    if (!cumulative.isEmpty())
        svg += QStringLiteral("<polyline points=\"%1\" fill=\"none\" stroke=\"#2c3e50\"/>").arg(cumulative.trimmed());
    return svg + QStringLiteral("</svg>\n");
}

QString shopPageHtml(const YieldFigures &yield, const QList<ParetoRow> &pareto, const QList<BenchRow> &benches,
                     const QueryItems &filter)
{
    QString body;
    // The filter line appears only when some filter item was given, and it links back to the
    // unfiltered page.
    if (!filter.isEmpty()) {
        QStringList given;
        for (const auto &[name, value] : filter)
            given << htmlEscaped(name) + QStringLiteral(" <b>") + htmlEscaped(value) + QStringLiteral("</b>");
        body += QStringLiteral("<p id=\"filter\">") + given.join(QStringLiteral(", ")) +
                QStringLiteral(" (<a href=\"/\">all runs</a>)</p>\n");
    }
    body += QStringLiteral("<h2>Yield</h2>\n<div id=\"yield\">") + figureTableHtml(yieldTable(yield)) +
            QStringLiteral("</div>\n<h2>Failures by check</h2>\n<div id=\"pareto\">") + paretoSvg(pareto, filter);
    // The Pareto table's first cells link to the same run lists as the bars. The lambda holds
    // pareto and filter by reference, and figureTableHtml calls it only within this statement.
    body +=
        figureTableHtml(paretoTable(pareto), [&](int row) { return paretoRunsLink(pareto.at(row).command, filter); });
    body += QStringLiteral("</div>\n<h2>Benches</h2>\n<div id=\"benches\">") + figureTableHtml(benchTable(benches)) +
            QStringLiteral("</div>\n");
    return htmlPage(QStringLiteral("Shop"), body);
}

QString runListPageHtml(const QString &title, const QList<RunSummary> &runs)
{
    QString body = QStringLiteral("<table id=\"runs\"><tr><th>Started (UTC)</th><th>Model</th><th>Serial number</th>"
                                  "<th>Type</th><th>Laps</th><th>Failures</th><th>Outcome</th><th>Bench</th></tr>\n");
    for (const RunSummary &run : runs) {
        // All ten values go in one arg call, so a model or serial number holding "%3" is not
        // filled in again. Start times are shown in UTC as ISO text.
        body += QStringLiteral("<tr><td><a href=\"%1\">%2</a></td><td>%3</td><td><a href=\"%4\">%5</a></td><td>%6</td>"
                               "<td>%7</td><td>%8</td><td>%9</td><td>%10</td></tr>\n")
                    .arg(htmlEscaped(dashboardLink(QStringLiteral("/run"), {{QStringLiteral("id"), run.runId}})),
                         htmlEscaped(run.startedAt.toUTC().toString(Qt::ISODate)), htmlEscaped(run.model),
                         htmlEscaped(unitLink(run.model, run.serialNumber)), htmlEscaped(run.serialNumber),
                         htmlEscaped(testTypeName(run.certification)), QString::number(run.laps),
                         QString::number(run.failures), htmlEscaped(outcomeName(run.outcome)), htmlEscaped(run.bench));
    }
    return htmlPage(title, body + QStringLiteral("</table>\n"));
}

QString checksByLapsSvg(const RunRecord &record)
{
    // The grid is built from the record's results and its lap count, then drawn by gridSvg.
    const QByteArray svg = gridSvg(CheckGrid::fromResults(recordedResults(record), record.laps));
    // Inline in the page: the document's own XML declaration has no place in HTML.
    const qsizetype start = svg.indexOf("<svg");
    // Output with no "<svg", an empty one included, gives an empty string, which runPageHtml takes
    // as no picture.
    return start < 0 ? QString() : QString::fromUtf8(svg.mid(start));
}

QString runPageHtml(const RunRecord &record)
{
    // The facts are shown in this order, each label and value escaped in the loop below.
    const QList<std::pair<QString, QString>> facts = {
        {QStringLiteral("Model"), record.model},
        {QStringLiteral("Serial number"), record.serialNumber},
        {QStringLiteral("Manufacturer"), record.manufacturer},
        {QStringLiteral("Agency"), record.agency},
        {QStringLiteral("Type"), testTypeName(record.certification)},
        {QStringLiteral("Outcome"), outcomeName(record.outcome)},
        {QStringLiteral("Started (UTC)"), record.startedAt.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("Bench"), record.bench},
        {QStringLiteral("Tester"), record.testerSerial},
        {QStringLiteral("Tested by"), record.testedBy},
    };
    QString body = QStringLiteral("<table id=\"facts\">");
    for (const auto &[label, value] : facts)
        body += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>").arg(htmlEscaped(label), htmlEscaped(value));
    body += QStringLiteral("</table>\n<p><a href=\"%1\">All runs of this unit</a></p>\n")
                .arg(htmlEscaped(unitLink(record.model, record.serialNumber)));
    const QString picture = checksByLapsSvg(record);
    // The picture is inserted as markup, not escaped.
    if (!picture.isEmpty())
        body += QStringLiteral("<h2>Checks by laps</h2>\n") + picture;
    // The reports are UTF-8 bytes shown escaped inside pre, so their line breaks and spacing stay.
    body += QStringLiteral("<h2>Terse report</h2>\n<pre id=\"terse\">%1</pre>\n<h2>Verbose report</h2>\n"
                           "<pre id=\"verbose\">%2</pre>\n")
                .arg(htmlEscaped(QString::fromUtf8(record.terseReport)),
                     htmlEscaped(QString::fromUtf8(record.verboseReport)));
    // The run id reaches the title unescaped here; htmlPage escapes it.
    return htmlPage(QStringLiteral("Run ") + record.runId, body);
}
