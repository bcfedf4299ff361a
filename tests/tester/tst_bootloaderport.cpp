/*
 * Exercises the bootloader port functions against a SimulatedTesterDriver whose peer echoes every
 * byte. Time is kept by a VirtualEventPump, so read timeouts pass without real waiting. init
 * installs the pump, the driver and the echo peer in that order, and cleanup closes the port
 * before the driver is removed. The tests cover the serial settings used on open, the -1 results
 * with no device or an unplugged one, byte exchange with timeouts, and the modem line and purge
 * calls.
 */
#include "core/eventpump.h"
#include "sim/simulatedtesterdriver.h"
#include "tester/bootloaderport.h"

#include <QtTest>

namespace {
// Answers every byte with the same byte at once, like a bootloader with echo on.
class EchoPeer : public BytePeer
{
public:
    void receive(const QByteArray &bytes, qint64) override { m_out += bytes; }
    QByteArray take(qint64) override { return std::exchange(m_out, QByteArray()); }
    // 0 marks echoed bytes as due at once and -1 marks nothing pending, so reading echoed data
    // takes no virtual time.
    qint64 nextDueMs() const override { return m_out.isEmpty() ? -1 : 0; }
    // Each call records both lines as they stand after the change, so the test can check the whole
    // sequence.
    void setModemLines(bool rts, bool dtr, qint64) override { lines.append({rts, dtr}); }

    QVector<QPair<bool, bool>> lines;

private:
    QByteArray m_out;
};
} // namespace

class TestBootloaderPort : public QObject
{
    Q_OBJECT

private:
    VirtualEventPump m_pump;
    std::unique_ptr<ScopedEventPump> m_scopedPump;
    std::unique_ptr<SimulatedTesterDriver> m_driver;
    EchoPeer *m_echo = nullptr;

private slots:
    void init()
    {
        m_pump = VirtualEventPump();
        m_scopedPump = std::make_unique<ScopedEventPump>(&m_pump);
        m_driver = std::make_unique<SimulatedTesterDriver>();
        auto echo = std::make_unique<EchoPeer>();
        // Kept as a raw pointer because the driver owns the peer once setPeer has taken it.
        m_echo = echo.get();
        m_driver->setPeer(std::move(echo));
        setFtdiDriver(m_driver.get());
    }

    void cleanup()
    {
        // The port is closed while its driver is still installed and alive, and only then is the
        // driver detached and destroyed.
        CloseBootloaderPort();
        setFtdiDriver(nullptr);
        m_driver.reset();
        m_scopedPump.reset();
    }

    void opensFirstDeviceWithBootloaderSettings()
    {
        FtdiDeviceInfo other;
        other.description = "FT232R USB UART";
        other.id = 0x04036001;
        m_driver->setDevices({other, SimulatedTesterDriver::testerInfo()});
        // The tester's entry is second in the list, yet the port requests index 0.
        QCOMPARE(OpenBootloaderPort(), 0);
        QCOMPARE(m_driver->openRequests().size(), 1);
        QCOMPARE(m_driver->openRequests().first().kind, SimulatedTesterDriver::OpenRequest::Kind::Index);
        QCOMPARE(m_driver->openRequests().first().index, 0);
        const SimulatedLineSettings &s = m_driver->lineSettings();
        QCOMPARE(s.baudRate, 19200);
        QCOMPARE(s.dataBits, 8);
        QCOMPARE(s.stopBits, Ftdi::StopBits::One);
        QCOMPARE(s.parity, Ftdi::Parity::None);
        QCOMPARE(s.flowControl, Ftdi::FlowControl::XonXoff);
        QCOMPARE(s.xon, char(0x11));
        QCOMPARE(s.xoff, char(0x13));
        QCOMPARE(s.readTimeoutMs, 1000);
        QCOMPARE(s.writeTimeoutMs, 500);
    }

    void failsWithoutDevice()
    {
        // With no device, read and write fail with -1, while the line, purge and close calls still
        // return 0.
        m_driver->setDevices({});
        QCOMPARE(OpenBootloaderPort(), -1);
        char buffer[4];
        QCOMPARE(ReadBootloaderBytes(buffer, 4), -1);
        QCOMPARE(WriteBootloaderBytes("?", 1), -1);
        QCOMPARE(SetBootloaderRts(), 0);
        QCOMPARE(PurgeBootloaderPort(), 0);
        QCOMPARE(CloseBootloaderPort(), 0);
    }

    void exchangesBytes()
    {
        QCOMPARE(OpenBootloaderPort(), 0);
        QCOMPARE(WriteBootloaderBytes("Synchronized\r\n", 14), 14);
        char buffer[32] = {};
        QCOMPARE(ReadBootloaderBytes(buffer, 14), 14);
        QCOMPARE(QByteArray(buffer, 14), QByteArray("Synchronized\r\n"));
        QCOMPARE(m_pump.elapsedMs(), qint64(0));
        // Fewer bytes than asked for: what came, once the 1000 ms read timeout has passed.
        QCOMPARE(WriteBootloaderBytes("OK", 2), 2);
        QCOMPARE(ReadBootloaderBytes(buffer, 10), 2);
        QCOMPARE(m_pump.elapsedMs(), qint64(1000));
        QCOMPARE(ReadBootloaderBytes(buffer, 1), 0);
        QCOMPARE(m_pump.elapsedMs(), qint64(2000));
    }

    void drivesModemLinesAndPurges()
    {
        QCOMPARE(OpenBootloaderPort(), 0);
        QCOMPARE(SetBootloaderRts(), 0);
        QCOMPARE(ClearBootloaderDtr(), 0);
        QCOMPARE(SetBootloaderDtr(), 0);
        QCOMPARE(ClearBootloaderRts(), 0);
        // Each pair is (rts, dtr) after one call, in call order. Clearing DTR while it is already
        // low still records a pair, hence the repeated {true, false}.
        const QVector<QPair<bool, bool>> expected{{true, false}, {true, false}, {true, true}, {false, true}};
        QCOMPARE(m_echo->lines, expected);
        QCOMPARE(PurgeBootloaderPort(), 0);
        QCOMPARE(m_driver->lineSettings().purges, 1);
    }

    void driverErrorIsMinusOne()
    {
        QCOMPARE(OpenBootloaderPort(), 0);
        // After unplugging, reads and writes fail with -1. Line and close calls still return 0,
        // and close leaves no device open.
        m_driver->unplug();
        char buffer[4];
        QCOMPARE(ReadBootloaderBytes(buffer, 4), -1);
        QCOMPARE(WriteBootloaderBytes("?", 1), -1);
        QCOMPARE(ClearBootloaderRts(), 0);
        QCOMPARE(CloseBootloaderPort(), 0);
        QCOMPARE(m_driver->openDevices(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBootloaderPort)
#include "tst_bootloaderport.moc"
