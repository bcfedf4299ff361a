/*
 * Emulates an FT232R's serial side. Vendor control requests set the line, and bytes the host
 * writes wait in a transmit buffer until they are shifted out to the attached BytePeer at the
 * line's frame rate. Bytes the peer sends are spaced onto the wire, filtered for XON/XOFF and
 * buffered for bulk IN packets, each headed by two status bytes. Every entry point first calls
 * advance(nowUs), which replays everything due up to that time in order, and nextEventUs tells the
 * caller when it must call in again.
 */
#include "ft232rchip.h"

#include "uartline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Returned by earliest() when nothing is scheduled; larger than any time, so advance stops.
constexpr qint64 Never = std::numeric_limits<qint64>::max();
// Each IN packet gives its first two bytes to modem and line status.
constexpr int DataPerPacket = Ft232rChip::PacketSize - Ft232rChip::StatusBytes;

enum Request : quint8 {
    Reset = 0x00,
    ModemControl = 0x01,
    FlowControl = 0x02,
    BaudRate = 0x03,
    DataCharacteristics = 0x04,
    PollModemStatus = 0x05,
    EventChar = 0x06,
    ErrorChar = 0x07,
    SetLatencyTimer = 0x09,
    GetLatencyTimer = 0x0A,
    SetBitMode = 0x0B,
    ReadPins = 0x0C,
    ReadEeprom = 0x90,
};

// wValue of the reset request: the whole port, or one of its two buffers named from the chip's side.
enum ResetKind : quint16 { WholePort = 0, HostToLineBuffer = 1, LineToHostBuffer = 2 };

constexpr quint8 VendorIn = 0xC0;
constexpr quint8 VendorOut = 0x40;
} // namespace

Ft232rChip::Ft232rChip(std::unique_ptr<BytePeer> device) : m_device(std::move(device)) {}

// Example: whole 26 with wValue bits 14-15 set to 1 and wIndex bit 0 clear gives code 1,
// Eighths[1] = 4, so the divisor is 26.5 and the rate BaseClock / 26.5. Whole divisors 0 and 1
// with code 0 are special cases.
double Ft232rChip::baudFromDivisor(quint16 value, quint16 index)
{
    // 14 bits of whole divisor and three bits naming an eighth (two in wValue, one in wIndex).
    static constexpr int Eighths[8] = {0, 4, 2, 1, 3, 5, 6, 7};
    const int whole = value & 0x3FFF;
    const int code = ((value >> 14) & 0x3) | ((index & 0x1) << 2);
    if (whole == 0 && code == 0)
        return BaseClock;
    if (whole == 1 && code == 0)
        return BaseClock * 2.0 / 3.0;
    return BaseClock / (whole + Eighths[code] / 8.0);
}

// Start bit, data bits, an optional parity bit and stop bits; 8N1 gives 10.
int Ft232rChip::frameBits() const
{
    return 1 + m_settings.dataBits + (m_settings.parity != 0 ? 1 : 0) + m_settings.stopBits;
}

// At 9600 baud and 8N1 this is llround(10e6 / 9600) = 1042 µs. Zero when unpaced, so everything
// happens at once; at least 1 when paced, so scheduled times always move forward.
qint64 Ft232rChip::byteUs(double baud) const
{
    if (!m_paced || baud <= 0)
        return 0;
    return std::max<qint64>(1, std::llround(frameBits() * 1e6 / baud));
}

// The peer's own rate if it names one, else the chip's; equal rates skip re-framing.
double Ft232rChip::deviceBaud() const
{
    const int own = m_device->baudRate();
    return own > 0 ? own : m_settings.baud;
}

