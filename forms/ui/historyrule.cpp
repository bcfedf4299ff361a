/*
 * Pure helpers behind the history boxes: trimming typed text, deciding whether the exit rule keeps
 * it, and finding its case-insensitive sorted place.
 */
#include "historyrule.h"

QString trimBlanksAndControls(const QString &text)
{
    int first = 0;
    int last = text.size() - 1;
    // Example: tab, space, "ab", space, newline gives first 2 and last 3, so mid(2, 2) returns
    // "ab"; an all-blank text leaves last below first and returns empty.
    while (first <= last && text.at(first).unicode() <= 32)
        ++first;
    while (last >= first && text.at(last).unicode() <= 32)
        --last;
    return text.mid(first, last - first + 1);
}

HistoryExitResult historyExitRule(const QStringList &entries, const QString &text, int limit)
{
    HistoryExitResult result;
    result.trimmed = trimBlanksAndControls(text);
    if (entries.size() > limit)
        return result;
    if (entries.contains(result.trimmed, Qt::CaseSensitive))
        return result;
    if (result.trimmed.isEmpty())
        return result;
    result.add = true;
    return result;
}

int sortedInsertPosition(const QStringList &entries, const QString &text)
{
    int position = 0;
    // Stops only after any equal entries, so a text that differs only in case goes after them.
    while (position < entries.size() && QString::compare(entries.at(position), text, Qt::CaseInsensitive) <= 0)
        ++position;
    return position;
}
