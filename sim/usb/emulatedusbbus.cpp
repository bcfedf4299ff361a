// umockdev (and through it glib) first: Qt's keyword macros must not meet gio's headers.
#include <umockdev.h>

#include "emulatedusbbus.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int BusNumber = 1;
constexpr int FifoChunk = 4096;
// By the USB convention, endpoint addresses with bit 7 set are IN, so 0x81 is read by the host and
// 0x02 is written by it.
constexpr quint8 InEndpoint = 0x81;
constexpr quint8 OutEndpoint = 0x02;
// A control transfer's buffer starts with the 8-byte setup packet, and any data stage follows it.
constexpr int SetupSize = 8;

qint64 steadyUs()
{
    using namespace std::chrono;
    // A monotonic clock, so wall-clock changes cannot move URB timing.
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex();
}

QByteArray deviceDescriptor(const EmulatedUsbBus::DeviceSpec &spec)
{
    QByteArray d = QByteArray::fromHex("12010002000000080000000000060102"
                                       "0301");
    // Bytes 8 to 11 of the template are overwritten with the vendor and product IDs, low byte
    // first, as USB descriptors are little-endian.
    d[8] = static_cast<char>(spec.vendorId & 0xFF);
    d[9] = static_cast<char>(spec.vendorId >> 8);
    d[10] = static_cast<char>(spec.productId & 0xFF);
    d[11] = static_cast<char>(spec.productId >> 8);
    return d;
}

// One configuration, one vendor-specific interface with a bulk IN and a bulk OUT endpoint of 64 bytes.
QByteArray configurationDescriptor()
{
    return QByteArray::fromHex("09022000010100a02d"
                               "0904000002ffffff02"
                               "07058102400000"
                               "07050202400000");
}

QByteArray stringDescriptor(const QByteArray &text)
{
    QByteArray d;
    // The length byte counts the two header bytes plus two per character. Each byte is widened to
    // UTF-16 with a zero high byte, so "AB" gives 06 03 41 00 42 00.
    d.append(static_cast<char>(2 + 2 * text.size()));
    d.append(char(3));
    for (const char c : text) {
        d.append(c);
        d.append(char(0));
    }
    return d;
}

QByteArray rootHubDescriptors()
{
    return QByteArray::fromHex("1201000209000140"
                               "6b1d020006050302"
                               "0101"
                               "09021900010100e000"
                               "090400000109000000"
                               "0705810304000c");
}

struct Urb
{
    // The data and buffer references are released when the URB is reaped or discarded, or by the
    // bus destructor if it is never reaped.
    UMockdevIoctlData *data = nullptr;   // the client's usbdevfs_urb, resolved
    UMockdevIoctlData *buffer = nullptr; // its buffer, resolved
    // This is the URB's address in the client process, which DISCARDURB names and which is matched
    // against it.
    gulong clientAddr = 0;
    quint8 type = 0;
    quint8 endpoint = 0;
    int length = 0;
    // For a control transfer, collected holds the reply's data stage.
    int done = 0;         // OUT: bytes the chip took; IN: bytes collected
    QByteArray collected; // IN: packets so far
    int status = 0;
};

usbdevfs_urb *urbOf(const Urb &urb)
{
    // Fields written through this pointer go back into the client's own usbdevfs_urb.
    return reinterpret_cast<usbdevfs_urb *>(urb.data->data);
}
} // namespace

struct EmulatedUsbBus::Device
{
    Private *bus = nullptr;
    int port = 0;
    int devnum = 0;
    DeviceSpec spec;
    // devnum is given once per plug, so a device plugged into the same port again gets a new node.
    QByteArray devnode; // /dev/bus/usb/001/00N
    QByteArray syspath; // /sys/devices/usb1/1-N
    std::unique_ptr<Ft232rChip> chip;
    UMockdevIoctlBase *handler = nullptr;
    int fifo = -1;
    // Mirrors whether one page of the FIFO is currently drained, which is what makes poll report
    // the node writable.
    bool readyForPoll = false;
    bool present = true;
    HostActivity activity;
    // Bulk URBs of both endpoints share this queue in submission order. completed holds finished
    // URBs until the client reaps them, oldest first.
    std::deque<Urb> inFlight;
    std::deque<Urb> completed;
};

