/*
 * Checks how a bus number and a USB port path become a 32-bit location ID, and, when a real chip
 * is attached, that the driver lists it, opens it, configures it and reads from it. The table rows
 * give exact IDs wherever every value fits in a nibble. The hashed cases are only checked for
 * being nonzero, repeatable and dependent on the bus. The hardware test runs only when an
 * environment variable names a serial number, and skips otherwise.
 */
#include "tester/ftdilocation.h"
#include "tester/libftdidriver.h"

#include <QtTest>

class TestLibFtdiDriver : public QObject
{
    Q_OBJECT

private slots:
    void locationId_data()
    {
        QTest::addColumn<int>("bus");
        QTest::addColumn<QVector<int>>("ports");
        QTest::addColumn<quint32>("locId");
        // The bus goes in the top nibble, then one nibble per port in path order: bus 1 with port
        // 4 gives 0x14, and bus 2 with ports 1 and 3 gives 0x213.
        QTest::newRow("root port") << 1 << QVector<int>{4} << quint32(0x14);
        QTest::newRow("behind a hub") << 2 << QVector<int>{1, 3} << quint32(0x213);
        // Seven ports plus the bus fill all eight nibbles of the 32-bit value.
        QTest::newRow("seven levels") << 3 << QVector<int>{1, 2, 3, 4, 5, 6, 7} << quint32(0x31234567);
    }

    void locationId()
    {
        QFETCH(int, bus);
        QFETCH(QVector<int>, ports);
        QFETCH(quint32, locId);
        QCOMPARE(ftdiLocationId(bus, ports), locId);
    }

    // What does not fit one nibble per level is hashed, and still tells devices apart and is never 0.
    void locationIdBeyondNibbles_data()
    {
        QTest::addColumn<int>("bus");
        QTest::addColumn<QVector<int>>("ports");
        // Each row breaks the one-nibble pattern: a bus or port of 0 or 16, or an eighth port
        // level that would need a ninth nibble.
        QTest::newRow("bus 0") << 0 << QVector<int>{};
        QTest::newRow("bus 16") << 16 << QVector<int>{1};
        QTest::newRow("port 16") << 1 << QVector<int>{16};
        QTest::newRow("port 0") << 1 << QVector<int>{0};
        QTest::newRow("eight levels") << 1 << QVector<int>{1, 1, 1, 1, 1, 1, 1, 1};
    }

    void locationIdBeyondNibbles()
    {
        QFETCH(int, bus);
        QFETCH(QVector<int>, ports);
        const quint32 locId = ftdiLocationId(bus, ports);
        QVERIFY(locId != 0);
        // Calling twice must give the same value, and changing only the bus must change it.
        QCOMPARE(ftdiLocationId(bus, ports), locId);
        QVERIFY(ftdiLocationId(bus + 1, ports) != locId);
    }

    // Needs a chip: VEKO_FTDI_SERIAL names the USB serial number of an attached FTDI device.
    void opensAttachedChip()
    {
        const QByteArray serial = qgetenv("VEKO_FTDI_SERIAL");
        if (serial.isEmpty())
            QSKIP("no FTDI device named (set VEKO_FTDI_SERIAL)");
        LibFtdiDriver driver;
        QVector<FtdiDeviceInfo> devices;
        QCOMPARE(driver.deviceList(&devices), int(Ftdi::Ok));
        const auto it = std::find_if(devices.cbegin(), devices.cend(),
                                     [&serial](const FtdiDeviceInfo &info) { return info.serialNumber == serial; });
        QVERIFY(it != devices.cend());
        QVERIFY(it->locId != 0);
        // The top 16 bits of the ID hold the USB vendor ID, which is 0x0403 for FTDI.
        QCOMPARE(it->id >> 16, quint32(0x0403));
        std::unique_ptr<FtdiDevice> device;
        QCOMPARE(driver.openByLocation(it->locId, &device), int(Ftdi::Ok));
        QCOMPARE(device->setBaudRate(57600), int(Ftdi::Ok));
        QCOMPARE(device->setDataCharacteristics(8, Ftdi::StopBits::One, Ftdi::Parity::None), int(Ftdi::Ok));
        QCOMPARE(device->setFlowControl(Ftdi::FlowControl::XonXoff, 0x11, 0x13), int(Ftdi::Ok));
        // The 200 ms read timeout bounds the single-byte read below.
        QCOMPARE(device->setTimeouts(200, 200), int(Ftdi::Ok));
        QCOMPARE(device->purge(true, true), int(Ftdi::Ok));
        QElapsedTimer waited;
        waited.start();
        char byte = 0;
        int got = -1;
        QCOMPARE(device->read(&byte, 1, &got), int(Ftdi::Ok));
        // With no data waiting, the read may return Ok with nothing; it must then have waited out
        // nearly the whole 200 ms timeout, with 190 allowing for timer slack.
        QVERIFY(got == 1 || waited.elapsed() >= 190);
        QCOMPARE(device->setRts(true), int(Ftdi::Ok));
        QCOMPARE(device->setDtr(true), int(Ftdi::Ok));
        // Destroys the first handle before opening the same chip again, this time by its serial
        // number.
        device.reset();
        QCOMPARE(driver.openBySerialNumber(serial, &device), int(Ftdi::Ok));
    }
};

QTEST_GUILESS_MAIN(TestLibFtdiDriver)
#include "tst_libftdidriver.moc"
