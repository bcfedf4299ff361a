#pragma once

#include "ftdidriver.h"

// A serial device node (usually a pseudo-terminal) behind the FTDI device interface. Line settings map
// to termios; reads and writes wait in real time up to their timeouts, since the other end is another
// process.
class VirtualDevice : public FtdiDevice
{
public:
    // Opens the node in raw mode; nothing when it cannot be opened or is not a terminal.
    static std::unique_ptr<VirtualDevice> open(const QByteArray &path);
    ~VirtualDevice() override;
    VirtualDevice(const VirtualDevice &) = delete;
    VirtualDevice &operator=(const VirtualDevice &) = delete;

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
    explicit VirtualDevice(int fd);
    int setModemLine(int line, bool on);

    int m_fd;
    int m_readTimeoutMs = 0;
    int m_writeTimeoutMs = 0;
};
