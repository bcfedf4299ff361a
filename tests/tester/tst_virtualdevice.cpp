/*
 * Tests the virtual device driver, which finds devices through key=value files in a folder under
 * the runtime directory and talks to them through the terminal named in each file. A real
 * pseudo-terminal plays the simulator through its master end. Each test gets its own temporary
 * runtime directory with the device folder made inside it, and cleanup closes the tester port and
 * uninstalls any driver. The tests cover parsing and filtering device files, agreement with the
 * simulator's file writer, the termios settings, timeouts, hang-up, and the port functions end to
 * end.
 */
#include "sim/devicefile.h"
#include "tester/testerport.h"
#include "tester/virtualdevice.h"
#include "tester/virtualdevicedriver.h"

#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// The far end of a pseudo-terminal, standing where a simulator would.
class PtyMaster
{
public:
    PtyMaster()
    {
        // On failure m_path stays empty, which the tests check before using the master.
        m_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0 || ::grantpt(m_fd) != 0 || ::unlockpt(m_fd) != 0)
            return;
        char name[128] = {};
        // ptsname_r gives the slave path that the device under test opens.
        if (::ptsname_r(m_fd, name, sizeof name) == 0)
            m_path = name;
    }
    ~PtyMaster() { close(); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    QByteArray path() const { return m_path; }
    // Fails the test unless every byte is written in a single call.
    void send(const QByteArray &bytes) { QCOMPARE(::write(m_fd, bytes.constData(), bytes.size()), bytes.size()); }
    QByteArray receive(int wanted)
    {
        QByteArray got;
        char buffer[256];
        pollfd pfd{m_fd, POLLIN, 0};
        // Each wait lasts at most 2 s, and the loop ends on enough bytes, a timeout, end of file
        // or a read error, returning whatever arrived.
        while (got.size() < wanted && ::poll(&pfd, 1, 2000) == 1) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got += QByteArray(buffer, static_cast<int>(n));
        }
        return got;
    }

private:
    int m_fd = -1;
    QByteArray m_path;
};

// Briefly opens the slave side to read back the termios that the device under test set on the same
// terminal.
termios slaveSettings(const QByteArray &path)
{
    termios tio{};
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::tcgetattr(fd, &tio);
    ::close(fd);
    return tio;
}

// FIONREAD counts the input bytes still waiting unread on the slave side.
int pendingBytes(const QByteArray &path)
{
    int pending = 0;
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::ioctl(fd, FIONREAD, &pending);
    ::close(fd);
    return pending;
}

// Runs true to completion, so its process ID belongs to no running process; if Qt reports no ID,
// 999999 is used.
qint64 goneProcessId()
{
    QProcess process;
    process.start(QStringLiteral("true"));
    process.waitForFinished(30000);
    return process.processId() ? process.processId() : 999999;
}
} // namespace

