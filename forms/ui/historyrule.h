#pragma once

#include <QString>
#include <QStringList>

// The rule applied when the focus leaves a box with a history list: trim the text, then remember it unless
// the list is already over its limit, holds the same text (case-sensitive) or the text is empty.
struct HistoryExitResult
{
    QString trimmed;
    bool add = false;
};

// Removes leading and trailing blanks and control characters (codes 32 and below).
QString trimBlanksAndControls(const QString &text);
HistoryExitResult historyExitRule(const QStringList &entries, const QString &text, int limit);
// Where a sorted list (alphabetical, without regard to case) takes a new entry.
int sortedInsertPosition(const QStringList &entries, const QString &text);
