/*
 * Puts a terminal device node behind the FTDI device interface by using termios and non-blocking
 * I/O. open puts the node in raw mode, and the object owns the descriptor until it is destroyed.
 * Each setter reads the current termios settings, changes only its own flags and writes them back
 * at once, so settings build on one another in call order. Reads and writes wait with poll up to a
 * deadline taken from the stored timeouts; a timeout ends the call with Ok and a short count.
 */
#include "virtualdevice.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll treats a negative timeout as waiting forever; a deadline that has
// passed becomes one check that does not wait.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Only the listed rates are mapped; any other rate gives B0, which setBaudRate rejects. Example:
// 57600 gives B57600, and 56000 gives B0, so the result is InvalidParameter.
speed_t speedFor(int baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return B0;
    }
}

// Waits until the descriptor is ready for `events`; false on timeout, hang-up or error.
int waitFor(int fd, short events, int timeoutMs, bool *ready)
{
    *ready = false;
    pollfd pfd{fd, events, 0};
    int n;
    do {
        // An interrupted poll starts again with the full timeout.
        n = ::poll(&pfd, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return Ftdi::IoError;
    // On timeout the result is Ok with ready left false, so callers tell a timeout from an error
    // by ready.
    if (n == 0)
        return Ftdi::Ok;
    if (pfd.revents & (POLLERR | POLLNVAL))
        return Ftdi::IoError;
    // A hang-up with data still queued delivers the data first.
    if ((pfd.revents & POLLHUP) && !(pfd.revents & events))
        return Ftdi::IoError;
    *ready = true;
    return Ftdi::Ok;
}
} // namespace

std::unique_ptr<VirtualDevice> VirtualDevice::open(const QByteArray &path)
{
    // Non-blocking, so read and write never hang and all waiting happens in poll; O_NOCTTY keeps
    // the node from becoming the controlling terminal.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // The object owns the descriptor before the termios calls, so each nullptr return below closes
    // it through the destructor.
    std::unique_ptr<VirtualDevice> device(new VirtualDevice(fd));
    termios tio{};
    // Fails on a node that is not a terminal.
    if (::tcgetattr(fd, &tio) != 0)
        return nullptr;
    ::cfmakeraw(&tio);
    // CLOCAL ignores the modem status lines and CREAD turns on the receiver.
    tio.c_cflag |= CLOCAL | CREAD;
    // With both set to 0, a read returns at once with whatever is queued.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return nullptr;
    return device;
}

VirtualDevice::VirtualDevice(int fd) : m_fd(fd) {}

VirtualDevice::~VirtualDevice()
{
    ::close(m_fd);
}

int VirtualDevice::setBaudRate(int baud)
{
    const speed_t speed = speedFor(baud);
    termios tio{};
    // Checked before the terminal is touched, so an unsupported rate leaves the settings as they
    // were.
    if (speed == B0)
        return Ftdi::InvalidParameter;
    if (::tcgetattr(m_fd, &tio) != 0)
        return Ftdi::IoError;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    return ::tcsetattr(m_fd, TCSANOW, &tio) == 0 ? Ftdi::Ok : Ftdi::IoError;
}

int VirtualDevice::setDataCharacteristics(int dataBits, Ftdi::StopBits stopBits, Ftdi::Parity parity)
{
    if (dataBits != 7 && dataBits != 8)
        return Ftdi::InvalidParameter;
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0)
        return Ftdi::IoError;
    // Clears size, stop bits and parity first, so nothing from the old setting remains. Example: 7
    // bits, two stop bits, even parity gives CS7, CSTOPB and PARENB without PARODD.
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
    tio.c_cflag |= dataBits == 8 ? CS8 : CS7;
    if (stopBits == Ftdi::StopBits::Two)
        tio.c_cflag |= CSTOPB;
    if (parity != Ftdi::Parity::None)
        tio.c_cflag |= PARENB;
    if (parity == Ftdi::Parity::Odd)
        tio.c_cflag |= PARODD;
    return ::tcsetattr(m_fd, TCSANOW, &tio) == 0 ? Ftdi::Ok : Ftdi::IoError;
}

