// The simulator's bootloader on its pseudo-terminal, entered with ">9999" through the virtual-device
// backend, programmed by lpc21isp (an independent ISP client) and by our own programmer.
#include "core/eventpump.h"
#include "firmware/firmwareresult.h"
#include "firmware/firmwareupdate.h"
#include "hexfilewriter.h"
#include "tester/ftdidriver.h"
#include "tester/testerport.h"
#include "tester/virtualdevicedriver.h"

#include <QProcess>
#include <QtTest>

namespace {
// ClientTimeLimitMs bounds a whole lpc21isp run including its verify pass; StartLimitMs bounds
// process starts, the first simulator line and each shutdown wait.
constexpr int ClientTimeLimitMs = 60000;
constexpr int StartLimitMs = 5000;

// Adds the first eight little-endian 32-bit words (bytes 0 to 31), wrapping modulo 2^32; the image
// must hold at least 32 bytes. The base-0 rows expect 0 once lpc21isp has filled in word 7.
quint32 wordSum(const QByteArray &image)
{
    quint32 sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += qFromLittleEndian<quint32>(image.constData() + 4 * i);
    return sum;
}
} // namespace

class TestIspInterop : public QObject
{
    Q_OBJECT

private:
    // Runtime folder shared by the simulator (as XDG_RUNTIME_DIR) and m_driver, kept for the whole
    // test case so both see the same device files.
    QTemporaryDir m_runtime;
    // Per-test folder created in init and dropped in cleanup; it holds the scenario, the hex file
    // and the flash dump.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<VirtualDeviceDriver> m_driver;
    QProcess m_simulator;
    // Pseudo-terminal path that the simulator prints as its first line.
    QByteArray m_tty;

    QString flashFile() const { return m_dir->filePath(QStringLiteral("flash.bin")); }

    // Starts veko5000-sim with a scenario and asks the tester into its bootloader, as the panel does.
    void startInBootloader(const QByteArray &scenario)
    {
        const QString scenarioFile = m_dir->filePath(QStringLiteral("scenario.json"));
        QFile file(scenarioFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(scenario);
        file.close();
        // The simulator is found through VEKO_BIN_DIR, not PATH.
        const QString bin = qEnvironmentVariable("VEKO_BIN_DIR") + QStringLiteral("/veko5000-sim");
        m_simulator.start(bin,
                          {QStringLiteral("--scenario"), scenarioFile, QStringLiteral("--flash-out"), flashFile()});
        QVERIFY(m_simulator.waitForStarted(StartLimitMs));
        // Waiting for the first line also means the pseudo-terminal exists before the tester port
        // tries to reach it.
        QVERIFY(m_simulator.waitForReadyRead(StartLimitMs));
        m_tty = m_simulator.readLine().trimmed();
        QVERIFY2(m_tty.startsWith("/dev/"), m_tty.constData());

        // The port goes through the driver installed in initTestCase, so it reaches the simulator
        // through the virtual-device folder; it is closed again after the reply so the programmer
        // under test can open the tty itself.
        QCOMPARE(OpenTesterPort(), 0);
        WriteTesterText(">9999\n");
        char line[128];
        QVERIFY(ReadTesterLine(line, sizeof line, 10) > 0);
        QCOMPARE(QByteArray(line), QByteArray("Entering ISP bootloader\r\n"));
        CloseTesterPort();
    }

    // Stops the simulator and returns the flash it held.
    QByteArray stopSimulator()
    {
        // The flash file is read only after the simulator has finished; a timeout yields an empty
        // array, which then fails the caller's size or content comparison.
        m_simulator.terminate();
        if (!m_simulator.waitForFinished(StartLimitMs))
            return QByteArray();
        QFile flash(flashFile());
        return flash.open(QIODevice::ReadOnly) ? flash.readAll() : QByteArray();
    }

    QString hexFile(quint32 base, const QByteArray &bytes)
    {
        // Every call overwrites the same file name in the current test's folder.
        const QString path = m_dir->filePath(QStringLiteral("raz_idu.hex"));
        return writeHexFile(path, base, bytes) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        // Checked once up front, so a missing client fails with a hint instead of failing every
        // row.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("lpc21isp")).isEmpty(),
                 "lpc21isp is needed (scripts/install-deps.sh)");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set once on m_simulator, so every start in this test case uses the runtime folder that
        // m_driver scans.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_simulator.setProcessEnvironment(env);
        m_driver = std::make_unique<VirtualDeviceDriver>(m_runtime.path() + QStringLiteral("/veko5000/devices"));
        // Installed globally for the tester port functions; cleanupTestCase clears it before
        // m_driver is destroyed.
        setFtdiDriver(m_driver.get());
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // Runs after failed checks too, so the port is closed and a still-running simulator is
        // killed before the next test starts its own.
        CloseTesterPort();
        if (m_simulator.state() != QProcess::NotRunning) {
            m_simulator.kill();
            m_simulator.waitForFinished(StartLimitMs);
        }
        m_dir.reset();
    }

