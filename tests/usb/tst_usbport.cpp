// The tester and bootloader port functions over the real libftdi1 and libusb-1.0, reaching emulated FT232R
// chips through umockdev: the process runs under umockdev's preload library (ctest sets it).
#include "tester/bootloaderport.h"
#include "tester/libftdidriver.h"
#include "tester/testerport.h"
#include "usbbench.h"

#include <QElapsedTimer>
#include <QtTest>

Q_DECLARE_METATYPE(EmulatedUsbBus::DeviceSpec)

namespace {
// A device that answers each line it receives after a pause, in pieces spread over several latency
// periods, so no reply reaches the host in one packet.
class SlowSplitPeer : public BytePeer
{
public:
    void receive(const QByteArray &bytes, qint64 nowMs) override
    {
        for (const char c : bytes) {
            if (c != '\n')
                continue;
            const QByteArray reply = "first piece " + QByteArray(70, 'x') + " last piece\r\n";
            for (int i = 0; i < reply.size(); i += 10)
                m_out.push_back({nowMs + 5 + (i / 10) * 25, reply.mid(i, 10)});
        }
    }
    QByteArray take(qint64 nowMs) override
    {
        QByteArray due;
        while (!m_out.empty() && m_out.front().first <= nowMs) {
            due += m_out.front().second;
            m_out.pop_front();
        }
        return due;
    }
    qint64 nextDueMs() const override { return m_out.empty() ? -1 : m_out.front().first; }

private:
    std::deque<std::pair<qint64, QByteArray>> m_out;
};

class MutePeer : public BytePeer
{
public:
    void receive(const QByteArray &, qint64) override {}
    QByteArray take(qint64) override { return {}; }
    qint64 nextDueMs() const override { return -1; }
};
} // namespace

class TestUsbPort : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EmulatedUsbBus> m_bus;
    LibFtdiDriver m_driver;
    char m_line[128] = {};

    QByteArray readLine(int limit = 8)
    {
        const int n = ReadTesterLine(m_line, sizeof m_line, limit);
        return n < 0 ? QByteArray("<error>") : QByteArray(m_line, n);
    }

