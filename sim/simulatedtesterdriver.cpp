/*
 * Simulates an in-process driver whose listed devices all open onto one shared
 * SimulatedTesterState. The constructor makes a TesterModel, with an IspPeer behind it, the
 * state's peer. Each successful open hands out a SimulatedTesterDevice that holds that same state,
 * so bytes injected, an unplug or a failure set through the driver reach every open device at
 * once. The three open calls record the request in m_opens, match it against m_devices and leave
 * the unplug and failure checks to open().
 */
#include "simulatedtesterdriver.h"

#include "simulatedtesterdevice.h"

#include <algorithm>

SimulatedTesterDriver::SimulatedTesterDriver(const Scenario &scenario)
    : m_state(std::make_shared<SimulatedTesterState>()), m_devices{testerInfo()}
{
    auto model = std::make_unique<TesterModel>(scenario);
    auto bootloader = std::make_unique<IspPeer>(scenario.bootloaderFaults);
    m_model = model.get();
    model->setBootloader(std::move(bootloader));
    m_state->peer = std::move(model);
}

FtdiDeviceInfo SimulatedTesterDriver::testerInfo()
{
    FtdiDeviceInfo info;
    info.id = 0x04036001;
    info.locId = 0x1124;
    info.serialNumber = QByteArrayLiteral("VK5SIM01");
    info.description = QByteArrayLiteral("VEKO-5000");
    return info;
}

void SimulatedTesterDriver::setDevices(const QVector<FtdiDeviceInfo> &devices)
{
    m_devices = devices;
}

void SimulatedTesterDriver::setPeer(std::unique_ptr<BytePeer> peer)
{
    // dynamic_cast yields nullptr for a null peer or for any peer that is not a TesterModel, and
    // model() and bootloader() then report nullptr.
    m_model = dynamic_cast<TesterModel *>(peer.get());
    m_state->peer = std::move(peer);
}

IspPeer *SimulatedTesterDriver::bootloader() const
{
    // The cast also yields nullptr when the model has no bootloader or when the bootloader is a
    // BytePeer other than IspPeer.
    return m_model ? dynamic_cast<IspPeer *>(m_model->bootloader()) : nullptr;
}

void SimulatedTesterDriver::injectBytes(const QByteArray &bytes)
{
    m_state->injected += bytes;
}

void SimulatedTesterDriver::unplug()
{
    m_state->unplugged = true;
}

void SimulatedTesterDriver::injectFailure(Failure failure)
{
    m_state->failures.insert(failure);
}

int SimulatedTesterDriver::deviceList(QVector<FtdiDeviceInfo> *devices)
{
    devices->clear();
    if (m_state->failures.contains(Failure::DeviceList))
        return Ftdi::IoError;
    // An unplugged tester has left the bus.
    const bool gone = m_state->unplugged || (m_state->peer && !m_state->peer->connected());
    if (!gone)
        *devices = m_devices;
    return Ftdi::Ok;
}

int SimulatedTesterDriver::open(bool found, std::unique_ptr<FtdiDevice> *device)
{
    // Not-found is checked before the injected Open failure, so an unknown location reports
    // DeviceNotFound even while Failure::Open is set.
    if (!found || m_state->unplugged)
        return Ftdi::DeviceNotFound;
    if (m_state->failures.contains(Failure::Open))
        return Ftdi::DeviceNotOpened;
    *device = std::make_unique<SimulatedTesterDevice>(m_state);
    return Ftdi::Ok;
}

int SimulatedTesterDriver::openByLocation(quint32 locId, std::unique_ptr<FtdiDevice> *device)
{
    m_opens.append({OpenRequest::Kind::Location, locId, QByteArray(), -1});
    const bool found = std::any_of(m_devices.cbegin(), m_devices.cend(),
                                   [locId](const FtdiDeviceInfo &info) { return info.locId == locId; });
    return open(found, device);
}

int SimulatedTesterDriver::openBySerialNumber(const QByteArray &serialNumber, std::unique_ptr<FtdiDevice> *device)
{
    m_opens.append({OpenRequest::Kind::SerialNumber, 0, serialNumber, -1});
    const bool found = std::any_of(m_devices.cbegin(), m_devices.cend(), [&serialNumber](const FtdiDeviceInfo &info) {
        return info.serialNumber == serialNumber;
    });
    return open(found, device);
}

int SimulatedTesterDriver::openByIndex(int index, std::unique_ptr<FtdiDevice> *device)
{
    m_opens.append({OpenRequest::Kind::Index, 0, QByteArray(), index});
    // The index is checked against the current list, so after setDevices({}) every index fails
    // with DeviceNotFound.
    return open(index >= 0 && index < m_devices.size(), device);
}
