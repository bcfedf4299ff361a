/*
 * Checks programFolderLayout, which decides from the executable's folder whether the program is
 * installed and so where its writable program folder and its shipped files live, and
 * prepareProgramFolder, which for an installed layout creates the user's folder and copies the
 * report templates into it. init gives every test a fresh temporary root, with m_user as the
 * user's data folder under a fake home that is not created. installedLayout builds a usr/bin and
 * usr/share/veko5000 tree with read-only shipped templates and a manual. The template tests write
 * version and origin records as lines of a SHA-256 hex digest, two blanks and a file name, and
 * check that unedited copies follow the shipped templates while edited ones stay.
 */
#include "core/programfolderlayout.h"
#include "filecontent.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// False when the file cannot be opened or not every byte was written.
bool writeFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray sha256(const QByteArray &content)
{
    // Hex digest in the form the version and origin records use at the start of each line.
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

QString withSlash(const QString &folder)
{
    // canonicalPath resolves symbolic links and "..", and it is empty for a path that does not
    // exist, so this is used only on folders the test has made.
    return QDir(folder).canonicalPath() + QLatin1Char('/');
}

} // namespace

class TestProgramFolder : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // init runs before every test function; replacing the pointer deletes the previous
        // QTemporaryDir, which removes its folder.
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // Only a path: the folder is not made here, and the tests that need it call mkpath.
        m_user = m_root->filePath(QStringLiteral("home/.local/share/veko5000"));
    }

    void decision_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("executableFolder");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("installed");

        // readOnly takes write permission away from the executable's folder; installed is the flag
        // the layout is expected to report.
        QTest::newRow("development build")
            << QStringList{"build/bin"} << QStringList{} << "build/bin" << false << false;
        QTest::newRow("copy in a folder of the operator's")
            << QStringList{"tools/veko"} << QStringList{"tools/veko/settings.txt"} << "tools/veko" << false << false;
        QTest::newRow("read-only copy of the operator's")
            << QStringList{"tools/veko"} << QStringList{} << "tools/veko" << true << false;
        // Installed only when a folder share/veko5000 exists beside the executable's folder; the
        // last three rows show that share with other programs, a file of that name, or the folder
        // inside bin do not count.
        QTest::newRow("installed under /usr")
            << QStringList{"usr/bin", "usr/share/veko5000"} << QStringList{} << "usr/bin" << true << true;
        QTest::newRow("installed under a prefix of the operator's, writable")
            << QStringList{"opt/v/bin", "opt/v/share/veko5000"} << QStringList{} << "opt/v/bin" << false << true;
        QTest::newRow("share holds other programs only")
            << QStringList{"usr/bin", "usr/share/other"} << QStringList{} << "usr/bin" << false << false;
        QTest::newRow("share/veko5000 is a file, not a folder")
            << QStringList{"usr/bin", "usr/share"} << QStringList{"usr/share/veko5000"} << "usr/bin" << false << false;
        QTest::newRow("data folder inside the executable's folder")
            << QStringList{"usr/bin/share/veko5000"} << QStringList{} << "usr/bin" << false << false;
    }

    // The data folder beside the executable's folder decides, never write permission: a read-only folder of the
    // operator's stays the program folder, and a writable installation still uses the user's folder.
    void decision()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(QString, executableFolder);
        QFETCH(bool, readOnly);
        QFETCH(bool, installed);
        for (const QString &folder : folders)
            QVERIFY(QDir(m_root->path()).mkpath(folder));
        for (const QString &file : files)
            QVERIFY(writeFile(m_root->filePath(file), "x"));
        const QString executable = m_root->filePath(executableFolder);
        if (readOnly)
            QVERIFY(QFile::setPermissions(executable, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

        const ProgramFolderLayout layout = programFolderLayout(executable, m_user);

        QCOMPARE(layout.installed, installed);
        const QString separator = QDir::separator();
        // Both folders end with the native separator, so callers can append file names directly.
        QVERIFY(layout.programFolder.endsWith(separator));
        QVERIFY(layout.shippedFolder.endsWith(separator));
        if (!installed) {
            // A copy that is not installed uses the executable's own folder both for its writable
            // files and for what it ships.
            QCOMPARE(layout.programFolder, QDir::toNativeSeparators(withSlash(executable)));
            QCOMPARE(layout.shippedFolder, layout.programFolder);
            return;
        }
        // cleanPath does not touch the disk, so this works although m_user does not exist yet; the
        // shipped folder goes through withSlash because it does exist.
        QCOMPARE(layout.programFolder, QDir::toNativeSeparators(QDir::cleanPath(m_user)) + separator);
        QCOMPARE(layout.shippedFolder,
                 QDir::toNativeSeparators(withSlash(executable + QStringLiteral("/../share/veko5000"))));
    }

    void firstStartMakesTheFolderWithTheTemplates()
    {
        // m_user does not exist yet, so this is the first start after installation.
        const ProgramFolderLayout layout = installedLayout();
        QVERIFY(layout.installed);
        QVERIFY(!QFileInfo::exists(m_user));

        QString error;
        QVERIFY2(prepareProgramFolder(layout, &error), qPrintable(error));

        QVERIFY(QFileInfo(m_user).isDir());
        QCOMPARE(readAll(layout.programFolder + "verbose_report_template.fr3"), QByteArray("shipped verbose"));
        QCOMPARE(readAll(layout.programFolder + "terse_report_template.fr3"), QByteArray("shipped terse"));
        // Only the templates are copied; the manual stays in the shipped folder.
        QVERIFY(!QFileInfo::exists(layout.programFolder + "veko5000_users_manual.pdf"));
        // Installed files are read-only for the user; the copies are the operator's to edit.
        QVERIFY(QFile::permissions(layout.programFolder + "terse_report_template.fr3") & QFileDevice::WriteOwner);
    }

    void anEditedTemplateIsNeverOverwritten()
    {
        const ProgramFolderLayout layout = installedLayout();
        QVERIFY(QDir().mkpath(m_user));
        // The operator's copy exists before the first prepare, and two runs show that neither the
        // first nor a repeated start overwrites it.
        QVERIFY(writeFile(layout.programFolder + "verbose_report_template.fr3", "edited by the operator"));

        QString error;
        QVERIFY2(prepareProgramFolder(layout, &error), qPrintable(error));
        QVERIFY2(prepareProgramFolder(layout, &error), qPrintable(error));

        QCOMPARE(readAll(layout.programFolder + "verbose_report_template.fr3"), QByteArray("edited by the operator"));
        QCOMPARE(readAll(layout.programFolder + "terse_report_template.fr3"), QByteArray("shipped terse"));
    }

    void templateUpdates_data()
    {
        QTest::addColumn<QByteArray>("inUse");      // the operator's copy; empty: none
        QTest::addColumn<QByteArray>("copiedFrom"); // the version recorded as its origin; empty: no record
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("note");
        const QByteArray current = "shipped verbose";
        const QByteArray before = "verbose as shipped before";
        // An empty inUse means no copy in the program folder and an empty copiedFrom means no
        // origin record; %1 in a note is filled in with the shipped folder when it is compared.
        QTest::newRow("missing") << QByteArray() << QByteArray() << current << QString();
        QTest::newRow("identical to one shipped before") << before << QByteArray() << current
                                                         << "Report template verbose_report_template.fr3 "
                                                            "replaced by the newer shipped one\r\n";
        QTest::newRow("identical to an unlisted version it was copied from")
            << QByteArray("an unlisted version") << QByteArray("an unlisted version") << current
            << "Report template verbose_report_template.fr3 replaced by the newer shipped one\r\n";
        // Already identical to the current shipped template, so there is nothing to replace or
        // say.
        QTest::newRow("identical to the current one") << current << before << current << QString();
        QTest::newRow("edited, origin unknown") << QByteArray("edited") << QByteArray() << QByteArray("edited")
                                                << "Report template verbose_report_template.fr3 kept as edited; "
                                                   "a newer one is shipped as %1verbose_report_template.fr3\r\n";
        QTest::newRow("edited from one shipped before")
            << QByteArray("edited") << before << QByteArray("edited")
            << "Report template verbose_report_template.fr3 kept as edited; "
               "a newer one is shipped as %1verbose_report_template.fr3\r\n";
        // Edited, but its origin is the current shipped template, so nothing newer exists and no
        // note is due.
        QTest::newRow("edited from the current one")
            << QByteArray("edited") << current << QByteArray("edited") << QString();
        // Its digest is listed only for the terse template, and its origin is the current verbose
        // one, so it counts as edited without anything newer and no note is due.
        QTest::newRow("identical to a version the other template shipped")
            << QByteArray("terse as shipped before") << current << QByteArray("terse as shipped before") << QString();
    }

    // A template the operator never edited follows the shipped one; an edited one stays, and the log says
    // once that a newer one is shipped.
    void templateUpdates()
    {
        QFETCH(QByteArray, inUse);
        QFETCH(QByteArray, copiedFrom);
        QFETCH(QByteArray, after);
        QFETCH(QString, note);
        const ProgramFolderLayout layout = installedLayout();
        // The shipped version list starts with a # line and uses LF line ends, while the origin
        // record written below uses CRLF.
        QVERIFY(writeFile(layout.shippedFolder + ShippedTemplateVersionsFile,
                          "# versions\n" + sha256("verbose as shipped before") + "  verbose_report_template.fr3\n" +
                              sha256("shipped verbose") + "  verbose_report_template.fr3\n" +
                              sha256("terse as shipped before") + "  terse_report_template.fr3\n"));
        QVERIFY(QDir().mkpath(m_user));
        const QString verbose = layout.programFolder + "verbose_report_template.fr3";
        if (!inUse.isEmpty())
            QVERIFY(writeFile(verbose, inUse));
        if (!copiedFrom.isEmpty())
            QVERIFY(writeFile(layout.programFolder + TemplateOriginsFile,
                              sha256(copiedFrom) + "  verbose_report_template.fr3\r\n"));

        QString error;
        QList<QByteArray> notes;
        QVERIFY2(prepareProgramFolder(layout, &error, &notes), qPrintable(error));

        QCOMPARE(readAll(verbose), after);
        QCOMPARE(readAll(layout.programFolder + "terse_report_template.fr3"), QByteArray("shipped terse"));
        QCOMPARE(notes,
                 note.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{note.arg(layout.shippedFolder).toUtf8()});
        // After prepare the origin record names the current shipped digest for each template,
        // terse first, even for an edited copy that was kept, which is why the next start finds
        // nothing newer to note.
        QCOMPARE(readAll(layout.programFolder + TemplateOriginsFile),
                 sha256("shipped terse") + "  terse_report_template.fr3\r\n" + sha256("shipped verbose") +
                     "  verbose_report_template.fr3\r\n");

        // The next start finds everything as it left it and has nothing more to say.
        notes.clear();
        QVERIFY2(prepareProgramFolder(layout, &error, &notes), qPrintable(error));
        QCOMPARE(readAll(verbose), after);
        QCOMPARE(notes, QList<QByteArray>{});
    }

    void aCopyThatIsNotInstalledIsLeftAsItIs()
    {
        QVERIFY(QDir(m_root->path()).mkpath("build/bin"));
        QVERIFY(writeFile(m_root->filePath("build/bin/terse_report_template.fr3"), "beside the executable"));
        // A build folder with no share/veko5000 beside it gives a layout that is not installed.
        const ProgramFolderLayout layout = programFolderLayout(m_root->filePath("build/bin"), m_user);

        QString error;
        QVERIFY(prepareProgramFolder(layout, &error));

        // Nothing is prepared for a copy that is not installed, so the user's folder is never
        // made.
        QVERIFY(!QFileInfo::exists(m_user));
        QCOMPARE(readAll(layout.programFolder + "terse_report_template.fr3"), QByteArray("beside the executable"));
    }

    void aFolderThatCannotBeMadeIsReported()
    {
        // A file named home sits where the user's folder path needs a folder, so the folder cannot
        // be made.
        QVERIFY(writeFile(m_root->filePath("home"), "a file where the home folder should be"));
        const ProgramFolderLayout layout = installedLayout();

        QString error;
        QVERIFY(!prepareProgramFolder(layout, &error));
        // The error must name the folder that could not be made.
        QVERIFY2(error.contains(layout.programFolder), qPrintable(error));
    }

private:
    ProgramFolderLayout installedLayout()
    {
        const QDir root(m_root->path());
        // Returns a default-constructed layout when the tree cannot be made.
        if (!root.mkpath("usr/bin") || !root.mkpath("usr/share/veko5000"))
            return {};
        const QString shipped = m_root->filePath("usr/share/veko5000/");
        writeFile(shipped + "verbose_report_template.fr3", "shipped verbose");
        writeFile(shipped + "terse_report_template.fr3", "shipped terse");
        writeFile(shipped + "veko5000_users_manual.pdf", "%PDF manual");
        // The shipped templates are made read-only for everyone, as installed files are; the
        // manual keeps its mode.
        for (const QString name : {"verbose_report_template.fr3", "terse_report_template.fr3"})
            QFile::setPermissions(shipped + name,
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        const ProgramFolderLayout layout = programFolderLayout(m_root->filePath("usr/bin"), m_user);
        return layout;
    }

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_user;
};

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
