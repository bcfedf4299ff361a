#pragma once

#include "testrun/document/reportline.h"

#include <QByteArray>

#include <optional>

// One check's replies, line by line. A line holding "%r" carries a result: its text from the third
// character on, trimmed, goes to the verbose report; a text holding "Test" names the check, one holding
// "Fail**" fails it (each such line counts once). A line holding "%z" ends the check with its result line
// for the terse report. A line with both markers is a result first, then the end.
class CheckExchange
{
public:
    struct Outcome
    {
        std::optional<ReportLine> reply;  // verbose report
        std::optional<ReportLine> result; // terse report, once the check has ended
        int failures = 0;
        bool finished = false;
    };

    Outcome take(const QByteArray &line);

    QString checkName() const { return m_name; }
    QString result() const { return m_result; }

private:
    QString m_name;
    QString m_result = QStringLiteral("Pass");
};
