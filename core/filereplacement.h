#pragma once

#include <QIODevice>
#include <QSaveFile>
#include <QString>

// The one way the program writes its files. The new content goes to a temporary file beside the target
// and replaces the target only when every byte reached the disk; after any failed write (a full disk,
// a missing folder, a write fault of the seam below) the target stays as it was and no temporary file
// remains. Unbuffered, because a buffered QSaveFile (Qt 6.4) renames a truncated file into place when
// its final flush fails.
class FileReplacement : public QIODevice
{
public:
    // A file it creates is readable and writable by its owner only (the program folder's files hold the log,
    // the settings and the reports of the units tested); a document the user saves where they chose takes the
    // user's usual permissions. A file replaced keeps its own.
    enum class NewFile { OwnerOnly, UsersDocument };

    explicit FileReplacement(const QString &fileName, NewFile newFile = NewFile::OwnerOnly);
    ~FileReplacement() override;

    // Opens the temporary file; mode must be WriteOnly.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    // True once a write failed; every later write fails too.
    bool hasFailed() const { return m_failed; }
    // Moves the temporary file over the target. False, with errorString() naming the reason, when any
    // write failed or the move did not happen; the target is then untouched.
    bool commit();

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    QSaveFile m_file;
    NewFile m_newFile;
    bool m_failed = false;
};

// The whole file in one call. error, when given, receives the reason of a failure.
bool replaceFile(const QString &fileName, const QByteArray &content, QString *error = nullptr);
// Adds content at the end of the file (created when missing, for its owner only). False when not every byte was
// written.
bool appendToFile(const QString &fileName, const QByteArray &content);

// Removes the temporary files (NAME.txt.XXXXXX) a program killed in the middle of a write left in `folder`;
// the files they were meant to replace are whole, old or new. Returns how many were removed.
int removeLeftoverTemporaryFiles(const QString &folder);

// Test seam: every write of this process through the functions above may put at most `bytes` more
// bytes on disk; the write that would pass the limit fails as on a full disk. Restored on destruction.
class ScopedWriteLimit
{
public:
    explicit ScopedWriteLimit(qint64 bytes);
    ~ScopedWriteLimit();
    ScopedWriteLimit(const ScopedWriteLimit &) = delete;
    ScopedWriteLimit &operator=(const ScopedWriteLimit &) = delete;

private:
    qint64 m_previous;
};
