/*
 * Tests how the program launches the desktop opener by running shell scripts, written per test, as
 * the opener. writeOpener writes a script that records its first argument in a file and then
 * exits, sleeps or kills itself as a row asks. Each opener test compares runOpener's result with
 * whether the document should count as opened. The last test puts a folder holding a script named
 * xdg-open first on PATH, presses Manual in a real main window, and checks the path handed over
 * and any message shown. init gives each test function a fresh temporary folder and argument file
 * path.
 */
#include "app/tformmain.h"
#include "controlfinder.h"
#include "core/eventpump.h"
#include "recordingdialogs.h"
#include "uicontrols/desktopopener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {
// A stand-in for xdg-open: a shell script that records its argument in a file and does what the row says.
bool writeOpener(const QString &fileName, const QString &body, QFileDevice::Permissions permissions)
{
    // Returns false when the script cannot be written or its permissions cannot be set; the body
    // follows a #!/bin/sh line.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    file.close();
    return file.setPermissions(permissions);
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QFileDevice::Permissions Executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The dialogs answered by the test, except that documents are opened as the program opens them.
class DesktopDialogs : public RecordingDialogs
{
public:
    // Records the path, then opens it through openWithDesktop, so the manual test uses the
    // program's real launching.
    bool openWithShell(const QString &pathOrUrl) override
    {
        opened << pathOrUrl;
        return openWithDesktop(pathOrUrl);
    }
};
} // namespace

class TestDesktopOpener : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_argument = m_folder->filePath("argument");
    }

    void opener_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("opened");
        // A script that exits with 0 counts as opened. An exit with status 3, a failing exit after
        // 0.2 s, death by signal or a lack of execute permission do not.
        QTest::newRow("hands the file on") << "printf %s \"$1\" > '%1'" << true << true;
        QTest::newRow("no application for the file") << "printf %s \"$1\" > '%1'; exit 3" << true << false;
        QTest::newRow("application fails after a while")
            << "printf %s \"$1\" > '%1'; sleep 0.2; exit 4" << true << false;
        QTest::newRow("killed") << "printf %s \"$1\" > '%1'; kill -9 $$" << true << false;
        QTest::newRow("not executable") << "exit 0" << false << false;
    }
    void opener()
    {
        QFETCH(QString, body);
        QFETCH(bool, executable);
        QFETCH(bool, opened);
        const QString opener = m_folder->filePath("opener");
        QVERIFY(writeOpener(opener, body.arg(m_argument),
                            executable ? Executable : QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QString document = m_folder->filePath("a manual with spaces.pdf");

        // The third argument bounds the wait; here it is long enough for every row's script to
        // finish.
        QCOMPARE(runOpener(opener, document, 30000), opened);
        // The argument file is checked only when the script could run; it must hold the document
        // path, spaces included, as a single argument.
        if (executable)
            QCOMPARE(readAll(m_argument), QFile::encodeName(document));
    }

    void aMissingOpenerOpensNothing()
    {
        QVERIFY(!runOpener(m_folder->filePath("no-such-opener"), m_folder->filePath("manual.pdf"), 30000));
    }

    // Some openers run the application in the foreground: still running, the file is taken, and the opener
    // is left to go on after the call returns.
    void anOpenerStillRunningCountsAsOpenedAndGoesOn()
    {
        const QString opener = m_folder->filePath("opener");
        QVERIFY(writeOpener(opener, QStringLiteral("sleep 1; printf %s \"$1\" > '%1'").arg(m_argument), Executable));

        // A 100 ms wait against a script that sleeps for 1 s: the call returns while the script is
        // still running, and that counts as opened.
        QVERIFY(runOpener(opener, QStringLiteral("https://www.example.com/"), 100));
        // The script keeps running after the call returns and writes its argument about a second
        // later.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(m_argument), QByteArray("https://www.example.com/"), 30000);
    }

    // Menu > Manual through the program's own opening: xdg-open that finds no viewer leads to the box with the
    // manual's path instead of nothing at all.
    void manualWithTheDesktopsOpener_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("viewer found") << 0 << QStringList{};
        QTest::newRow("no PDF viewer") << 3 << QStringList{"There was a problem opening the file!\n\n%1"};
    }
    void manualWithTheDesktopsOpener()
    {
        QFETCH(int, status);
        QFETCH(QStringList, messages);
        QVERIFY(writeOpener(m_folder->filePath("xdg-open"),
                            QStringLiteral("printf %s \"$1\" > '%1'; exit %2").arg(m_argument).arg(status),
                            Executable));
        const QByteArray path = qgetenv("PATH");
        // Putting the temporary folder first on PATH makes the program find this script as
        // xdg-open; the guard restores PATH even when a check fails early.
        qputenv("PATH", QFile::encodeName(m_folder->path()) + ':' + path);
        const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });

        QTemporaryDir programFolder;
        DesktopDialogs dialogs;
        TFormMain window(programFolder.path());
        window.show();
        const QString manual = programFolder.filePath("veko5000_users_manual.pdf");
        QFile file(manual);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        file.close();
        VirtualEventPump pump;
        ScopedEventPump scoped(&pump);

        window.SidePanelOpen();
        QTest::mouseClick(control<QToolButton>(&window, "SpeedButtonManual"), Qt::LeftButton);

        // The opener receives the manual's path in native separators, and the expected message
        // gets the same path in place of %1.
        QCOMPARE(readAll(m_argument), QFile::encodeName(QDir::toNativeSeparators(manual)));
        for (QString &message : messages)
            message = message.arg(QDir::toNativeSeparators(manual));
        QCOMPARE(dialogs.messages, messages);
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_argument;
};

QTEST_MAIN(TestDesktopOpener)
#include "tst_desktopopener.moc"
