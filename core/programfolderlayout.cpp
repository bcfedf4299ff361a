/*
 * Decides whether the program runs installed and, if so, brings the shipped report templates into
 * the user's program folder. The SHA-256 of each shipped template is compared with the copy in
 * use, with every version the shipped list records and with the version that copy was last taken
 * from, read from the origins file; the outcome picks copy, replace, keep or note. The origins
 * file is then rebuilt with the version each template now stems from and written only when its
 * bytes change.
 */
#include "programfolderlayout.h"

#include "filereplacement.h"
#include "logentry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>

namespace {
const char *const ShippedFolderName = "../share/veko5000";
}

QString folderWithSeparator(const QString &folder)
{
    // canonicalFilePath is empty for a path that does not exist; the cleaned absolute path stands
    // in then, so a folder still to be created gets a full name.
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
    // Installed only when the shipped folder exists beside the executable's folder; otherwise both
    // roles fall to the executable's folder.
    if (!shipped.isDir()) {
        const QString folder = folderWithSeparator(executableFolder);
        return {folder, folder, false};
    }
    return {folderWithSeparator(userDataFolder), folderWithSeparator(shipped.filePath()), true};
}

namespace {
using Versions = QMultiHash<QString, QByteArray>; // file name -> SHA-256 in hex

Versions readVersions(const QString &fileName)
{
    Versions versions;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return versions;
    // A missing or unreadable list gives no versions. A comment line is skipped, and so is any
    // line whose first double space does not come right after the 64 hex digits. The name starts
    // at byte 66, past the two spaces, and the hash is lowercased to match toHex output.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const qsizetype gap = trimmed.indexOf("  ");
        if (trimmed.startsWith('#') || gap != 64)
            continue;
        versions.insert(QString::fromUtf8(trimmed.mid(66)), trimmed.left(64).toLower());
    }
    return versions;
}

QByteArray sha256(const QString &fileName)
{
    QFile file(fileName);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty result stands for unreadable; the caller skips such a shipped template and leaves
    // such a copy in use alone.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

bool copyShipped(const QString &from, const QString &to)
{
    QFile source(from);
    // A failed copy leaves the template as it was, or missing, which saving reports handles as for any template.
    return source.open(QIODevice::ReadOnly) && replaceFile(to, source.readAll());
}
} // namespace

const char *const ShippedTemplateVersionsFile = "template_versions.sha256";
const char *const TemplateOriginsFile = "template_origins.sha256";

bool prepareProgramFolder(const ProgramFolderLayout &layout, QString *error, QList<QByteArray> *notes)
{
    if (!layout.installed)
        return true;
    if (!QDir().mkpath(layout.programFolder)) {
        *error = QStringLiteral("cannot create the program folder %1").arg(layout.programFolder);
        return false;
    }
    const Versions shippedBefore =
        readVersions(layout.shippedFolder + QString::fromLatin1(ShippedTemplateVersionsFile));
    const QString originsFile = layout.programFolder + QString::fromLatin1(TemplateOriginsFile);
    const Versions origins = readVersions(originsFile);
    QByteArray newOrigins;
    // Sorted by name, so the rebuilt origins list comes out in the same order at each start and
    // compares byte for byte with the old one.
    const QStringList templates =
        QDir(layout.shippedFolder).entryList({QStringLiteral("*.fr3")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : templates) {
        const QString shipped = layout.shippedFolder + name;
        const QString target = layout.programFolder + name;
        const QByteArray current = sha256(shipped);
        if (current.isEmpty())
            continue;
        // origin is the version recorded for this template: the current shipped hash by default,
        // cleared when a missing template could not be copied, and the old origin when a
        // replacement failed.
        QByteArray origin = current;
        const QByteArray inUse = sha256(target);
        const QByteArray copiedFrom = origins.value(name);
        const auto note = [notes](const QByteArray &entry) {
            if (notes)
                notes->append(entry);
        };
        if (!QFileInfo::exists(target)) {
            if (!copyShipped(shipped, target))
                origin.clear();
        } else if (inUse.isEmpty() || inUse == current) {
            // Unreadable (left to the operator) or up to date.
        } else if (inUse == copiedFrom || shippedBefore.contains(name, inUse)) {
            // Never edited: the operator gets the layout shipped now.
            if (copyShipped(shipped, target))
                note(formatLogEntry("Report template %s replaced by the newer shipped one\r\n", {name}));
            else
                origin = copiedFrom;
        } else if (copiedFrom != current) {
            // Edited: kept, and said once for each newly shipped version.
            note(formatLogEntry("Report template %s kept as edited; a newer one is shipped as %s\r\n",
                                {name, QDir::toNativeSeparators(shipped)}));
        }
        // In the edited case origin stays the current hash, so the next start finds copiedFrom
        // equal to current and adds no note until another version is shipped.
        if (!origin.isEmpty())
            newOrigins += origin + "  " + name.toUtf8() + "\r\n";
    }
    QFile written(originsFile);
    const QByteArray before = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    written.close();
    if (newOrigins != before)
        replaceFile(originsFile, newOrigins);
    return true;
}