// Returns false for any request type or request it does not handle. Events due before nowUs are
// replayed first, so a change takes effect only from now.
bool Ft232rChip::control(const Setup &setup, QByteArray *reply, qint64 nowUs)
{
    advance(nowUs);
    reply->clear();
    const qint64 nowMs = nowUs / 1000;
    if (setup.requestType == VendorIn) {
        switch (setup.request) {
        case PollModemStatus:
            reply->append(static_cast<char>(modemStatus()));
            reply->append(static_cast<char>(lineStatus()));
            return true;
        case GetLatencyTimer:
            reply->append(static_cast<char>(m_settings.latencyMs));
            return true;
        case ReadPins:
            // Pins read all high, and an EEPROM read answers two 0xFF bytes whatever word is
            // asked.
            reply->append(static_cast<char>(0xFF));
            return true;
        case ReadEeprom:
            reply->append(QByteArray(2, static_cast<char>(0xFF)));
            return true;
        default:
            return false;
        }
    }
    if (setup.requestType != VendorOut)
        return false;
    switch (setup.request) {
    case Reset:
        if (setup.value == WholePort) {
            ++m_settings.resets;
            m_tx.clear();
            m_rx.clear();
        } else if (setup.value == HostToLineBuffer) {
            ++m_settings.hostToLinePurges;
            m_tx.clear();
        } else if (setup.value == LineToHostBuffer) {
            ++m_settings.lineToHostPurges;
            m_rx.clear();
        } else {
            return false;
        }
        return true;
    case ModemControl:
        // High-byte bits enable each change and low bits give the level: 0x0101 raises DTR and
        // leaves RTS. The history gains an entry even when nothing changed.
        if (setup.value & 0x0100)
            m_settings.dtr = setup.value & 0x0001;
        if (setup.value & 0x0200)
            m_settings.rts = setup.value & 0x0002;
        m_settings.modemLineHistory.append({m_settings.rts, m_settings.dtr});
        m_device->setModemLines(m_settings.rts, m_settings.dtr, nowMs);
        return true;
    case FlowControl: {
        // The mode is the high byte of wIndex; with several bits set, XON/XOFF wins over DTR/DSR,
        // which wins over RTS/CTS. XON comes from the low byte of wValue, XOFF from the high byte.
        const int mode = setup.index >> 8;
        m_settings.flow = mode & 0x04   ? Flow::XonXoff
                          : mode & 0x02 ? Flow::DtrDsr
                          : mode & 0x01 ? Flow::RtsCts
                                        : Flow::None;
        if (m_settings.flow == Flow::XonXoff) {
            m_settings.xon = static_cast<char>(setup.value & 0xFF);
            m_settings.xoff = static_cast<char>(setup.value >> 8);
        } else {
            // Leaving XON/XOFF drops any pending stop, or transmission would stay halted.
            m_stoppedByXoff = false;
        }
        return true;
    }
    case BaudRate:
        m_settings.baud = baudFromDivisor(setup.value, setup.index);
        lineSettingsChanged();
        return true;
    case DataCharacteristics: {
        // Bits 0-7 are data bits, 8-10 parity, 11-12 a stop code (0 means one stop bit, 1 or 2
        // mean two) and bit 14 break; 0x0008 is 8N1. Out-of-range values change nothing.
        const int bits = setup.value & 0xFF;
        const int parity = (setup.value >> 8) & 0x7;
        const int stop = (setup.value >> 11) & 0x3;
        if (bits < 7 || bits > 8 || parity > 4 || stop > 2)
            return false;
        m_settings.dataBits = bits;
        m_settings.parity = parity;
        m_settings.stopBits = stop == 0 ? 1 : 2;
        m_settings.breakOn = setup.value & 0x4000;
        lineSettingsChanged();
        return true;
    }
    case SetLatencyTimer:
        // A zero latency becomes 1 ms, so packets keep a nonzero interval.
        m_settings.latencyMs = std::max(1, setup.value & 0xFF);
        return true;
    case EventChar:
    case ErrorChar:
    // Accepted and ignored.
    case SetBitMode:
        return true;
    default:
        return false;
    }
}

void Ft232rChip::lineSettingsChanged()
{
    // A byte already on its way keeps its time; the rest follow at the new rate.
    if (!m_tx.empty())
        m_txHeadDoneUs = std::min(m_txHeadDoneUs, m_nowUs + byteUs(m_settings.baud));
}

// Takes at most the free room and returns the count, so the host sees a short write when the
// buffer is full. Only an empty buffer sets a new head time; the second advance delivers at once
// when unpaced, since the head is then due now.
int Ft232rChip::acceptFromHost(const char *data, int count, qint64 nowUs)
{
    advance(nowUs);
    const int room = TxBufferSize - static_cast<int>(m_tx.size());
    const int taken = std::clamp(count, 0, room);
    if (taken == 0)
        return 0;
    if (m_tx.empty())
        m_txHeadDoneUs = nowUs + byteUs(m_settings.baud);
    m_tx.insert(m_tx.end(), data, data + taken);
    advance(nowUs);
    return taken;
}

// A packet goes out when a full payload waits or the latency has passed since the last one; it may
// carry only status bytes. Example: latency 16 ms and last packet at 100000 µs with 10 bytes
// waiting gives nothing at 110000 and 2 + 10 bytes at 116000. The framing-error flag is reported
// once, then cleared.
std::optional<QByteArray> Ft232rChip::inPacket(qint64 nowUs)
{
    advance(nowUs);
    const bool full = m_rx.size() >= DataPerPacket;
    if (!full && nowUs - m_lastPacketUs < m_settings.latencyMs * 1000LL)
        return std::nullopt;
    QByteArray packet;
    packet.append(static_cast<char>(modemStatus()));
    packet.append(static_cast<char>(lineStatus()));
    const int data = std::min<int>(static_cast<int>(m_rx.size()), DataPerPacket);
    packet.append(m_rx.left(data));
    m_rx.remove(0, data);
    m_framingErrors = 0;
    m_lastPacketUs = nowUs;
    return packet;
}

quint8 Ft232rChip::modemStatus() const
{
    // The low nibble reads 1; the device holds CTS and DSR asserted.
    return 0x01 | 0x10 | 0x20;
}

quint8 Ft232rChip::lineStatus() const
{
    // 0x60 only once nothing waits to go out; 0x08 flags framing errors since the last packet,
    // 0x02 overruns.
    quint8 status = m_tx.empty() ? 0x60 : 0x00; // transmit holding register and shifter empty
    if (m_framingErrors > 0)
        status |= 0x08;
    if (m_overrunBytes > 0)
        status |= 0x02;
    return status;
}

