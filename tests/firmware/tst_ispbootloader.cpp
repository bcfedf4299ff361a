// The simulated ISP bootloader driven by a scripted host that speaks the programmer's dialogue; its UU lines
// come from the programmer's own encoder.
#include "firmware/uuencode.h"
#include "sim/isp/ispbootloader.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// Bytes per W command in the block tests. At 45 bytes a line this takes 92 lines: 91 full lines
// and one of a single byte.
constexpr int BlockSize = 4096;

QByteArray line(const QByteArray &text)
{
    // Commands end in CR LF, as the programmer sends them.
    return text + "\r\n";
}

QByteArray randomBytes(quint32 seed, int size)
{
    // A fixed seed makes the data repeat from run to run, while each test can still use different
    // data.
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (auto &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// Synchronises and turns the echo off, as the programmer does.
void synchronise(IspBootloader &isp)
{
    // '?' is answered without echo. From here each line is echoed before its answer until A 0
    // turns the echo off; A 0's own answer is still echoed.
    QCOMPARE(isp.feed("?"), QByteArray("Synchronized\r\n"));
    QCOMPARE(isp.feed("Synchronized\r\n"), QByteArray("Synchronized\r\nOK\r\n"));
    QCOMPARE(isp.feed("12000\r\n"), QByteArray("12000\r\nOK\r\n"));
    QCOMPARE(isp.feed("A 0\r\n"), QByteArray("A 0\r\n0\r\n"));
}

// Sends one block of UU lines after W: 45 bytes a line, a checksum after every 20 lines and after the last.
// Like a patient host it sends the lines again after RESEND (a few times at most). Returns the answers to
// the checksums in order; data lines must get no answer.
QList<QByteArray> sendBlock(IspBootloader &isp, const QByteArray &block)
{
    // UuEncodeLine keeps adding to checksum across a group of lines; the sum is reset after each
    // checksum line.
    QList<QByteArray> answers;
    int position = 0;
    // groupStart marks the first byte of the current group, so a RESEND can rewind to it.
    int groupStart = 0;
    int lines = 0;
    // Counts RESENDs over the whole block. After three, the host moves on to the next group
    // instead of repeating.
    int resends = 0;
    uint32_t checksum = 0;
    while (position < block.size()) {
        // The final line takes only what is left: for 4096 bytes, 4096 - 91 * 45 = 1.
        const int count = qMin(UuMaxBytesPerLine, int(block.size()) - position);
        char text[UuLineCapacity];
        UuEncodeLine(reinterpret_cast<const uint8_t *>(block.constData()) + position, count, text, &checksum);
        position += count;
        // A non-empty answer to a data line makes the result fail any comparison with the expected
        // list, through this one-entry marker.
        if (!isp.feed(text).isEmpty())
            return {"answer to a data line"};
        // A checksum goes out after 20 lines or after the block's last line. 4096 bytes give
        // groups of 20, 20, 20, 20 and 12 lines, hence five answers.
        if (++lines < 20 && position < block.size())
            continue;
        answers.append(isp.feed(line(QByteArray::number(checksum))));
        // Rewinding position makes the loop encode the same group again, with a fresh checksum.
        if (answers.last() == "RESEND\r\n" && ++resends <= 3)
            position = groupStart;
        // After OK this starts the next group; after a rewind it is the same start again.
        groupStart = position;
        lines = 0;
        checksum = 0;
    }
    return answers;
}

// Five OK lines: the answers to a 4096-byte block sent without faults.
const QList<QByteArray> FullBlockAnswers(5, "OK\r\n");

} // namespace

// Every slot builds its own IspBootloader, so no state passes between tests.
class TestIspBootloader : public QObject
{
    Q_OBJECT

private slots:
    void dialogue_data();
    void dialogue();
    void bytewiseFeedGivesSameAnswers();
    void command_data();
    void command();
    void programsBlock_data();
    void programsBlock();
    void wrongChecksumAsksForResend();
    void programmingAndsBits();
    void resetLocksAgainAndKeepsFlash();
    void goLeavesBootloader();
    void faultResend();
    void faultErrorCode();
    void faultSilenceMidBlock();
    void faultSilenceFromStart();
};

void TestIspBootloader::dialogue_data()
{
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::addColumn<QList<QByteArray>>("answered");

    // Until A 0 every line is echoed before its answer, as J is here; after A 0 the same J gets
    // its answer alone.
    QTest::newRow("echo until A 0") << QList<QByteArray>{"?",     "Synchronized\r\n", "12000\r\n",
                                                         "J\r\n", "A 0\r\n",          "J\r\n"}
                                    << QList<QByteArray>{"Synchronized\r\n", "Synchronized\r\nOK\r\n",
                                                         "12000\r\nOK\r\n",  "J\r\n0\r\n637615927\r\n",
                                                         "A 0\r\n0\r\n",     "0\r\n637615927\r\n"};
    // A 1 is answered without echo because the echo was off when it arrived; the next line is
    // echoed again.
    QTest::newRow("A 1 turns echo on")
        << QList<QByteArray>{"?", "Synchronized\r\n", "12000\r\n", "A 0\r\n", "A 1\r\n", "U 23130\r\n"}
        << QList<QByteArray>{"Synchronized\r\n", "Synchronized\r\nOK\r\n", "12000\r\nOK\r\n", "A 0\r\n0\r\n", "0\r\n",
                             "U 23130\r\n0\r\n"};
    // Bytes before the question mark are discarded.
    QTest::newRow("noise before the question mark")
        << QList<QByteArray>{"\r\nxyz?"} << QList<QByteArray>{"Synchronized\r\n"};
    // Before synchronisation, commands get no answer, and a later '?' still starts the handshake.
    QTest::newRow("commands before synchronisation")
        << QList<QByteArray>{"J\r\n", "?"} << QList<QByteArray>{"", "Synchronized\r\n"};
    // A wrong reply to the handshake is echoed but gets no OK. The simulator then waits for '?'
    // again, so J stays unanswered.
    QTest::newRow("wrong answer to synchronisation")
        << QList<QByteArray>{"?", "Synchronised\r\n", "J\r\n", "?"}
        << QList<QByteArray>{"Synchronized\r\n", "Synchronised\r\n", "", "Synchronized\r\n"};
    // With the echo on, data lines after W are echoed and get no answer of their own. The checksum
    // line is echoed and followed by OK.
    QTest::newRow("data lines and checksums echoed")
        << QList<QByteArray>{"?", "Synchronized\r\n", "12000\r\n", "W 268435968 4\r\n", "$ 0(#!   \r\n", "10\r\n"}
        << QList<QByteArray>{"Synchronized\r\n",       "Synchronized\r\nOK\r\n", "12000\r\nOK\r\n",
                             "W 268435968 4\r\n0\r\n", "$ 0(#!   \r\n",          "10\r\nOK\r\n"};
    // A lone LF ends a line. Echoes repeat the line as sent, while answers still end in CR LF.
    QTest::newRow("LF alone ends a line")
        << QList<QByteArray>{"?", "Synchronized\n", "12000\n", "K\n"}
        << QList<QByteArray>{"Synchronized\r\n", "Synchronized\nOK\r\n", "12000\nOK\r\n", "K\n0\r\n1\r\n4\r\n"};
}

void TestIspBootloader::dialogue()
{
    QFETCH(QList<QByteArray>, sent);
    QFETCH(QList<QByteArray>, answered);

    IspBootloader isp;
    // Answers are compared call by call, so each entry holds only what that one feed returned.
    for (int i = 0; i < sent.size(); ++i)
        QCOMPARE(isp.feed(sent.at(i)), answered.at(i));
}

void TestIspBootloader::bytewiseFeedGivesSameAnswers()
{
    // U and P come before E 0 0 in the script, so the erase succeeds; N answers 0 followed by four
    // numbers.
    const QByteArray script = "?Synchronized\r\n12000\r\nJ\r\nU 23130\r\nP 0 0\r\nA 0\r\nE 0 0\r\nN\r\n";
    IspBootloader whole;
    const QByteArray expected = whole.feed(script);
    IspBootloader bytewise;
    QByteArray answered;
    // Feeding one byte at a time must give the same bytes, so the simulator has to keep partial
    // lines between feed calls.
    for (const char byte : script)
        answered += bytewise.feed(QByteArray(1, byte));
    QCOMPARE(answered, expected);
    // The tail shows A 0 echoed with its answer, followed by the unechoed answers to E 0 0 and N.
    QVERIFY(expected.endsWith("A 0\r\n0\r\n0\r\n0\r\n1359217925\r\n2013266142\r\n1314018817\r\n4026531857\r\n"));
}

void TestIspBootloader::command_data()
{
    QTest::addColumn<QList<QByteArray>>("before"); // commands that must each answer 0
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");

    const QByteArray unlock = "U 23130";
    using Commands = QList<QByteArray>;
    // Each command in 'before' must answer 0, so a row fails if its setup is not accepted.
    QTest::newRow("unlock") << Commands{} << unlock << QByteArray("0");
    QTest::newRow("unlock with a wrong code") << Commands{} << QByteArray("U 1234") << QByteArray("16");
    QTest::newRow("unknown command") << Commands{} << QByteArray("Z 1") << QByteArray("1");
    // A non-number, a missing parameter and an echo value other than 0 or 1 all give the same
    // code.
    QTest::newRow("not a number") << Commands{} << QByteArray("P x 1") << QByteArray("12");
    QTest::newRow("missing parameter") << Commands{} << QByteArray("P 1") << QByteArray("12");
    QTest::newRow("echo parameter") << Commands{} << QByteArray("A 2") << QByteArray("12");
    QTest::newRow("part id") << Commands{} << QByteArray("J") << QByteArray("0\r\n637615927");
    QTest::newRow("boot code version") << Commands{} << QByteArray("K") << QByteArray("0\r\n1\r\n4");

    // Sectors 0 through 29 are accepted; sector 30 and a reversed range are not.
    QTest::newRow("prepare all") << Commands{} << QByteArray("P 0 29") << QByteArray("0");
    QTest::newRow("prepare reversed") << Commands{} << QByteArray("P 3 2") << QByteArray("7");
    QTest::newRow("prepare past sector 29") << Commands{} << QByteArray("P 0 30") << QByteArray("7");

    // Prepare works while locked, but erase then answers 15. After unlocking, an erase without a
    // prepare gives 9 instead.
    QTest::newRow("erase locked") << Commands{"P 0 0"} << QByteArray("E 0 0") << QByteArray("15");
    QTest::newRow("erase unprepared") << Commands{unlock} << QByteArray("E 0 0") << QByteArray("9");
    QTest::newRow("erase prepared") << Commands{unlock, "P 0 1"} << QByteArray("E 0 1") << QByteArray("0");
    QTest::newRow("erase beyond prepared") << Commands{unlock, "P 0 1"} << QByteArray("E 0 2") << QByteArray("9");
    // A successful erase uses up the preparation, so the next erase needs another P.
    QTest::newRow("erase needs a new prepare")
        << Commands{unlock, "P 0 1", "E 0 1"} << QByteArray("E 1 1") << QByteArray("9");
    QTest::newRow("erase invalid sector") << Commands{unlock} << QByteArray("E 0 30") << QByteArray("7");

    // W wants an address on a 4-byte boundary and a count that is a multiple of 4; 268435969 is
    // one past the address the passing rows use.
    QTest::newRow("write unaligned") << Commands{} << QByteArray("W 268435969 4") << QByteArray("13");
    QTest::newRow("write count not a multiple of 4") << Commands{} << QByteArray("W 268435968 6") << QByteArray("6");
    QTest::newRow("write past RAM") << Commands{} << QByteArray("W 268468220 8") << QByteArray("14");
    QTest::newRow("write to flash") << Commands{} << QByteArray("W 0 4") << QByteArray("14");

    QTest::newRow("copy locked") << Commands{"P 0 0"} << QByteArray("C 0 268435968 256") << QByteArray("15");
    // C's flash address must be a multiple of 256.
    QTest::newRow("copy off a 256-byte boundary")
        << Commands{unlock, "P 0 0"} << QByteArray("C 128 268435968 256") << QByteArray("3");
    // Sizes 300 and 2048 are refused, while 256, 512 and 4096 pass in other rows.
    QTest::newRow("copy size 300") << Commands{unlock, "P 0 0"} << QByteArray("C 0 268435968 300") << QByteArray("6");
    QTest::newRow("copy size 2048") << Commands{unlock, "P 0 0"} << QByteArray("C 0 268435968 2048") << QByteArray("6");
    QTest::newRow("copy unprepared") << Commands{unlock} << QByteArray("C 0 268435968 256") << QByteArray("9");
    // 3840 + 512 runs to 4351, past byte 4095 into sector 1. Sector 0 covers 0 through 4095, and
    // sector 1 was not prepared.
    QTest::newRow("copy into an unprepared sector")
        << Commands{unlock, "P 0 0"} << QByteArray("C 3840 268435968 512") << QByteArray("9");
    QTest::newRow("copy from outside RAM")
        << Commands{unlock, "P 0 0"} << QByteArray("C 0 268464132 4096") << QByteArray("4");
    // 524288 is 512 KiB, one past the flash's last byte, even though the prepared sector 29 is
    // valid.
    QTest::newRow("copy past flash") << Commands{unlock, "P 29 29"} << QByteArray("C 524288 268435968 256")
                                     << QByteArray("5");
    QTest::newRow("copy prepared") << Commands{unlock, "P 0 0"} << QByteArray("C 0 268435968 256") << QByteArray("0");
    // Like erase, a successful copy uses up the preparation.
    QTest::newRow("copy needs a new prepare")
        << Commands{unlock, "P 0 0", "C 0 268435968 256"} << QByteArray("C 256 268435968 256") << QByteArray("9");
    // Sector 16 begins at 65536 (0x10000) and, by the formula in programsBlock, spans 32 KiB, so
    // 4096 bytes fit in it.
    QTest::newRow("copy 4096 into sector 16")
        << Commands{unlock, "P 16 16"} << QByteArray("C 65536 268435968 4096") << QByteArray("0");

    // Both flash ranges are still erased, so they compare equal.
    QTest::newRow("compare equal") << Commands{} << QByteArray("M 0 4096 256") << QByteArray("0");
    // RAM at the W address differs from erased flash at 0, giving 10 and then a second line.
    QTest::newRow("compare different") << Commands{} << QByteArray("M 268435968 0 8") << QByteArray("10\r\n0");
    // M wants addresses on a 4-byte boundary.
    QTest::newRow("compare unaligned") << Commands{} << QByteArray("M 2 4096 8") << QByteArray("2");
    // G is refused while locked; once unlocked, a mode letter other than the one accepted
    // elsewhere is a parameter fault.
    QTest::newRow("go locked") << Commands{} << QByteArray("G 0 T") << QByteArray("15");
    QTest::newRow("go with a bad mode") << Commands{unlock} << QByteArray("G 0 X") << QByteArray("12");
}

void TestIspBootloader::command()
{
    QFETCH(QList<QByteArray>, before);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);

    IspBootloader isp;
    synchronise(isp);
    for (const QByteArray &step : before)
        QCOMPARE(isp.feed(line(step)), QByteArray("0\r\n"));
    QCOMPARE(isp.feed(line(command)), line(answer));
}

