/*
 * Tests the tester port functions against a simulated driver on a virtual event pump. It covers
 * which listed device an open picks and how, how the line is set up, and that a failed open leaves
 * nothing open. It also covers how lines are read byte by byte within a count of empty reads. Each
 * test gets a fresh pump and driver in init, installed through ScopedEventPump and setFtdiDriver,
 * and cleanup closes the port before uninstalling and freeing them. Bytes can be injected straight
 * into the host's input, with MutePeer keeping anything else from arriving, and the pump's hook
 * counts each pump or reacts to it.
 */
#include "core/eventpump.h"
#include "sim/simulatedtesterdriver.h"
#include "tester/testerport.h"

#include <QtTest>

namespace {
// Builds a device-list entry from its four fields for the selection table.
FtdiDeviceInfo device(const char *description, quint32 id, quint32 locId, const char *serial)
{
    FtdiDeviceInfo info;
    info.description = description;
    info.id = id;
    info.locId = locId;
    info.serialNumber = serial;
    return info;
}

// A device side that never says anything, so injected bytes are all the host gets.
class MutePeer : public BytePeer
{
public:
    void receive(const QByteArray &, qint64) override {}
    QByteArray take(qint64) override { return QByteArray(); }
    qint64 nextDueMs() const override { return -1; }
};

using OpenKind = SimulatedTesterDriver::OpenRequest::Kind;
} // namespace

// These types are registered so they can serve as table columns.
Q_DECLARE_METATYPE(QVector<FtdiDeviceInfo>)
Q_DECLARE_METATYPE(SimulatedTesterDriver::Failure)

class TestTesterPort : public QObject
{
    Q_OBJECT

private:
    VirtualEventPump m_pump;
    std::unique_ptr<ScopedEventPump> m_scopedPump;
    std::unique_ptr<SimulatedTesterDriver> m_driver;

    void useDriver(std::unique_ptr<SimulatedTesterDriver> driver)
    {
        m_driver = std::move(driver);
        setFtdiDriver(m_driver.get());
    }

private slots:
    void init()
    {
        // The pump is replaced with a default-constructed one, so each test starts with its clock
        // at zero.
        m_pump = VirtualEventPump();
        m_scopedPump = std::make_unique<ScopedEventPump>(&m_pump);
        useDriver(std::make_unique<SimulatedTesterDriver>());
    }

    void cleanup()
    {
        // The port is closed before the driver it was opened through is uninstalled and freed.
        CloseTesterPort();
        setFtdiDriver(nullptr);
        m_driver.reset();
        m_scopedPump.reset();
    }

    void selectsDevice_data()
    {
        QTest::addColumn<QVector<FtdiDeviceInfo>>("devices");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("byLocation");
        QTest::addColumn<quint32>("locId");
        QTest::addColumn<QByteArray>("serial");

        // The ID carried by every VEKO-5000 row; a device is selected only when both this ID and
        // the description match.
        const quint32 id = 0x04036001;
        // Of two matching devices, the first one listed is taken.
        QTest::newRow("two matching devices: the first")
            << QVector<FtdiDeviceInfo>{device("VEKO-5000", id, 0x11, "FIRST"), device("VEKO-5000", id, 0x22, "SECOND")}
            << 0 << true << quint32(0x11) << QByteArray("FIRST");
        QTest::newRow("after an ordinary FTDI cable")
            << QVector<FtdiDeviceInfo>{device("FT232R USB UART", id, 0x11, "CABLE"),
                                       device("VEKO-5000", id, 0x22, "VK")}
            << 0 << true << quint32(0x22) << QByteArray("VK");
        // An ID that differs from the expected one only in its low half is rejected.
        QTest::newRow("right description, wrong ID")
            << QVector<FtdiDeviceInfo>{device("VEKO-5000", 0x04036015, 0x11, "X")} << -1 << false << quint32(0)
            << QByteArray();
        // The description must match exactly, so a shorter name, a lower-case one and one with a
        // trailing space all fail.
        QTest::newRow("wrong description")
            << QVector<FtdiDeviceInfo>{device("VEKO-500", id, 0x11, "X"), device("veko-5000", id, 0x12, "Y"),
                                       device("VEKO-5000 ", id, 0x13, "Z")}
            << -1 << false << quint32(0) << QByteArray();
        // A location ID of 0 makes the open go by serial number instead.
        QTest::newRow("LocId 0: by serial number") << QVector<FtdiDeviceInfo>{device("VEKO-5000", id, 0, "VKSERIAL")}
                                                   << 0 << false << quint32(0) << QByteArray("VKSERIAL");
        QTest::newRow("no devices") << QVector<FtdiDeviceInfo>{} << -1 << false << quint32(0) << QByteArray();
    }

