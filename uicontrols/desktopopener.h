#pragma once

#include <QString>

// Opens a document or web address with the desktop's opener, xdg-open, and tells whether it succeeded.
// xdg-open ends with a non-zero status when no application takes the file (no PDF viewer, say); starting
// it without waiting, as QDesktopServices does, would count that as opened. Without xdg-open on the PATH,
// QDesktopServices tries the desktop's own ways.
bool openWithDesktop(const QString &pathOrUrl);

// Runs opener with pathOrUrl as its one argument, detached so that it and what it starts outlive the program.
// False when the opener cannot be started or ends within waitMs other than with status 0; an opener still
// running after waitMs is taking the file (some start the application in the foreground) and counts as opened.
bool runOpener(const QString &opener, const QString &pathOrUrl, int waitMs);
