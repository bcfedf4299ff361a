#pragma once

#include <QList>
#include <QString>

// Each report view writes lines in its current writing colour, which stays until it is set again. A line
// may change that colour just before and just after it is written; Unchanged keeps whatever was set last.
enum class Ink { Unchanged, Black, Red };

struct ReportLine
{
    QString text;
    Ink before = Ink::Unchanged;
    Ink after = Ink::Unchanged;

    bool operator==(const ReportLine &other) const
    {
        return text == other.text && before == other.before && after == other.after;
    }
};

using ReportBlock = QList<ReportLine>;

// Which of the two reports of a run.
enum class Report { Verbose, Terse };
