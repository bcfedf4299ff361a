// The FT232R model on its own: divisors decoded as the chip does, what a UART at another rate assembles,
// IN packets and the latency timer, buffers, purges and XON/XOFF.
#include "sim/usb/ft232rchip.h"
#include "sim/usb/uartline.h"

#include <QtTest>

namespace {
// A device that keeps what it receives and sends what the test queues, at once.
class EchoPeer : public BytePeer
{
public:
    void receive(const QByteArray &bytes, qint64) override { received += bytes; }
    QByteArray take(qint64) override { return std::exchange(outgoing, QByteArray()); }
    qint64 nextDueMs() const override { return outgoing.isEmpty() ? -1 : 0; }
    int baudRate() const override { return baud; }

    QByteArray received;
    QByteArray outgoing;
    int baud = 0;
};

Ft232rChip::Setup vendorOut(quint8 request, quint16 value, quint16 index = 1)
{
    Ft232rChip::Setup setup;
    setup.requestType = 0x40;
    setup.request = request;
    setup.value = value;
    setup.index = index;
    return setup;
}

constexpr quint8 BaudRequest = 0x03;
constexpr quint8 FlowRequest = 0x02;
constexpr quint8 ResetRequest = 0x00;
constexpr quint8 LatencyRequest = 0x09;
} // namespace

