/*
 * Lists and opens FTDI chips through libftdi1 and libusb. Each call builds a fresh context and
 * device list; describe turns each libusb device into an FtdiDeviceInfo with its vendor and
 * product id, a LocId from its bus and port path, and its strings when they can be read.
 * openMatching walks the list in order, opens the first device its predicate accepts and hands the
 * context to a LibFtdiDevice; the three open calls differ only in that predicate.
 */
#include "libftdidriver.h"

#include "ftdilocation.h"
#include "libftdidevice.h"

#include <ftdi.h>
#include <libusb.h>

namespace {
// libusb_get_port_numbers writes at most this many levels; a deeper path gives a negative count,
// so the loop below adds no ports.
constexpr int MaxPortDepth = 7;

struct ContextDeleter
{
    void operator()(ftdi_context *context) const { ftdi_free(context); }
};
using ContextPtr = std::unique_ptr<ftdi_context, ContextDeleter>;

struct ListDeleter
{
    void operator()(ftdi_device_list *list) const { ftdi_list_free2(list); }
};
using ListPtr = std::unique_ptr<ftdi_device_list, ListDeleter>;

FtdiDeviceInfo describe(ftdi_context *context, libusb_device *device)
{
    FtdiDeviceInfo info;
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) == 0)
        info.id = static_cast<quint32>(descriptor.idVendor) << 16 | descriptor.idProduct;

    uint8_t ports[MaxPortDepth];
    const int depth = libusb_get_port_numbers(device, ports, MaxPortDepth);
    QVector<int> path;
    for (int i = 0; i < depth; ++i)
        path.append(ports[i]);
    info.locId = ftdiLocationId(libusb_get_bus_number(device), path);

    // Reading the strings opens the device; without permission it stays listed with empty strings.
    char description[65] = {};
    char serial[17] = {};
    // On failure both strings stay empty, while the id and LocId above are still filled.
    if (ftdi_usb_get_strings(context, device, nullptr, 0, description, sizeof description, serial, sizeof serial) ==
        0) {
        info.description = QByteArray(description);
        info.serialNumber = QByteArray(serial);
    }
    return info;
}
} // namespace

int LibFtdiDriver::deviceList(QVector<FtdiDeviceInfo> *devices)
{
    devices->clear();
    ContextPtr context(ftdi_new());
    if (!context)
        return Ftdi::InsufficientResources;
    ftdi_device_list *raw = nullptr;
    // Vendor and product 0 make libftdi search its default FTDI ids.
    if (ftdi_usb_find_all(context.get(), &raw, 0, 0) < 0)
        return Ftdi::IoError;
    ListPtr list(raw);
    for (ftdi_device_list *node = raw; node; node = node->next)
        devices->append(describe(context.get(), node->dev));
    return Ftdi::Ok;
}

namespace {
// libftdi1 detaches the kernel's serial driver without saying so; asked first, the program can tell.
bool kernelDriverBound(libusb_device *device)
{
    libusb_device_handle *handle = nullptr;
    if (libusb_open(device, &handle) != 0)
        return false;
    // Only interface 0 is checked; a device that cannot be opened here counts as not bound.
    const bool bound = libusb_kernel_driver_active(handle, 0) == 1;
    libusb_close(handle);
    return bound;
}
} // namespace

int LibFtdiDriver::openMatching(const std::function<bool(const FtdiDeviceInfo &, int)> &match,
                                std::unique_ptr<FtdiDevice> *device)
{
    ContextPtr context(ftdi_new());
    if (!context)
        return Ftdi::InsufficientResources;
    ftdi_device_list *raw = nullptr;
    if (ftdi_usb_find_all(context.get(), &raw, 0, 0) < 0)
        return Ftdi::IoError;
    ListPtr list(raw);
    int position = 0;
    // position counts every listed device, matched or not, so openByIndex follows the same order
    // as deviceList.
    for (ftdi_device_list *node = raw; node; node = node->next, ++position) {
        if (!match(describe(context.get(), node->dev), position))
            continue;
        // Asked before opening, because once ftdi_usb_open_dev has detached the driver it no
        // longer shows as bound.
        const bool detached = kernelDriverBound(node->dev);
        if (ftdi_usb_open_dev(context.get(), node->dev) < 0)
            return Ftdi::DeviceNotOpened;
        *device = std::make_unique<LibFtdiDevice>(context.release(), detached);
        return Ftdi::Ok;
    }
    return Ftdi::DeviceNotFound;
}

int LibFtdiDriver::openByLocation(quint32 locId, std::unique_ptr<FtdiDevice> *device)
{
    return openMatching([locId](const FtdiDeviceInfo &info, int) { return info.locId == locId; }, device);
}

int LibFtdiDriver::openBySerialNumber(const QByteArray &serialNumber, std::unique_ptr<FtdiDevice> *device)
{
    return openMatching([&serialNumber](const FtdiDeviceInfo &info, int) { return info.serialNumber == serialNumber; },
                        device);
}

int LibFtdiDriver::openByIndex(int index, std::unique_ptr<FtdiDevice> *device)
{
    return openMatching([index](const FtdiDeviceInfo &, int position) { return position == index; }, device);
}
