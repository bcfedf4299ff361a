#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The program folder: every file the program writes is named by plain concatenation of it and a fixed name.
// It is the executable's folder, or for an installed copy the user's data folder for the program
// (programfolderlayout.h says which). Both end in the platform's separator. Tests point the program folder and
// the shipped files elsewhere with setProgramFolderOverride(); users have no option for it.
QString programFolder();

// The user manual where it was installed with the program (in the program folder when not installed).
QString manualFile();

// Readies an installed copy's program folder at start; false with the reason when it cannot be made. Entries
// for the event log (templates replaced or kept) go to *notes.
bool prepareProgramFolder(QString *error, QList<QByteArray> *notes);

void setProgramFolderOverride(const QString &folder);