struct EmulatedUsbBus::Private
{
    UMockdevTestbed *testbed = nullptr;
    QString root;
    // Guards every field here and in each Device. The serve thread and the ioctl callbacks both
    // run under it.
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    bool stopping = false;
    bool paced = true;
    // umockdev delivers uevents only to listeners in a process that runs under its preload library.
    bool uevents = EmulatedUsbBus::preloaded();
    qint64 originUs = steadyUs();
    // Devnum 1 belongs to the root hub added in the constructor.
    int nextDevnum = 2;
    std::map<int, std::unique_ptr<Device>> devices;
    // Devices replaced on a port or left at destruction are kept here, so their ioctl handlers
    // still point at live objects until the destructor releases them.
    std::vector<std::unique_ptr<Device>> retired;
    std::function<void(const QByteArray &)> log;

    void tell(const Device &device, const QByteArray &what)
    {
        if (log)
            log("USB device " + device.spec.product + " (" + device.spec.serialNumber + ", port " +
                QByteArray::number(device.port) + "): " + what);
    }

    // Microseconds since the bus was made. This is the time base handed to every chip.
    qint64 nowUs() const { return steadyUs() - originUs; }
    void serve();
    void service(Device &device, qint64 now);
    void finish(Device &device, Urb urb, int status);
    void updatePollState(Device &device);
    void remove(Device &device);
    gboolean handleIoctl(Device &device, UMockdevIoctlClient *client);
    bool control(Device &device, Urb &urb);
};

namespace {
gboolean onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer user)
{
    auto *device = static_cast<EmulatedUsbBus::Device *>(user);
    // The bus mutex is taken inside handleIoctl, not here.
    return device->bus->handleIoctl(*device, client);
}

void onConnected(UMockdevIoctlBase *, UMockdevIoctlClient *, gpointer user)
{
    auto *device = static_cast<EmulatedUsbBus::Device *>(user);
    std::lock_guard<std::mutex> lock(device->bus->mutex);
    // The count is kept under the bus mutex because activity() reads it from another thread.
    ++device->activity.opens;
}
} // namespace

void EmulatedUsbBus::Private::updatePollState(Device &device)
{
    // usbfs reports POLLOUT while reaped URBs wait (and for good once the device is gone); the node here
    // is a FIFO kept full, so poll reports it writable exactly when one page of it has been drained.
    const bool ready = !device.completed.empty() || !device.present;
    // The FIFO is touched only when the ready state changes. Without a FIFO there is nothing to
    // signal.
    if (ready == device.readyForPoll || device.fifo < 0)
        return;
    char page[FifoChunk] = {};
    if (ready) {
        // A short read or write leaves readyForPoll unchanged, so the next call tries again.
        if (::read(device.fifo, page, sizeof page) == FifoChunk)
            device.readyForPoll = true;
    } else if (::write(device.fifo, page, sizeof page) == FifoChunk) {
        device.readyForPoll = false;
    }
}

void EmulatedUsbBus::Private::finish(Device &device, Urb urb, int status)
{
    urb.status = status;
    // Completed URBs are reaped in the order they finished.
    device.completed.push_back(std::move(urb));
    updatePollState(device);
}

void EmulatedUsbBus::Private::service(Device &device, qint64 now)
{
    if (!device.present)
        return;
    // The chip's clock moves first, so acceptFromHost and inPacket see the current time.
    device.chip->advance(now);
    bool progress = true;
    // Only the front URB is served, so a front IN URB with no packet ready holds back any OUT URB
    // queued behind it. The loop ends when a pass makes no progress.
    while (progress && !device.inFlight.empty()) {
        progress = false;
        Urb &urb = device.inFlight.front();
        if (urb.endpoint == OutEndpoint) {
            auto *bytes = reinterpret_cast<const char *>(urb.buffer ? urb.buffer->data : nullptr);
            // A paced chip may take only part of the bytes; the rest is offered again on a later
            // pass. A URB of length 0 completes at once.
            const int taken = bytes ? device.chip->acceptFromHost(bytes + urb.done, urb.length - urb.done, now) : 0;
            urb.done += taken;
            progress = taken > 0;
            if (urb.done >= urb.length) {
                Urb done = std::move(urb);
                device.inFlight.pop_front();
                finish(device, std::move(done), 0);
                progress = true;
            }
            continue;
        }
        // IN: packets until a short one ends the transfer or the buffer has no room for another.
        while (const std::optional<QByteArray> packet = device.chip->inPacket(now)) {
            urb.collected += *packet;
            // Example: with a buffer of length L, the transfer ends on a packet shorter than
            // PacketSize, or once one more full packet would no longer fit in L.
            if (packet->size() < Ft232rChip::PacketSize || urb.collected.size() + Ft232rChip::PacketSize > urb.length) {
                Urb done = std::move(urb);
                device.inFlight.pop_front();
                finish(device, std::move(done), 0);
                progress = true;
                break;
            }
        }
    }
    // This is how a scenario disconnect inside the peer becomes an unplug on the bus.
    if (!device.chip->deviceConnected())
        remove(device);
}

