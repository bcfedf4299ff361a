#pragma once

#include "isppeer.h"
#include "simulatedtesterstate.h"
#include "tester/ftdidriver.h"
#include "testermodel.h"

// An in-process driver whose devices all lead to one simulated tester, for tests on the virtual clock.
// By default it lists one tester (description "VEKO-5000", ID 0x04036001) answering a default scenario,
// with the ISP bootloader (armed with the scenario's bootloader faults) behind its ">9999".
class SimulatedTesterDriver : public FtdiDriver
{
public:
    using Failure = SimulatedTesterState::Failure;

    struct OpenRequest
    {
        enum class Kind { Location, SerialNumber, Index };
        Kind kind;
        quint32 locId = 0;
        QByteArray serialNumber;
        int index = -1;
    };

    explicit SimulatedTesterDriver(const Scenario &scenario = Scenario());

    static FtdiDeviceInfo testerInfo();

    // The devices the driver lists, in order; every one of them opens onto the simulated tester.
    void setDevices(const QVector<FtdiDeviceInfo> &devices);
    // Replaces the tester model by another device-side peer (nullptr: a device that never answers).
    void setPeer(std::unique_ptr<BytePeer> peer);
    // The tester model, or nullptr after setPeer put something else in its place.
    TesterModel *model() const { return m_model; }
    // The ISP bootloader behind the tester model; nullptr when another peer stands in its place.
    IspPeer *bootloader() const;
    // Raw bytes the host will read next, ahead of anything the peer sends.
    void injectBytes(const QByteArray &bytes);
    // From now on every call on an open device fails at once, as with a pulled cable.
    void unplug();
    void injectFailure(Failure failure);

    QByteArray received() const { return m_state->received; }
    void clearReceived() { m_state->received.clear(); }
    const SimulatedLineSettings &lineSettings() const { return m_state->settings; }
    const QVector<OpenRequest> &openRequests() const { return m_opens; }
    int openDevices() const { return m_state->openDevices; }

    int deviceList(QVector<FtdiDeviceInfo> *devices) override;
    int openByLocation(quint32 locId, std::unique_ptr<FtdiDevice> *device) override;
    int openBySerialNumber(const QByteArray &serialNumber, std::unique_ptr<FtdiDevice> *device) override;
    int openByIndex(int index, std::unique_ptr<FtdiDevice> *device) override;

private:
    int open(bool found, std::unique_ptr<FtdiDevice> *device);

    std::shared_ptr<SimulatedTesterState> m_state;
    QVector<FtdiDeviceInfo> m_devices;
    QVector<OpenRequest> m_opens;
    TesterModel *m_model = nullptr;
};
