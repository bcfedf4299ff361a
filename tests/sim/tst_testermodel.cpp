#include "core/eventpump.h"
#include "sim/simulatedtesterdriver.h"
#include "tester/testerport.h"

#include <QtTest>

namespace {
constexpr int LineSize = 128;

// Echoes every byte at once and remembers the modem lines: stands in for the ISP bootloader model.
class EchoPeer : public BytePeer
{
public:
    void receive(const QByteArray &bytes, qint64) override { m_out += bytes; }
    QByteArray take(qint64) override { return std::exchange(m_out, QByteArray()); }
    qint64 nextDueMs() const override { return m_out.isEmpty() ? -1 : 0; }

private:
    QByteArray m_out;
};

Scenario scenarioFor(const QByteArray &unit)
{
    Scenario s = *parseScenario("{}", QDate(2024, 6, 1), nullptr);
    s.unit = unit;
    return s;
}
} // namespace

class TestTesterModel : public QObject
{
    Q_OBJECT

private:
    VirtualEventPump m_pump;
    std::unique_ptr<ScopedEventPump> m_scopedPump;
    std::unique_ptr<SimulatedTesterDriver> m_driver;

    void start(const Scenario &scenario)
    {
        m_driver = std::make_unique<SimulatedTesterDriver>(scenario);
        setFtdiDriver(m_driver.get());
        QCOMPARE(OpenTesterPort(), 0);
    }

    // The lines a command brings, read as the program reads them, until a silence of limit x 200 ms.
    QList<QByteArray> exchange(const QByteArray &command, int limit = 8)
    {
        WriteTesterText(command.constData());
        QList<QByteArray> lines;
        char buffer[LineSize];
        int count;
        while ((count = ReadTesterLine(buffer, LineSize, limit)) > 0)
            lines.append(QByteArray(buffer, count));
        return lines;
    }

private slots:
    void init()
    {
        m_pump = VirtualEventPump();
        m_scopedPump = std::make_unique<ScopedEventPump>(&m_pump);
    }

    void cleanup()
    {
        CloseTesterPort();
        setFtdiDriver(nullptr);
        m_driver.reset();
        m_scopedPump.reset();
    }

