/*
 * Implements FtdiDevice over an open libftdi context, turning every negative libftdi result into
 * IoError. The read timeout is kept here and enforced by read's own loop, while the write timeout
 * is stored in the context for libftdi's writes.
 */
#include "libftdidevice.h"

#include <ftdi.h>

#include <chrono>
#include <thread>

namespace {
int status(int libftdiResult)
{
    return libftdiResult < 0 ? Ftdi::IoError : Ftdi::Ok;
}
} // namespace

LibFtdiDevice::LibFtdiDevice(ftdi_context *openContext, bool detachedKernelDriver)
    : m_context(openContext), m_detachedKernelDriver(detachedKernelDriver)
{}

LibFtdiDevice::~LibFtdiDevice()
{
    ftdi_usb_close(m_context);
    ftdi_free(m_context);
}

int LibFtdiDevice::setBaudRate(int baud)
{
    return status(ftdi_set_baudrate(m_context, baud));
}

int LibFtdiDevice::setDataCharacteristics(int dataBits, Ftdi::StopBits stopBits, Ftdi::Parity parity)
{
    // libftdi's line property offers only 7 or 8 data bits, so other widths are refused before
    // calling it.
    if (dataBits != 7 && dataBits != 8)
        return Ftdi::InvalidParameter;
    const ftdi_parity_type parityType = parity == Ftdi::Parity::Odd ? ODD : parity == Ftdi::Parity::Even ? EVEN : NONE;
    return status(ftdi_set_line_property(m_context, dataBits == 8 ? BITS_8 : BITS_7,
                                         stopBits == Ftdi::StopBits::Two ? STOP_BIT_2 : STOP_BIT_1, parityType));
}

int LibFtdiDevice::setFlowControl(Ftdi::FlowControl flow, char xon, char xoff)
{
    if (flow == Ftdi::FlowControl::None)
        return status(ftdi_setflowctrl(m_context, SIO_DISABLE_FLOW_CTRL));
    return status(
        ftdi_setflowctrl_xonxoff(m_context, static_cast<unsigned char>(xon), static_cast<unsigned char>(xoff)));
}

int LibFtdiDevice::setTimeouts(int readMs, int writeMs)
{
    if (readMs < 0 || writeMs < 0)
        return Ftdi::InvalidParameter;
    m_readTimeoutMs = readMs;
    m_context->usb_write_timeout = writeMs;
    return Ftdi::Ok;
}

int LibFtdiDevice::purge(bool receive, bool transmit)
{
    if (receive && ftdi_tciflush(m_context) < 0)
        return Ftdi::IoError;
    if (transmit && ftdi_tcoflush(m_context) < 0)
        return Ftdi::IoError;
    return Ftdi::Ok;
}

int LibFtdiDevice::read(char *buffer, int wanted, int *got)
{
    using Clock = std::chrono::steady_clock;
    *got = 0;
    // The deadline is fixed once: with a 1000 ms timeout the whole read ends about a second after
    // it began, even while bytes keep trickling in.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_readTimeoutMs);
    while (*got < wanted) {
        // Each bulk read returns after the chip's latency timer at most, so this loop does not spin.
        const int n = ftdi_read_data(m_context, reinterpret_cast<unsigned char *>(buffer) + *got, wanted - *got);
        if (n < 0)
            return Ftdi::IoError;
        *got += n;
        // Checked after adding n, so the last bulk read's bytes are kept; a timeout still returns
        // Ok with a short *got.
        if (*got >= wanted || Clock::now() >= deadline)
            break;
        // Sleeps only after an empty read, so data that keeps arriving is read back to back.
        if (n == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Ftdi::Ok;
}

int LibFtdiDevice::write(const char *data, int count, int *written)
{
    *written = 0;
    // One call; a short write shows only in *written, not as an error.
    const int n = ftdi_write_data(m_context, reinterpret_cast<const unsigned char *>(data), count);
    if (n < 0)
        return Ftdi::IoError;
    *written = n;
    return Ftdi::Ok;
}

int LibFtdiDevice::setRts(bool on)
{
    return status(ftdi_setrts(m_context, on ? 1 : 0));
}

int LibFtdiDevice::setDtr(bool on)
{
    return status(ftdi_setdtr(m_context, on ? 1 : 0));
}
