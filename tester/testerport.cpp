/*
 * Drives the tester's serial channel through the driver that ftdiDriver() returns, keeping the
 * single open device in the file-level testerDevice that every other function here uses.
 * OpenTesterPort finds, opens and configures the device; ProbeTesterPresence, WriteTesterText and
 * ReadTesterLine then exchange text, and CloseTesterPort releases it. After each driver step the
 * event queue is pumped, so other event handlers can run while the port is open.
 */
#include "testerport.h"

#include "core/eventpump.h"
#include "ftdidriver.h"

#include <cstring>

namespace {
const QByteArray TesterDescription = QByteArrayLiteral("VEKO-5000");
constexpr quint32 TesterId = 0x04036001;
constexpr int TesterBaud = 57600;
constexpr int ReadTimeoutMs = 200;
constexpr int WriteTimeoutMs = 200;
constexpr int ProbeRounds = 3;
constexpr int ProbeLineLimit = 8;

std::unique_ptr<FtdiDevice> testerDevice;
QByteArray testerUsbSerial;

void pump()
{
    eventPump().processEvents();
}
} // namespace

int OpenTesterPort()
{
    // Any earlier device is closed first, and testerDevice is only set at the very end, so every
    // -1 return leaves no port open.
    testerDevice.reset();
    FtdiDriver &driver = ftdiDriver();
    QVector<FtdiDeviceInfo> devices;
    const int listed = driver.deviceList(&devices);
    if (listed != Ftdi::Ok || devices.isEmpty())
        return -1;
    pump();

    bool found = false;
    quint32 locId = 0;
    for (const FtdiDeviceInfo &info : devices) {
        pump();
        // Both the description and the id must match; the first device that matches, in the
        // driver's list order, is used.
        if (info.description != TesterDescription || info.id != TesterId)
            continue;
        locId = info.locId;
        testerUsbSerial = info.serialNumber;
        found = true;
        break;
    }
    if (!found)
        return -1;
    pump();

    std::unique_ptr<FtdiDevice> device;
    // A nonzero location is preferred; a location of 0 falls back to the serial number that the
    // search just recorded.
    const int opened =
        locId != 0 ? driver.openByLocation(locId, &device) : driver.openBySerialNumber(testerUsbSerial, &device);
    if (opened != Ftdi::Ok || !device)
        return -1;
    if (device->setBaudRate(TesterBaud) != Ftdi::Ok)
        return -1;
    pump();
    if (device->setDataCharacteristics(8, Ftdi::StopBits::One, Ftdi::Parity::None) != Ftdi::Ok)
        return -1;
    pump();
    // The results of the flow control and timeout settings are not checked.
    device->setFlowControl(Ftdi::FlowControl::None, 0, 0);
    pump();
    device->setTimeouts(ReadTimeoutMs, WriteTimeoutMs);
    // Clears both queues, so bytes left over from before are not read as the first reply.
    device->purge(true, true);
    testerDevice = std::move(device);
    return 0;
}

bool TesterPortDetachedKernelDriver()
{
    return testerDevice && testerDevice->detachedKernelDriver();
}

int ReadTesterLine(char *buffer, int size, int emptyReadLimit)
{
    if (!buffer || size < 1)
        return -1;
    buffer[0] = '\0';
    int count = 0;
    int emptyReads = 0;
    // A buffer of one character only has room for the terminator.
    while (count < size - 1) {
        char byte = 0;
        int got = 0;
        // With no open device the read reports InvalidHandle, so the call returns -1 and leaves an
        // empty buffer.
        const int status = testerDevice ? testerDevice->read(&byte, 1, &got) : Ftdi::InvalidHandle;
        pump();
        if (status != Ftdi::Ok) {
            buffer[count] = '\0';
            return -1;
        }
        if (got == 1) {
            emptyReads = 0;
            buffer[count++] = byte;
            if (byte == '\n')
                break;
            continue;
        }
        // Each empty read costs one read timeout, so with the 200 ms timeout set when the port
        // opens and a limit of 8, about 1.6 s of silence ends the line with whatever has arrived,
        // which can be nothing.
        if (++emptyReads >= emptyReadLimit)
            break;
    }
    // Example: size 128 and 127 bytes without a line feed give a count of 127, with the terminator
    // at index 127.
    buffer[count] = '\0';
    return count;
}

int WriteTesterText(const char *text)
{
    if (!testerDevice || !text)
        return 0;
    int written = 0;
    // The written count is ignored.
    testerDevice->write(text, static_cast<int>(std::strlen(text)), &written);
    return 0;
}

int CloseTesterPort()
{
    testerDevice.reset();
    return 0;
}

const QByteArray &TesterUsbSerial()
{
    return testerUsbSerial;
}

bool ProbeTesterPresence(char *buffer, int size)
{
    if (!buffer || size < 1)
        return false;
    // Each read overwrites the buffer and first empties it, so only the last of the six reads is
    // tested; if that read gets nothing, the probe fails.
    for (int round = 0; round < ProbeRounds; ++round) {
        WriteTesterText("\n");
        ReadTesterLine(buffer, size, ProbeLineLimit);
        ReadTesterLine(buffer, size, ProbeLineLimit);
    }
    return std::strstr(buffer, "%z") != nullptr;
}
