/*
 * Builds a FigureTable of typed columns and rows of QVariants from the yield, Pareto and bench
 * figures, then writes any such table as aligned text, CSV or JSON. Each builder sets the column
 * list and appends one QVariantList per figure row in the columns' order, so a row's i-th value is
 * always read with column i's kind. cellText is the one place a value becomes text: the text
 * writer and figureCellText ask it for the form for people, CSV for the plain form. JSON skips it
 * and keeps the values themselves.
 */
#include "shopfigurestable.h"

#include "history/record/historyexport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace {
using Kind = FigureTable::Kind;

// The column's kind picks the form. A Ratio of 0.8437 is "84.4%" for people and "0.8437" in CSV; a
// Number of 1.23456 is "1.235" in both, with four significant digits.
QString cellText(const QVariant &value, Kind kind, bool forPeople)
{
    switch (kind) {
    case Kind::Ratio:
        return forPeople ? QString::number(value.toDouble() * 100, 'f', 1) + QLatin1Char('%')
                         : QString::number(value.toDouble(), 'f', 4);
    case Kind::Number:
        return QString::number(value.toDouble(), 'g', 4);
    case Kind::Flag:
        // A true flag is "*" for people and "yes" in CSV; a false one is empty for people and "no"
        // in CSV.
        return value.toBool() ? (forPeople ? QStringLiteral("*") : QStringLiteral("yes"))
                              : (forPeople ? QString() : QStringLiteral("no"));
    case Kind::Count:
    case Kind::Text:
        break;
    }
    // Counts and text take the variant's own text, so an invalid variant gives an empty cell.
    return value.toString();
}

QVariantList yieldRow(const QString &week, const YieldRow &row)
{
    // The values in the order of yieldTable's columns; the three ratios come from YieldRow, which
    // gives 0 for a row without units.
    return {week,
            row.unitsCertified,
            row.firstPassUnits,
            row.firstPassYield(),
            row.finalPassUnits,
            row.finalYield(),
            row.certifications,
            row.retestsPerUnit()};
}
} // namespace

QString figureCellText(const FigureTable &table, int row, int column)
{
    // value() on the row gives an invalid variant, and so an empty cell, for a column past the
    // row's end; at() needs the row and column in range.
    return cellText(table.rows.at(row).value(column), table.columns.at(column).kind, true);
}

FigureTable yieldTable(const YieldFigures &figures)
{
    FigureTable table;
    table.columns = {{QStringLiteral("week"), QStringLiteral("Week"), Kind::Text},
                     {QStringLiteral("unitsCertified"), QStringLiteral("Units"), Kind::Count},
                     {QStringLiteral("firstPassUnits"), QStringLiteral("First Pass"), Kind::Count},
                     {QStringLiteral("firstPassYield"), QStringLiteral("First-Pass Yield"), Kind::Ratio},
                     {QStringLiteral("finalPassUnits"), QStringLiteral("Final Pass"), Kind::Count},
                     {QStringLiteral("finalYield"), QStringLiteral("Final Yield"), Kind::Ratio},
                     {QStringLiteral("certifications"), QStringLiteral("Certifications"), Kind::Count},
                     {QStringLiteral("retestsPerUnit"), QStringLiteral("Retests/Unit"), Kind::Number}};
    // The zero weeks that shopYield filled in become rows of zeros, each labelled by its Monday as
    // yyyy-MM-dd.
    for (const YieldRow &week : figures.weeks)
        table.rows << yieldRow(week.week.toString(Qt::ISODate), week);
    // The total's week is invalid, so its label is given here instead.
    table.rows << yieldRow(QStringLiteral("all"), figures.total);
    return table;
}

FigureTable paretoTable(const QList<ParetoRow> &pareto)
{
    FigureTable table;
    table.columns = {{QStringLiteral("command"), QStringLiteral("Command"), Kind::Count},
                     {QStringLiteral("check"), QStringLiteral("Check"), Kind::Text},
                     {QStringLiteral("runsFailed"), QStringLiteral("Runs Failed"), Kind::Count},
                     {QStringLiteral("failedVerdicts"), QStringLiteral("Failed Verdicts"), Kind::Count},
                     {QStringLiteral("share"), QStringLiteral("Share"), Kind::Ratio},
                     {QStringLiteral("cumulativeShare"), QStringLiteral("Cumulative"), Kind::Ratio}};
    // The rows keep the Pareto order: most failed verdicts first.
    for (const ParetoRow &row : pareto)
        table.rows << QVariantList{row.command,        row.name,  row.runsFailed,
                                   row.failedVerdicts, row.share, row.cumulativeShare};
    return table;
}