void TestIspBootloader::programsBlock_data()
{
    QTest::addColumn<quint32>("base");
    QTest::newRow("sector 0") << 0u;
    QTest::newRow("sector 16") << 0x10000u;
    QTest::newRow("last block") << 0x7F000u;
}

void TestIspBootloader::programsBlock()
{
    QFETCH(quint32, base);
    const QByteArray block = randomBytes(base + 1, BlockSize);
    // Sectors below 0x10000 are 4 KiB; the rest are 32 KiB starting at sector 16. For example,
    // 0x7F000 gives 16 + 0x6F000 / 0x8000 = 16 + 13 = 29.
    const QByteArray sector = QByteArray::number(base < 0x10000 ? base / 0x1000 : 16 + (base - 0x10000) / 0x8000);

    IspBootloader isp;
    synchronise(isp);
    // Unlock, prepare and erase go in one feed, and the three answers come back in order.
    QCOMPARE(isp.feed("U 23130\r\nP " + sector + " " + sector + "\r\nE " + sector + " " + sector + "\r\n"),
             QByteArray("0\r\n0\r\n0\r\n"));
    QCOMPARE(isp.feed(line("W 268435968 4096")), QByteArray("0\r\n"));
    QCOMPARE(sendBlock(isp, block), FullBlockAnswers);
    // The erase used up the preparation, so the sector is prepared again before the copy.
    QCOMPARE(isp.feed(line("P " + sector + " " + sector)), QByteArray("0\r\n"));
    QCOMPARE(isp.feed(line("C " + QByteArray::number(base) + " 268435968 4096")), QByteArray("0\r\n"));
    // M against the RAM buffer confirms the copy before flash is inspected directly.
    QCOMPARE(isp.feed(line("M " + QByteArray::number(base) + " 268435968 4096")), QByteArray("0\r\n"));

    QCOMPARE(isp.flash().size(), 512 * 1024);
    QCOMPARE(isp.flash().mid(base, BlockSize), block);
    // All flash outside the written block must stay erased.
    const QByteArray rest = isp.flash().left(base) + isp.flash().mid(base + BlockSize);
    QCOMPARE(rest.count(char(0xFF)), rest.size());
}

