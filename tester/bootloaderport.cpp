/*
 * Keeps one module-wide bootloader device and wraps driver calls on it as plain int functions.
 * OpenBootloaderPort drops any open device, configures the line on the new one and only then
 * stores it; the other functions act on whatever is stored, and without one they either do nothing
 * or return -1.
 */
#include "bootloaderport.h"

#include "ftdidriver.h"

namespace {
constexpr int BootloaderIndex = 0;
constexpr int BootloaderBaud = 19200;
constexpr int BootloaderReadTimeoutMs = 1000;
constexpr int BootloaderWriteTimeoutMs = 500;
constexpr char Xon = 0x11;
constexpr char Xoff = 0x13;

std::unique_ptr<FtdiDevice> bootloaderDevice;
} // namespace

int OpenBootloaderPort()
{
    // The previous device is closed first, so a failed open leaves no device open at all.
    bootloaderDevice.reset();
    std::unique_ptr<FtdiDevice> device;
    if (ftdiDriver().openByIndex(BootloaderIndex, &device) != Ftdi::Ok || !device)
        return -1;
    device->setTimeouts(BootloaderReadTimeoutMs, BootloaderWriteTimeoutMs);
    device->setDataCharacteristics(8, Ftdi::StopBits::One, Ftdi::Parity::None);
    device->setBaudRate(BootloaderBaud);
    device->setFlowControl(Ftdi::FlowControl::XonXoff, Xon, Xoff);
    bootloaderDevice = std::move(device);
    return 0;
}

int CloseBootloaderPort()
{
    bootloaderDevice.reset();
    return 0;
}

int SetBootloaderRts()
{
    if (bootloaderDevice)
        bootloaderDevice->setRts(true);
    return 0;
}

int ClearBootloaderRts()
{
    if (bootloaderDevice)
        bootloaderDevice->setRts(false);
    return 0;
}

int SetBootloaderDtr()
{
    if (bootloaderDevice)
        bootloaderDevice->setDtr(true);
    return 0;
}

int ClearBootloaderDtr()
{
    if (bootloaderDevice)
        bootloaderDevice->setDtr(false);
    return 0;
}

int WriteBootloaderBytes(const char *bytes, int count)
{
    // A null buffer or negative count is refused before the driver sees it.
    if (!bootloaderDevice || !bytes || count < 0)
        return -1;
    int written = 0;
    if (bootloaderDevice->write(bytes, count, &written) != Ftdi::Ok)
        return -1;
    return written;
}

int ReadBootloaderBytes(char *buffer, int count)
{
    if (!bootloaderDevice || !buffer || count < 0)
        return -1;
    int got = 0;
    if (bootloaderDevice->read(buffer, count, &got) != Ftdi::Ok)
        return -1;
    return got;
}

int PurgeBootloaderPort()
{
    if (bootloaderDevice)
        bootloaderDevice->purge(true, true);
    return 0;
}
