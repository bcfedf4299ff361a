#include "filereplacement.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {
// -1: no limit.
qint64 writeLimit = -1;

const QString DiskFull = QStringLiteral("No space left on device");

// Takes size bytes from the seam's limit; false when they do not fit.
bool takeFromLimit(qint64 size)
{
    if (writeLimit < 0)
        return true;
    if (size > writeLimit) {
        writeLimit = 0;
        return false;
    }
    writeLimit -= size;
    return true;
}
} // namespace

FileReplacement::FileReplacement(const QString &fileName, NewFile newFile) : m_file(fileName), m_newFile(newFile) {}

// A QSaveFile destroyed before its commit discards the temporary file.
FileReplacement::~FileReplacement() = default;

bool FileReplacement::open(OpenMode mode)
{
    if (mode != WriteOnly) {
        setErrorString(QStringLiteral("only writing is supported"));
        return false;
    }
    m_failed = false;
    const bool created = !QFile::exists(m_file.fileName());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setErrorString(m_file.errorString());
        return false;
    }
    // The temporary file becomes the file: its permissions are the new file's.
    if (created && m_newFile == NewFile::OwnerOnly &&
        !m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        setErrorString(m_file.errorString());
        m_file.cancelWriting();
        return false;
    }
    return QIODevice::open(mode | Unbuffered);
}

qint64 FileReplacement::writeData(const char *data, qint64 size)
{
    if (m_failed)
        return -1;
    if (!takeFromLimit(size)) {
        m_failed = true;
        setErrorString(DiskFull);
        m_file.cancelWriting();
        return -1;
    }
    // A write that fills the disk returns the part that fitted without an error; writing the rest then
    // fails with the reason (Qt 6.4 would otherwise leave "Unknown error").
    for (qint64 done = 0; done < size;) {
        const qint64 written = m_file.write(data + done, size - done);
        if (written <= 0) {
            m_failed = true;
            setErrorString(m_file.errorString());
            m_file.cancelWriting();
            return -1;
        }
        done += written;
    }
    return size;
}

bool FileReplacement::commit()
{
    QIODevice::close();
    if (!m_file.isOpen()) {
        setErrorString(QStringLiteral("the file is not open"));
        return false;
    }
    // After a failed write the save file was cancelled, so its commit only removes the temporary file.
    const bool committed = m_file.commit();
    if (m_failed)
        return false;
    if (!committed)
        setErrorString(m_file.errorString());
    return committed;
}

bool replaceFile(const QString &fileName, const QByteArray &content, QString *error)
{
    FileReplacement file(fileName);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool appendToFile(const QString &fileName, const QByteArray &content)
{
    if (!takeFromLimit(content.size()))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    return file.write(content) == content.size();
}

int removeLeftoverTemporaryFiles(const QString &folder)
{
    // The writer's temporary file is its target's name and six letters or digits; the program folder's
    // written files are all .txt.
    static const QRegularExpression temporary(QStringLiteral("^[^.]+\\.txt\\.[A-Za-z0-9]{6}$"));
    int removed = 0;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (temporary.match(name).hasMatch() && QFile::remove(QDir(folder).filePath(name)))
            ++removed;
    }
    return removed;
}

ScopedWriteLimit::ScopedWriteLimit(qint64 bytes) : m_previous(writeLimit)
{
    writeLimit = bytes;
}

ScopedWriteLimit::~ScopedWriteLimit()
{
    writeLimit = m_previous;
}