void TestIspBootloader::wrongChecksumAsksForResend()
{
    // Exactly one group of 20 lines of 45 bytes, so a single checksum ends the block.
    const QByteArray block = randomBytes(7, 45 * 20);
    IspBootloader isp;
    synchronise(isp);
    QCOMPARE(isp.feed(line("W 268435968 900")), QByteArray("0\r\n"));
    uint32_t checksum = 0;
    QByteArray lines;
    for (int i = 0; i < 20; ++i) {
        char text[UuLineCapacity];
        UuEncodeLine(reinterpret_cast<const uint8_t *>(block.constData()) + 45 * i, 45, text, &checksum);
        lines += text;
    }
    // A checksum one too high makes the simulator ask for the group again; the same lines with the
    // right sum are then accepted.
    QCOMPARE(isp.feed(lines + line(QByteArray::number(checksum + 1))), QByteArray("RESEND\r\n"));
    QCOMPARE(isp.feed(lines + line(QByteArray::number(checksum))), QByteArray("OK\r\n"));
    // A count of 300 is refused, so 1024 is copied to cover the 900 received bytes; only those 900
    // are compared.
    QCOMPARE(isp.feed(line("U 23130") + line("P 0 0") + line("C 0 268435968 1024")), QByteArray("0\r\n0\r\n0\r\n"));
    QCOMPARE(isp.flash().left(900), block);
}

