#pragma once

#include "simulatedtesterstate.h"
#include "tester/ftdidriver.h"

#include <memory>

// An open in-process simulated device. Time is the event pump's: a read that waits for bytes advances
// the clock through eventPump().sleep(), so on the virtual clock a silent tester costs no real time.
class SimulatedTesterDevice : public FtdiDevice
{
public:
    explicit SimulatedTesterDevice(std::shared_ptr<SimulatedTesterState> state);
    ~SimulatedTesterDevice() override;
    SimulatedTesterDevice(const SimulatedTesterDevice &) = delete;
    SimulatedTesterDevice &operator=(const SimulatedTesterDevice &) = delete;

    int setBaudRate(int baud) override;
    int setDataCharacteristics(int dataBits, Ftdi::StopBits stopBits, Ftdi::Parity parity) override;
    int setFlowControl(Ftdi::FlowControl flow, char xon, char xoff) override;
    int setTimeouts(int readMs, int writeMs) override;
    int purge(bool receive, bool transmit) override;
    int read(char *buffer, int wanted, int *got) override;
    int write(const char *data, int count, int *written) override;
    int setRts(bool on) override;
    int setDtr(bool on) override;

private:
    bool present() const;
    void collect(qint64 nowMs);

    std::shared_ptr<SimulatedTesterState> m_state;
};
