/*
 * Runs the built simulator as a child process and talks to it through the tester port functions.
 * The tests check identification replies, that stopping the simulator removes its device file, and
 * that a scripted disconnect fails a read. Each test starts the simulator with one scenario file,
 * and cleanup closes the port and stops the process, so tests do not share a running simulator.
 * The test and the simulator get the same temporary XDG_RUNTIME_DIR, where the simulator announces
 * itself with a .device file.
 */
#include "tester/calibrationdate.h"
#include "tester/ftdidriver.h"
#include "tester/testerport.h"
#include "tester/testerreply.h"

#include <QtTest>

// The built simulator on a pseudo-terminal, reached through the program's default driver (real chips,
// then virtual devices) and the port functions, in real time.
class TestSimulatorEndToEnd : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    QProcess m_simulator;

    QString devicesFolder() const { return m_runtime.path() + QStringLiteral("/veko5000/devices"); }

    QStringList deviceFiles() const
    {
        return QDir(devicesFolder()).entryList({QStringLiteral("*.device")}, QDir::Files);
    }

    // Starts the simulator with the given scenario and waits for its first output line, which must
    // be a /dev/ path. It then requires exactly one device file to exist before any port is
    // opened.
    void startSimulator(const QString &scenario)
    {
        const QString bin = qEnvironmentVariable("VEKO_BIN_DIR") + QStringLiteral("/veko5000-sim");
        const QString path =
            qEnvironmentVariable("VEKO_SOURCE_DIR") + QStringLiteral("/resources/scenarios/") + scenario;
        QVERIFY2(QFileInfo(bin).isExecutable(), qPrintable(bin));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_simulator.setProcessEnvironment(env);
        m_simulator.start(bin, {QStringLiteral("--scenario"), path});
        QVERIFY(m_simulator.waitForStarted(30000));
        QVERIFY(m_simulator.waitForReadyRead(30000));
        const QByteArray tty = m_simulator.readLine().trimmed();
        QVERIFY2(tty.startsWith("/dev/"), tty.constData());
        QCOMPARE(deviceFiles().size(), 1);
    }

    // Sends text and reads as many lines as given, returning the first; reading too few lines
    // would leave the rest to be taken as the next command's reply.
    QByteArray command(const char *text, int lines = 2)
    {
        WriteTesterText(text);
        char buffer[128];
        QByteArray first;
        for (int i = 0; i < lines; ++i) {
            ReadTesterLine(buffer, sizeof buffer, 8);
            if (i == 0)
                first = buffer;
        }
        return first;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        // Set here so that the port functions in this process look for device files in the same
        // folder the simulator writes to.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        setFtdiDriver(nullptr);
    }

    void cleanup()
    {
        CloseTesterPort();
        if (m_simulator.state() != QProcess::NotRunning) {
            m_simulator.terminate();
            m_simulator.waitForFinished(30000);
        }
    }

    void identifiesTheTester()
    {
        startSimulator(QStringLiteral("pass-lv.json"));
        QCOMPARE(OpenTesterPort(), 0);
        QVERIFY(TesterUsbSerial().startsWith("VKSIM"));
        char buffer[128];
        QVERIFY(ProbeTesterPresence(buffer, sizeof buffer));
        QCOMPARE(command(">9000\n"), QByteArray("10234\r\n"));
        // The calibration reply must parse as a date and not be overdue relative to today.
        const QDate calibration = parseCalibrationDate(trimTesterReply(command(">9001\n")), QDate::currentDate());
        QVERIFY(calibration.isValid());
        QVERIFY(!calibrationOverdue(calibration, QDate::currentDate()));
        QCOMPARE(command(">9002\n"), QByteArray("V2.14\r\n"));
        QVERIFY(command(">1000\n").contains("LV"));
        QVERIFY(command(">9003\n").contains("NILO"));
        QCOMPARE(CloseTesterPort(), 0);

        // A second action opens the same tester again.
        QCOMPARE(OpenTesterPort(), 0);
        QCOMPARE(command(">9002\n"), QByteArray("V2.14\r\n"));
    }

    void stoppingRemovesTheDevice()
    {
        startSimulator(QStringLiteral("pass-lv.json"));
        m_simulator.terminate();
        QVERIFY(m_simulator.waitForFinished(30000));
        QCOMPARE(m_simulator.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_simulator.exitCode(), 0);
        QVERIFY(deviceFiles().isEmpty());
        // With the device file gone there is nothing left to open.
        QCOMPARE(OpenTesterPort(), -1);
    }

    void disconnectFailsTheRead()
    {
        startSimulator(QStringLiteral("disconnect.json"));
        QCOMPARE(OpenTesterPort(), 0);
        QVERIFY(command(">1009\n").contains("Test"));
        WriteTesterText(">1010\n");
        char buffer[128];
        // The reply never comes: the line hangs up instead, well within the silence limit.
        QCOMPARE(ReadTesterLine(buffer, sizeof buffer, 50), -1);
        // After hanging up, the simulator exits on its own with code 0 and removes its device
        // file.
        if (m_simulator.state() != QProcess::NotRunning)
            QVERIFY(m_simulator.waitForFinished(30000));
        QCOMPARE(m_simulator.exitCode(), 0);
        QVERIFY(deviceFiles().isEmpty());
        CloseTesterPort();
        QCOMPARE(OpenTesterPort(), -1);
    }
};

QTEST_GUILESS_MAIN(TestSimulatorEndToEnd)
#include "tst_simulatorendtoend.moc"