// With break on, the peer hears nothing; m_delivered keeps what it did hear.
void Ft232rChip::deliverToDevice(const QByteArray &bytes, qint64 atUs)
{
    const double rate = deviceBaud();
    const QByteArray heard = rate == m_settings.baud ? bytes : receiveUartFrames(bytes, m_settings.baud, rate);
    if (m_settings.breakOn || heard.isEmpty())
        return;
    m_delivered += heard;
    m_device->receive(heard, atUs / 1000);
}

// XON and XOFF characters are consumed, never buffered. A resume after XOFF puts the head byte at
// least one frame after the arrival.
void Ft232rChip::arriveFromDevice(const QByteArray &bytes, qint64 atUs)
{
    const double rate = deviceBaud();
    int framingErrors = 0;
    const QByteArray heard =
        rate == m_settings.baud ? bytes : receiveUartFrames(bytes, rate, m_settings.baud, &framingErrors);
    m_framingErrors += framingErrors;
    m_bytesFromDevice += heard.size();
    m_linesFromDevice += heard.count('\n');
    for (const char c : heard) {
        if (m_settings.flow == Flow::XonXoff && (c == m_settings.xoff || c == m_settings.xon)) {
            const bool resumed = c == m_settings.xon && m_stoppedByXoff;
            m_stoppedByXoff = c == m_settings.xoff;
            if (resumed && !m_tx.empty())
                m_txHeadDoneUs = std::max(m_txHeadDoneUs, atUs + byteUs(m_settings.baud));
            continue;
        }
        if (m_rx.size() >= RxBufferSize)
            ++m_overrunBytes;
        m_rx.append(c);
    }
}

// Transmission is skipped while stopped by XOFF, and a peer time that already gave nothing is
// skipped, or advance would loop on it.
qint64 Ft232rChip::earliest() const
{
    qint64 due = Never;
    if (!m_tx.empty() && !m_stoppedByXoff)
        due = m_txHeadDoneUs;
    if (!m_fromDevice.empty())
        due = std::min(due, m_fromDevice.front().dueUs);
    const qint64 deviceDueMs = m_device->nextDueMs();
    if (deviceDueMs >= 0 && deviceDueMs != m_emptyDueMs)
        due = std::min(due, deviceDueMs * 1000);
    return due;
}

// Each pass handles the single earliest source; on a tie the peer's output comes first, then
// arrivals, then transmission. Negative due times are clamped to zero.
void Ft232rChip::advance(qint64 nowUs)
{
    m_nowUs = std::max(m_nowUs, nowUs);
    for (;;) {
        const qint64 due = earliest();
        if (due > m_nowUs)
            return;
        const qint64 at = std::max<qint64>(due, 0);
        const qint64 deviceDueMs = m_device->nextDueMs();
        if (deviceDueMs >= 0 && deviceDueMs != m_emptyDueMs && deviceDueMs * 1000 == due) {
            const QByteArray sent = m_device->take(m_nowUs / 1000);
            // A device that names a time and then has nothing to send is not asked again for that time.
            m_emptyDueMs = sent.isEmpty() ? deviceDueMs : -1;
            const qint64 step = byteUs(deviceBaud());
            // Bytes follow the last queued one a frame apart: step 1042 from 5000 µs with an empty
            // queue gives 6042, then 7084.
            qint64 wireFree = m_fromDevice.empty() ? at : std::max(at, m_fromDevice.back().dueUs);
            for (const char c : sent) {
                wireFree += step;
                m_fromDevice.push_back({wireFree, c});
            }
            continue;
        }
        if (!m_fromDevice.empty() && m_fromDevice.front().dueUs == due) {
            QByteArray chunk;
            // Unpaced, everything due now arrives together; paced, one frame at a time.
            while (!m_fromDevice.empty() && m_fromDevice.front().dueUs <= (m_paced ? due : m_nowUs)) {
                chunk.append(m_fromDevice.front().byte);
                m_fromDevice.pop_front();
            }
            arriveFromDevice(chunk, at);
            continue;
        }
        // Reached only when the transmit head is due; paced sends one byte, unpaced drains the
        // buffer.
        QByteArray chunk;
        const qint64 step = byteUs(m_settings.baud);
        do {
            chunk.append(m_tx.front());
            m_tx.pop_front();
            m_txHeadDoneUs += step;
        } while (!m_paced && !m_tx.empty());
        deliverToDevice(chunk, at);
    }
}

// With an IN transfer waiting (polled), a full payload makes a packet due now, otherwise at
// latency expiry; the result may lie in the past.
qint64 Ft232rChip::nextEventUs(bool polled) const
{
    qint64 next = earliest();
    if (polled) {
        const qint64 packetDue =
            m_rx.size() >= DataPerPacket ? m_nowUs : m_lastPacketUs + m_settings.latencyMs * 1000LL;
        next = std::min(next, packetDue);
    }
    return next;
}
