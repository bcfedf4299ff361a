#pragma once

#include <QString>

class QComboBox;

// The two hidden service commands add or remove the third model entry "CMU-212". Returns the answer that
// replaces the command text.
QString runSpecialCommand(const QString &command, QComboBox *models);
