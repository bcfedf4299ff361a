#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The texts the program can show, read from its own source: every string literal of the program's folders
// that reads as words. Event-log entries (ending in a line end) and the texts of command-line tools (files
// with a main function) are left out: the operator never sees them in the window.
namespace ProgramTexts {
QStringList fromSource(const QString &source);
QStringList fromFolders(const QString &root, const QStringList &folders);

// A pattern for finding the text in prose: its placeholders (%1, %s, %d, %u) stand for any words, and any
// run of blanks matches any run of blanks.
QRegularExpression pattern(const QString &text);
// Blanks collapsed to one space, Markdown's emphasis, code marks and escapes removed.
QString plain(const QString &markdownOrText);
} // namespace ProgramTexts
