#include "historyoverview.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
// Where each lap's section of the verbose report begins and ends, lap 0 first. A run of one lap has no
// header: its whole report is lap 0. Headers are taken only in order, so a reply that happens to read like
// one cannot reorder the laps.
struct LapSection
{
    int begin = 0;
    int end = 0;
};

QList<LapSection> lapSections(const QStringList &lines)
{
    static const QRegularExpression header(QStringLiteral("^Lap (\\d+) of \\S+$"));
    QList<LapSection> sections;
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = header.match(lines.at(i).trimmed());
        if (!match.hasMatch() || match.captured(1).toInt() != sections.size() + 1)
            continue;
        if (!sections.isEmpty())
            sections.last().end = i;
        sections.append(LapSection{i + 1, int(lines.size())});
    }
    if (sections.isEmpty())
        sections.append(LapSection{0, int(lines.size())});
    return sections;
}

int findLine(const QStringList &lines, const QString &text, int from, int to)
{
    if (text.isEmpty())
        return -1;
    for (int i = from; i < to; ++i) {
        if (lines.at(i).trimmed() == text)
            return i;
    }
    return -1;
}

int firstBlank(const QStringList &lines, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (lines.at(i).trimmed().isEmpty())
            return i;
    }
    return to;
}
} // namespace

QList<CheckResult> recordedResults(const QList<RecordedCheck> &checks, const QStringList &verboseLines)
{
    const QList<LapSection> sections = lapSections(verboseLines);
    QList<CheckResult> results;
    results.reserve(checks.size());
    int lap = -1;
    int cursor = 0;
    int end = 0;
    int open = -1; // the verdict whose lines run until the next one's start
    const auto close = [&](int at) {
        if (open >= 0)
            results[open].verboseLineCount = at - results[open].firstVerboseLine;
        open = -1;
    };
    const auto closeAtBlank = [&] {
        if (open >= 0)
            close(firstBlank(verboseLines, results[open].firstVerboseLine + 1, end));
    };
    for (const RecordedCheck &check : checks) {
        if (check.lap != lap) {
            closeAtBlank();
            lap = check.lap;
            const LapSection section = lap >= 0 && lap < sections.size() ? sections.at(lap) : LapSection{};
            cursor = section.begin;
            end = section.end;
        }
        // The command's last three digits are its check number, as the tester counts them.
        results.append(CheckResult{check.lap, check.command % 1000, check.command, check.name, check.passed, 0, 0});
        const int at = findLine(verboseLines, check.name.trimmed(), cursor, end);
        if (at < 0)
            continue;
        close(at);
        open = int(results.size()) - 1;
        results[open].firstVerboseLine = at;
        cursor = at + 1;
    }
    closeAtBlank();
    return results;
}

QList<CheckResult> recordedResults(const RunRecord &record)
{
    QStringList lines = QString::fromUtf8(record.verboseReport).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return recordedResults(record.checks, lines);
}
