/*
 * Opens a pseudo-terminal pair and, in a poll loop, relays bytes between its master end and a
 * BytePeer. Each round takes the peer's output and writes it to the host. Host bytes then go to
 * the peer either at once or, when a line rate is set, only as fast as that rate allows, timed
 * from when input was first seen. Each wait lasts until the peer's next due time or the next paced
 * byte, capped at MaxWaitMs. open must succeed before serve is called.
 */
#include "ptyserver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Bounds every wait so that a stop request is seen promptly even if its signal raced the poll.
constexpr int MaxWaitMs = 100;
constexpr qint64 UsPerSecond = 1000000;

qint64 nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int waitMsUntil(qint64 dueUs, qint64 nowUs)
{
    // Rounds up to whole milliseconds so the loop does not wake just before the due time: 1500 us
    // left gives 2 ms. The result is clamped to 0..100.
    return static_cast<int>(std::clamp<qint64>((dueUs - nowUs + 999) / 1000, 0, MaxWaitMs));
}
} // namespace

PtyServer::~PtyServer()
{
    close();
}

void PtyServer::close()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = -1;
    m_master = -1;
}

bool PtyServer::open(QString *error)
{
    // Reopening closes the old pair first, so its descriptors are not left open.
    close();
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        *error = QStringLiteral("cannot create a pseudo-terminal: %1").arg(qt_error_string(errno));
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        *error = QStringLiteral("cannot name the pseudo-terminal");
        return false;
    }
    m_path = QByteArray(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &tio) != 0) {
        *error = QStringLiteral("cannot open %1").arg(QString::fromLocal8Bit(m_path));
        return false;
    }
    // No echo and no line-end translation until a client sets its own line.
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    return true;
}

PtyServer::End PtyServer::serve(BytePeer &peer, const volatile std::sig_atomic_t &stop)
{
    const qint64 origin = nowUs();
    const bool paced = m_bytesPerSecond > 0;
    // A paced wire carries the host's bytes one after the other from wireStartUs on; wireBytes of them
    // have reached the peer. It falls idle when the host has nothing more queued.
    bool wireBusy = false;
    qint64 wireStartUs = 0;
    qint64 wireBytes = 0;
    QByteArray outgoing;
    char chunk[4096];
    while (!stop) {
        const qint64 now = nowUs() - origin;
        outgoing += peer.take(now / 1000);
        // The serve ends as soon as the peer reports that it has left the bus.
        if (!peer.connected())
            return End::Disconnected;
        while (!outgoing.isEmpty()) {
            // The master is non-blocking: partial writes loop, and on EAGAIN the rest stays in
            // outgoing. POLLOUT is then watched for it in a later round.
            const ssize_t n = ::write(m_master, outgoing.constData(), static_cast<size_t>(outgoing.size()));
            if (n <= 0)
                break;
            outgoing.remove(0, static_cast<int>(n));
        }
        qint64 arrived = 0;
        if (wireBusy)
            arrived = std::min<qint64>((now - wireStartUs) * m_bytesPerSecond / UsPerSecond - wireBytes, sizeof chunk);
        if (arrived > 0) {
            const ssize_t n = ::read(m_master, chunk, static_cast<size_t>(arrived));
            if (n > 0) {
                peer.receive(QByteArray(chunk, static_cast<int>(n)), now / 1000);
                wireBytes += n;
                m_bytesFromHost += n;
            }
            // Fewer bytes than were due means the host's queue is empty, so the wire goes idle and
            // poll watches for input again.
            if (n < arrived)
                wireBusy = false;
            if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO)
                return End::Failed;
            // Goes straight back round, so bytes that are still due are read without waiting.
            continue;
        }
        const qint64 due = peer.nextDueMs();
        int waitMs = due < 0 ? MaxWaitMs : waitMsUntil(due * 1000, now);
        if (wireBusy)
            waitMs = std::min(waitMs, waitMsUntil(wireStartUs + (wireBytes + 1) * UsPerSecond / m_bytesPerSecond, now));
        // While the wire is busy, input is not polled: the pending bytes stay in the master and
        // are released by time alone.
        const short listen = wireBusy ? 0 : POLLIN;
        pollfd pfd{m_master, static_cast<short>(listen | (outgoing.isEmpty() ? 0 : POLLOUT)), 0};
        const int ready = ::poll(&pfd, 1, waitMs);
        if (ready < 0 && errno != EINTR)
            return End::Failed;
        if (ready <= 0 || !(pfd.revents & POLLIN))
            continue;
        // A paced wire reads nothing yet; it only notes when the first byte starts travelling.
        if (paced) {
            // The first byte is on its way from now; it reaches the peer one byte time later.
            wireBusy = true;
            wireStartUs = nowUs() - origin;
            wireBytes = 0;
            continue;
        }
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0) {
            peer.receive(QByteArray(chunk, static_cast<int>(n)), (nowUs() - origin) / 1000);
            m_bytesFromHost += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO)
            return End::Failed;
    }
    return End::Stopped;
}