void EmulatedUsbBus::Private::remove(Device &device)
{
    // Repeated calls do nothing after the first.
    if (!device.present)
        return;
    device.present = false;
    tell(device, "unplugged");
    // As the host controller flushes a vanished device's endpoints.
    while (!device.inFlight.empty()) {
        Urb urb = std::move(device.inFlight.front());
        device.inFlight.pop_front();
        // The flushed URBs stay in completed with -ESHUTDOWN. handleIoctl serves reaps before its
        // presence check, so the client can still collect them.
        finish(device, std::move(urb), -ESHUTDOWN);
    }
    updatePollState(device);
    if (uevents)
        umockdev_testbed_uevent(testbed, device.syspath.constData(), "remove");
    // The Device stays in the map, marked absent, until a later plug takes its port.
    umockdev_testbed_remove_device(testbed, device.syspath.constData());
}

void EmulatedUsbBus::Private::serve()
{
    // The lock is held for each whole pass and released only while wait_for sleeps.
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        const qint64 now = nowUs();
        // The thread wakes at least every 100 ms even when no chip has an event due.
        qint64 next = now + 100000;
        for (auto &entry : devices) {
            Device &device = *entry.second;
            service(device, now);
            if (!device.present)
                continue;
            const bool polled = std::any_of(device.inFlight.begin(), device.inFlight.end(),
                                            [](const Urb &u) { return u.endpoint == InEndpoint; });
            // polled tells the chip whether an IN URB is waiting, which may bring its next event
            // forward.
            next = std::min(next, device.chip->nextEventUs(polled));
        }
        // Whatever was due has been served; never spin on a time that stays in the past.
        wake.wait_for(lock, std::chrono::microseconds(std::max<qint64>(next - now, 200)));
    }
}

bool EmulatedUsbBus::Private::control(Device &device, Urb &urb)
{
    // A buffer too short for a setup packet fails the request, which the caller completes with
    // -EPIPE.
    if (!urb.buffer || urb.length < SetupSize)
        return false;
    const guint8 *raw = urb.buffer->data;
    Ft232rChip::Setup setup;
    setup.requestType = raw[0];
    setup.request = raw[1];
    // Setup fields are little-endian 16-bit values.
    setup.value = static_cast<quint16>(raw[2] | raw[3] << 8);
    setup.index = static_cast<quint16>(raw[4] | raw[5] << 8);
    setup.length = static_cast<quint16>(raw[6] | raw[7] << 8);
    QByteArray reply;
    constexpr quint8 StandardIn = 0x80;
    constexpr quint8 GetDescriptor = 6;
    if (setup.requestType == StandardIn && setup.request == GetDescriptor) {
        // For GET_DESCRIPTOR the high byte of value is the descriptor type and the low byte is its
        // index.
        const int kind = setup.value >> 8;
        const int index = setup.value & 0xFF;
        if (kind == 1)
            reply = deviceDescriptor(device.spec);
        else if (kind == 2)
            reply = configurationDescriptor();
        else if (kind == 3 && index == 0)
            reply = QByteArray::fromHex("04030904");
        else if (kind == 3 && index == 1)
            reply = stringDescriptor(device.spec.manufacturer);
        else if (kind == 3 && index == 2)
            reply = stringDescriptor(device.spec.product);
        else if (kind == 3 && index == 3)
            reply = stringDescriptor(device.spec.serialNumber);
        else
            return false;
    } else if (!device.chip->control(setup, &reply, nowUs())) {
        return false;
    }
    // Only device-to-host requests return data. Example: wLength 255 with a buffer of 8 + 64 bytes
    // keeps 64 reply bytes.
    if (setup.requestType & 0x80) {
        const int room = std::min<int>(setup.length, urb.length - SetupSize);
        reply.truncate(room);
        urb.collected = reply;
    }
    return true;
}

