/*
 * Answers where the program's files are by rebuilding the layout on every call, so an override set
 * by setProgramFolderOverride takes effect at the next call; with no override the layout comes
 * from programFolderLayout.
 */
#include "programfolder.h"

#include "programfolderlayout.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace {
QString overrideFolder;

ProgramFolderLayout currentLayout()
{
    if (!overrideFolder.isEmpty()) {
        const QString folder = folderWithSeparator(overrideFolder);
        // An override uses one folder for both roles and counts as not installed, so
        // prepareProgramFolder leaves it alone.
        return {folder, folder, false};
    }
    // Named for the program, not for the asking executable: the command-line tools read the program's files.
    return programFolderLayout(QCoreApplication::applicationDirPath(),
                               QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                   QStringLiteral("/veko5000"));
}
} // namespace

QString programFolder()
{
    return currentLayout().programFolder;
}

QString manualFile()
{
    return currentLayout().shippedFolder + QStringLiteral("veko5000_users_manual.pdf");
}

bool prepareProgramFolder(QString *error, QList<QByteArray> *notes)
{
    return prepareProgramFolder(currentLayout(), error, notes);
}

void setProgramFolderOverride(const QString &folder)
{
    overrideFolder = folder;
}
