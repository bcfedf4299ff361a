#pragma once

#include <QStringList>

class QComboBox;

// Operations on an editable combo box that keeps a history list, without the side effects Qt adds by default
// (selecting the first item added to an empty box).
QStringList historyEntries(const QComboBox *box);
void insertHistoryEntry(QComboBox *box, int position, const QString &text);
// Many entries at once, in linear time for an empty box: the same list as inserting them one by one, each
// at its sorted place (sorted) or at the end.
void appendHistoryEntries(QComboBox *box, const QStringList &texts, bool sorted);
void applyHistoryExitRule(QComboBox *box, int limit, bool sorted);
// The entry the box shows as selected, or -1 when its text is not the selected entry's text.
int selectedHistoryEntry(const QComboBox *box);
// Afterwards nothing is selected and the box is empty.
void deleteSelectedHistoryEntry(QComboBox *box);
