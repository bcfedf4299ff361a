/*
 * Builds a device list from the description files in a folder and opens the terminal node that an
 * entry names. Each call scans and parses the folder again through entries(), dropping files that
 * cannot be read or parsed and files whose process is gone, so the list always reflects the folder
 * at the moment of the call.
 */
#include "virtualdevicedriver.h"

#include "virtualdevice.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <signal.h>

namespace {
// A file left behind by a simulator that was killed must not show up as an attached tester.
bool processAlive(qint64 pid)
{
    // A pid of 0 names no process, so the entry is kept.
    if (pid == 0)
        return true;
    // Signal 0 only checks that the process exists; EPERM means it exists but belongs to another
    // user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
} // namespace

VirtualDeviceDriver::VirtualDeviceDriver(const QString &folder) : m_folder(folder) {}

QString VirtualDeviceDriver::defaultFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // With no runtime folder there is nothing to scan, and the list is empty.
    if (runtime.isEmpty())
        return QString();
    return runtime + QStringLiteral("/veko5000/devices");
}

QVector<VirtualDeviceEntry> VirtualDeviceDriver::entries() const
{
    QVector<VirtualDeviceEntry> found;
    const QString folder = m_folder.isEmpty() ? defaultFolder() : m_folder;
    if (folder.isEmpty())
        return found;
    const QDir dir(folder);
    // Only regular files, sorted by name, which fixes the index order.
    const QStringList names = dir.entryList({QStringLiteral("*.device")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // At most 64 KiB of each file is read.
        const auto entry = parseVirtualDeviceFile(file.read(qint64(64) * 1024));
        if (entry && processAlive(entry->pid))
            found.append(*entry);
    }
    return found;
}

int VirtualDeviceDriver::deviceList(QVector<FtdiDeviceInfo> *devices)
{
    // The result is always Ok, even when the folder is missing or empty.
    devices->clear();
    for (const VirtualDeviceEntry &entry : entries())
        devices->append(entry.info);
    return Ftdi::Ok;
}

int VirtualDeviceDriver::open(const VirtualDeviceEntry &entry, std::unique_ptr<FtdiDevice> *device)
{
    auto opened = VirtualDevice::open(entry.tty);
    if (!opened)
        return Ftdi::DeviceNotOpened;
    *device = std::move(opened);
    return Ftdi::Ok;
}

int VirtualDeviceDriver::openByLocation(quint32 locId, std::unique_ptr<FtdiDevice> *device)
{
    // The first entry by file name with this location is used; later entries with the same
    // location are never reached.
    for (const VirtualDeviceEntry &entry : entries()) {
        if (entry.info.locId == locId)
            return open(entry, device);
    }
    return Ftdi::DeviceNotFound;
}

int VirtualDeviceDriver::openBySerialNumber(const QByteArray &serialNumber, std::unique_ptr<FtdiDevice> *device)
{
    for (const VirtualDeviceEntry &entry : entries()) {
        if (entry.info.serialNumber == serialNumber)
            return open(entry, device);
    }
    return Ftdi::DeviceNotFound;
}

int VirtualDeviceDriver::openByIndex(int index, std::unique_ptr<FtdiDevice> *device)
{
    // The index refers to this new scan, so it matches an earlier deviceList only while the folder
    // is unchanged.
    const QVector<VirtualDeviceEntry> all = entries();
    if (index < 0 || index >= all.size())
        return Ftdi::DeviceNotFound;
    return open(all.at(index), device);
}
