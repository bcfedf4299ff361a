/*
 * Checks SettingsFile, which loads settings.txt, a CRLF text made of "NAME START", value lines and
 * "NAME END" sections, into a SettingsTarget and saves a SettingsSnapshot back into it. init
 * points programFolder at a temporary folder with setProgramFolderOverride and cleanup empties
 * that folder and clears the override, so every test starts with an empty program folder. Loading
 * is checked through RecordingSettingsTarget, whose strings record each setter call in order, and
 * through SnapshotTarget for a save and load round trip. Saving is checked for the exact default
 * bytes, ASCII-only output, keeping the previous file when a write fails, and copying a damaged
 * file to damagedFileName before rewriting it.
 */
#include "core/programfolder.h"
#include "core/settingsfile.h"
#include "core/settingswriter.h"
#include "filecontent.h"
#include "recordingsettingstarget.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Each line gets CRLF; section("MODEL", {"1"}) gives "MODEL START\r\n1\r\nMODEL END\r\n".
QByteArray section(const char *key, const QList<QByteArray> &values)
{
    QByteArray out = QByteArray(key) + " START\r\n";
    for (const QByteArray &value : values)
        out += value + "\r\n";
    return out + key + " END\r\n";
}

// Fills a snapshot the way plain controls would, for the round trip.
class SnapshotTarget : public SettingsTarget
{
public:
    // The snapshot rebuilt from the loader's calls, compared with the one that was saved.
    SettingsSnapshot s;

    void setCmu212Entry(bool on) override { s.cmu212Entry = on; }
    void selectModel(int position) override { s.model = position; }
    // Entries are appended in call order, so the file's order of entries is kept.
    void addHistoryEntry(HistoryBox box, const QString &text) override { s.history(box).entries << text; }
    void selectHistory(HistoryBox box, int position) override { s.history(box).selected = position; }
    void setNotes(const QString &first, const QString &second) override
    {
        s.notes1 = first;
        s.notes2 = second;
    }
    void selectTestType(int position) override { s.testType = position; }
    void setCabinetKey(bool checked) override { s.cabinetKey = checked; }
    void setDiagnosticCheck(int index, bool checked) override { s.diagnostics[index] = checked; }
    void selectDateFormat(int position) override { s.dateFormat = position; }
    void selectTimeFormat(int position) override { s.timeFormat = position; }
    void setReportViewTerse(bool terse) override { s.reportViewTerse = terse; }
    void setReportFolder(const QString &folder) override { s.reportFolder = folder; }
};

// Lowers the largest file this process may write, so that a write fails even for root.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // SIGXFSZ is ignored so that going past the limit makes the write fail with an error
        // instead of ending the process; the destructor restores the limit and then the handler.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        // Only the soft limit is lowered; the hard limit stays, so the old soft limit can be set
        // again without privilege.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

// The exact bytes that saving a default snapshot gives: 64 CRLF lines, counting 3 for each
// one-value section, 4 for NOTES and 24 for DIAGNOSTICTESTS with its 22 values.
const QByteArray defaultFile = "MODEL START\r\n-1\r\nMODEL END\r\n"
                               "MANUFACTURER START\r\n-1\r\nMANUFACTURER END\r\n"
                               "AGENCY START\r\n-1\r\nAGENCY END\r\n"
                               "LOCATION START\r\n-1\r\nLOCATION END\r\n"
                               "TESTEDBY START\r\n-1\r\nTESTEDBY END\r\n"
                               "NOTES START\r\n\r\n\r\nNOTES END\r\n"
                               "TESTTYPE START\r\n0\r\nTESTTYPE END\r\n"
                               "CABINETKEY START\r\n0\r\nCABINETKEY END\r\n"
                               "DIAGNOSTICTESTS START\r\n"
                               "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
                               "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
                               "DIAGNOSTICTESTS END\r\n"
                               "DATEFORMAT START\r\n1\r\nDATEFORMAT END\r\n"
                               "TIMEFORMAT START\r\n0\r\nTIMEFORMAT END\r\n"
                               "REPORTVIEW START\r\n0\r\nREPORTVIEW END\r\n"
                               "CMU212TESTING START\r\n0\r\nCMU212TESTING END\r\n"
                               "TESTREPORTDIR START\r\n\r\nTESTREPORTDIR END\r\n";

