/*
 * Tests runProgram, which takes argc, argv and a factory for the main widget and creates the
 * application itself. When the factory throws, the exit code must still be 0, exactly one error
 * box must appear while the QApplication still exists (carrying the exception's message, or an
 * empty text for a non-standard throw), and no application may remain afterwards. A second test
 * reads the desktop file name and a 48 by 48 window icon from inside the factory; returning a null
 * widget still ends with 0.
 */
#include "app/programentry.h"
#include "recordingdialogs.h"

#include <QApplication>
#include <QTest>

#include <stdexcept>

// Registering std::function<void()> as a metatype is what lets it serve as a QTest data column.
Q_DECLARE_METATYPE(std::function<void()>)

namespace {
// Records whether the application still existed when the error box was asked for.
class StartupDialogs : public RecordingDialogs
{
public:
    void error(QWidget *parent, const QString &text) override
    {
        // Records whether an application object exists at the moment the box is requested.
        applicationAlive << (QApplication::instance() != nullptr);
        RecordingDialogs::error(parent, text);
    }
    QList<bool> applicationAlive;
};
} // namespace

// The program entry itself; no application exists until it creates one.
class TestProgramEntry : public QObject
{
    Q_OBJECT

private slots:
    void startupThatThrowsShowsTheBoxAndEndsWithZero_data()
    {
        QTest::addColumn<std::function<void()>>("startUp");
        QTest::addColumn<QString>("shown");
        QTest::newRow("exception") << std::function<void()>([] { throw std::runtime_error("no program folder"); })
                                   << "no program folder";
        QTest::newRow("anything else thrown") << std::function<void()>([] { throw 42; }) << QString();
    }
    void startupThatThrowsShowsTheBoxAndEndsWithZero()
    {
        QFETCH(std::function<void()>, startUp);
        QFETCH(QString, shown);
        StartupDialogs dialogs;
        int argc = 1;
        // argv needs writable char arrays because its type is char* rather than const char*.
        char name[] = "veko5000";
        char *argv[] = {name, nullptr};
        const int exitCode = runProgram(argc, argv, [&startUp](int *) -> std::unique_ptr<QWidget> {
            startUp();
            return std::make_unique<QWidget>();
        });
        QCOMPARE(exitCode, 0);
        QCOMPARE(dialogs.errors, QStringList{shown});
        QCOMPARE(dialogs.applicationAlive, QList<bool>{true});
        // The application created by runProgram must be destroyed again before it returns.
        QVERIFY(!QApplication::instance());
    }

    // The window manager and the desktop find the menu entry and its icon through the application.
    void theApplicationNamesItsMenuEntryAndDrawsItsIcon()
    {
        int argc = 1;
        char name[] = "veko5000";
        char *argv[] = {name, nullptr};
        QString desktopFileName;
        QSize iconSize;
        const int exitCode = runProgram(argc, argv, [&](int *) -> std::unique_ptr<QWidget> {
            desktopFileName = QGuiApplication::desktopFileName();
            iconSize = QApplication::windowIcon().pixmap(48, 48).size();
            return nullptr;
        });
        QCOMPARE(exitCode, 0);
        QCOMPARE(desktopFileName, QStringLiteral("com.nilo.veko5000"));
        QCOMPARE(iconSize, QSize(48, 48));
    }
};

// The appless main creates no QApplication, so the one made by runProgram is the only one.
QTEST_APPLESS_MAIN(TestProgramEntry)
#include "tst_programentry.moc"