class TestVirtualDevice : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    QString m_folder;

    void writeFile(const QString &name, const QByteArray &content)
    {
        QFile file(QDir(m_folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private slots:
    void init()
    {
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
        // The driver's default folder lives under this runtime directory, so each test starts with
        // an empty one.
        qputenv("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit());
        m_folder = m_runtime->path() + QStringLiteral("/veko5000/devices");
        QVERIFY(QDir().mkpath(m_folder));
    }

    void cleanup()
    {
        CloseTesterPort();
        setFtdiDriver(nullptr);
    }

    void listsDeviceFilesByName()
    {
        // Valid files name this test's own process as their pid, because a file whose pid belongs
        // to an exited process is left out.
        const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
        writeFile("b.device",
                  "description=VEKO-5000\nid=0x04036001\nlocid=4660\nserial=VK2\ntty=/dev/null\npid=" + self + "\n");
        writeFile("a.device", "description=Gone\nid=0x04036001\nlocid=1\nserial=G\ntty=/dev/null\npid=" +
                                  QByteArray::number(goneProcessId()) + "\n");
        // Excluded, because it has no tty line.
        writeFile("c.device", "# no tty: not a device\ndescription=VEKO-5000\n");
        // Excluded, because the id is not a number.
        writeFile("d.device", "description=Bad\nid=zz\ntty=/dev/null\n");
        // Kept despite CR LF line ends, a missing pid and locid, an id without 0x that is read as
        // hex, and an unknown key.
        writeFile("e.device", "description=No pid\r\nid=04036015\r\nserial=E\r\ntty=/dev/null\r\nfuture=1\r\n");
        // Excluded, because only names ending in .device are read.
        writeFile("f.txt", "description=Not a device file\ntty=/dev/null\n");

        VirtualDeviceDriver driver;
        QCOMPARE(VirtualDeviceDriver::defaultFolder(), m_folder);
        QVector<FtdiDeviceInfo> devices;
        QCOMPARE(driver.deviceList(&devices), int(Ftdi::Ok));
        // Two devices are listed in file-name order, b before e.
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices.at(0).description, QByteArray("VEKO-5000"));
        QCOMPARE(devices.at(0).id, quint32(0x04036001));
        QCOMPARE(devices.at(0).locId, quint32(4660));
        QCOMPARE(devices.at(0).serialNumber, QByteArray("VK2"));
        QCOMPARE(devices.at(1).description, QByteArray("No pid"));
        QCOMPARE(devices.at(1).id, quint32(0x04036015));
        // A missing locid reads as 0.
        QCOMPARE(devices.at(1).locId, quint32(0));
    }

    // The simulator writes what the program reads: both sides of the file format agree.
    void readsWhatTheSimulatorWrites_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<quint32>("locId");
        QTest::newRow("tester") << quint32(0x04036001) << quint32(0x50001234);
        QTest::newRow("LocId 0, small ID") << quint32(0x1) << quint32(0);
        // All-ones values must survive the round trip unchanged.
        QTest::newRow("largest values") << quint32(0xFFFFFFFF) << quint32(0xFFFFFFFF);
    }

    void readsWhatTheSimulatorWrites()
    {
        QFETCH(quint32, id);
        QFETCH(quint32, locId);
        DeviceFile::Fields fields;
        fields.description = "VEKO-5000";
        fields.id = id;
        fields.locId = locId;
        fields.serialNumber = "VKSIM7";
        fields.tty = "/dev/pts/77";
        fields.pid = QCoreApplication::applicationPid();
        // Text produced by the simulator's formatter must parse back into the same fields.
        const auto entry = parseVirtualDeviceFile(DeviceFile::format(fields));
        QVERIFY(entry);
        QCOMPARE(entry->info.description, fields.description);
        QCOMPARE(entry->info.id, id);
        QCOMPARE(entry->info.locId, locId);
        QCOMPARE(entry->info.serialNumber, fields.serialNumber);
        QCOMPARE(entry->tty, fields.tty);
        QCOMPARE(entry->pid, fields.pid);

        DeviceFile file;
        QString error;
        QVERIFY2(file.write(m_folder, QStringLiteral("sim.device"), fields, &error), qPrintable(error));
        QVector<FtdiDeviceInfo> devices;
        // The same vector is reused, so after the removal the second listing must clear it to come
        // out empty.
        VirtualDeviceDriver().deviceList(&devices);
        QCOMPARE(devices.size(), 1);
        file.remove();
        VirtualDeviceDriver().deviceList(&devices);
        QVERIFY(devices.isEmpty());
    }

    void missingFolderListsNothing()
    {
        VirtualDeviceDriver driver(m_runtime->path() + QStringLiteral("/nowhere"));
        // The vector is prefilled with one entry to show that the listing clears it even when
        // nothing is found.
        QVector<FtdiDeviceInfo> devices{FtdiDeviceInfo()};
        QCOMPARE(driver.deviceList(&devices), int(Ftdi::Ok));
        QVERIFY(devices.isEmpty());
        std::unique_ptr<FtdiDevice> device;
        // With nothing listed, index 0 is not found.
        QCOMPARE(driver.openByIndex(0, &device), int(Ftdi::DeviceNotFound));
    }

    void mapsLineSettingsToTermios()
    {
        PtyMaster master;
        QVERIFY(!master.path().isEmpty());
        auto device = VirtualDevice::open(master.path());
        QVERIFY(device);
        QCOMPARE(device->setBaudRate(57600), int(Ftdi::Ok));
        QCOMPARE(device->setDataCharacteristics(8, Ftdi::StopBits::One, Ftdi::Parity::None), int(Ftdi::Ok));
        QCOMPARE(device->setFlowControl(Ftdi::FlowControl::None, 0, 0), int(Ftdi::Ok));
        termios tio = slaveSettings(master.path());
        QCOMPARE(cfgetospeed(&tio), speed_t(B57600));
        QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(tio.c_cflag & (CSTOPB | PARENB), tcflag_t(0));
        QCOMPARE(tio.c_iflag & (IXON | IXOFF), tcflag_t(0));
        // The device also puts the line in raw mode, with no echo and no canonical line editing.
        QCOMPARE(tio.c_lflag & (ECHO | ICANON), tcflag_t(0));

        QCOMPARE(device->setBaudRate(19200), int(Ftdi::Ok));
        QCOMPARE(device->setFlowControl(Ftdi::FlowControl::XonXoff, 0x11, 0x13), int(Ftdi::Ok));
        QCOMPARE(device->setDataCharacteristics(7, Ftdi::StopBits::Two, Ftdi::Parity::Odd), int(Ftdi::Ok));
        tio = slaveSettings(master.path());
        QCOMPARE(cfgetospeed(&tio), speed_t(B19200));
        QCOMPARE(tio.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
        QCOMPARE(tio.c_cc[VSTART], cc_t(0x11));
        QCOMPARE(tio.c_cc[VSTOP], cc_t(0x13));
        // A pseudo-terminal keeps 8 bits without parity whatever it is told; the stop bits it keeps.
        QCOMPARE(tio.c_cflag & CSTOPB, tcflag_t(CSTOPB));

        QCOMPARE(device->setBaudRate(12345), int(Ftdi::InvalidParameter));
        // A pseudo-terminal has no modem lines; the refusal is not an error.
        QCOMPARE(device->setRts(true), int(Ftdi::Ok));
        QCOMPARE(device->setDtr(false), int(Ftdi::Ok));
    }

    void readsAndWritesWithinTimeouts()
    {
        PtyMaster master;
        auto device = VirtualDevice::open(master.path());
        QVERIFY(device);
        // Short 50 ms timeouts keep the empty read below quick.
        QCOMPARE(device->setTimeouts(50, 50), int(Ftdi::Ok));
        int count = 0;
        QCOMPARE(device->write(">9000\n", 6, &count), int(Ftdi::Ok));
        QCOMPARE(count, 6);
        QCOMPARE(master.receive(6), QByteArray(">9000\n"));

        master.send("12\r\n");
        char buffer[16] = {};
        QCOMPARE(device->read(buffer, 1, &count), int(Ftdi::Ok));
        QCOMPARE(count, 1);
        // This read asks for 8 bytes and returns Ok with the 3 that were there.
        QCOMPARE(device->read(buffer + 1, 8, &count), int(Ftdi::Ok));
        QCOMPARE(count, 3);
        QCOMPARE(QByteArray(buffer), QByteArray("12\r\n"));

        QElapsedTimer waited;
        waited.start();
        QCOMPARE(device->read(buffer, 1, &count), int(Ftdi::Ok));
        QCOMPARE(count, 0);
        // An empty read returns Ok with a count of 0 once the timeout has passed, and 45 allows
        // for slack under the 50 ms.
        QVERIFY(waited.elapsed() >= 45);

        master.send("stale");
        // Waits until the five bytes are queued on the slave, so the purge has something to
        // discard.
        QTRY_COMPARE_WITH_TIMEOUT(pendingBytes(master.path()), 5, 2000);
        QCOMPARE(device->purge(true, true), int(Ftdi::Ok));
        QCOMPARE(device->read(buffer, 1, &count), int(Ftdi::Ok));
        QCOMPARE(count, 0);
    }

    void hangUpIsADriverError()
    {
        PtyMaster master;
        auto device = VirtualDevice::open(master.path());
        QVERIFY(device);
        // Despite the 2000 ms read timeout, the read below must fail with IoError on the hang-up
        // rather than return Ok with nothing.
        QCOMPARE(device->setTimeouts(2000, 200), int(Ftdi::Ok));
        master.close();
        char byte = 0;
        int count = 0;
        QCOMPARE(device->read(&byte, 1, &count), int(Ftdi::IoError));
        QCOMPARE(count, 0);
    }

    void portFunctionsOverAVirtualDevice()
    {
        PtyMaster master;
        const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
        // locid=0 makes the port open this device by serial number, found through the driver's
        // file listing.
        writeFile("tester.device", "description=VEKO-5000\nid=0x04036001\nlocid=0\nserial=VKPTY\ntty=" + master.path() +
                                       "\npid=" + self + "\n");
        VirtualDeviceDriver driver;
        setFtdiDriver(&driver);
        QCOMPARE(OpenTesterPort(), 0);
        QCOMPARE(TesterUsbSerial(), QByteArray("VKPTY"));
        WriteTesterText(">9002\n");
        QCOMPARE(master.receive(6), QByteArray(">9002\n"));
        master.send("V2.14\r\n%z\r\n");
        char buffer[128];
        // Each call returns one line with its CR LF, 7 bytes and then 4.
        QCOMPARE(ReadTesterLine(buffer, sizeof buffer, 8), 7);
        QCOMPARE(QByteArray(buffer), QByteArray("V2.14\r\n"));
        QCOMPARE(ReadTesterLine(buffer, sizeof buffer, 8), 4);
        QCOMPARE(QByteArray(buffer), QByteArray("%z\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestVirtualDevice)
#include "tst_virtualdevice.moc"