int VirtualDevice::setFlowControl(Ftdi::FlowControl flow, char xon, char xoff)
{
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0)
        return Ftdi::IoError;
    // Hardware and software flow control are both cleared; only XonXoff turns software flow on
    // again, and every other value leaves both off.
    tio.c_cflag &= ~CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (flow == Ftdi::FlowControl::XonXoff) {
        tio.c_iflag |= IXON | IXOFF;
        tio.c_cc[VSTART] = static_cast<cc_t>(xon);
        tio.c_cc[VSTOP] = static_cast<cc_t>(xoff);
    }
    return ::tcsetattr(m_fd, TCSANOW, &tio) == 0 ? Ftdi::Ok : Ftdi::IoError;
}

int VirtualDevice::setTimeouts(int readMs, int writeMs)
{
    if (readMs < 0 || writeMs < 0)
        return Ftdi::InvalidParameter;
    // The timeouts apply to a whole call, not to each byte; 0 means one check that does not wait.
    m_readTimeoutMs = readMs;
    m_writeTimeoutMs = writeMs;
    return Ftdi::Ok;
}

int VirtualDevice::purge(bool receive, bool transmit)
{
    if (!receive && !transmit)
        return Ftdi::Ok;
    const int queue = receive && transmit ? TCIOFLUSH : receive ? TCIFLUSH : TCOFLUSH;
    return ::tcflush(m_fd, queue) == 0 ? Ftdi::Ok : Ftdi::IoError;
}

int VirtualDevice::read(char *buffer, int wanted, int *got)
{
    *got = 0;
    // One deadline covers the whole call: asking for 10 bytes with a 200 ms timeout returns after
    // about 200 ms at most, with got telling how many arrived.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_readTimeoutMs);
    while (*got < wanted) {
        bool ready = false;
        const int status = waitFor(m_fd, POLLIN, remainingMs(deadline), &ready);
        if (status != Ftdi::Ok)
            return status;
        if (!ready)
            return Ftdi::Ok;
        // Reads only the bytes still wanted, so the caller's buffer is never overrun.
        const ssize_t n = ::read(m_fd, buffer + *got, static_cast<size_t>(wanted - *got));
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // Readable but nothing to read: the other end has gone.
        if (n <= 0)
            return Ftdi::IoError;
        *got += static_cast<int>(n);
    }
    return Ftdi::Ok;
}

int VirtualDevice::write(const char *data, int count, int *written)
{
    *written = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_writeTimeoutMs);
    while (*written < count) {
        // Writes first and waits only when the queue is full or nothing went out.
        const ssize_t n = ::write(m_fd, data + *written, static_cast<size_t>(count - *written));
        if (n > 0) {
            *written += static_cast<int>(n);
            continue;
        }
        // EAGAIN, EINTR or a write of zero bytes fall through to waiting for the descriptor to
        // become writable.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return Ftdi::IoError;
        bool ready = false;
        const int status = waitFor(m_fd, POLLOUT, remainingMs(deadline), &ready);
        if (status != Ftdi::Ok)
            return status;
        // Like the chip's driver: a write timeout is not an error, the count tells what went out.
        if (!ready)
            return Ftdi::Ok;
    }
    return Ftdi::Ok;
}

// TIOCMBIS sets and TIOCMBIC clears the bit given in line; ENOTTY and EINVAL count as success.
int VirtualDevice::setModemLine(int line, bool on)
{
    // A pseudo-terminal has no modem lines; the port functions ignore these results anyway.
    if (::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line) != 0 && errno != ENOTTY && errno != EINVAL)
        return Ftdi::IoError;
    return Ftdi::Ok;
}

int VirtualDevice::setRts(bool on)
{
    return setModemLine(TIOCM_RTS, on);
}

int VirtualDevice::setDtr(bool on)
{
    return setModemLine(TIOCM_DTR, on);
}