class TestFt232rChip : public QObject
{
    Q_OBJECT

private slots:
    // Whole divisor in 14 bits, an eighth named by two bits of wValue and one of wIndex, two special values.
    void decodesDivisors_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("baud");
        QTest::newRow("57600: 52 1/8") << 0xC034 << 0 << 3000000 / 52.125;
        QTest::newRow("19200: 156 1/4") << 0x809C << 0 << 19200.0;
        QTest::newRow("9600: 312 1/2") << 0x4138 << 0 << 9600.0;
        QTest::newRow("115200: 26") << 0x001A << 0 << 3000000 / 26.0;
        QTest::newRow("3/8 needs the wIndex bit") << 0x0064 << 1 << 3000000 / 100.375;
        QTest::newRow("7/8") << 0xC064 << 1 << 3000000 / 100.875;
        QTest::newRow("0: 3 MBd") << 0 << 0 << 3000000.0;
        QTest::newRow("1: 2 MBd") << 1 << 0 << 2000000.0;
    }
    void decodesDivisors()
    {
        QFETCH(int, value);
        QFETCH(int, index);
        QFETCH(double, baud);
        QCOMPARE(Ft232rChip::baudFromDivisor(static_cast<quint16>(value), static_cast<quint16>(index)), baud);
    }

    void uartAtAnotherRate_data()
    {
        QTest::addColumn<double>("receiverBaud");
        QTest::addColumn<bool>("intact");
        QTest::newRow("same rate") << 57600.0 << true;
        QTest::newRow("the chip's 57554") << 3000000 / 52.125 << true;
        QTest::newRow("3 % slow") << 57600 * 0.97 << true;
        QTest::newRow("3 % fast") << 57600 * 1.03 << true;
        QTest::newRow("10 % off") << 57600 * 1.10 << false;
        QTest::newRow("19200 hears 57600") << 19200.0 << false;
        QTest::newRow("115200 hears 57600") << 115200.0 << false;
    }
    void uartAtAnotherRate()
    {
        QFETCH(double, receiverBaud);
        QFETCH(bool, intact);
        const QByteArray sent = ">9000\n>1002\nCMU2212-LV unit detected\r\n%z\r\n";
        const QByteArray heard = receiveUartFrames(sent, 57600, receiverBaud);
        QCOMPARE(heard == sent, intact);
    }

    // Full packets carry 62 bytes after the two status bytes; the rest waits for the latency timer, which
    // also sends the status alone when nothing waits.
    void packetsAndTheLatencyTimer()
    {
        auto owned = std::make_unique<EchoPeer>();
        EchoPeer &peer = *owned;
        Ft232rChip chip(std::move(owned));
        chip.setPaced(false);
        QByteArray reply;
        chip.control(vendorOut(LatencyRequest, 16), &reply, 0);
        peer.outgoing = QByteArray(70, 'a');
        chip.advance(1000);
        std::optional<QByteArray> packet = chip.inPacket(1000);
        QVERIFY(packet);
        QCOMPARE(packet->size(), 64);
        QCOMPARE(packet->mid(0, 2), QByteArray("\x31\x60"));
        QCOMPARE(packet->mid(2), QByteArray(62, 'a'));
        QVERIFY(!chip.inPacket(10000));
        packet = chip.inPacket(17000);
        QVERIFY(packet);
        QCOMPARE(packet->mid(2), QByteArray(8, 'a'));
        QVERIFY(!chip.inPacket(30000));
        packet = chip.inPacket(33000);
        QVERIFY(packet);
        QCOMPARE(packet->size(), 2);
    }

    // Paced, the device receives one frame time per byte at the rate the chip runs.
    void pacesTheLine()
    {
        auto owned = std::make_unique<EchoPeer>();
        EchoPeer &peer = *owned;
        Ft232rChip chip(std::move(owned));
        QByteArray reply;
        chip.control(vendorOut(BaudRequest, 0x809C, 0), &reply, 0); // 19200: 520.8 us a frame
        QCOMPARE(chip.acceptFromHost("0123456789", 10, 0), 10);
        chip.advance(2000);
        QCOMPARE(peer.received, QByteArray("012"));
        chip.advance(5300);
        QCOMPARE(peer.received, QByteArray("0123456789"));
        // The transmit buffer holds 128 bytes; more waits for room.
        QCOMPARE(chip.acceptFromHost(QByteArray(200, 'x').constData(), 200, 6000), Ft232rChip::TxBufferSize);
    }

    // A device at another rate gets garbage, and so does the host from it.
    void wrongRateBothWays()
    {
        auto owned = std::make_unique<EchoPeer>();
        EchoPeer &peer = *owned;
        peer.baud = 57600;
        Ft232rChip chip(std::move(owned));
        chip.setPaced(false);
        QByteArray reply;
        chip.control(vendorOut(BaudRequest, 0x809C, 0), &reply, 0); // the host asked for 19200
        chip.acceptFromHost(">9000\n", 6, 0);
        QVERIFY(!peer.received.isEmpty());
        QVERIFY(peer.received != ">9000\n");
        peer.outgoing = "10234\r\n%z\r\n";
        const std::optional<QByteArray> packet = chip.inPacket(20000);
        QVERIFY(packet);
        QVERIFY(packet->mid(2) != "10234\r\n%z\r\n");
    }

    void purges_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("hostToLineKept");
        QTest::addColumn<bool>("lineToHostKept");
        QTest::newRow("whole port") << 0 << false << false;
        QTest::newRow("host to line") << 1 << false << true;
        QTest::newRow("line to host") << 2 << true << false;
    }
    void purges()
    {
        QFETCH(int, kind);
        QFETCH(bool, hostToLineKept);
        QFETCH(bool, lineToHostKept);
        auto owned = std::make_unique<EchoPeer>();
        EchoPeer &peer = *owned;
        Ft232rChip chip(std::move(owned));
        QByteArray reply;
        chip.control(vendorOut(BaudRequest, 0x809C, 0), &reply, 0); // 19200: 520.8 us a frame
        const QByteArray sent(100, 's');
        chip.acceptFromHost(sent.constData(), sent.size(), 0);
        peer.outgoing = "reply";
        // 5 ms on: the reply has arrived whole, the host's bytes are still leaving.
        chip.advance(5000);
        QVERIFY(chip.control(vendorOut(ResetRequest, static_cast<quint16>(kind)), &reply, 5000));
        chip.advance(100000);
        QCOMPARE(peer.received == sent, hostToLineKept);
        const std::optional<QByteArray> packet = chip.inPacket(100000);
        QVERIFY(packet);
        QCOMPARE(packet->mid(2) == "reply", lineToHostKept);
    }

    // With XON/XOFF the device's XOFF holds the host's bytes until its XON; both stay off the host's side.
    void xonXoffFromTheDevice()
    {
        auto owned = std::make_unique<EchoPeer>();
        EchoPeer &peer = *owned;
        Ft232rChip chip(std::move(owned));
        chip.setPaced(false);
        QByteArray reply;
        chip.control(vendorOut(FlowRequest, 0x1311, 0x0401), &reply, 0);
        QCOMPARE(chip.settings().flow, Ft232rChip::Flow::XonXoff);
        peer.outgoing = QByteArray("ab\x13", 3);
        chip.advance(0);
        chip.acceptFromHost("held", 4, 0);
        chip.advance(1000);
        QCOMPARE(peer.received, QByteArray());
        peer.outgoing = QByteArray("\x11"
                                   "c",
                                   2);
        chip.advance(2000);
        QCOMPARE(peer.received, QByteArray("held"));
        const std::optional<QByteArray> packet = chip.inPacket(20000);
        QVERIFY(packet);
        QCOMPARE(packet->mid(2), QByteArray("abc"));
    }

    void stallsUnknownRequests()
    {
        Ft232rChip chip(std::make_unique<EchoPeer>());
        QByteArray reply;
        QVERIFY(!chip.control(vendorOut(0x55, 0), &reply, 0));
        QVERIFY(!chip.control(vendorOut(ResetRequest, 7), &reply, 0));
    }
};

QTEST_GUILESS_MAIN(TestFt232rChip)
#include "tst_ft232rchip.moc"
