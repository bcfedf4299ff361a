#pragma once

#include <QString>

class QComboBox;
class QLineEdit;

// A limit on what the operator types into a field. Text the program puts there (loaded settings, a history
// entry picked from the list) is kept whole however long it is; the operator can shorten such a text but not
// type it longer, as a length limit of an edit control does.
void setTypingLimit(QLineEdit *edit, int limit);
// For an editable combo box: its entries are shown whole when selected.
void setTypingLimit(QComboBox *box, int limit);
// Sets the text whole, past the typing limit, showing its beginning.
void setTextWhole(QLineEdit *edit, const QString &text);