gboolean EmulatedUsbBus::Private::handleIoctl(Device &device, UMockdevIoctlClient *client)
{
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    // Returning TRUE tells umockdev the ioctl was handled and answered.
    auto answer = [client](long result, int error) {
        umockdev_ioctl_client_complete(client, result, error);
        return TRUE;
    };
    std::lock_guard<std::mutex> lock(mutex);
    const qint64 now = nowUs();
    // The device is served before any request, so a reap sees URBs that have completed as time
    // passed.
    service(device, now);

    if (request == USBDEVFS_GET_CAPABILITIES) {
        UMockdevIoctlData *caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
        if (!caps)
            return answer(-1, EFAULT);
        const guint32 value = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                              USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
        std::memcpy(caps->data, &value, sizeof value);
        g_object_unref(caps);
        return answer(0, 0);
    }
    if (request == USBDEVFS_REAPURBNDELAY || request == USBDEVFS_REAPURB) {
        // REAPURB is answered like REAPURBNDELAY, without waiting. An empty queue gives EAGAIN
        // while the device is present and ENODEV after removal.
        if (device.completed.empty())
            return answer(-1, device.present ? EAGAIN : ENODEV);
        Urb urb = std::move(device.completed.front());
        device.completed.pop_front();
        usbdevfs_urb *raw = urbOf(urb);
        raw->status = urb.status;
        if (urb.type == USBDEVFS_URB_TYPE_CONTROL) {
            // The data stage goes after the setup bytes, and actual_length counts the data alone.
            raw->actual_length = urb.collected.size();
            if (urb.buffer && !urb.collected.isEmpty())
                std::memcpy(urb.buffer->data + SetupSize, urb.collected.constData(),
                            static_cast<size_t>(urb.collected.size()));
        } else if (urb.endpoint == InEndpoint) {
            raw->actual_length = urb.collected.size();
            if (urb.buffer && !urb.collected.isEmpty())
                std::memcpy(urb.buffer->data, urb.collected.constData(), static_cast<size_t>(urb.collected.size()));
        } else {
            // For OUT, actual_length is the number of bytes the chip accepted.
            raw->actual_length = urb.done;
        }
        // The ioctl argument is a pointer slot. Storing urb.data there hands the client back the
        // address of its own URB.
        UMockdevIoctlData *slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(gpointer), nullptr);
        if (slot) {
            umockdev_ioctl_data_set_ptr(slot, 0, urb.data);
            g_object_unref(slot);
        }
        updatePollState(device);
        // The client is answered before the URB's references are dropped, while urb.data still
        // refers to the client's memory.
        const gboolean handled = answer(slot ? 0 : -1, slot ? 0 : EFAULT);
        if (urb.buffer)
            g_object_unref(urb.buffer);
        g_object_unref(urb.data);
        return handled;
    }
    // After removal, every request other than a reap fails with ENODEV and is counted.
    if (!device.present) {
        ++device.activity.urbsAfterRemoval;
        return answer(-1, ENODEV);
    }
    if (request == USBDEVFS_CLAIMINTERFACE || request == USBDEVFS_RELEASEINTERFACE) {
        UMockdevIoctlData *number = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned int), nullptr);
        unsigned int interface = 0;
        if (number) {
            std::memcpy(&interface, number->data, sizeof interface);
            g_object_unref(number);
        }
        // The emulated chip has only interface 0. Any other number, or an argument that cannot be
        // read, gives EINVAL.
        if (!number || interface != 0)
            return answer(-1, EINVAL);
        if (request == USBDEVFS_RELEASEINTERFACE) {
            ++device.activity.releases;
            device.activity.claimed = false;
            return answer(0, 0);
        }
        // A claim gets EBUSY until the host detaches the bound kernel driver through
        // USBDEVFS_IOCTL.
        if (device.activity.kernelDriverBound) {
            tell(device, "claim refused: the kernel's serial driver ftdi_sio holds the interface");
            ++device.activity.refusedClaims;
            return answer(-1, EBUSY);
        }
        ++device.activity.claims;
        device.activity.claimed = true;
        return answer(0, 0);
    }
    if (request == USBDEVFS_GETDRIVER) {
        UMockdevIoctlData *query = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr);
        if (!query)
            return answer(-1, EFAULT);
        auto *driver = reinterpret_cast<usbdevfs_getdriver *>(query->data);
        // A bound kernel driver is reported first. Otherwise usbfs is reported while a claim
        // holds, and with neither the call fails with ENODATA.
        const char *name = device.activity.kernelDriverBound ? "ftdi_sio" : device.activity.claimed ? "usbfs" : nullptr;
        if (name) {
            std::memset(driver->driver, 0, sizeof driver->driver);
            // The memset followed by copying at most size minus one bytes keeps the name
            // NUL-terminated.
            std::strncpy(driver->driver, name, sizeof driver->driver - 1);
        }
        g_object_unref(query);
        return name ? answer(0, 0) : answer(-1, ENODATA);
    }
    if (request == USBDEVFS_IOCTL) {
        UMockdevIoctlData *command = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ioctl), nullptr);
        if (!command)
            return answer(-1, EFAULT);
        const auto code = static_cast<unsigned long>(reinterpret_cast<usbdevfs_ioctl *>(command->data)->ioctl_code);
        g_object_unref(command);
        if (code == USBDEVFS_DISCONNECT) {
            // Detaching when no kernel driver is bound fails with ENODATA, as with the real ioctl.
            if (!device.activity.kernelDriverBound)
                return answer(-1, ENODATA);
            device.activity.kernelDriverBound = false;
            ++device.activity.kernelDriverDetaches;
            tell(device, "the host detached the kernel's serial driver ftdi_sio");
            return answer(0, 0);
        }
        if (code == USBDEVFS_CONNECT)
            return answer(0, 0);
        return answer(-1, ENOTTY);
    }
    // These requests are accepted and change nothing in the emulation.
    if (request == USBDEVFS_SETCONFIGURATION || request == USBDEVFS_RESET || request == USBDEVFS_CLEAR_HALT ||
        request == USBDEVFS_RESETEP)
        return answer(0, 0);
    if (request == USBDEVFS_SUBMITURB) {
        Urb urb;
        urb.data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        if (!urb.data)
            return answer(-1, EFAULT);
        urb.clientAddr = urb.data->client_addr;
        usbdevfs_urb *raw = urbOf(urb);
        urb.type = raw->type;
        urb.endpoint = raw->endpoint;
        urb.length = raw->buffer_length;
        // The buffer is resolved only for a positive length. Bulk URBs without one are served with
        // no data.
        if (urb.length > 0)
            urb.buffer = umockdev_ioctl_data_resolve(urb.data, offsetof(usbdevfs_urb, buffer),
                                                     static_cast<gsize>(urb.length), nullptr);
        const bool bulk =
            urb.type == USBDEVFS_URB_TYPE_BULK && (urb.endpoint == InEndpoint || urb.endpoint == OutEndpoint);
        if (urb.type == USBDEVFS_URB_TYPE_CONTROL) {
            const bool ok = control(device, urb);
            // A control transfer completes at submission. The client still reaps its result like
            // any other URB.
            finish(device, std::move(urb), ok ? 0 : -EPIPE);
        } else if (bulk) {
            device.inFlight.push_back(std::move(urb));
            // Serving at once lets the chip take OUT data straight away. The notify makes the
            // serve thread compute its wake time again.
            service(device, now);
            wake.notify_all();
        } else {
            // URBs of other types or to other endpoints give back their references and fail with
            // ENOENT.
            if (urb.buffer)
                g_object_unref(urb.buffer);
            g_object_unref(urb.data);
            return answer(-1, ENOENT);
        }
        return answer(0, 0);
    }
    if (request == USBDEVFS_DISCARDURB) {
        // The argument here is the URB's address itself, not a pointer to it. It is matched
        // against the clientAddr recorded at submission.
        const gulong address =
            arg->data_len >= static_cast<gint>(sizeof(gulong)) ? *reinterpret_cast<gulong *>(arg->data) : 0;
        const auto it = std::find_if(device.inFlight.begin(), device.inFlight.end(),
                                     [address](const Urb &u) { return u.clientAddr == address; });
        // Only URBs still in flight can be discarded. One already completed gives EINVAL and stays
        // reapable.
        if (it == device.inFlight.end())
            return answer(-1, EINVAL);
        Urb urb = std::move(*it);
        device.inFlight.erase(it);
        // The discarded URB is reaped later with status -ENOENT.
        finish(device, std::move(urb), -ENOENT);
        return answer(0, 0);
    }
    return answer(-1, ENOTTY);
}