void TestIspBootloader::programmingAndsBits()
{
    IspBootloader isp;
    synchronise(isp);
    QCOMPARE(isp.feed(line("U 23130")), QByteArray("0\r\n"));
    // Copying into flash without an erase can only clear bits: 0x0F and then 0xF3 leaves 0x0F &
    // 0xF3 = 0x03.
    for (const char value : {char(0x0F), char(0xF3)}) {
        QCOMPARE(isp.feed(line("W 268435968 256")), QByteArray("0\r\n"));
        QCOMPARE(sendBlock(isp, QByteArray(256, value)), QList<QByteArray>{"OK\r\n"});
        QCOMPARE(isp.feed(line("P 1 1") + line("C 4096 268435968 256")), QByteArray("0\r\n0\r\n"));
    }
    QCOMPARE(isp.flash().mid(4096, 256), QByteArray(256, char(0x03)));
    // Erasing restores 0xFF.
    QCOMPARE(isp.feed(line("P 1 1") + line("E 1 1")), QByteArray("0\r\n0\r\n"));
    QCOMPARE(isp.flash().mid(4096, 256), QByteArray(256, char(0xFF)));
}

void TestIspBootloader::resetLocksAgainAndKeepsFlash()
{
    IspBootloader isp;
    synchronise(isp);
    QCOMPARE(isp.feed(line("U 23130")), QByteArray("0\r\n"));
    QCOMPARE(isp.feed(line("W 268435968 256")), QByteArray("0\r\n"));
    QCOMPARE(sendBlock(isp, QByteArray(256, 'v')), QList<QByteArray>{"OK\r\n"});
    QCOMPARE(isp.feed(line("P 0 0") + line("C 0 268435968 256")), QByteArray("0\r\n0\r\n"));
    // Prepared before the reset; the E that answers 9 after unlocking below shows the reset
    // dropped this preparation.
    QCOMPARE(isp.feed(line("P 0 0")), QByteArray("0\r\n"));

    // After reset the simulator is unsynchronised and locked again with the echo on, yet flash
    // keeps what was copied.
    isp.reset();
    QCOMPARE(isp.feed(line("J")), QByteArray());
    QCOMPARE(isp.feed("?"), QByteArray("Synchronized\r\n"));
    QCOMPARE(isp.feed("Synchronized\r\n12000\r\nE 0 0\r\n"),
             QByteArray("Synchronized\r\nOK\r\n12000\r\nOK\r\nE 0 0\r\n15\r\n"));
    QCOMPARE(isp.feed("U 23130\r\nE 0 0\r\n"), QByteArray("U 23130\r\n0\r\nE 0 0\r\n9\r\n"));
    QCOMPARE(isp.flash().left(256), QByteArray(256, 'v'));
}

