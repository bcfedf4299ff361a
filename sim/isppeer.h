#pragma once

#include "bytepeer.h"
#include "sim/isp/ispbootloader.h"

// The tester microcontroller's ISP bootloader on the serial line. It answers at once; a paced line (the
// pseudo-terminal server's line rate) supplies the wire's time. The modem lines act as the simulated
// tester wires them: DTR cleared holds the microcontroller in reset, and setting it again starts the
// bootloader when RTS is set, the user code otherwise. Faults fire once over the peer's life, so an
// operator's retry after a reset succeeds.
class IspPeer : public BytePeer
{
public:
    explicit IspPeer(const IspFaults &faults = IspFaults());

    const IspBootloader &bootloader() const { return m_isp; }
    bool runningUserCode() const { return m_userCode; }

    void receive(const QByteArray &bytes, qint64 nowMs) override;
    QByteArray take(qint64 nowMs) override;
    qint64 nextDueMs() const override;
    void setModemLines(bool rts, bool dtr, qint64 nowMs) override;
    void lineHandedOver(qint64 nowMs) override;

private:
    IspBootloader m_isp;
    QByteArray m_out;
    bool m_rts = false;
    bool m_dtr = false;
    bool m_userCode = false;
};