// pattern.arg(i) numbers each call: "diag %1 1" with count 3 gives "diag 0 1", "diag 1 1", "diag 2
// 1"; a pattern without %1 comes back unchanged, so the same call repeats.
QStringList repeatedCalls(const QString &pattern, int count)
{
    QStringList calls;
    for (int i = 0; i < count; ++i)
        calls << pattern.arg(i);
    return calls;
}

QList<QByteArray> repeatedValues(const QByteArray &value, int count)
{
    QList<QByteArray> values;
    for (int i = 0; i < count; ++i)
        values << value;
    return values;
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_folder.isValid());
        // From here on programFolder and the default file names resolve inside the temporary
        // folder.
        setProgramFolderOverride(m_folder.path());
    }
    void cleanup()
    {
        // Removing and making the folder again empties it while keeping the path valid for the
        // next test.
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        setProgramFolderOverride(QString());
    }

    void names()
    {
        // Plain concatenation works because programFolder ends with a separator, and the report
        // folder ends with one too.
        QCOMPARE(SettingsFile::defaultFileName(), programFolder() + "settings.txt");
        QCOMPARE(SettingsFile::defaultReportFolder(), programFolder() + "testreports" + QDir::separator());
    }

    void loading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("ok");

        // Replaced in loading() by the real default report folder; every load that succeeds ends
        // by setting the report folder, using the default when TESTREPORTDIR is absent or empty,
        // while a failed load never reaches that call.
        const QString folder = "folder DEFAULT";
        QTest::newRow("empty file") << QByteArray() << QStringList{folder} << true;
        QTest::newRow("sections in any order, mixed-case markers")
            << QByteArray("testreportdir start\r\n/data/reports/\r\nTestReportDir End\r\n"
                          "TimeFormat START\r\n1\r\ntimeformat end\r\n"
                          "Model Start\r\n1\r\nmodel END\r\n")
            << QStringList{"model 1", "time 1", "folder /data/reports/"} << true;
        // Only the first MODEL START line counts, so the second section is ignored.
        QTest::newRow("only the first equal line is a marker")
            << section("MODEL", {"0"}) + section("MODEL", {"1"}) << QStringList{"model 0", folder} << true;
        // Two blanks before START make it no marker, and a trailing blank line changes nothing.
        QTest::newRow("marker with extra blank is no marker")
            << QByteArray("MODEL  START\r\n1\r\nMODEL END\r\n ") << QStringList{folder} << true;
        // The first value is the selection, 29 here; all 30 entries are added before the selection
        // is made.
        QTest::newRow("30 manufacturers")
            << section("MANUFACTURER", QList<QByteArray>{"29"} + repeatedValues("Maker", 30))
            << repeatedCalls("add Manufacturer Maker", 30) + QStringList{"select Manufacturer 29", folder} << true;
        QTest::newRow("history entries verbatim, in file order")
            << section("AGENCY", {"1", "  Zeta ", "Alpha", "", "Alpha"}) + section("TESTEDBY", {"-1"})
            << QStringList{"add Agency   Zeta ", "add Agency Alpha",   "add Agency ", "add Agency Alpha",
                           "select Agency 1",    "select TestedBy -1", folder}
            << true;
        QTest::newRow("model 2 without CMU212TESTING")
            << section("MODEL", {"2"}) << QStringList{"model 2", folder} << true;
        // CMU212TESTING is applied before the model, even when it comes later in the file.
        QTest::newRow("model 2, CMU212TESTING later in the file")
            << section("MODEL", {"2"}) + section("CMU212TESTING", {"1"}) << QStringList{"cmu212 1", "model 2", folder}
            << true;
        QTest::newRow("CMU212TESTING 0") << section("CMU212TESTING", {"0"}) << QStringList{"cmu212 0", folder} << true;
        // Only the first 22 lines are used; the rest are skipped up to END, and the DATEFORMAT
        // section after them is still read.
        QTest::newRow("25 DIAGNOSTICTESTS lines")
            << section("DIAGNOSTICTESTS", repeatedValues("1", 25)) + section("DATEFORMAT", {"0"})
            << repeatedCalls("diag %1 1", 22) + QStringList{"date 0", folder} << true;
        // Fewer lines give fewer calls, and -1 becomes 0, as every value other than 1 does.
        QTest::newRow("5 DIAGNOSTICTESTS lines")
            << section("DIAGNOSTICTESTS", {"1", "0", "1", "-1", "1"})
            << QStringList{"diag 0 1", "diag 1 0", "diag 2 1", "diag 3 0", "diag 4 1", folder} << true;
        // Only 1 counts as on, so 2 turns each switch off.
        QTest::newRow("the value 2") << section("CABINETKEY", {"2"}) + section("DIAGNOSTICTESTS", {"2"}) +
                                            section("REPORTVIEW", {"2"}) + section("CMU212TESTING", {"2"})
                                     << QStringList{"cmu212 0", "cabinetkey 0", "diag 0 0", "terse 0", folder} << true;
        QTest::newRow("the value 1") << section("CABINETKEY", {"1"}) + section("REPORTVIEW", {"1"})
                                     << QStringList{"cabinetkey 1", "terse 1", folder} << true;
        // The test type is clamped to the range -1..1; the second, lowercase section without END
        // is ignored because only the first marker counts.
        QTest::newRow("test type above 1 and below 0")
            << section("TESTTYPE", {"7"}) + QByteArray("testtype start\r\n-5\r\n") << QStringList{"testtype 1", folder}
            << true;
        QTest::newRow("test type -3") << section("TESTTYPE", {"-3"}) << QStringList{"testtype -1", folder} << true;
        // Date, time and list positions are passed on unchecked; calls come in a fixed order, not
        // in file order.
        QTest::newRow("positions outside the lists are passed on")
            << section("DATEFORMAT", {"9"}) + section("TIMEFORMAT", {"-1"}) + section("LOCATION", {"4", "Lab"})
            << QStringList{"add Location Lab", "select Location 4", "date 9", "time -1", folder} << true;
        QTest::newRow("empty TESTREPORTDIR") << section("TESTREPORTDIR", {""}) << QStringList{folder} << true;
        QTest::newRow("notes verbatim, second may be empty")
            << section("NOTES", {" first  line ", ""}) << QStringList{"notes  first  line |", folder} << true;
        // A lone CR or a lone LF ends a line as well as CRLF does.
        QTest::newRow("lone CR and lone LF end lines")
            << QByteArray("MODEL START\r0\nMODEL END\rNOTES START\n\ra\r\nNOTES END")
            << QStringList{"model 0", "notes |a", folder} << true;
        // chopped(21) cuts exactly "DIAGNOSTICTESTS END\r\n", so both sections lack their END;
        // neither is applied and the load still succeeds.
        QTest::newRow("a section without its END is skipped where END is needed")
            << QByteArray("MANUFACTURER START\r\n0\r\nAcme\r\n") + section("DIAGNOSTICTESTS", {"1"}).chopped(21)
            << QStringList{folder} << true;
        // Blanks around a number and a plus sign are accepted, and -0 reads as 0.
        QTest::newRow("number forms: blanks around and a plus sign")
            << section("MODEL", {" +1\t"}) + section("DATEFORMAT", {"-0"}) << QStringList{"model 1", "date 0", folder}
            << true;
        QTest::newRow("bytes above 127 are Latin-1")
            << section("NOTES", {"Caf\xe9", "\xff"}) << QStringList{QString::fromUtf8("notes Caf\u00e9|\u00ff"), folder}
            << true;

        // The failure rows stop at the faulty section: the calls made before it stay, and the
        // report folder is never set.
        QTest::newRow("END right after START: failure keeps what came before")
            << section("MODEL", {"1"}) + section("TESTEDBY", {}) + section("NOTES", {"a", "b"})
            << QStringList{"model 1"} << false;
        // The entries come after the selection in the file but are added before the selection
        // fails to parse, so they stay.
        QTest::newRow("history entries stay when the selection is no number")
            << section("MANUFACTURER", {"x", "Acme"}) + section("AGENCY", {"0"}) << QStringList{"add Manufacturer Acme"}
            << false;
        QTest::newRow("non-number stops at that section")
            << section("CMU212TESTING", {"1"}) + section("CABINETKEY", {"1"}) + section("DATEFORMAT", {"one"}) +
                   section("TIMEFORMAT", {"1"})
            << QStringList{"cmu212 1", "cabinetkey 1"} << false;
        QTest::newRow("non-number in the middle of DIAGNOSTICTESTS")
            << section("DIAGNOSTICTESTS", {"1", "1", "yes", "1"}) << QStringList{"diag 0 1", "diag 1 1"} << false;
        QTest::newRow("decimal fraction") << section("MODEL", {"1.0"}) << QStringList{} << false;
        QTest::newRow("hexadecimal") << section("MODEL", {"0x1"}) << QStringList{} << false;
        QTest::newRow("beyond int") << section("MODEL", {"2147483648"}) << QStringList{} << false;
        QTest::newRow("empty number") << section("MODEL", {""}) << QStringList{} << false;
        QTest::newRow("START on the last line") << QByteArray("REPORTVIEW START\r\n") << QStringList{} << false;
        QTest::newRow("second notes line beyond the end")
            << section("MODEL", {"0"}) + QByteArray("NOTES START\r\nonly one\r\n") << QStringList{"model 0"} << false;
        QTest::newRow("TESTREPORTDIR value beyond the end")
            << section("REPORTVIEW", {"1"}) + QByteArray("TESTREPORTDIR START") << QStringList{"terse 1"} << false;
        // An END before any START closes nothing, so the values then run off the end of the file.
        QTest::newRow("DIAGNOSTICTESTS END before START runs off the end")
            << QByteArray("DIAGNOSTICTESTS END\r\nDIAGNOSTICTESTS START\r\n1\r\n0\r\n")
            << QStringList{"diag 0 1", "diag 1 0"} << false;
    }
    void loading()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, calls);
        QFETCH(bool, ok);
        // Fills in the default report folder, which depends on the folder set by init.
        calls.replaceInStrings("folder DEFAULT", "folder " + SettingsFile::defaultReportFolder());
        writeAll(SettingsFile::defaultFileName(), content);

        RecordingSettingsTarget target;
        const SettingsLoadResult result = SettingsFile().load(target);

        QCOMPARE(target.calls, calls);
        QCOMPARE(result, ok ? SettingsLoadResult::Loaded : SettingsLoadResult::Failed);
    }

    void missingFileIsSilent()
    {
        RecordingSettingsTarget target;
        // A missing file is Missing, not Failed, and makes no calls, not even the report folder.
        QCOMPARE(SettingsFile().load(target), SettingsLoadResult::Missing);
        QCOMPARE(target.calls, QStringList());
    }

    void unreadableFileFails()
    {
        // A folder where the file should be cannot be read, so the load fails without any call.
        QVERIFY(QDir().mkpath(SettingsFile::defaultFileName()));
        RecordingSettingsTarget target;
        QCOMPARE(SettingsFile().load(target), SettingsLoadResult::Failed);
        QCOMPARE(target.calls, QStringList());
    }

    void savedDefaultsAreTheFileOf64Lines()
    {
        QVERIFY(SettingsFile().save(SettingsSnapshot()));
        const QByteArray saved = readAll(SettingsFile::defaultFileName());
        QCOMPARE(saved, defaultFile);
        QCOMPARE(saved.count("\r\n"), 64);
    }

    void roundTrip()
    {
        SettingsSnapshot s;
        s.model = 2;
        s.history(HistoryBox::Manufacturer) = {1, {"Acme", "Beta Corp", "Zed"}};
        s.history(HistoryBox::Agency) = {0, {"DOT District 4"}};
        s.history(HistoryBox::TestedBy) = {-1, {"J. Smith", "", "MODEL"}};
        s.notes1 = "Cabinet 12, intersection A/B";
        s.testType = 1;
        s.cabinetKey = true;
        s.diagnostics[0] = s.diagnostics[7] = s.diagnostics[21] = true;
        s.dateFormat = 0;
        s.timeFormat = 1;
        s.reportViewTerse = true;
        s.cmu212Entry = true;
        s.reportFolder = "/home/tech/reports/";

        QVERIFY(SettingsFile().save(s));
        // The 7 extra lines are the history entries: three manufacturers, one agency and three
        // testers.
        QCOMPARE(readAll(SettingsFile::defaultFileName()).count("\r\n"), 64 + 7);
        SnapshotTarget target;
        QCOMPARE(SettingsFile().load(target), SettingsLoadResult::Loaded);
        QCOMPARE(target.s, s);
    }

    void textOutsideAscii_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain ASCII") << "Lab 3 ~ [x]" << QByteArray("Lab 3 ~ [x]");
        QTest::newRow("Latin-1") << QString::fromUtf8("M\u00fcnchen") << QByteArray("M?nchen");
        QTest::newRow("euro sign") << QString::fromUtf8("5 \u20ac") << QByteArray("5 ?");
        QTest::newRow("outside the basic plane is one character")
            << QString::fromUtf8("a\U0001F600b") << QByteArray("a?b");
        // Every character outside ASCII becomes one '?', a character outside the basic plane
        // included, and so do CR and LF, so no value can split into more lines.
        QTest::newRow("line breaks would split the line") << "one\r\ntwo\rthree\n" << QByteArray("one??two?three?");
    }
    void textOutsideAscii()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, line);
        SettingsSnapshot s;
        s.notes1 = text;
        s.reportFolder = text;
        s.history(HistoryBox::Location).entries << text;
        const QByteArray content = serializeSettings(s);
        QVERIFY(content.contains("NOTES START\r\n" + line + "\r\n\r\nNOTES END\r\n"));
        QVERIFY(content.contains("TESTREPORTDIR START\r\n" + line + "\r\nTESTREPORTDIR END\r\n"));
        QVERIFY(content.contains("LOCATION START\r\n-1\r\n" + line + "\r\nLOCATION END\r\n"));
        // 64 lines of a default file plus the one Location entry.
        QCOMPARE(content.count("\r\n"), 65);
        for (char c : content)
            QVERIFY(static_cast<unsigned char>(c) < 128);
    }

    void failedSaveKeepsThePreviousFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("settings.txt is a folder") << "folder";
        QTest::newRow("disk full while writing") << "full";
        QTest::newRow("program folder gone") << "gone";
    }
    void failedSaveKeepsThePreviousFile()
    {
        QFETCH(QString, fault);
        const QString fileName = SettingsFile::defaultFileName();
        const QByteArray previous = section("MODEL", {"1"});
        SettingsSnapshot s;
        // 200 characters of notes make the file larger than the 100-byte limit set below.
        s.notes1 = QString(200, 'n');
        bool saved = true;
        if (fault == "folder") {
            // The keep folder inside makes settings.txt a folder that is not empty, and it must
            // still be there afterwards.
            QVERIFY(QDir().mkpath(fileName + "/keep"));
            saved = SettingsFile().save(s);
            QVERIFY(QFileInfo(fileName + "/keep").isDir());
        } else if (fault == "full") {
            writeAll(fileName, previous);
            {
                const FileSizeLimit limit(100);
                saved = SettingsFile().save(s);
            }
            QCOMPARE(readAll(fileName), previous);
        } else {
            // The parent folder does not exist, and saving must not create it.
            saved = SettingsFile(m_folder.path() + "/gone/settings.txt").save(s);
        }
        QVERIFY(!saved);
        const QStringList left =
            QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // Nothing but settings.txt may remain, whether it is the folder or the previous file, so
        // no temporary file is left behind.
        QCOMPARE(left, fault == "gone" ? QStringList() : QStringList{"settings.txt"});
    }

    void damagedFileIsKeptBeforeTheRewrite_data()
    {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<QByteArray>("olderCopy");
        QTest::addColumn<bool>("kept");
        // MODEL x is no number, so this file fails to load and counts as damaged.
        const QByteArray damaged =
            section("CMU212TESTING", {"0"}) + section("MODEL", {"x"}) + section("MANUFACTURER", {"0", "Acme", "Zeta"});
        const QByteArray sound = section("MODEL", {"1"}) + section("MANUFACTURER", {"0", "Acme"});
        QTest::newRow("damaged, no older copy") << damaged << QByteArray() << true;
        QTest::newRow("damaged, older copy replaced") << damaged << QByteArray("older copy\r\n") << true;
        QTest::newRow("sound file") << sound << QByteArray("older copy\r\n") << false;
        QTest::newRow("no file") << QByteArray() << QByteArray() << false;
    }
    void damagedFileIsKeptBeforeTheRewrite()
    {
        QFETCH(QByteArray, existing);
        QFETCH(QByteArray, olderCopy);
        QFETCH(bool, kept);
        const SettingsFile file;
        if (!existing.isEmpty())
            writeAll(file.fileName(), existing);
        if (!olderCopy.isEmpty())
            writeAll(file.damagedFileName(), olderCopy);
        SettingsSnapshot s;
        s.notes1 = QStringLiteral("after");

        QVERIFY(file.save(s));
        QCOMPARE(readAll(file.fileName()), serializeSettings(s));
        const QByteArray log = readAll(m_folder.path() + "/log.txt");
        if (!kept) {
            // A sound file or no file leaves the older copy as it was, or absent, and writes
            // nothing to the log; "<missing>" is what these tests expect readAll to give for a
            // file that does not exist.
            QCOMPARE(readAll(file.damagedFileName()), olderCopy.isEmpty() ? QByteArray("<missing>") : olderCopy);
            QCOMPARE(log, QByteArray("<missing>"));
            return;
        }
        QCOMPARE(readAll(file.damagedFileName()), existing);
        // The log line in the program folder's log.txt ends with two CRLF pairs.
        QCOMPARE(log, "Damaged user settings kept as " + QFile::encodeName(file.damagedFileName()) + "\r\n\r\n");
        // The next rewrite finds a sound file and leaves the copy alone.
        QVERIFY(file.save(s));
        QCOMPARE(readAll(file.damagedFileName()), existing);
    }

    void damagedFileThatCannotBeKeptIsNotRewritten()
    {
        const SettingsFile file;
        const QByteArray damaged = section("MODEL", {"x"});
        writeAll(file.fileName(), damaged);
        QVERIFY(QDir().mkpath(file.damagedFileName() + "/busy"));
        // When the damaged file cannot be copied aside because a folder is in the way, the save
        // fails and the damaged file is left unchanged.
        QVERIFY(!file.save(SettingsSnapshot()));
        QCOMPARE(readAll(file.fileName()), damaged);
    }

private:
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