void TestIspBootloader::goLeavesBootloader()
{
    IspBootloader isp;
    synchronise(isp);
    QVERIFY(!isp.userCodeStarted());
    QCOMPARE(isp.feed(line("U 23130") + line("G 0 T")), QByteArray("0\r\n0\r\n"));
    QVERIFY(isp.userCodeStarted());
    // Once user code has started, the simulator answers nothing, not even '?', until a reset.
    QCOMPARE(isp.feed(line("J") + "?"), QByteArray());
    isp.reset();
    QCOMPARE(isp.feed("?"), QByteArray("Synchronized\r\n"));
}

void TestIspBootloader::faultResend()
{
    IspBootloader isp;
    IspFaults faults;
    // Per the expected answers, the second block's third checksum is answered RESEND once.
    // sendBlock sends that group again, and the block still lands whole.
    faults.resendBlock = 2;
    faults.resendChecksum = 3;
    isp.setFaults(faults);
    synchronise(isp);
    const QByteArray block = randomBytes(3, BlockSize);
    QCOMPARE(isp.feed(line("W 268435968 4096")), QByteArray("0\r\n"));
    QCOMPARE(sendBlock(isp, block), FullBlockAnswers);
    QCOMPARE(isp.feed(line("W 268435968 4096")), QByteArray("0\r\n"));
    const QList<QByteArray> answers = sendBlock(isp, block);
    QCOMPARE(answers, (QList<QByteArray>{"OK\r\n", "OK\r\n", "RESEND\r\n", "OK\r\n", "OK\r\n", "OK\r\n"}));
    QCOMPARE(isp.feed(line("U 23130") + line("P 0 0") + line("C 0 268435968 4096")), QByteArray("0\r\n0\r\n0\r\n"));
    QCOMPARE(isp.flash().left(BlockSize), block);
    // The fault is spent: the next block goes through.
    QCOMPARE(isp.feed(line("W 268435968 4096")), QByteArray("0\r\n"));
    QCOMPARE(sendBlock(isp, block), FullBlockAnswers);
}

