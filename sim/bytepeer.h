#pragma once

#include <QByteArray>
#include <QtGlobal>

// The device side of a serial line, driven by whoever carries the bytes (the in-process driver on the
// virtual clock, the pseudo-terminal server in real time). The tester model is one; the ISP bootloader
// model takes over the line after the tester hands it on.
class BytePeer
{
public:
    virtual ~BytePeer() = default;
    // Bytes the host sent, arriving at nowMs.
    virtual void receive(const QByteArray &bytes, qint64 nowMs) = 0;
    // Bytes for the host that have become due by nowMs; they leave the peer.
    virtual QByteArray take(qint64 nowMs) = 0;
    // When the next pending byte becomes due; -1 when nothing is pending.
    virtual qint64 nextDueMs() const = 0;
    // The host changed its modem lines.
    virtual void setModemLines(bool rts, bool dtr, qint64 nowMs)
    {
        Q_UNUSED(rts);
        Q_UNUSED(dtr);
        Q_UNUSED(nowMs);
    }
    // The tester has just handed the line to this peer (it entered its bootloader).
    virtual void lineHandedOver(qint64 nowMs) { Q_UNUSED(nowMs); }
    // False once the device has gone from the bus; reads and writes fail from then on.
    virtual bool connected() const { return true; }
    // The baud rate the device's UART runs at now; 0 when it follows whatever rate the host sends at.
    virtual int baudRate() const { return 0; }
};
