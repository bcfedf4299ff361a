/*
 * Keeps an editable combo box's history list in order while leaving the operator's text and
 * selection as they were. Every insertion runs under a signal blocker, moves the selected index
 * past the new row and puts the shown text back. applyHistoryExitRule passes the box's entries and
 * text to historyExitRule and inserts the trimmed text at its sorted place or at the end.
 * deleteSelectedHistoryEntry removes an entry only while the box still shows that entry's text.
 */
#include "historybox.h"

#include "historyrule.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

QStringList historyEntries(const QComboBox *box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

void insertHistoryEntry(QComboBox *box, int position, const QString &text)
{
    const QSignalBlocker blocker(box);
    const int selected = box->currentIndex();
    const QString shown = box->currentText();
    box->insertItem(position, text);
    // Example: with index 2 selected, inserting at 1 or 2 moves the selection to 3, inserting at 3
    // leaves it at 2, and no selection stays -1.
    const int stillSelected = selected < 0 ? -1 : (position <= selected ? selected + 1 : selected);
    box->setCurrentIndex(stillSelected);
    // Setting the index rewrites an editable box's text, so the text saved before the insertion is
    // put back.
    if (box->isEditable())
        box->setEditText(shown);
}

void appendHistoryEntries(QComboBox *box, const QStringList &texts, bool sorted)
{
    // A box that already has entries takes the texts one at a time, re-reading the entries for
    // each so the sorted place counts the texts just added; the time grows with entries times
    // texts.
    if (box->count() > 0) {
        for (const QString &text : texts)
            insertHistoryEntry(box, sorted ? sortedInsertPosition(historyEntries(box), text) : box->count(), text);
        return;
    }
    QStringList entries = texts;
    // Stable: equal texts keep their order, as one-by-one insertion after every equal entry does.
    if (sorted)
        std::stable_sort(entries.begin(), entries.end(), [](const QString &a, const QString &b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    const QSignalBlocker blocker(box);
    const QString shown = box->currentText();
    box->addItems(entries);
    // Adding items to an empty box selects its first entry; -1 undoes that so nothing shows as
    // chosen.
    box->setCurrentIndex(-1);
    if (box->isEditable())
        box->setEditText(shown);
}

void applyHistoryExitRule(QComboBox *box, int limit, bool sorted)
{
    const QStringList entries = historyEntries(box);
    const HistoryExitResult result = historyExitRule(entries, box->currentText(), limit);
    // Sets the text only when trimming changed it, so a text that needs no trimming is left alone.
    if (box->currentText() != result.trimmed)
        box->setEditText(result.trimmed);
    if (!result.add)
        return;
    // Example: entries Alpha, beta, Delta and text Charlie give sorted position 2, between beta
    // and Delta.
    insertHistoryEntry(box, sorted ? sortedInsertPosition(entries, result.trimmed) : entries.size(), result.trimmed);
}

int selectedHistoryEntry(const QComboBox *box)
{
    const int index = box->currentIndex();
    // Typed text that differs from the selected item's text counts as no selection.
    if (index < 0 || box->itemText(index) != box->currentText())
        return -1;
    return index;
}

void deleteSelectedHistoryEntry(QComboBox *box)
{
    const int index = selectedHistoryEntry(box);
    if (index < 0)
        return;
    box->removeItem(index);
    // The box would otherwise select and show its next entry, which a run would then take as typed.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}
