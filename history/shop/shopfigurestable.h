#pragma once

#include "shopfigures.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

// The shop's figures as one table of named columns, written as aligned text, CSV (as the run lists are) or a
// JSON array of objects, for the command line and shop systems.
struct FigureTable
{
    enum class Kind { Text, Count, Ratio, Number, Flag };
    struct Column
    {
        QString key;   // JSON
        QString title; // text and CSV
        Kind kind = Kind::Text;
    };
    QList<Column> columns;
    QList<QVariantList> rows;
};

// One row per week and a last row "all" for the whole period.
FigureTable yieldTable(const YieldFigures &figures);
FigureTable paretoTable(const QList<ParetoRow> &pareto);
FigureTable benchTable(const QList<BenchRow> &benches);

// Ratios as percentages with one decimal in the text, as fractions with four decimals in CSV; other numbers with
// four significant digits; JSON holds the numbers themselves.
QByteArray figureText(const FigureTable &table);
// One cell as the text shows it.
QString figureCellText(const FigureTable &table, int row, int column);
QByteArray figureCsv(const FigureTable &table);
QByteArray figureJson(const FigureTable &table);
