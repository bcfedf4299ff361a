#include "programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString overrideFolder;

QString withSeparator(const QString &folder)
{
    QString native = QDir::toNativeSeparators(QFileInfo(folder).canonicalFilePath());
    if (native.isEmpty())
        native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (!native.endsWith(QDir::separator()))
        native += QDir::separator();
    return native;
}
} // namespace

QString programFolder()
{
    if (!overrideFolder.isEmpty())
        return withSeparator(overrideFolder);
    return withSeparator(QCoreApplication::applicationDirPath());
}

void setProgramFolderOverride(const QString &folder) { overrideFolder = folder; }
