#include "isppeer.h"

#include <utility>

IspPeer::IspPeer(const IspFaults &faults)
{
    m_isp.setFaults(faults);
}

void IspPeer::receive(const QByteArray &bytes, qint64 nowMs)
{
    Q_UNUSED(nowMs);
    // Held in reset or running the user code: nobody listens to the line.
    if (m_userCode || !m_dtr)
        return;
    m_out += m_isp.feed(bytes);
}

QByteArray IspPeer::take(qint64 nowMs)
{
    Q_UNUSED(nowMs);
    return std::exchange(m_out, QByteArray());
}

qint64 IspPeer::nextDueMs() const
{
    return m_out.isEmpty() ? -1 : 0;
}

void IspPeer::setModemLines(bool rts, bool dtr, qint64 nowMs)
{
    Q_UNUSED(nowMs);
    const bool released = dtr && !m_dtr;
    m_rts = rts;
    m_dtr = dtr;
    if (!dtr)
        m_out.clear();
    if (!released)
        return;
    m_userCode = !rts;
    m_isp.reset();
}

void IspPeer::lineHandedOver(qint64 nowMs)
{
    Q_UNUSED(nowMs);
    // The tester's firmware restarts the microcontroller in its bootloader itself.
    m_dtr = true;
    m_userCode = false;
    m_out.clear();
    m_isp.reset();
}