EmulatedUsbBus::EmulatedUsbBus() : d(std::make_unique<Private>())
{
    d->testbed = umockdev_testbed_new();
    gchar *root = umockdev_testbed_get_root_dir(d->testbed);
    d->root = QString::fromLocal8Bit(root);
    g_free(root);
    const QByteArray hub = "P: /devices/usb1\n"
                           "N: bus/usb/001/001\n"
                           "E: SUBSYSTEM=usb\n"
                           "E: DEVTYPE=usb_device\n"
                           "E: DEVNAME=/dev/bus/usb/001/001\n"
                           "E: BUSNUM=001\n"
                           "E: DEVNUM=001\n"
                           "A: busnum=1\n"
                           "A: devnum=1\n"
                           "A: speed=480\n"
                           "A: bConfigurationValue=1\n"
                           "H: descriptors=" +
                           hex(rootHubDescriptors()) + "\n";
    umockdev_testbed_add_from_string(d->testbed, hub.constData(), nullptr);
    // The thread starts last, once the testbed and the hub exist.
    d->thread = std::thread([this] { d->serve(); });
}

EmulatedUsbBus::~EmulatedUsbBus()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // stopping is set under the lock, so serve() sees it as soon as it wakes.
        d->stopping = true;
    }
    d->wake.notify_all();
    // The thread is joined before any device is torn down, so no service pass runs during cleanup.
    d->thread.join();
    // Live devices join the retired ones, so a single loop releases them all.
    for (auto &entry : d->devices)
        d->retired.push_back(std::move(entry.second));
    for (auto &retired : d->retired) {
        Device &device = *retired;
        // Signal handlers are disconnected first, so no ioctl callback can reach a Device while it
        // is being freed.
        g_signal_handlers_disconnect_by_data(device.handler, &device);
        umockdev_testbed_detach_ioctl(d->testbed, device.devnode.constData(), nullptr);
        // Releases the references still held by URBs that were never reaped.
        for (auto *queue : {&device.inFlight, &device.completed}) {
            for (Urb &urb : *queue) {
                if (urb.buffer)
                    g_object_unref(urb.buffer);
                g_object_unref(urb.data);
            }
        }
        if (device.fifo >= 0)
            ::close(device.fifo);
        g_object_unref(device.handler);
    }
    g_object_unref(d->testbed);
}

