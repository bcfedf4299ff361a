#include "programfolderlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const char *const ShippedFolderName = "../share/veko5000";
}

QString folderWithSeparator(const QString &folder)
{
    QString native = QDir::toNativeSeparators(QFileInfo(folder).canonicalFilePath());
    if (native.isEmpty())
        native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (!native.endsWith(QDir::separator()))
        native += QDir::separator();
    return native;
}

ProgramFolderLayout programFolderLayout(const QString &executableFolder, const QString &userDataFolder)
{
    const QFileInfo shipped(QDir(executableFolder).filePath(QString::fromLatin1(ShippedFolderName)));
    if (!shipped.isDir()) {
        const QString folder = folderWithSeparator(executableFolder);
        return {folder, folder, false};
    }
    return {folderWithSeparator(userDataFolder), folderWithSeparator(shipped.filePath()), true};
}

bool prepareProgramFolder(const ProgramFolderLayout &layout, QString *error)
{
    if (!layout.installed)
        return true;
    if (!QDir().mkpath(layout.programFolder)) {
        *error = QStringLiteral("cannot create the program folder %1").arg(layout.programFolder);
        return false;
    }
    const QStringList templates =
        QDir(layout.shippedFolder).entryList({QStringLiteral("*.fr3")}, QDir::Files | QDir::Readable);
    for (const QString &name : templates) {
        const QString target = layout.programFolder + name;
        if (QFileInfo::exists(target))
            continue;
        // A failed copy leaves the template missing, which saving reports as it does for any missing template.
        if (QFile::copy(layout.shippedFolder + name, target))
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
    return true;
}
