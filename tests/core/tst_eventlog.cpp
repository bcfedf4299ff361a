/*
 * Checks the event log in the program folder: its file names, its printf-like entry formatting,
 * and when rotate moves the log to the old file. It also covers how lines are counted and what
 * happens when the files cannot be used. Each test points the program folder at a temporary folder
 * that is emptied afterwards.
 */
#include "core/datetimeformats.h"
#include "core/eventlog.h"
#include "core/programfolder.h"
#include "filecontent.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// count copies of one line with the given ending, so that a test can put the line count just below
// or just above the rotation limit.
QByteArray lines(int count, const QByteArray &ending)
{
    return QByteArray("line\x01").append(ending).repeated(count);
}

} // namespace

class TestEventLog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_folder.isValid());
        setProgramFolderOverride(m_folder.path());
        DateTimeFormats::instance().setLocale(QLocale::c());
    }
    void cleanup()
    {
        // Removing and recreating the whole folder also clears folders a test made, such as one in
        // the log's place.
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        setProgramFolderOverride(QString());
    }

    void logFileNameIsInTheProgramFolder()
    {
        const EventLog log;
        QCOMPARE(log.fileName(), programFolder() + "log.txt");
        QCOMPARE(log.oldFileName(), programFolder() + "log_old.txt");
    }

    void startAndCloseEntriesOfANewLog()
    {
        const EventLog log;
        QVERIFY(log.appendStarted(QDateTime(QDate(2018, 5, 5), QTime(9, 7))));
        QVERIFY(log.appendClosed(QDateTime(QDate(2018, 5, 15), QTime(14, 7))));
        // Each entry is followed by a blank line, and the times use the 12-hour log picture, so
        // 14:07 reads 02:07 pm.
        QCOMPARE(readAll(log.fileName()), QByteArray("Software started May 05 2018 09:07 am\r\n\r\n"
                                                     "Software closed May 15 2018 02:07 pm\r\n\r\n"));
    }

    void entryFormatting_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("percent escape") << QByteArray("VEKO did not respond with %%z\r\n") << QString() << 0
                                        << QByteArray("VEKO did not respond with %z\r\n");
        QTest::newRow("text and number") << QByteArray("%s, Error Count = %d\r\n\r\n") << "PASS" << -3
                                         << QByteArray("PASS, Error Count = -3\r\n\r\n");
        // A Latin-1 character is written as its single byte; any other character, even one outside
        // the basic plane, becomes a single '?'.
        QTest::newRow("Latin-1 kept, the rest one '?' each")
            << QByteArray("SN: %s\r\n") << QString::fromUtf8("M\u00fcller \u20ac\U0001F600.") << 0
            << QByteArray("SN: M\xfcller ??.\r\n");
        QTest::newRow("unknown directive copied") << QByteArray("100%x %s") << "a" << 0 << QByteArray("100%x a");
        QTest::newRow("lone percent at the end") << QByteArray("%s %") << "a" << 0 << QByteArray("a %");
    }
    void entryFormatting()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(QByteArray, expected);
        QCOMPARE(formatLogEntry(format.constData(), {text, number}), expected);
    }

    // Directives with no argument left write nothing, while the rest of the format's text still
    // comes out.
    void missingArgumentsAddNothing() { QCOMPARE(formatLogEntry("%s-%d-%s.", {"a"}), QByteArray("a--.")); }

    void rotation_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<LogRotation>("expected");

        QTest::newRow("10000 lines kept") << lines(10000, "\r\n") << LogRotation::Kept;
        QTest::newRow("10001 lines rotated") << lines(10001, "\r\n") << LogRotation::Rotated;
        // A lone LF and a lone CR each count as a line end, just as CR LF does.
        QTest::newRow("10001 lone LF") << lines(10001, "\n") << LogRotation::Rotated;
        QTest::newRow("10001 lone CR") << lines(10001, "\r") << LogRotation::Rotated;
        // Each repetition holds four line ends (CR LF, CR LF, LF, CR), so 2500 of them make 10000,
        // and the final CR LF makes 10001.
        QTest::newRow("10001 empty lines of every kind")
            << QByteArray("\r\n\r\n\n\r").repeated(2500).append("\r\n") << LogRotation::Rotated;
        // Here the last CR and the appended LF join into one CR LF, which leaves 10000 lines.
        QTest::newRow("final CR and LF join into one line end")
            << QByteArray("\r\n\r\n\n\r").repeated(2500).append("\n") << LogRotation::Kept;
        // Text after the last line end counts as a line: 10000 lines plus the tail make 10001.
        QTest::newRow("text after the last line end is a line")
            << lines(10000, "\r\n").append("tail") << LogRotation::Rotated;
        // A CR LF split between two reads is still one line end.
        QTest::newRow("CR LF across a read boundary")
            << QByteArray(65535, 'a').append("\r\n").append(lines(9999, "\r\n")) << LogRotation::Kept;
        QTest::newRow("empty log kept") << QByteArray() << LogRotation::Kept;
        // Line ends can be missing altogether; the size alone then bounds the log.
        QTest::newRow("10 MiB without line ends kept") << QByteArray(EventLog::rotationBytes, 'a') << LogRotation::Kept;
        // Exactly rotationBytes is kept and one byte more is rotated, so the size bound includes
        // its own value.
        QTest::newRow("past 10 MiB without line ends rotated")
            << QByteArray(EventLog::rotationBytes + 1, 'a') << LogRotation::Rotated;
        // Eleven lines of 1 MiB each stay far below the line limit but go past 10 MiB, so size
        // alone causes the rotation.
        QTest::newRow("past 10 MiB in few long lines rotated")
            << QByteArray(1 << 20, 'a').append("\r\n").repeated(11) << LogRotation::Rotated;
    }
    void rotation()
    {
        QFETCH(QByteArray, log);
        QFETCH(LogRotation, expected);
        const EventLog eventLog;
        writeAll(eventLog.fileName(), log);
        writeAll(eventLog.oldFileName(), "older generation\r\n");

        QCOMPARE(eventLog.rotate(), expected);

        if (expected == LogRotation::Kept) {
            QCOMPARE(readAll(eventLog.fileName()), log);
            QCOMPARE(readAll(eventLog.oldFileName()), QByteArray("older generation\r\n"));
            return;
        }
        // After rotation the log is gone, and the next append starts it again with only that
        // entry.
        QVERIFY(!QFile::exists(eventLog.fileName()));
        QCOMPARE(readAll(eventLog.oldFileName()), log);
        QVERIFY(eventLog.append("Test Canceled\r\n", {}));
        QCOMPARE(readAll(eventLog.fileName()), QByteArray("Test Canceled\r\n"));
    }

    void rotationWithoutAnOlderGeneration()
    {
        const EventLog log;
        writeAll(log.fileName(), lines(10001, "\r\n"));
        QCOMPARE(log.rotate(), LogRotation::Rotated);
        QCOMPARE(readAll(log.oldFileName()), lines(10001, "\r\n"));
    }

    void failedMoveIsIgnored()
    {
        // log_old.txt is a folder that cannot be deleted as a file: the log stays and goes on growing.
        const EventLog log;
        writeAll(log.fileName(), lines(10001, "\r\n"));
        QVERIFY(QDir().mkpath(log.oldFileName() + "/inside"));
        // When the move fails, rotate reports Kept and the log stays whole.
        QCOMPARE(log.rotate(), LogRotation::Kept);
        QCOMPARE(readAll(log.fileName()), lines(10001, "\r\n"));
    }

    void missingLogCannotBeRead()
    {
        const EventLog log;
        writeAll(log.oldFileName(), "older generation\r\n");
        // A missing log is reported as Unreadable, not Kept, and the old file is left untouched.
        QCOMPARE(log.rotate(), LogRotation::Unreadable);
        QCOMPARE(readAll(log.oldFileName()), QByteArray("older generation\r\n"));
    }

    void logThatIsAFolder()
    {
        // Root ignores permissions, so a folder in the log's place is what cannot be opened.
        const EventLog log;
        QVERIFY(QDir().mkpath(log.fileName()));
        QVERIFY(!log.appendStarted());
        QVERIFY(!log.append("Test Canceled\r\n", {}));
        // Every operation fails, and rotate neither removes the folder nor creates the old file.
        QCOMPARE(log.rotate(), LogRotation::Unreadable);
        QVERIFY(QFileInfo(log.fileName()).isDir());
        QVERIFY(!QFile::exists(log.oldFileName()));
    }

private:
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestEventLog)
#include "tst_eventlog.moc"