void TestIspBootloader::faultErrorCode()
{
    IspBootloader isp;
    IspFaults faults;
    // The second C answers 19 and leaves flash as it was; the first and third copies succeed.
    faults.errorCommand = 'C';
    faults.errorOccurrence = 2;
    faults.errorCode = 19;
    isp.setFaults(faults);
    synchronise(isp);
    QCOMPARE(isp.feed(line("U 23130") + line("W 268435968 256")), QByteArray("0\r\n0\r\n"));
    QCOMPARE(sendBlock(isp, QByteArray(256, '\0')), QList<QByteArray>{"OK\r\n"});
    QCOMPARE(isp.feed(line("P 0 0") + line("C 0 268435968 256")), QByteArray("0\r\n0\r\n"));
    QCOMPARE(isp.feed(line("P 0 0") + line("C 256 268435968 256")), QByteArray("0\r\n19\r\n"));
    QCOMPARE(isp.flash().mid(256, 256), QByteArray(256, char(0xFF)));
    // No new P before this C: the failed copy did not use up the preparation.
    QCOMPARE(isp.feed(line("C 256 268435968 256")), QByteArray("0\r\n"));
    QCOMPARE(isp.flash().left(512), QByteArray(512, '\0'));
}

void TestIspBootloader::faultSilenceMidBlock()
{
    IspBootloader isp;
    IspFaults faults;
    // During the first block the simulator falls silent at its tenth line and stays so, so all
    // five checksums get empty answers.
    faults.silenceBlock = 1;
    faults.silenceLine = 10;
    isp.setFaults(faults);
    synchronise(isp);
    QCOMPARE(isp.feed(line("W 268435968 4096")), QByteArray("0\r\n"));
    const QList<QByteArray> answers = sendBlock(isp, randomBytes(5, BlockSize));
    QCOMPARE(answers, QList<QByteArray>(5, QByteArray()));
    QCOMPARE(isp.feed(line("J")), QByteArray());
    // A reset revives it and the fault is spent.
    isp.reset();
    // The silence is spent after one reset, and the block that follows gets every answer.
    synchronise(isp);
    QCOMPARE(isp.feed(line("W 268435968 4096")), QByteArray("0\r\n"));
    QCOMPARE(sendBlock(isp, randomBytes(5, BlockSize)), FullBlockAnswers);
}

