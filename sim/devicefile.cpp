/*
 * Writes a key=value text file that describes the simulated device and remembers its path. The
 * file is deleted by remove() or when the object is destroyed. Each write() first deletes the file
 * written before it.
 */
#include "devicefile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

DeviceFile::~DeviceFile()
{
    remove();
}

QByteArray DeviceFile::format(const Fields &fields)
{
    QByteArray text;
    text += "description=" + fields.description + '\n';
    // The id is written in hex padded to eight digits, so 0x1234 becomes "id=0x00001234".
    text += "id=0x" + QByteArray::number(fields.id, 16).rightJustified(8, '0') + '\n';
    text += "locid=" + QByteArray::number(fields.locId) + '\n';
    text += "serial=" + fields.serialNumber + '\n';
    text += "tty=" + fields.tty + '\n';
    text += "pid=" + QByteArray::number(fields.pid) + '\n';
    return text;
}

bool DeviceFile::write(const QString &folder, const QString &fileName, const Fields &fields, QString *error)
{
    // The old file goes first, so a failed write leaves neither it nor a path behind.
    remove();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    const QString path = QDir(folder).filePath(fileName);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(format(fields)) < 0 || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    // The path is recorded only after commit, so remove() deletes only files this object finished
    // writing.
    m_path = path;
    return true;
}

void DeviceFile::remove()
{
    if (m_path.isEmpty())
        return;
    QFile::remove(m_path);
    m_path.clear();
}
