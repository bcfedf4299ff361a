// The simulator's scenario keys for bootloader faults.
#include "sim/scenario.h"

#include <QtTest>

// Checks how parseScenario turns the bootloader section of scenario JSON into IspFaults, and that
// malformed sections are refused with a message naming that section.
class TestBootloaderScenario : public QObject
{
    Q_OBJECT

private slots:
    void faults_data()
    {
        // The "none" row fixes the defaults: errorOccurrence is 1, silenceAfterBytes is -1 and
        // every other field is 0.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<int>>("fields"); // resendBlock, resendChecksum, errorCommand, errorOccurrence,
                                                // errorCode, silenceAfterBytes, silenceBlock, silenceLine

        QTest::newRow("none") << QByteArray("{}") << QList<int>{0, 0, 0, 1, 0, -1, 0, 0};
        // A resend with only a block uses checksum 1 within that block.
        QTest::newRow("RESEND at a block, first checksum")
            << QByteArray(R"({"bootloader": {"resend": {"block": 3}}})") << QList<int>{3, 1, 0, 1, 0, -1, 0, 0};
        QTest::newRow("RESEND at a chosen checksum")
            << QByteArray(R"({"bootloader": {"resend": {"block": 2, "checksum": 5}}})")
            << QList<int>{2, 5, 0, 1, 0, -1, 0, 0};
        // The command is stored as its character code, so "C" appears as 'C' in the expected int
        // list.
        QTest::newRow("error code")
            << QByteArray(R"({"bootloader": {"error": {"command": "C", "occurrence": 4, "code": 19}}})")
            << QList<int>{0, 0, 'C', 4, 19, -1, 0, 0};
        // Silence comes in two forms: a byte count, or a block with a line; the refused rows show
        // they cannot be combined and that a block needs a line.
        QTest::newRow("silent from the start")
            << QByteArray(R"({"bootloader": {"silence": {"afterBytes": 0}}})") << QList<int>{0, 0, 0, 1, 0, 0, 0, 0};
        QTest::newRow("silent mid-block") << QByteArray(R"({"bootloader": {"silence": {"block": 2, "line": 10}}})")
                                          << QList<int>{0, 0, 0, 1, 0, -1, 2, 10};
    }

    void faults()
    {
        QFETCH(QByteArray, json);
        QFETCH(QList<int>, fields);
        QString error;
        const auto scenario = parseScenario(json, QDate(2024, 6, 1), &error);
        QVERIFY2(scenario, qPrintable(error));
        const IspFaults &f = scenario->bootloaderFaults;
        // silenceAfterBytes is converted so all eight fields form one int list, and a mismatch
        // prints the whole row at once.
        QCOMPARE((QList<int>{f.resendBlock, f.resendChecksum, f.errorCommand, f.errorOccurrence, f.errorCode,
                             int(f.silenceAfterBytes), f.silenceBlock, f.silenceLine}),
                 fields);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("json");

        QTest::newRow("not an object") << QByteArray(R"({"bootloader": 3})");
        QTest::newRow("unknown fault") << QByteArray(R"({"bootloader": {"stall": {}}})");
        // Block numbers start at 1, so 0 is refused.
        QTest::newRow("block 0") << QByteArray(R"({"bootloader": {"resend": {"block": 0}}})");
        QTest::newRow("resend without block") << QByteArray(R"({"bootloader": {"resend": {"checksum": 2}}})");
        // The command must be exactly one upper-case letter, as this row and the next one show.
        QTest::newRow("lower-case command") << QByteArray(R"({"bootloader": {"error": {"command": "c", "code": 9}}})");
        QTest::newRow("two letters") << QByteArray(R"({"bootloader": {"error": {"command": "CC", "code": 9}}})");
        QTest::newRow("no code") << QByteArray(R"({"bootloader": {"error": {"command": "E"}}})");
        QTest::newRow("negative code") << QByteArray(R"({"bootloader": {"error": {"command": "E", "code": -1}}})");
        QTest::newRow("silence both ways")
            << QByteArray(R"({"bootloader": {"silence": {"afterBytes": 5, "block": 1, "line": 1}}})");
        QTest::newRow("silence without line") << QByteArray(R"({"bootloader": {"silence": {"block": 1}}})");
        QTest::newRow("negative byte count") << QByteArray(R"({"bootloader": {"silence": {"afterBytes": -1}}})");
    }

    void refused()
    {
        QFETCH(QByteArray, json);
        QString error;
        QVERIFY(!parseScenario(json, QDate(2024, 6, 1), &error));
        // Every refusal must mention "bootloader", so the message points to the section at fault.
        QVERIFY2(error.contains(QStringLiteral("bootloader")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestBootloaderScenario)
#include "tst_bootloaderscenario.moc"