FigureTable benchTable(const QList<BenchRow> &benches)
{
    FigureTable table;
    table.columns = {{QStringLiteral("bench"), QStringLiteral("Bench"), Kind::Text},
                     {QStringLiteral("command"), QStringLiteral("Command"), Kind::Count},
                     {QStringLiteral("check"), QStringLiteral("Check"), Kind::Text},
                     {QStringLiteral("benchRuns"), QStringLiteral("Runs"), Kind::Count},
                     {QStringLiteral("benchFailedRuns"), QStringLiteral("Failed"), Kind::Count},
                     {QStringLiteral("benchRate"), QStringLiteral("Rate"), Kind::Ratio},
                     {QStringLiteral("restRuns"), QStringLiteral("Rest Runs"), Kind::Count},
                     {QStringLiteral("restFailedRuns"), QStringLiteral("Rest Failed"), Kind::Count},
                     {QStringLiteral("restRate"), QStringLiteral("Rest Rate"), Kind::Ratio},
                     {QStringLiteral("p"), QStringLiteral("p"), Kind::Number},
                     {QStringLiteral("flagged"), QStringLiteral("Flagged"), Kind::Flag}};
    // p is written as a Number, so it shows four significant digits, not a percentage.
    for (const BenchRow &row : benches)
        table.rows << QVariantList{row.bench,           row.command,     row.name,     row.benchRuns,
                                   row.benchFailedRuns, row.benchRate(), row.restRuns, row.restFailedRuns,
                                   row.restRate(),      row.p,           row.flagged};
    return table;
}

QByteArray figureText(const FigureTable &table)
{
    // Two passes: every cell becomes text first, with the titles as the first line, so that each
    // column's width can be known before any padding is added.
    QList<QStringList> lines;
    QStringList titles;
    for (const FigureTable::Column &column : table.columns)
        titles << column.title;
    lines << titles;
    for (const QVariantList &row : table.rows) {
        QStringList cells;
        for (int i = 0; i < table.columns.size(); ++i)
            cells << cellText(row.value(i), table.columns.at(i).kind, true);
        lines << cells;
    }
    QList<int> widths(table.columns.size(), 0);
    // A width is the longest cell of its column, title included. For example, a "Runs" column
    // whose longest count is "12" is four wide, and "12" becomes "  12".
    for (const QStringList &line : lines) {
        for (int i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], int(line.at(i).size()));
    }
    QString text;
    for (const QStringList &line : lines) {
        QStringList cells;
        for (int i = 0; i < line.size(); ++i) {
            // Numbers to the right, words to the left.
            const bool left = table.columns.at(i).kind == Kind::Text;
            cells << (left ? line.at(i).leftJustified(widths.at(i)) : line.at(i).rightJustified(widths.at(i)));
        }
        // The columns are joined by two spaces, and trimmed() strips the padding left at the ends
        // of the line.
        text += cells.join(QStringLiteral("  ")).trimmed() + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QByteArray figureCsv(const FigureTable &table)
{
    QStringList titles;
    for (const FigureTable::Column &column : table.columns)
        titles << column.title;
    // The bytes before the titles lead the file only once. Every line after them comes from
    // csvLine, as in the run lists' CSV.
    QByteArray csv = "\xEF\xBB\xBF" + csvLine(titles);
    for (const QVariantList &row : table.rows) {
        QStringList cells;
        for (int i = 0; i < table.columns.size(); ++i)
            cells << cellText(row.value(i), table.columns.at(i).kind, false);
        csv += csvLine(cells);
    }
    return csv;
}

QByteArray figureJson(const FigureTable &table)
{
    QJsonArray array;
    for (const QVariantList &row : table.rows) {
        QJsonObject object;
        for (int i = 0; i < table.columns.size(); ++i)
            object.insert(table.columns.at(i).key, QJsonValue::fromVariant(row.value(i)));
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}
