#pragma once

#include <QByteArray>
#include <QVector>

#include <memory>

// The part of the FTDI D2XX driver that the port functions use. Every call returns 0 on success and a
// non-zero status otherwise. Backends: real chips through libftdi1, virtual devices (a simulator on a
// pseudo-terminal), and an in-process simulated tester for tests.

namespace Ftdi {
enum Status {
    Ok = 0,
    InvalidHandle = 1,
    DeviceNotFound = 2,
    DeviceNotOpened = 3,
    IoError = 4,
    InsufficientResources = 5,
    InvalidParameter = 6,
    OtherError = 18,
};
enum class Parity { None, Odd, Even };
enum class StopBits { One, Two };
enum class FlowControl { None, XonXoff };
} // namespace Ftdi

struct FtdiDeviceInfo
{
    quint32 id = 0;    // vendor << 16 | product
    quint32 locId = 0; // 0 when the backend has no location for the device
    QByteArray serialNumber;
    QByteArray description;
};

// An open device. Destroying it closes it.
class FtdiDevice
{
public:
    virtual ~FtdiDevice() = default;
    virtual int setBaudRate(int baud) = 0;
    virtual int setDataCharacteristics(int dataBits, Ftdi::StopBits stopBits, Ftdi::Parity parity) = 0;
    virtual int setFlowControl(Ftdi::FlowControl flow, char xon, char xoff) = 0;
    virtual int setTimeouts(int readMs, int writeMs) = 0;
    virtual int purge(bool receive, bool transmit) = 0;
    // Returns once `wanted` bytes have arrived or the read timeout has passed; *got tells how many.
    virtual int read(char *buffer, int wanted, int *got) = 0;
    virtual int write(const char *data, int count, int *written) = 0;
    virtual int setRts(bool on) = 0;
    virtual int setDtr(bool on) = 0;
    // True when opening took the chip from the kernel's serial driver: whatever used its tty lost it.
    virtual bool detachedKernelDriver() const { return false; }
};

class FtdiDriver
{
public:
    virtual ~FtdiDriver() = default;
    // The attached devices in the driver's order.
    virtual int deviceList(QVector<FtdiDeviceInfo> *devices) = 0;
    virtual int openByLocation(quint32 locId, std::unique_ptr<FtdiDevice> *device) = 0;
    virtual int openBySerialNumber(const QByteArray &serialNumber, std::unique_ptr<FtdiDevice> *device) = 0;
    virtual int openByIndex(int index, std::unique_ptr<FtdiDevice> *device) = 0;
};

// The driver the port functions use. Without an installed one, the program's default (real chips, then
// virtual devices) is created on first use. The caller of setFtdiDriver keeps ownership; nullptr restores
// the default.
FtdiDriver &ftdiDriver();
void setFtdiDriver(FtdiDriver *driver);