bool EmulatedUsbBus::preloaded()
{
    // The library itself, not a variable that names it: only a loaded preload redirects libusb.
    FILE *maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps))
        found = std::strstr(line, "libumockdev-preload") != nullptr;
    std::fclose(maps);
    return found;
}

QByteArray EmulatedUsbBus::preloadLibrary()
{
    return QByteArrayLiteral("libumockdev-preload.so.0");
}

QString EmulatedUsbBus::rootDir() const
{
    return d->root;
}

int EmulatedUsbBus::plug(const DeviceSpec &spec, std::unique_ptr<BytePeer> peer)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    int port = 1;
    // Takes the lowest port with no present device. Example: port 1 present and port 2 unplugged
    // earlier gives port 2, and its old Device is retired.
    while (d->devices.count(port) && d->devices.at(port)->present)
        ++port;
    // A chip pulled from this port earlier keeps answering its last clients (with ENODEV) until the bus goes.
    if (d->devices.count(port)) {
        d->retired.push_back(std::move(d->devices.at(port)));
        d->devices.erase(port);
    }
    auto device = std::make_unique<Device>();
    device->bus = d.get();
    device->port = port;
    // Devnums only grow, so every plug gets a node path that was never used before.
    device->devnum = d->nextDevnum++;
    device->spec = spec;
    device->activity.kernelDriverBound = spec.kernelDriverBound;
    device->chip = std::make_unique<Ft232rChip>(std::move(peer));
    device->chip->setPaced(d->paced);
    // Zero-padded to three digits, so 5 becomes "005".
    const QByteArray number = QByteArray::number(device->devnum).rightJustified(3, '0');
    device->devnode = "/dev/bus/usb/001/" + number;
    device->syspath = "/sys/devices/usb1/1-" + QByteArray::number(port);

    device->handler = umockdev_ioctl_base_new();
    // The Device pointer stays valid as user data because the Device lives in a unique_ptr that
    // moves between the map and retired without being freed.
    g_signal_connect(device->handler, "handle-ioctl", G_CALLBACK(onIoctl), device.get());
    g_signal_connect(device->handler, "client-connected", G_CALLBACK(onConnected), device.get());
    umockdev_testbed_attach_ioctl(d->testbed, device->devnode.constData(), device->handler, nullptr);

    const QByteArray record = "P: /devices/usb1/1-" + QByteArray::number(port) +
                              "\n"
                              "N: bus/usb/001/" +
                              number +
                              "\n"
                              "E: SUBSYSTEM=usb\n"
                              "E: DEVTYPE=usb_device\n"
                              "E: DRIVER=usb\n"
                              "E: DEVNAME=" +
                              device->devnode +
                              "\n"
                              "E: BUSNUM=001\n"
                              "E: DEVNUM=" +
                              number +
                              "\n"
                              "A: busnum=" +
                              QByteArray::number(BusNumber) +
                              "\n"
                              "A: devnum=" +
                              QByteArray::number(device->devnum) +
                              "\n"
                              "A: devpath=" +
                              QByteArray::number(port) +
                              "\n"
                              "A: speed=12\n"
                              "A: bConfigurationValue=1\n"
                              "A: idVendor=" +
                              QByteArray::number(spec.vendorId, 16).rightJustified(4, '0') +
                              "\n"
                              "A: idProduct=" +
                              QByteArray::number(spec.productId, 16).rightJustified(4, '0') +
                              "\n"
                              // The kernel ends these with a line feed, and lsusb and udev take it off.
                              "A: manufacturer=" +
                              spec.manufacturer +
                              "\\n\n"
                              "A: product=" +
                              spec.product +
                              "\\n\n"
                              "A: serial=" +
                              spec.serialNumber +
                              "\\n\n"
                              "H: descriptors=" +
                              hex(deviceDescriptor(spec) + configurationDescriptor()) + "\n";
    umockdev_testbed_add_from_string(d->testbed, record.constData(), nullptr);

    // The node libusb opens: a FIFO kept full, so poll reports it writable only while URBs wait.
    const QByteArray node = d->root.toLocal8Bit() + device->devnode;
    ::unlink(node.constData());
    if (::mkfifo(node.constData(), 0666) == 0)
        device->fifo = ::open(node.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (device->fifo >= 0) {
        char page[FifoChunk] = {};
        // Writes go on until one comes back short or fails, which leaves the FIFO full, so the
        // node starts out not writable.
        while (::write(device->fifo, page, sizeof page) == FifoChunk) {
        }
    }
    // The uevent goes out only after the testbed record exists.
    if (d->uevents)
        umockdev_testbed_uevent(d->testbed, device->syspath.constData(), "add");
    d->devices[port] = std::move(device);
    d->wake.notify_all();
    return port;
}

