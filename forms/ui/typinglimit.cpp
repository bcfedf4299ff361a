/*
 * Stores each field's typing limit as a dynamic property and keeps the line edit's maxLength at
 * the larger of that limit and the longest text already present. The length is raised again on
 * every edit and, for a combo box, whenever its rows change. Typed text therefore cannot grow past
 * the limit, while longer text set by the program stays whole.
 */
#include "typinglimit.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

#include <algorithm>

namespace {
const char *const LimitProperty = "TypingLimit";

int typingLimit(const QLineEdit *edit)
{
    // 0 when no limit was set, since an unset property converts to 0.
    return edit->property(LimitProperty).toInt();
}

int longestEntry(const QComboBox *box)
{
    int longest = 0;
    for (int i = 0; i < box->count(); ++i)
        longest = std::max(longest, static_cast<int>(box->itemText(i).size()));
    return longest;
}

// The line edit's own length limit cuts every text set into it, so it is kept at least as long as the
// longest text the program may show there.
void allowFor(QLineEdit *edit, int length)
{
    edit->setMaxLength(std::max(typingLimit(edit), length));
}
} // namespace

void setTypingLimit(QLineEdit *edit, int limit)
{
    edit->setProperty(LimitProperty, limit);
    // Example: limit 20 with a 30-character text gives maxLength 30; once the operator deletes
    // down to 25, that edit lowers it to 25.
    allowFor(edit, edit->text().size());
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) { allowFor(edit, text.size()); });
}

void setTypingLimit(QComboBox *box, int limit)
{
    QLineEdit *edit = box->lineEdit();
    edit->setProperty(LimitProperty, limit);
    // The entries count too, so a long entry picked from the list is not cut.
    const auto update = [box, edit] { allowFor(edit, std::max(longestEntry(box), int(edit->text().size()))); };
    update();
    QObject::connect(edit, &QLineEdit::textEdited, box, update);
    QObject::connect(box->model(), &QAbstractItemModel::rowsInserted, box, update);
    QObject::connect(box->model(), &QAbstractItemModel::rowsRemoved, box, update);
    QObject::connect(box->model(), &QAbstractItemModel::dataChanged, box, update);
}

void setTextWhole(QLineEdit *edit, const QString &text)
{
    allowFor(edit, text.size());
    edit->setText(text);
    edit->setCursorPosition(0);
}
