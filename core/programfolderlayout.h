#pragma once

#include <QByteArray>
#include <QList>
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

// Lists, one "<SHA-256>  <file name>" line each (as sha256sum writes them), the shipped templates: in the
// shipped folder every version the program has ever shipped, in the program folder the shipped version each
// template there was copied from.
extern const char *const ShippedTemplateVersionsFile;
extern const char *const TemplateOriginsFile;

// Makes the program folder of an installed copy ready for use: creates it with its parents and brings each
// shipped template in. A missing template is copied; one identical to a version shipped before, or to the
// version it was copied from, is replaced by the one shipped now; an edited one stays, and *notes gets an
// event-log entry the first time a different one is shipped. Nothing to do for a copy that is not installed.
// False, with the reason in *error, when the folder cannot be made.
bool prepareProgramFolder(const ProgramFolderLayout &layout, QString *error, QList<QByteArray> *notes = nullptr);

// Folder path, fully expanded where it exists, ending in the platform's separator.
QString folderWithSeparator(const QString &folder);