private slots:
    void initTestCase()
    {
        if (!EmulatedUsbBus::preloaded())
            QFAIL("run under umockdev's preload library (libumockdev-preload.so.0)");
        setFtdiDriver(&m_driver);
    }
    void init() { m_bus = std::make_unique<EmulatedUsbBus>(); }
    void cleanup()
    {
        CloseTesterPort();
        CloseBootloaderPort();
        m_bus.reset();
    }
    void cleanupTestCase() { setFtdiDriver(nullptr); }

    // The tester port finds the chip by its product string and identity, sets it as the chip decodes it,
    // and the tester answers what the scenario says.
    void opensTheTesterAndExchanges()
    {
        const int port = m_bus->plug(EmulatedUsbBus::DeviceSpec(), testerOnLine());
        QCOMPARE(OpenTesterPort(), 0);
        QCOMPARE(TesterUsbSerial(), QByteArray("VK000001"));
        QVERIFY(!TesterPortDetachedKernelDriver());
        // The strings as the kernel's sysfs gives them to lsusb and udev: each ends in a line feed.
        const QList<QPair<QString, QByteArray>> strings{
            {"manufacturer", "FTDI\n"}, {"product", "VEKO-5000\n"}, {"serial", "VK000001\n"}};
        for (const auto &[attribute, value] : strings) {
            QFile file(QStringLiteral("/sys/devices/usb1/1-%1/%2").arg(port).arg(attribute));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(attribute));
            QCOMPARE(file.readAll(), value);
        }
        QVERIFY(ProbeTesterPresence(m_line, sizeof m_line));
        WriteTesterText(">9000\n");
        QCOMPARE(readLine(), QByteArray("10234\r\n"));
        QCOMPARE(readLine(), QByteArray("%z\r\n"));
        const Ft232rChip::Settings s = chipSettings(*m_bus, port);
        QVERIFY2(std::abs(s.baud - 57600) / 57600 < 0.03, qPrintable(QString::number(s.baud)));
        QCOMPARE(s.dataBits, 8);
        QCOMPARE(s.parity, 0);
        QCOMPARE(s.stopBits, 1);
        QCOMPARE(s.flow, Ft232rChip::Flow::None);
        QVERIFY(s.lineToHostPurges >= 1);
        QVERIFY(s.hostToLinePurges >= 1);
        QCOMPARE(deliveredTo(*m_bus, port), QByteArray("\n\n\n>9000\n"));
        CloseTesterPort();
        const EmulatedUsbBus::HostActivity a = m_bus->activity(port);
        QCOMPARE(a.claims, 1);
        QCOMPARE(a.releases, 1);
        QVERIFY(!a.claimed);
    }

    // Which device the tester port takes, among what is attached: the first with the product string and
    // identity in libftdi1's list (libusb lists the last enumerated device first).
    void selectsTheTester_data()
    {
        QTest::addColumn<QList<EmulatedUsbBus::DeviceSpec>>("devices");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("openedSerial");
        EmulatedUsbBus::DeviceSpec tester;
        EmulatedUsbBus::DeviceSpec second = tester;
        second.serialNumber = "VK000002";
        EmulatedUsbBus::DeviceSpec otherId = tester;
        otherId.productId = 0x6015;
        QTest::newRow("a plain FTDI cable first")
            << QList<EmulatedUsbBus::DeviceSpec>{plainUart(), tester} << 0 << QByteArray("VK000001");
        QTest::newRow("a plain FTDI cable last")
            << QList<EmulatedUsbBus::DeviceSpec>{tester, plainUart()} << 0 << QByteArray("VK000001");
        QTest::newRow("two testers") << QList<EmulatedUsbBus::DeviceSpec>{tester, second} << 0 << QByteArray();
        QTest::newRow("only a plain cable") << QList<EmulatedUsbBus::DeviceSpec>{plainUart()} << -1 << QByteArray();
        QTest::newRow("right name, other product") << QList<EmulatedUsbBus::DeviceSpec>{otherId} << -1 << QByteArray();
        QTest::newRow("nothing attached") << QList<EmulatedUsbBus::DeviceSpec>{} << -1 << QByteArray();
    }
    void selectsTheTester()
    {
        QFETCH(QList<EmulatedUsbBus::DeviceSpec>, devices);
        QFETCH(int, result);
        QFETCH(QByteArray, openedSerial);
        for (const EmulatedUsbBus::DeviceSpec &spec : devices)
            m_bus->plug(spec, testerOnLine());
        QVector<FtdiDeviceInfo> listed;
        QCOMPARE(m_driver.deviceList(&listed), int(Ftdi::Ok));
        QCOMPARE(listed.size(), devices.size());
        if (openedSerial.isEmpty() && result == 0)
            openedSerial = listed.first().serialNumber;
        QCOMPARE(OpenTesterPort(), result);
        if (result == 0)
            QCOMPARE(TesterUsbSerial(), openedSerial);
        for (int port = 1; port <= devices.size(); ++port)
            QCOMPARE(m_bus->activity(port).claimed, devices.at(port - 1).serialNumber == openedSerial);
    }

    // The kernel's serial driver holds the interface: libftdi1 detaches it, and the port opens.
    void detachesTheKernelDriver()
    {
        EmulatedUsbBus::DeviceSpec spec;
        spec.kernelDriverBound = true;
        const int port = m_bus->plug(spec, testerOnLine());
        QCOMPARE(OpenTesterPort(), 0);
        const EmulatedUsbBus::HostActivity a = m_bus->activity(port);
        QCOMPARE(a.kernelDriverDetaches, 1);
        QVERIFY(TesterPortDetachedKernelDriver());
        QCOMPARE(a.refusedClaims, 0);
        QVERIFY(a.claimed);
        QVERIFY(ProbeTesterPresence(m_line, sizeof m_line));
    }

    // A reply that reaches the chip in pieces over several latency periods is read whole, one line.
    void readsRepliesSplitAcrossPackets()
    {
        m_bus->plug(EmulatedUsbBus::DeviceSpec(), std::make_unique<SlowSplitPeer>());
        QCOMPARE(OpenTesterPort(), 0);
        WriteTesterText(">1\n");
        QCOMPARE(readLine(), "first piece " + QByteArray(70, 'x') + " last piece\r\n");
    }

    // Nothing waiting: the read gives up after the empty-read limit times the 200 ms read timeout.
    void silentTesterReadsEmptyAfterTheTimeout()
    {
        m_bus->plug(EmulatedUsbBus::DeviceSpec(), std::make_unique<MutePeer>());
        QCOMPARE(OpenTesterPort(), 0);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(readLine(2), QByteArray());
        QVERIFY2(timer.elapsed() >= 380 && timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    }

    // Pulled out while open: reads fail at once instead of waiting, and the next open finds nothing.
    void unpluggedWhileOpen()
    {
        const int port = m_bus->plug(EmulatedUsbBus::DeviceSpec(), testerOnLine());
        QCOMPARE(OpenTesterPort(), 0);
        m_bus->unplug(port);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(ReadTesterLine(m_line, sizeof m_line, 8), -1);
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        CloseTesterPort();
        QCOMPARE(OpenTesterPort(), -1);
        m_bus->plug(EmulatedUsbBus::DeviceSpec(), testerOnLine());
        QCOMPARE(OpenTesterPort(), 0);
        QVERIFY(ProbeTesterPresence(m_line, sizeof m_line));
    }

    // The bootloader port takes device index 0 of libftdi1's list whatever it is, at 19200 8N1 with XON/XOFF
    // 0x11/0x13, and its modem lines reach the chip.
    void bootloaderPortTakesIndexZero()
    {
        m_bus->plug(plainUart(), std::make_unique<MutePeer>());
        m_bus->plug(EmulatedUsbBus::DeviceSpec(), testerOnLine());
        QVector<FtdiDeviceInfo> listed;
        QCOMPARE(m_driver.deviceList(&listed), int(Ftdi::Ok));
        QCOMPARE(listed.size(), 2);
        const int first = listed.first().serialNumber == plainUart().serialNumber ? 1 : 2;
        QCOMPARE(OpenBootloaderPort(), 0);
        QVERIFY(m_bus->activity(first).claimed);
        QVERIFY(!m_bus->activity(3 - first).claimed);
        SetBootloaderRts();
        ClearBootloaderDtr();
        Ft232rChip::Settings s = chipSettings(*m_bus, first);
        QVERIFY2(std::abs(s.baud - 19200) / 19200 < 0.03, qPrintable(QString::number(s.baud)));
        QCOMPARE(s.dataBits, 8);
        QCOMPARE(s.flow, Ft232rChip::Flow::XonXoff);
        QCOMPARE(s.xon, char(0x11));
        QCOMPARE(s.xoff, char(0x13));
        QVERIFY(s.rts);
        QVERIFY(!s.dtr);
        SetBootloaderDtr();
        ClearBootloaderRts();
        s = chipSettings(*m_bus, first);
        QVERIFY(s.dtr);
        QVERIFY(!s.rts);
    }
};

QTEST_GUILESS_MAIN(TestUsbPort)
#include "tst_usbport.moc"