void EmulatedUsbBus::unplug(int port)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const auto it = d->devices.find(port);
    // An unknown port is ignored, but the serve thread is woken either way.
    if (it != d->devices.end())
        d->remove(*it->second);
    d->wake.notify_all();
}

bool EmulatedUsbBus::plugged(int port) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const auto it = d->devices.find(port);
    return it != d->devices.end() && it->second->present;
}

void EmulatedUsbBus::setPaced(bool paced)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->paced = paced;
    // Chips plugged later read d->paced at plug time, so the setting covers future devices too.
    for (auto &entry : d->devices)
        entry.second->chip->setPaced(paced);
}

void EmulatedUsbBus::inspect(int port, const std::function<void(const Ft232rChip &)> &look) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const auto it = d->devices.find(port);
    if (it != d->devices.end())
        look(*it->second->chip);
}

void EmulatedUsbBus::setLog(std::function<void(const QByteArray &)> log)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // The log is called from tell() under the mutex, on the serve thread or on an ioctl callback.
    d->log = std::move(log);
}

EmulatedUsbBus::HostActivity EmulatedUsbBus::activity(int port) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const auto it = d->devices.find(port);
    // Returns a copy. An unknown port gives a default HostActivity.
    return it != d->devices.end() ? it->second->activity : HostActivity();
}