    void selectsDevice()
    {
        QFETCH(QVector<FtdiDeviceInfo>, devices);
        QFETCH(int, result);
        QFETCH(bool, byLocation);
        QFETCH(quint32, locId);
        QFETCH(QByteArray, serial);
        m_driver->setDevices(devices);

        QCOMPARE(OpenTesterPort(), result);
        const auto &opens = m_driver->openRequests();
        // A failed selection must not even try to open a device.
        if (result != 0) {
            QVERIFY(opens.isEmpty());
            QCOMPARE(m_driver->openDevices(), 0);
            return;
        }
        QCOMPARE(opens.size(), 1);
        QCOMPARE(opens.first().kind, byLocation ? OpenKind::Location : OpenKind::SerialNumber);
        if (byLocation)
            QCOMPARE(opens.first().locId, locId);
        else
            QCOMPARE(opens.first().serialNumber, serial);
        // The chosen device's serial number is reported whichever way it was opened.
        QCOMPARE(TesterUsbSerial(), serial);
        QCOMPARE(m_driver->openDevices(), 1);
    }

    void configuresLine()
    {
        QCOMPARE(OpenTesterPort(), 0);
        const SimulatedLineSettings &s = m_driver->lineSettings();
        QCOMPARE(s.baudRate, 57600);
        QCOMPARE(s.dataBits, 8);
        QCOMPARE(s.stopBits, Ftdi::StopBits::One);
        QCOMPARE(s.parity, Ftdi::Parity::None);
        QCOMPARE(s.flowControl, Ftdi::FlowControl::None);
        QCOMPARE(s.readTimeoutMs, 200);
        QCOMPARE(s.writeTimeoutMs, 200);
        QCOMPARE(s.purges, 1);
    }

    void openFailureLeavesNothingOpen_data()
    {
        QTest::addColumn<SimulatedTesterDriver::Failure>("failure");
        QTest::newRow("device list") << SimulatedTesterDriver::Failure::DeviceList;
        QTest::newRow("open") << SimulatedTesterDriver::Failure::Open;
        QTest::newRow("baud rate") << SimulatedTesterDriver::Failure::BaudRate;
        QTest::newRow("data characteristics") << SimulatedTesterDriver::Failure::DataCharacteristics;
    }

    void openFailureLeavesNothingOpen()
    {
        QFETCH(SimulatedTesterDriver::Failure, failure);
        // The failure is injected at one step of the open, anywhere from listing devices to
        // setting the data characteristics.
        m_driver->injectFailure(failure);
        QCOMPARE(OpenTesterPort(), -1);
        QCOMPARE(m_driver->openDevices(), 0);
        // After a failed open, close still returns 0, a read returns -1, and a write returns 0
        // while sending nothing.
        QCOMPARE(CloseTesterPort(), 0);
        char buffer[128];
        QCOMPARE(ReadTesterLine(buffer, sizeof buffer, 8), -1);
        QCOMPARE(WriteTesterText(">9000\n"), 0);
        QVERIFY(m_driver->received().isEmpty());
    }

    void closeIsHarmlessTwice()
    {
        QCOMPARE(OpenTesterPort(), 0);
        QCOMPARE(CloseTesterPort(), 0);
        QCOMPARE(m_driver->openDevices(), 0);
        // A second close, with nothing open, also returns 0.
        QCOMPARE(CloseTesterPort(), 0);
    }

    void readsLine_data()
    {
        QTest::addColumn<QByteArray>("incoming");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("reads");
        QTest::addColumn<qint64>("elapsedMs");

        const QByteArray long200 = QByteArray(200, 'x') + "\n";
        // The buffer holds size - 1 characters plus the terminator, so 127 characters come first
        // and then the remaining 73 with the newline. With one pump per byte that makes 201 pumps,
        // and no time passes because every byte is already waiting.
        QTest::newRow("200 characters with size 128: 127, then the rest")
            << long200 << 128 << 8 << QList<QByteArray>{QByteArray(127, 'x'), QByteArray(73, 'x') + "\n"} << 201
            << qint64(0);
        // The limit counts empty 200 ms reads: 8 of them give 1600 ms and an empty line.
        QTest::newRow("silence: nothing after limit x 200 ms")
            << QByteArray() << 128 << 8 << QList<QByteArray>{QByteArray()} << 8 << qint64(1600);
        QTest::newRow("three letters CR LF: five characters")
            << QByteArray("abc\r\n") << 128 << 8 << QList<QByteArray>{"abc\r\n"} << 5 << qint64(0);
        // Three bytes followed by ten empty reads give 13 pumps and 2000 ms, and the three bytes
        // are returned.
        QTest::newRow("no line end: what arrived, after the silence")
            << QByteArray("abc") << 128 << 10 << QList<QByteArray>{"abc"} << 13 << qint64(2000);
        // Each read stops at its newline, so the second call gets the second line, for 4 + 4
        // pumps.
        QTest::newRow("nothing of the next line consumed")
            << QByteArray("one\ntwo\n") << 128 << 8 << QList<QByteArray>{"one\n", "two\n"} << 8 << qint64(0);
        // A size of 1 leaves room only for the terminator, so no byte is read and no pump happens.
        QTest::newRow("buffer of one: only the terminator")
            << QByteArray("abc\n") << 1 << 8 << QList<QByteArray>{QByteArray()} << 0 << qint64(0);
    }

