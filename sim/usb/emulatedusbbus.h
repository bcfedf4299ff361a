#pragma once

#include "ft232rchip.h"
#include "sim/bytepeer.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// FT232R chips on an emulated USB bus, reached through the real libusb-1.0 (and so libftdi1) of a program
// that runs under umockdev's preload library: each chip is a device in umockdev's sysfs (root hub usb1,
// the chips on its ports) with its descriptors and strings, and its usbfs node answers the ioctls libusb
// makes (capabilities, claim and release, kernel driver query and detach, control and bulk URBs submitted,
// reaped and discarded). Completed URBs make the node ready for poll as usbfs does. The bus is served by
// its own thread, in real time; the program may live in this process (tests) or in a child started with
// the preload and environment() (the simulator).
class EmulatedUsbBus
{
public:
    struct DeviceSpec
    {
        quint16 vendorId = 0x0403;
        quint16 productId = 0x6001;
        QByteArray manufacturer = "FTDI";
        QByteArray product = "VEKO-5000";
        QByteArray serialNumber = "VK000001";
        // The kernel's serial driver holds the interface until libusb detaches it.
        bool kernelDriverBound = false;
    };

    // What the host did with one device over the bus.
    struct HostActivity
    {
        int opens = 0;
        int claims = 0;
        int releases = 0;
        int kernelDriverDetaches = 0;
        int refusedClaims = 0;
        int urbsAfterRemoval = 0;
        bool claimed = false;
        bool kernelDriverBound = false;
    };

    EmulatedUsbBus();
    ~EmulatedUsbBus();
    EmulatedUsbBus(const EmulatedUsbBus &) = delete;
    EmulatedUsbBus &operator=(const EmulatedUsbBus &) = delete;

    // True in a process started under umockdev's preload library; only such a process reaches the bus.
    static bool preloaded();
    // The environment a child program needs to reach this bus (with the preload library added).
    static QByteArray preloadLibrary();
    QString rootDir() const;

    // Plugs a chip with `device` on its serial line into the next free port; returns the port (1, 2, ...).
    int plug(const DeviceSpec &spec, std::unique_ptr<BytePeer> device);
    // Pulls the chip out: its URBs in flight fail, and everything after them, with ENODEV.
    void unplug(int port);
    bool plugged(int port) const;
    // Pacing of every chip's line (on by default).
    void setPaced(bool paced);

    // Runs `look` on the chip at `port` while the bus stands still.
    void inspect(int port, const std::function<void(const Ft232rChip &)> &look) const;
    HostActivity activity(int port) const;
    // Called (on the bus's threads, the bus standing still) with a line for each thing worth telling a
    // person: the kernel's driver detached by the host, a claim refused, a chip pulled.
    void setLog(std::function<void(const QByteArray &line)> log);

    // The bus's inner parts, named here for its ioctl handlers only.
    struct Device;
    struct Private;

private:
    std::unique_ptr<Private> d;
};
