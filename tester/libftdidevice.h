/*
 * Declares the libftdi device, which takes ownership of an already opened context and remembers
 * whether opening it detached the kernel's serial driver.
 */
#pragma once

#include "ftdidriver.h"

struct ftdi_context;

// One open chip. Owns its libftdi context: destroying the device closes the USB handle and frees it.
class LibFtdiDevice : public FtdiDevice
{
public:
    LibFtdiDevice(ftdi_context *openContext, bool detachedKernelDriver);
    ~LibFtdiDevice() override;
    // Copying is deleted because two copies would close and free the same context twice.
    LibFtdiDevice(const LibFtdiDevice &) = delete;
    LibFtdiDevice &operator=(const LibFtdiDevice &) = delete;

    int setBaudRate(int baud) override;
    int setDataCharacteristics(int dataBits, Ftdi::StopBits stopBits, Ftdi::Parity parity) override;
    int setFlowControl(Ftdi::FlowControl flow, char xon, char xoff) override;
    int setTimeouts(int readMs, int writeMs) override;
    int purge(bool receive, bool transmit) override;
    int read(char *buffer, int wanted, int *got) override;
    int write(const char *data, int count, int *written) override;
    int setRts(bool on) override;
    int setDtr(bool on) override;
    bool detachedKernelDriver() const override { return m_detachedKernelDriver; }

private:
    ftdi_context *m_context;
    // Zero until setTimeouts is called: read then makes a single bulk read attempt and returns.
    int m_readTimeoutMs = 0;
    bool m_detachedKernelDriver;
};
