/*
 * Checks the file-writing helpers against a disk made full by FullDisk: a failed replace or append
 * must report a reason, keep the previous content and leave nothing else in the folder, while
 * content that still fits must replace the file. Each disk test runs once per FullDisk kind
 * through addKinds and is skipped when the disk cannot be set up. Other tests cover
 * removeLeftoverTemporaryFiles, which deletes only temporaries of one name shape, the file modes
 * the writer gives new and existing files, and a target whose folder does not exist.
 */
#include "core/filereplacement.h"
#include "filecontent.h"
#include "fulldisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// What the folder holds besides the filler that made the disk full.
QStringList filesIn(const QString &folder)
{
    // Hidden is included so that a dot-named file left behind by a write still shows up and fails
    // the comparison.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral(".filler"));
    return files;
}

// Each disk test's _data slot calls this, so the test runs once on a full tmpfs and once under a
// write limit.
void addKinds()
{
    QTest::addColumn<FullDisk::Kind>("kind");
    QTest::newRow("full tmpfs") << FullDisk::Tmpfs;
    QTest::newRow("write limit") << FullDisk::WriteLimit;
}
} // namespace

class TestFileReplacement : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskKeepsTheOldFile_data() { addKinds(); }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(FullDisk::Kind, kind);
        FullDisk disk(kind);
        if (!disk.ready())
            QSKIP("no tmpfs can be mounted here");
        const QString target = disk.path() + QStringLiteral("report.txt");
        const QByteArray old(11590, 'o');
        writeAll(target, old);
        disk.fill(4096);

        QString error;
        // Under the 16 KiB a buffered writer holds back until its final flush.
        QVERIFY(!replaceFile(target, QByteArray(12000, 'n'), &error));
        QVERIFY(!error.isEmpty());
        // The old content must survive byte for byte, so the failed write never touched the target
        // itself.
        QCOMPARE(readAll(target), old);
        // Only the target is left, so no temporary file from the failed write remains.
        QCOMPARE(filesIn(disk.path()), QStringList{QStringLiteral("report.txt")});
    }

    void failureInTheMiddleOfAStream_data() { addKinds(); }
    void failureInTheMiddleOfAStream()
    {
        QFETCH(FullDisk::Kind, kind);
        FullDisk disk(kind);
        if (!disk.ready())
            QSKIP("no tmpfs can be mounted here");
        const QString target = disk.path() + QStringLiteral("report.pdf");
        writeAll(target, "%PDF old");
        disk.fill(40000);

        FileReplacement file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        int failedAt = -1;
        // Writes up to ten 16384-byte chunks and stops at the first short write, recording which
        // chunk it was.
        for (int chunk = 0; chunk < 10 && failedAt < 0; ++chunk) {
            if (file.write(QByteArray(16384, 'p')) != 16384)
                failedAt = chunk;
        }
        // Greater than zero means at least one chunk was accepted, so the failure came in the
        // middle of the stream and not at open.
        QVERIFY(failedAt > 0);
        QVERIFY(file.hasFailed());
        // Once the writer has failed, even a small later write is refused with -1.
        QCOMPARE(file.write("more"), qint64(-1));
        QVERIFY(!file.commit());
        QCOMPARE(readAll(target), QByteArray("%PDF old"));
        QCOMPARE(filesIn(disk.path()), QStringList{QStringLiteral("report.pdf")});
    }

    void contentThatFitsReplacesTheFile_data() { addKinds(); }
    void contentThatFitsReplacesTheFile()
    {
        QFETCH(FullDisk::Kind, kind);
        FullDisk disk(kind);
        if (!disk.ready())
            QSKIP("no tmpfs can be mounted here");
        const QString target = disk.path() + QStringLiteral("settings.txt");
        writeAll(target, QByteArray(5000, 'o'));
        disk.fill(32768);

        // The new content is far smaller than the old 5000 bytes and has CRLF line ends, which
        // must arrive unchanged.
        QVERIFY(replaceFile(target, "MODEL START\r\n0\r\nMODEL END\r\n"));
        QCOMPARE(readAll(target), QByteArray("MODEL START\r\n0\r\nMODEL END\r\n"));
        QCOMPARE(filesIn(disk.path()), QStringList{QStringLiteral("settings.txt")});
    }

    void appendOnAFullDiskSaysSo_data() { addKinds(); }
    void appendOnAFullDiskSaysSo()
    {
        QFETCH(FullDisk::Kind, kind);
        FullDisk disk(kind);
        if (!disk.ready())
            QSKIP("no tmpfs can be mounted here");
        const QString log = disk.path() + QStringLiteral("log.txt");
        // The first append creates the log, since it does not exist yet.
        QVERIFY(appendToFile(log, "Software started\r\n\r\n"));
        disk.fill(4096);
        QVERIFY(!appendToFile(log, QByteArray(65536, 'x')));
        // Only the start is checked, because a failed append may still have left part of its bytes
        // at the end.
        QVERIFY(readAll(log).startsWith("Software started\r\n\r\n"));
    }

    // What a write cut off by a kill leaves goes at the next start; everything else in the folder stays.
    void leftoverTemporaryFilesAreRemoved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        // Rows removed are a .txt name followed by a dot and exactly six letters or digits; five
        // or seven, another extension or a base name with dots of its own are kept.
        QTest::newRow("settings") << "settings.txt.aB3xYz" << true;
        QTest::newRow("verbose report") << "lastreport_verbose.txt.Q1w2E3" << true;
        QTest::newRow("the settings themselves") << "settings.txt" << false;
        QTest::newRow("five letters") << "settings.txt.aB3xY" << false;
        QTest::newRow("seven letters") << "settings.txt.aB3xYzz" << false;
        QTest::newRow("not text") << "history.sqlite.aB3xYz" << false;
        QTest::newRow("a name with dots of its own") << "notes.v2.txt.aB3xYz" << false;
        QTest::newRow("spool") << "history_spool.sqlite-wal" << false;
    }

    void leftoverTemporaryFilesAreRemoved()
    {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        QTemporaryDir folder;
        writeAll(folder.filePath(name), "x");
        writeAll(folder.filePath("log.txt"), "kept");
        // The return value is the number of files removed, so it is 0 or 1 here.
        QCOMPARE(removeLeftoverTemporaryFiles(folder.path()), removed ? 1 : 0);
        QCOMPARE(QFile::exists(folder.filePath(name)), !removed);
        QVERIFY(QFile::exists(folder.filePath("log.txt")));
    }

    // A file the writer creates is its owner's only, whatever the umask, unless it is a document the user saved;
    // a file it replaces or appends to keeps the permissions it had.
    void permissionsOfTheFilesItWrites_data()
    {
        QTest::addColumn<QString>("how"); // replace, document, append
        QTest::addColumn<int>("before");  // the file's mode before, 0: none
        QTest::addColumn<int>("after");
        QTest::newRow("new file") << "replace" << 0 << 0600;
        QTest::newRow("new file appended to") << "append" << 0 << 0600;
        QTest::newRow("new document") << "document" << 0 << 0644;
        QTest::newRow("replaced file keeps its mode") << "replace" << 0640 << 0640;
        QTest::newRow("appended file keeps its mode") << "append" << 0644 << 0644;
    }

    void permissionsOfTheFilesItWrites()
    {
        QFETCH(QString, how);
        QFETCH(int, before);
        QFETCH(int, after);
        // umask 022 would give a plain new file 0644, which tells the owner-only 0600 apart from
        // the document mode; the old umask is restored before the checks that follow.
        const mode_t umaskBefore = ::umask(022);
        QTemporaryDir dir;
        const QString name = dir.filePath("file.txt");
        if (before != 0) {
            // The existing file is first made by replaceFile and then set to the mode under test.
            QVERIFY(replaceFile(name, "old\r\n"));
            QVERIFY(::chmod(QFile::encodeName(name).constData(), mode_t(before)) == 0);
        }
        bool written = false;
        if (how == "append") {
            written = appendToFile(name, "line\r\n");
        } else {
            FileReplacement file(name, how == "document" ? FileReplacement::NewFile::UsersDocument
                                                         : FileReplacement::NewFile::OwnerOnly);
            written = file.open(QIODevice::WriteOnly) && file.write("new\r\n") == 5 && file.commit();
        }
        ::umask(umaskBefore);
        QVERIFY(written);
        struct stat status;
        QVERIFY(::stat(QFile::encodeName(name).constData(), &status) == 0);
        // Only the permission bits are compared, not the file type bits.
        QCOMPARE(int(status.st_mode & 0777), after);
    }

    void missingFolderFailsWithItsReason()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!replaceFile(dir.filePath(QStringLiteral("no/such/file.txt")), "x", &error));
        QVERIFY(!error.isEmpty());
        // The missing folder must not be created on the way to the failure.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
    }
};

QTEST_GUILESS_MAIN(TestFileReplacement)
#include "tst_filereplacement.moc"