    void readsLine()
    {
        QFETCH(QByteArray, incoming);
        QFETCH(int, size);
        QFETCH(int, limit);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(int, reads);
        QFETCH(qint64, elapsedMs);
        m_driver->setPeer(std::make_unique<MutePeer>());
        QCOMPARE(OpenTesterPort(), 0);
        m_driver->injectBytes(incoming);
        int pumps = 0;
        m_pump.onProcessEvents = [&pumps] { ++pumps; };

        QByteArray buffer(size + 16, '#');
        for (const QByteArray &expected : lines) {
            const int count = ReadTesterLine(buffer.data(), size, limit);
            QCOMPARE(count, expected.size());
            // Reading the buffer as a C string checks that the returned count ends at a
            // terminator.
            QCOMPARE(QByteArray(buffer.constData()), expected);
        }
        // The guard bytes past the declared size stay untouched.
        QCOMPARE(buffer.mid(size), QByteArray(16, '#'));
        // Pumps and virtual time are checked across all the reads of the row together.
        QCOMPARE(pumps, reads);
        QCOMPARE(m_pump.elapsedMs(), elapsedMs);
    }

    void driverErrorKeepsWhatWasRead()
    {
        m_driver->setPeer(std::make_unique<MutePeer>());
        QCOMPARE(OpenTesterPort(), 0);
        m_driver->injectBytes("partial line");
        int pumps = 0;
        // The seventh pump unplugs the device once seven characters have arrived, so the next read
        // fails.
        m_pump.onProcessEvents = [this, &pumps] {
            if (++pumps == 7)
                m_driver->unplug();
        };
        char buffer[128];
        QCOMPARE(ReadTesterLine(buffer, sizeof buffer, 8), -1);
        // The -1 result still leaves the seven characters read so far in the buffer, terminated.
        QCOMPARE(QByteArray(buffer), QByteArray("partial"));
        QCOMPARE(m_pump.elapsedMs(), qint64(0));
    }

    void writesWholeText()
    {
        QCOMPARE(OpenTesterPort(), 0);
        QCOMPARE(WriteTesterText(">1007\n"), 0);
        QCOMPARE(WriteTesterText("a\n"), 0);
        QCOMPARE(m_driver->received(), QByteArray(">1007\na\n"));
        // Unplugging does not make a write report failure, and the result stays 0.
        m_driver->unplug();
        QCOMPARE(WriteTesterText(">9000\n"), 0);
    }

    void probe_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QByteArray>("injected");
        QTest::addColumn<bool>("responding");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::newRow("answering tester") << false << QByteArray() << true << qint64(0);
        // Six line reads, each waiting out 8 × 200 ms, give 9600 ms.
        QTest::newRow("silent tester") << true << QByteArray() << false << qint64(6 * 1600);
        // The two injected lines answer the first two reads and the other four time out, taking 4
        // × 1600 ms, yet the tester still does not count as responding.
        QTest::newRow("answers the first probe only")
            << true << QByteArray("ready\r\n%z\r\n") << false << qint64(4 * 1600);
    }

    void probe()
    {
        QFETCH(bool, silent);
        QFETCH(QByteArray, injected);
        QFETCH(bool, responding);
        QFETCH(qint64, elapsedMs);
        Scenario scenario;
        scenario.silent = silent;
        useDriver(std::make_unique<SimulatedTesterDriver>(scenario));
        QCOMPARE(OpenTesterPort(), 0);
        m_driver->injectBytes(injected);
        char buffer[128];
        QCOMPARE(ProbeTesterPresence(buffer, sizeof buffer), responding);
        // The probe writes three bare newlines whatever the answer.
        QCOMPARE(m_driver->received(), QByteArray("\n\n\n"));
        QCOMPARE(m_pump.elapsedMs(), elapsedMs);
    }
};

QTEST_GUILESS_MAIN(TestTesterPort)
#include "tst_testerport.moc"
