// Waiting for a bootloader line, fed raw bytes through the in-process simulated device.
#include "core/eventpump.h"
#include "firmware/bootloadertext.h"
#include "sim/simulatedtesterdriver.h"
#include "tester/bootloaderport.h"

#include <QtTest>

// Exercises WaitForBootloaderText and ReadBootloaderBytes through a simulated FTDI driver. The
// driver has no peer, so each test scripts exactly the bytes the host reads, and the virtual event
// pump counts calls and time without any real waiting.
class TestBootloaderText : public QObject
{
    Q_OBJECT

private:
    VirtualEventPump m_pump;
    std::unique_ptr<ScopedEventPump> m_scopedPump;
    std::unique_ptr<SimulatedTesterDriver> m_driver;

private slots:
    void init()
    {
        // A fresh pump for each test starts virtual time at 0 and drops any callback left over
        // from the previous test.
        m_pump = VirtualEventPump();
        m_scopedPump = std::make_unique<ScopedEventPump>(&m_pump);
        m_driver = std::make_unique<SimulatedTesterDriver>();
        // Nothing answers: the host reads only the bytes a test puts on the line.
        m_driver->setPeer(nullptr);
        setFtdiDriver(m_driver.get());
        // Every test depends on the port being open, so a non-zero result fails init.
        QCOMPARE(OpenBootloaderPort(), 0);
    }

    void cleanup()
    {
        // The port is closed while the driver is still installed; the driver is detached before it
        // is freed, and the pump goes last.
        CloseBootloaderPort();
        setFtdiDriver(nullptr);
        m_driver.reset();
        m_scopedPump.reset();
    }

    void recognisesWholeLines_data()
    {
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QByteArray>("incoming");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("left"); // bytes still unread afterwards

        QTest::newRow("the line itself") << QByteArray("OK\r\n") << QByteArray("OK\r\n") << 0 << 0;
        QTest::newRow("after an echoed command") << QByteArray("0\r\n") << QByteArray("A 0\r\n0\r\n") << 0 << 0;
        // Reading stops right after the matched line, leaving the 4 bytes of "next" unread.
        QTest::newRow("echo of the checksum first")
            << QByteArray("OK\r\n") << QByteArray("12345\r\nOK\r\nnext") << 0 << 4;
        // Matching is by whole line: "10\r\n" ends with "0\r\n" but is not that line.
        QTest::newRow("a line that merely contains it") << QByteArray("0\r\n") << QByteArray("10\r\n") << -1 << 0;
        QTest::newRow("an error code") << QByteArray("0\r\n") << QByteArray("19\r\n") << -1 << 0;
        QTest::newRow("RESEND instead of OK") << QByteArray("OK\r\n") << QByteArray("RESEND\r\n") << -1 << 0;
        // A line feed alone or a carriage return alone ends a line, so "x" is dropped and the
        // following "0\r\n" matches.
        QTest::newRow("a line feed alone ends a line") << QByteArray("0\r\n") << QByteArray("x\n0\r\n") << 0 << 0;
        QTest::newRow("a bare carriage return too") << QByteArray("0\r\n") << QByteArray("x\r0\r\n") << 0 << 0;
        QTest::newRow("a false start") << QByteArray("OK\r\n") << QByteArray("O\r\nOK\r\n") << 0 << 0;
        QTest::newRow("cut short") << QByteArray("Synchronized\r\n") << QByteArray("Synchro") << -1 << 0;
        QTest::newRow("silence") << QByteArray("0\r\n") << QByteArray() << -1 << 0;
        QTest::newRow("after 4000 noise bytes") << QByteArray("0\r\n") << QByteArray(4000, 'x') + "\r\n0\r\n" << 0 << 0;
        // At most 4096 bytes are read while looking for the line; the input is 5000 + 2 + 3 = 5005
        // bytes, so 909 stay unread.
        QTest::newRow("never after 4096 bytes") << QByteArray("0\r\n") << QByteArray(5000, 'x') + "\r\n0\r\n"
                                                << -1 << 5000 + 5 - 4096;
    }

    void recognisesWholeLines()
    {
        QFETCH(QByteArray, expected);
        QFETCH(QByteArray, incoming);
        QFETCH(int, result);
        QFETCH(int, left);

        m_driver->injectBytes(incoming);
        int pumped = 0;
        m_pump.onProcessEvents = [&pumped] { ++pumped; };
        QCOMPARE(WaitForBootloaderText(expected.constData()), result);
        m_pump.onProcessEvents = nullptr;
        // The window is serviced before every byte awaited, the one that never came included.
        const int consumed = int(incoming.size()) - left;
        const bool endedBySilence = result != 0 && left == 0;
        // For "RESEND\r\n", 8 bytes are consumed and the wait then ends in silence, so 9 pump
        // calls are expected; the 4096-byte case leaves bytes unread and expects exactly 4096.
        QCOMPARE(pumped, consumed + (endedBySilence ? 1 : 0));
        char rest[8192];
        // Asking for one byte more than should remain proves that exactly left bytes are left.
        QCOMPARE(ReadBootloaderBytes(rest, left + 1), left);
    }

    void silenceEndsAfterTheReadTimeout()
    {
        m_driver->injectBytes("A 0\r\n");
        const qint64 start = m_pump.elapsedMs();
        QCOMPARE(WaitForBootloaderText("0\r\n"), -1);
        // After the echo the line is silent, and the wait gives up after exactly 1000 virtual
        // milliseconds.
        QCOMPARE(m_pump.elapsedMs() - start, qint64(1000));
    }

    void driverErrorEndsTheWait()
    {
        m_driver->unplug();
        QCOMPARE(WaitForBootloaderText("0\r\n"), -1);
        // An unplugged driver fails the read at once, so no virtual time passes.
        QCOMPARE(m_pump.elapsedMs(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestBootloaderText)
#include "tst_bootloadertext.moc"
