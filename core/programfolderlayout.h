#pragma once

#include <QString>

// Where the program's files are. A development build, or a copy of the program in a folder of the operator's,
// keeps every file beside the executable. An installed copy cannot write beside its executable (/usr/bin), so it
// keeps the files it writes in the user's data folder and reads what was installed with it (the templates it
// starts from, the manual) from its data folder, share/veko5000 beside the executable's folder. The decision
// rests on that data folder alone, never on write permission, so root does not write into /usr/bin.
struct ProgramFolderLayout
{
    QString programFolder; // settings, log, last reports, templates in use, testreports/
    QString shippedFolder; // the manual and the templates as installed
    bool installed = false;
};

// Both folders in the result end in the platform's separator.
ProgramFolderLayout programFolderLayout(const QString &executableFolder, const QString &userDataFolder);

// Makes the program folder of an installed copy ready for use: creates it with its parents, and copies each
// shipped template into it only when it has none of that name, so an operator's edited template stays. Nothing to
// do for a copy that is not installed. False, with the reason in *error, when the folder cannot be made.
bool prepareProgramFolder(const ProgramFolderLayout &layout, QString *error);

// Folder path, fully expanded where it exists, ending in the platform's separator.
QString folderWithSeparator(const QString &folder);
