#pragma once

#include <QString>

// The two hidden service commands add or remove the third model entry "CMU-212" (`cmu212Entry`). Returns the
// answer that replaces the command text.
QString runSpecialCommand(const QString &command, bool &cmu212Entry);
