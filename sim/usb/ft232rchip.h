#pragma once

#include "sim/bytepeer.h"

#include <QByteArray>
#include <QList>

#include <deque>
#include <memory>
#include <optional>

// An FT232R USB serial chip as its USB host sees it, with the device on its serial line behind it. Pure
// model, no I/O: the host's vendor requests and bulk data go in, IN packets come out, and advance() moves
// the line on to a time in microseconds. Bytes cross the wire at the rate the chip really runs (its
// divisor decoded as the chip does), one frame time each; a device whose UART runs at a rate too far off
// receives what a UART would assemble, and so does the chip from it. With pacing off every byte crosses
// at once (the rates still decide what arrives).
class Ft232rChip
{
public:
    static constexpr int PacketSize = 64;
    static constexpr int StatusBytes = 2;
    static constexpr int TxBufferSize = 128; // host to line
    static constexpr int RxBufferSize = 256; // line to host
    static constexpr int BaseClock = 3000000;

    enum class Flow { None, RtsCts, DtrDsr, XonXoff };

    struct Setup
    {
        quint8 requestType = 0;
        quint8 request = 0;
        quint16 value = 0;
        quint16 index = 0;
        quint16 length = 0;
    };

    struct Settings
    {
        double baud = 9600; // what the chip runs at, from the last divisor
        int dataBits = 8;
        int parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
        int stopBits = 1; // 1 or 2 (1.5 counted as 2)
        bool breakOn = false;
        Flow flow = Flow::None;
        char xon = 0x11;
        char xoff = 0x13;
        bool dtr = false;
        bool rts = false;
        int latencyMs = 16;
        QList<std::pair<bool, bool>> modemLineHistory; // (RTS, DTR) after each modem control request
        int resets = 0;
        int hostToLinePurges = 0;
        int lineToHostPurges = 0;
    };

    explicit Ft232rChip(std::unique_ptr<BytePeer> device);

    // Off: bytes cross the wire without taking time.
    void setPaced(bool paced) { m_paced = paced; }
    bool paced() const { return m_paced; }

    // A vendor request on the control endpoint; false when the chip stalls it. IN requests fill *reply.
    bool control(const Setup &setup, QByteArray *reply, qint64 nowUs);
    // Bulk OUT data: takes what fits the transmit buffer and returns how much.
    int acceptFromHost(const char *data, int count, qint64 nowUs);
    // The packet the chip answers an IN poll with at nowUs, or nothing (NAK): a full packet once 62 bytes
    // wait, else, once the latency timer has run out since the last packet, whatever waits (maybe only the
    // two status bytes).
    std::optional<QByteArray> inPacket(qint64 nowUs);
    void advance(qint64 nowUs);
    // When something next changes on its own; polled: the host has an IN request waiting.
    qint64 nextEventUs(bool polled) const;

    bool deviceConnected() const { return m_device->connected(); }
    BytePeer &device() const { return *m_device; }
    const Settings &settings() const { return m_settings; }
    // Every byte the device has received, as its UART assembled them.
    const QByteArray &deliveredToDevice() const { return m_delivered; }
    quint8 modemStatus() const;
    quint8 lineStatus() const;
    // Bytes that arrived while the receive buffer was full; a real chip drops them, this one keeps them
    // (the host's scheduling here is not a USB host controller's) but counts them.
    qint64 overrunBytes() const { return m_overrunBytes; }
    // Bytes and line feeds that have reached the chip from the device.
    qint64 bytesFromDevice() const { return m_bytesFromDevice; }
    qint64 linesFromDevice() const { return m_linesFromDevice; }
    // Decodes a divisor as the FT232R does: wValue and the low byte of wIndex.
    static double baudFromDivisor(quint16 value, quint16 index);

private:
    struct WireByte
    {
        qint64 dueUs;
        char byte;
    };

    int frameBits() const;
    qint64 byteUs(double baud) const;
    double deviceBaud() const;
    void lineSettingsChanged();
    void deliverToDevice(const QByteArray &bytes, qint64 atUs);
    void arriveFromDevice(const QByteArray &bytes, qint64 atUs);
    qint64 earliest() const;

    std::unique_ptr<BytePeer> m_device;
    Settings m_settings;
    bool m_paced = true;
    std::deque<char> m_tx;             // in the transmit buffer, head on the wire
    qint64 m_txHeadDoneUs = 0;         // when the head byte has left the chip
    std::deque<WireByte> m_fromDevice; // on the wire towards the chip
    QByteArray m_rx;                   // in the receive buffer for the host
    bool m_stoppedByXoff = false;
    qint64 m_lastPacketUs = 0;
    qint64 m_nowUs = 0;
    qint64 m_emptyDueMs = -1;
    int m_framingErrors = 0;
    qint64 m_overrunBytes = 0;
    qint64 m_bytesFromDevice = 0;
    qint64 m_linesFromDevice = 0;
    QByteArray m_delivered;
};