void TestIspBootloader::faultSilenceFromStart()
{
    IspBootloader isp;
    IspFaults faults;
    // Silence from byte 0 means nothing is answered, not even the handshake, until the reset
    // below.
    faults.silenceAfterBytes = 0;
    isp.setFaults(faults);
    QCOMPARE(isp.feed("?"), QByteArray());
    QCOMPARE(isp.feed("?Synchronized\r\n"), QByteArray());
    isp.reset();
    QCOMPARE(isp.feed("?"), QByteArray("Synchronized\r\n"));

    // Silence after the synchronisation: the crystal line is answered, the echo-off line is not.
    faults.silenceAfterBytes = qsizetype(QByteArray("?Synchronized\r\n12000\r\n").size());
    // The reset after setFaults lets the handshake start over. The 22 bytes fed after it are
    // answered, and A 0, which falls past them, is not.
    isp.setFaults(faults);
    isp.reset();
    QCOMPARE(isp.feed("?Synchronized\r\n12000\r\n"),
             QByteArray("Synchronized\r\nSynchronized\r\nOK\r\n12000\r\nOK\r\n"));
    QCOMPARE(isp.feed("A 0\r\n"), QByteArray());
}

QTEST_GUILESS_MAIN(TestIspBootloader)
#include "tst_ispbootloader.moc"
