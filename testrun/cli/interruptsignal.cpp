/*
 * Turns SIGINT into a Qt signal. The handler writes one byte into a non-blocking pipe whose ends
 * are file-level, so the handler can reach them. A notifier on the read end calls drain from the
 * event loop, and drain emits interrupted once for each byte.
 */
#include "interruptsignal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int pipeEnds[2] = {-1, -1};

extern "C" void onInterrupt(int)
{
    // Only what is safe inside a signal handler: one write, errno kept for the code it interrupted.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}
} // namespace

InterruptSignal::InterruptSignal(QObject *parent) : QObject(parent)
{
    // If the pipe cannot be made, no handler is installed and SIGINT keeps its default action.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InterruptSignal::drain);
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

InterruptSignal::~InterruptSignal()
{
    if (pipeEnds[0] < 0)
        return;
    std::signal(SIGINT, SIG_DFL);
    delete m_notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void InterruptSignal::drain()
{
    char bytes[16];
    int count = 0;
    // The read end is non-blocking, so the loop ends once the pipe is empty; two quick interrupts
    // give count 2 and two emissions.
    for (ssize_t got; (got = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0;)
        count += int(got);
    for (int i = 0; i < count; ++i)
        emit interrupted();
}