    void cleanupTestCase() { setFtdiDriver(nullptr); }

    void lpc21ispProgramsAndVerifies_data()
    {
        QTest::addColumn<quint32>("base");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("scenario");

        QTest::newRow("40000 bytes from 0") << 0u << 40000 << QByteArray("{}");
        QTest::newRow("RESEND answered by sending again")
            << 0u << 20000 << QByteArray(R"({"bootloader": {"resend": {"block": 2}}})");
        // From 0x0F000 to 0x21000, a range chosen to cross sector boundaries rather than start at
        // 0.
        QTest::newRow("across the large sectors") << 0x0F000u << 0x12000 << QByteArray("{}");
    }

    void lpc21ispProgramsAndVerifies()
    {
        QFETCH(quint32, base);
        QFETCH(int, size);
        QFETCH(QByteArray, scenario);

        // The seed comes from base and size, so each row gets distinct but repeatable contents.
        const QByteArray bytes = randomBytes(size, base + quint32(size));
        const QString file = hexFile(base, bytes);
        QVERIFY(!file.isEmpty());
        startInBootloader(scenario);

        QProcess client;
        client.setProcessChannelMode(QProcess::MergedChannels);
        // The last two arguments are the baud rate and the crystal frequency in kHz that lpc21isp
        // expects; with merged channels the log holds both outputs and is shown on failure.
        client.start(QStringLiteral("lpc21isp"),
                     {QStringLiteral("-donotstart"), QStringLiteral("-verify"), file, QString::fromLocal8Bit(m_tty),
                      QStringLiteral("19200"), QStringLiteral("12000")});
        QVERIFY(client.waitForStarted(StartLimitMs));
        if (!client.waitForFinished(ClientTimeLimitMs)) {
            client.kill();
            client.waitForFinished(StartLimitMs);
            QFAIL("lpc21isp did not finish");
        }
        const QByteArray log = client.readAll();
        QVERIFY2(client.exitCode() == 0 && log.contains("Verified correct"), log.constData());

        const QByteArray flash = stopSimulator();
        // The dump always covers the full 512 KiB, whatever the image size.
        QCOMPARE(flash.size(), 512 * 1024);
        if (base == 0) {
            // lpc21isp writes its own valid-code checksum into word 7 (bytes 28 to 31).
            QCOMPARE(flash.left(28), bytes.left(28));
            // mid(32, size - 32) and bytes.mid(32) have the same length, so this compares
            // everything after the checksum word.
            QCOMPARE(flash.mid(32, size - 32), bytes.mid(32));
            QCOMPARE(wordSum(flash), 0u);
        } else {
            // Away from 0 the image does not cover word 7, so every byte must match as written.
            QCOMPARE(flash.mid(int(base), size), bytes);
        }
    }

    void ourProgrammerThroughTheSimulator()
    {
        // 0x2400 bytes at 0x10000 with seed 77; the whole dump must then equal flashImage for that
        // base and bytes.
        const QByteArray bytes = randomBytes(0x2400, 77);
        const QString file = hexFile(0x10000, bytes);
        QVERIFY(!file.isEmpty());
        startInBootloader("{}");
        QCOMPARE(UpdateFirmwareFromFile(QFile::encodeName(file).constData()), int(FirmwareProgrammed));
        QCOMPARE(stopSimulator(), flashImage(0x10000, bytes));
    }

    void silentBootloaderThroughTheSimulator()
    {
        const QString file = hexFile(0, randomBytes(0x1000, 78));
        // The scenario makes the bootloader silent after zero bytes, and our programmer must
        // report FirmwareSyncFailed rather than wait.
        startInBootloader(R"({"bootloader": {"silence": {"afterBytes": 0}}})");
        QCOMPARE(UpdateFirmwareFromFile(QFile::encodeName(file).constData()), int(FirmwareSyncFailed));
    }
};

QTEST_GUILESS_MAIN(TestIspInterop)
#include "tst_ispinterop.moc"
