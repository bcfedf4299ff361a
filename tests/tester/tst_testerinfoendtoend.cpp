/*
 * Runs the built simulator as a separate process and drives the main window's tester information
 * screen against it in real time. Each test starts the simulator with a scenario and waits for its
 * first output line. It then builds the window and opens the panel. Cleanup destroys the window
 * before stopping the simulator, and the runtime directory is redirected so that the program and
 * the simulator meet in a temporary folder.
 */
#include "app/tformmain.h"
#include "tester/ftdidriver.h"
#include "tester/testerport.h"
#include "tests/ui/controlfinder.h"
#include "tests/ui/recordingdialogs.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The information screen through the real serial path: the built simulator on a pseudo-terminal, found as
// a virtual device by the program's default driver, in real time.
class TestTesterInfoEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        // Points the runtime directory at a temporary one, so the device folder the program
        // searches belongs to this run alone.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        // A null driver means no test driver is installed, which leaves the program on its default
        // one.
        setFtdiDriver(nullptr);
    }
    void cleanup()
    {
        m_window.reset();
        // Only a simulator that is still running gets terminated, and it is given up to 30 s to
        // exit.
        if (m_simulator.state() != QProcess::NotRunning) {
            m_simulator.terminate();
            m_simulator.waitForFinished(30000);
        }
    }

    void showsTheSimulatorsIdentity()
    {
        startSimulator("pass-hv.json");
        TFormMain &w = openPanel();
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonCallVEKO"), Qt::LeftButton);
        QCOMPARE(control<QPlainTextEdit>(&w, "MemoVEKOresponse")->toPlainText(), QStringLiteral("VEKO found."));
        QCOMPARE(control<QLineEdit>(&w, "EditVEKOSerialNumber")->text().trimmed().left(5), QStringLiteral("5000-"));
        // The field keeps the CR LF line end just as the tester sent it.
        QVERIFY(control<QLineEdit>(&w, "EditVEKOSerialNumber")->text().endsWith("\r\n"));
        QVERIFY(!control<QLineEdit>(&w, "EditVEKOFirmwareVer")->text().trimmed().isEmpty());
        QVERIFY(control<QLineEdit>(&w, "EditVEKOLastCalibration")->text().contains('/'));
        QVERIFY(!control<QLabel>(&w, "ImageCalibrationWarning")->isVisible());
        // The port was closed: a second query opens it again and gets the same answers.
        const QString serial = control<QLineEdit>(&w, "EditVEKOSerialNumber")->text();
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonCallVEKO"), Qt::LeftButton);
        QCOMPARE(control<QLineEdit>(&w, "EditVEKOSerialNumber")->text(), serial);
    }

    void simulatorPulledAwayMidQuery()
    {
        startSimulator("disconnect-9001.json", R"({"faults": {"disconnect": {"command": 9001}}})");
        TFormMain &w = openPanel();
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonCallVEKO"), Qt::LeftButton);
        QCOMPARE(control<QPlainTextEdit>(&w, "MemoVEKOresponse")->toPlainText(), QStringLiteral("VEKO found."));
        // The disconnect on command 9001 still lets the earlier answer through, so the tester is
        // found, but the calibration date never arrives and the warning shows.
        QCOMPARE(control<QLineEdit>(&w, "EditVEKOLastCalibration")->text(), QStringLiteral("Error: Invalid date!"));
        QVERIFY(control<QLabel>(&w, "ImageCalibrationWarning")->isVisible());
        // The button is usable again after the failed query.
        QVERIFY(control<QToolButton>(&w, "SpeedButtonCallVEKO")->isEnabled());
        // The simulator leaves the bus for good.
        QVERIFY(m_simulator.state() == QProcess::NotRunning || m_simulator.waitForFinished(30000));
        // Once the simulator has exited, opening the port fails.
        QCOMPARE(OpenTesterPort(), -1);
    }

private:
    void startSimulator(const QString &scenario, const QByteArray &json = QByteArray())
    {
        // Named scenarios come from the source tree; when JSON text is given, it is written under
        // that name into the temporary runtime folder and used from there.
        QString path = qEnvironmentVariable("VEKO_SOURCE_DIR") + "/resources/scenarios/" + scenario;
        if (!json.isEmpty()) {
            path = m_runtime.filePath(scenario);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(json);
        }
        // The QFile in the block above is closed when it leaves scope, so the scenario is fully
        // written before the simulator reads it.
        m_simulator.start(qEnvironmentVariable("VEKO_BIN_DIR") + "/veko5000-sim", {"--scenario", path});
        QVERIFY(m_simulator.waitForStarted(30000));
        QVERIFY(m_simulator.waitForReadyRead(30000));
        // The simulator's first output line must be a path under /dev/, and the test waits for it
        // before going on.
        QVERIFY(m_simulator.readLine().startsWith("/dev/"));
    }
    TFormMain &openPanel()
    {
        // Each call replaces the window, building it on the temporary folder, then opens the side
        // panel and the information screen as a user would.
        m_window = std::make_unique<TFormMain>(m_folder.path());
        m_window->show();
        m_window->SidePanelOpen();
        m_window->ImageVEKOInfoClick();
        return *m_window;
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_folder;
    RecordingDialogs m_dialogs;
    QProcess m_simulator;
    std::unique_ptr<TFormMain> m_window;
};

QTEST_MAIN(TestTesterInfoEndToEnd)
#include "tst_testerinfoendtoend.moc"
