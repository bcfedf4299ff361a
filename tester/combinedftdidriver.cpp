/*
 * Presents several FtdiDriver backends as one: listing concatenates their lists, and opens try the
 * backends in order until one succeeds. An index open turns a global index into a backend-local
 * one by subtracting the sizes of earlier backends' lists.
 */
#include "combinedftdidriver.h"

CombinedFtdiDriver::CombinedFtdiDriver(std::vector<std::unique_ptr<FtdiDriver>> backends)
    : m_backends(std::move(backends))
{}

int CombinedFtdiDriver::deviceList(QVector<FtdiDeviceInfo> *devices)
{
    devices->clear();
    // A backend that cannot list (no USB access, no runtime folder) must not hide the others' devices.
    for (const auto &backend : m_backends) {
        QVector<FtdiDeviceInfo> own;
        if (backend->deviceList(&own) == Ftdi::Ok)
            *devices += own;
    }
    // Ok even when every backend failed; the list is then just empty.
    return Ftdi::Ok;
}

int CombinedFtdiDriver::openByLocation(quint32 locId, std::unique_ptr<FtdiDevice> *device)
{
    for (const auto &backend : m_backends) {
        if (backend->openByLocation(locId, device) == Ftdi::Ok)
            return Ftdi::Ok;
    }
    return Ftdi::DeviceNotFound;
}

int CombinedFtdiDriver::openBySerialNumber(const QByteArray &serialNumber, std::unique_ptr<FtdiDevice> *device)
{
    for (const auto &backend : m_backends) {
        if (backend->openBySerialNumber(serialNumber, device) == Ftdi::Ok)
            return Ftdi::Ok;
    }
    return Ftdi::DeviceNotFound;
}

int CombinedFtdiDriver::openByIndex(int index, std::unique_ptr<FtdiDevice> *device)
{
    if (index < 0)
        return Ftdi::DeviceNotFound;
    for (const auto &backend : m_backends) {
        QVector<FtdiDeviceInfo> own;
        if (backend->deviceList(&own) != Ftdi::Ok)
            continue;
        if (index < own.size())
            return backend->openByIndex(index, device);
        // Example: lists of 2 and 3 devices, index 3 passes the first (3 - 2 = 1) and opens the
        // second backend's device 1; a backend that cannot list counts as having none.
        index -= own.size();
    }
    return Ftdi::DeviceNotFound;
}
