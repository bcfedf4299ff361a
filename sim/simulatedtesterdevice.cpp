/*
 * Implements the serial device calls on a SimulatedTesterState that device handles share by
 * pointer, so settings, buffered input and the peer outlive any one handle; each handle counts
 * itself in openDevices for as long as it exists. Writes go to the received log and straight to
 * the peer. Reads gather injected bytes and the peer's output into rx and, while short, sleep the
 * event pump until the peer's next due time or the read timeout. Every call returns IoError once
 * the device is unplugged or the peer has disconnected.
 */
#include "simulatedtesterdevice.h"

#include "core/eventpump.h"

#include <algorithm>

SimulatedTesterDevice::SimulatedTesterDevice(std::shared_ptr<SimulatedTesterState> state) : m_state(std::move(state))
{
    ++m_state->openDevices;
}

SimulatedTesterDevice::~SimulatedTesterDevice()
{
    --m_state->openDevices;
}

bool SimulatedTesterDevice::present() const
{
    // Without a peer, the device counts as present unless it is unplugged.
    return !m_state->unplugged && (!m_state->peer || m_state->peer->connected());
}

void SimulatedTesterDevice::collect(qint64 nowMs)
{
    // Injected bytes are appended ahead of the peer's output from the same call.
    m_state->rx += m_state->injected;
    m_state->injected.clear();
    if (m_state->peer)
        m_state->rx += m_state->peer->take(nowMs);
}

int SimulatedTesterDevice::setBaudRate(int baud)
{
    if (!present())
        return Ftdi::IoError;
    // A configured BaudRate failure or a baud rate of 0 or less returns InvalidParameter and
    // leaves the settings unchanged.
    if (m_state->failures.contains(SimulatedTesterState::Failure::BaudRate) || baud <= 0)
        return Ftdi::InvalidParameter;
    m_state->settings.baudRate = baud;
    return Ftdi::Ok;
}

int SimulatedTesterDevice::setDataCharacteristics(int dataBits, Ftdi::StopBits stopBits, Ftdi::Parity parity)
{
    if (!present())
        return Ftdi::IoError;
    if (m_state->failures.contains(SimulatedTesterState::Failure::DataCharacteristics))
        return Ftdi::InvalidParameter;
    m_state->settings.dataBits = dataBits;
    m_state->settings.stopBits = stopBits;
    m_state->settings.parity = parity;
    return Ftdi::Ok;
}

int SimulatedTesterDevice::setFlowControl(Ftdi::FlowControl flow, char xon, char xoff)
{
    if (!present())
        return Ftdi::IoError;
    m_state->settings.flowControl = flow;
    m_state->settings.xon = xon;
    m_state->settings.xoff = xoff;
    return Ftdi::Ok;
}

int SimulatedTesterDevice::setTimeouts(int readMs, int writeMs)
{
    if (!present())
        return Ftdi::IoError;
    m_state->settings.readTimeoutMs = readMs;
    m_state->settings.writeTimeoutMs = writeMs;
    return Ftdi::Ok;
}

int SimulatedTesterDevice::purge(bool receive, bool transmit)
{
    Q_UNUSED(transmit);
    if (!present())
        return Ftdi::IoError;
    ++m_state->settings.purges;
    // Only what has reached the chip is dropped; the tester goes on sending what it still has to say.
    if (receive) {
        // Collects first, so bytes the peer has already produced are dropped too; output the peer
        // produces later still arrives.
        collect(eventPump().elapsedMs());
        m_state->rx.clear();
    }
    return Ftdi::Ok;
}

int SimulatedTesterDevice::read(char *buffer, int wanted, int *got)
{
    *got = 0;
    if (!present())
        return Ftdi::IoError;
    EventPump &pump = eventPump();
    // The deadline is fixed when the call starts: a 500 ms timeout started at 1000 ms ends at
    // 1500.
    const qint64 deadline = pump.elapsedMs() + m_state->settings.readTimeoutMs;
    while (true) {
        collect(pump.elapsedMs());
        const int n = std::min<int>(wanted - *got, static_cast<int>(m_state->rx.size()));
        std::copy_n(m_state->rx.constData(), n, buffer + *got);
        m_state->rx.remove(0, n);
        *got += n;
        if (*got >= wanted)
            return Ftdi::Ok;
        const qint64 now = pump.elapsedMs();
        const qint64 due = m_state->peer ? m_state->peer->nextDueMs() : -1;
        // Wakes at the peer's due time, clamped into now..deadline; with no due time it waits
        // until the deadline.
        const qint64 wakeUp = due >= 0 ? std::min(std::max(due, now), deadline) : deadline;
        // A timeout still returns Ok with a partial count, so callers must check got.
        if (now >= deadline)
            return Ftdi::Ok;
        // Sleeps at least 1 ms so a due time equal to now does not spin the loop.
        pump.sleep(static_cast<int>(std::max<qint64>(wakeUp - now, 1)));
        if (!present())
            return Ftdi::IoError;
    }
}

int SimulatedTesterDevice::write(const char *data, int count, int *written)
{
    *written = 0;
    if (!present())
        return Ftdi::IoError;
    const QByteArray bytes(data, count);
    m_state->received += bytes;
    if (m_state->peer)
        m_state->peer->receive(bytes, eventPump().elapsedMs());
    *written = count;
    return Ftdi::Ok;
}

int SimulatedTesterDevice::setRts(bool on)
{
    if (!present())
        return Ftdi::IoError;
    m_state->settings.rts = on;
    // Both lines are passed, the unchanged one taken from settings. The order of setRts and setDtr
    // matters to a peer such as IspPeer, which reads RTS at the moment DTR rises.
    if (m_state->peer)
        m_state->peer->setModemLines(on, m_state->settings.dtr, eventPump().elapsedMs());
    return Ftdi::Ok;
}

int SimulatedTesterDevice::setDtr(bool on)
{
    if (!present())
        return Ftdi::IoError;
    m_state->settings.dtr = on;
    if (m_state->peer)
        m_state->peer->setModemLines(m_state->settings.rts, on, eventPump().elapsedMs());
    return Ftdi::Ok;
}