    void answersCommands_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QList<QByteArray>>("lines");
        const QByteArray z = "%z\r\n";
        QTest::newRow("presence probe") << QByteArray("LV") << QByteArray("\n")
                                        << QList<QByteArray>{"VEKO-5000 ready\r\n", z};
        QTest::newRow("serial number") << QByteArray("LV") << QByteArray(">9000\n")
                                       << QList<QByteArray>{"10234\r\n", z};
        QTest::newRow("calibration date")
            << QByteArray("LV") << QByteArray(">9001\n") << QList<QByteArray>{"05/02/2024\r\n", z};
        QTest::newRow("firmware version")
            << QByteArray("LV") << QByteArray(">9002\n") << QList<QByteArray>{"V2.14\r\n", z};
        QTest::newRow("HV unit") << QByteArray("HV") << QByteArray(">1000\n")
                                 << QList<QByteArray>{"CMU2212-HV unit detected\r\n", z};
        QTest::newRow("CMU-212 unit") << QByteArray("CMU-212") << QByteArray(">1000\n")
                                      << QList<QByteArray>{"CMU-212 unit detected\r\n", z};
        QTest::newRow("test key, HV") << QByteArray("HV") << QByteArray(">9004\n")
                                      << QList<QByteArray>{"Test key: NILO-0042\r\n", z};
        QTest::newRow("passing check") << QByteArray("LV") << QByteArray(">1019\n")
                                       << QList<QByteArray>{"%rFault Ignore Test\r\n",
                                                            "%r   Fault Ignore: response within limits   Pass\r\n", z};
        QTest::newRow("power down: one line")
            << QByteArray("HV") << QByteArray(">3001\n") << QList<QByteArray>{"Power removed from CMU\r\n"};
        QTest::newRow("bootloader without a bootloader model")
            << QByteArray("LV") << QByteArray(">9999\n") << QList<QByteArray>{"Entering ISP bootloader\r\n"};
        QTest::newRow("abort with nothing running") << QByteArray("LV") << QByteArray("a\n") << QList<QByteArray>{};
    }

    void answersCommands()
    {
        QFETCH(QByteArray, unit);
        QFETCH(QByteArray, command);
        QFETCH(QList<QByteArray>, lines);
        start(scenarioFor(unit));
        QCOMPARE(exchange(command), lines);
    }

    void failingCheck()
    {
        Scenario s = scenarioFor("LV");
        s.failures = {1007};
        start(s);
        const QList<QByteArray> lines = exchange(">1007\n");
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).startsWith("%r") && lines.at(0).contains("Test"));
        QVERIFY(lines.at(1).startsWith("%r") && lines.at(1).contains("Fail**") && !lines.at(1).contains("Test"));
        QCOMPARE(lines.at(2), QByteArray("%z\r\n"));
    }

    void repliesFollowTheDelays()
    {
        Scenario s = scenarioFor("LV");
        s.replyDelayMs = 40;
        s.lineDelayMs = 25;
        s.checkDelayMs = 300;
        start(s);
        WriteTesterText(">1002\n");
        char buffer[LineSize];
        QVERIFY(ReadTesterLine(buffer, LineSize, 8) > 0);
        QCOMPARE(m_pump.elapsedMs(), qint64(340));
        QVERIFY(ReadTesterLine(buffer, LineSize, 8) > 0);
        QVERIFY(ReadTesterLine(buffer, LineSize, 8) > 0);
        QCOMPARE(QByteArray(buffer), QByteArray("%z\r\n"));
        QCOMPARE(m_pump.elapsedMs(), qint64(390));
    }

    void abortDropsTheRestOfTheCheck()
    {
        Scenario s = scenarioFor("LV");
        s.lineDelayMs = 100;
        start(s);
        WriteTesterText(">1005\n");
        char buffer[LineSize];
        QVERIFY(ReadTesterLine(buffer, LineSize, 8) > 0);
        WriteTesterText("a\n");
        QCOMPARE(ReadTesterLine(buffer, LineSize, 8), 0);
        QCOMPARE(exchange(">9000\n"), (QList<QByteArray>{"10234\r\n", "%z\r\n"}));
    }

    void stallsInTheMiddleOfACheck()
    {
        Scenario s = scenarioFor("LV");
        s.stallCommand = 1005;
        s.stallAfterLines = 1;
        start(s);
        QCOMPARE(exchange(">1004\n").size(), 3);
        QCOMPARE(exchange(">1005\n"), QList<QByteArray>{"%rSB#1 Local Flash Latch Test\r\n"});
        QCOMPARE(exchange("a\n"), QList<QByteArray>{});
        QCOMPARE(exchange(">1006\n"), QList<QByteArray>{});
    }

    void silentTesterSaysNothing()
    {
        Scenario s = scenarioFor("LV");
        s.silent = true;
        start(s);
        QCOMPARE(exchange("\n"), QList<QByteArray>{});
        QCOMPARE(exchange(">9000\n"), QList<QByteArray>{});
    }

    void garbageComesFirst()
    {
        Scenario s = scenarioFor("LV");
        s.garbage = QByteArray("\x00\xff noise\r\n\xfe", 11);
        s.garbageCommands = {9000};
        start(s);
        QCOMPARE(exchange(">9000\n"), (QList<QByteArray>{QByteArray("\x00\xff noise\r\n", 10),
                                                         "\xfe"
                                                         "10234\r\n",
                                                         "%z\r\n"}));
        QCOMPARE(exchange(">9002\n"), (QList<QByteArray>{"V2.14\r\n", "%z\r\n"}));
    }

    void longLineArrivesInPieces()
    {
        Scenario s = scenarioFor("LV");
        const QByteArray longLine = "%r" + QByteArray(198, 'L');
        s.checks.insert(1004, CheckScript{{longLine}, 0});
        start(s);
        const QList<QByteArray> lines = exchange(">1004\n");
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), longLine.left(127));
        QCOMPARE(lines.at(1), longLine.mid(127) + "\r\n");
    }

    void disconnectEndsEveryRead()
    {
        Scenario s = scenarioFor("LV");
        s.disconnectCommand = 1010;
        start(s);
        QCOMPARE(exchange(">1009\n").size(), 3);
        WriteTesterText(">1010\n");
        const qint64 sent = m_pump.elapsedMs();
        char buffer[LineSize];
        QCOMPARE(ReadTesterLine(buffer, LineSize, 8), -1);
        QCOMPARE(m_pump.elapsedMs(), sent);
        CloseTesterPort();
        QCOMPARE(OpenTesterPort(), -1);
    }

    void handsTheLineToTheBootloader()
    {
        start(scenarioFor("LV"));
        m_driver->model()->setBootloader(std::make_unique<EchoPeer>());
        QCOMPARE(exchange(">9999\n"), QList<QByteArray>{"Entering ISP bootloader\r\n"});
        QCOMPARE(exchange("?Synchronized\n"), QList<QByteArray>{"?Synchronized\n"});
    }

    void recordsTheCommandStream()
    {
        start(scenarioFor("LV"));
        char buffer[LineSize];
        QVERIFY(ProbeTesterPresence(buffer, LineSize));
        exchange(">9000\n");
        exchange(">1002\n");
        WriteTesterText("a\n");
        QCOMPARE(m_driver->received(), QByteArray("\n\n\n>9000\n>1002\na\n"));
    }
};

QTEST_GUILESS_MAIN(TestTesterModel)
#include "tst_testermodel.moc"
