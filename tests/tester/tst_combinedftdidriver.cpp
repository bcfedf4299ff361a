/*
 * Checks that CombinedFtdiDriver presents several FtdiDriver backends as one device list and
 * routes each open to the backend holding the device. init gives the first simulated backend two
 * devices and the second backend one. Combined indices 0 and 1 therefore belong to the first
 * backend and index 2 to the second. Raw pointers to both backends stay with the test after
 * ownership moves into the combined driver.
 */
#include "sim/simulatedtesterdriver.h"
#include "tester/combinedftdidriver.h"

#include <QtTest>

namespace {
// Copies the tester's info and changes only location and serial, so each device is distinct by
// both keys.
FtdiDeviceInfo device(quint32 locId, const char *serial)
{
    FtdiDeviceInfo info = SimulatedTesterDriver::testerInfo();
    info.locId = locId;
    info.serialNumber = serial;
    return info;
}
} // namespace

// Real chips and virtual devices are two backends behind one list; these stand in for them.
class TestCombinedFtdiDriver : public QObject
{
    Q_OBJECT

private:
    // Non-owning views of backends that m_combined owns, kept to inject failures and to count
    // opened devices.
    SimulatedTesterDriver *m_first = nullptr;
    SimulatedTesterDriver *m_second = nullptr;
    std::unique_ptr<CombinedFtdiDriver> m_combined;

private slots:
    void init()
    {
        auto first = std::make_unique<SimulatedTesterDriver>();
        auto second = std::make_unique<SimulatedTesterDriver>();
        m_first = first.get();
        m_second = second.get();
        m_first->setDevices({device(0x11, "A1"), device(0x12, "A2")});
        m_second->setDevices({device(0x21, "B1")});
        std::vector<std::unique_ptr<FtdiDriver>> backends;
        backends.push_back(std::move(first));
        backends.push_back(std::move(second));
        m_combined = std::make_unique<CombinedFtdiDriver>(std::move(backends));
    }

    void listsBackendsInOrder()
    {
        QVector<FtdiDeviceInfo> devices;
        QCOMPARE(m_combined->deviceList(&devices), int(Ftdi::Ok));
        QCOMPARE(devices.size(), 3);
        QCOMPARE(devices.at(0).serialNumber, QByteArray("A1"));
        QCOMPARE(devices.at(2).serialNumber, QByteArray("B1"));
    }

    void failingBackendHidesNothingElse()
    {
        // When the first backend's listing fails, its devices drop out and the indices shift. B1
        // becomes index 0, so opening index 0 reaches the second backend.
        m_first->injectFailure(SimulatedTesterDriver::Failure::DeviceList);
        QVector<FtdiDeviceInfo> devices;
        QCOMPARE(m_combined->deviceList(&devices), int(Ftdi::Ok));
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices.at(0).serialNumber, QByteArray("B1"));
        std::unique_ptr<FtdiDevice> opened;
        QCOMPARE(m_combined->openByIndex(0, &opened), int(Ftdi::Ok));
        QCOMPARE(m_second->openDevices(), 1);
    }

    void opensInTheBackendHoldingTheDevice_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<quint32>("locId");
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<int>("backend");
        QTest::newRow("first backend") << 1 << quint32(0x12) << QByteArray("A2") << 1;
        QTest::newRow("second backend") << 2 << quint32(0x21) << QByteArray("B1") << 2;
        // Index 3, location 0x99 and serial ZZ exist in neither backend, so all three opens report
        // DeviceNotFound.
        QTest::newRow("nowhere") << 3 << quint32(0x99) << QByteArray("ZZ") << 0;
    }

    void opensInTheBackendHoldingTheDevice()
    {
        QFETCH(int, index);
        QFETCH(quint32, locId);
        QFETCH(QByteArray, serial);
        QFETCH(int, backend);
        const int expected = backend == 0 ? int(Ftdi::DeviceNotFound) : int(Ftdi::Ok);
        std::unique_ptr<FtdiDevice> byIndex, byLocation, bySerial;
        QCOMPARE(m_combined->openByIndex(index, &byIndex), expected);
        QCOMPARE(m_combined->openByLocation(locId, &byLocation), expected);
        QCOMPARE(m_combined->openBySerialNumber(serial, &bySerial), expected);
        // Each row opens by index, by location and by serial. All three land in the same backend,
        // which ends with 3 open devices while the other has none.
        QCOMPARE(m_first->openDevices(), backend == 1 ? 3 : 0);
        QCOMPARE(m_second->openDevices(), backend == 2 ? 3 : 0);
    }
};

QTEST_GUILESS_MAIN(TestCombinedFtdiDriver)
#include "tst_combinedftdidriver.moc"
