// The programming procedure against the in-process simulated tester and its ISP bootloader, on the
// virtual clock.
#include "core/eventpump.h"
#include "firmware/firmwareprogress.h"
#include "firmware/firmwareresult.h"
#include "firmware/firmwareupdate.h"
#include "firmware/flashsectors.h"
#include "firmware/scopedfirmwareprogress.h"
#include "hexfilewriter.h"
#include "sim/simulatedtesterdriver.h"
#include "tester/bootloaderport.h"
#include "tester/testerport.h"

#include <QRegularExpression>
#include <QtTest>

// Registers IspFaults with the meta-type system so the data tables can hold it in a column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(IspFaults)

namespace {
// Size of the buffer handed to ReadTesterLine when waiting for the tester firmware's reply.
constexpr int LineSize = 128;
// The RAM address, in decimal, that the host is expected to name in every W and C command, where
// each 4096-byte block is staged before it is copied to flash.
const QByteArray RamBuffer = "268435968";

// Sums the first eight little-endian 32-bit words with unsigned wrap-around. The image must hold
// at least 32 bytes. After the procedure has written the user-code word at offset 20, a programmed
// image starting at 0 sums to 0.
quint32 wordSum(const QByteArray &image)
{
    quint32 sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += qFromLittleEndian<quint32>(image.constData() + 4 * i);
    return sum;
}

// The command lines the host sent (a capital letter and decimal numbers), in order.
QList<QByteArray> commandLines(const QByteArray &sent)
{
    // Built once; a capital letter followed by any number of space-separated decimal numbers. This
    // keeps "A 0" and "W 268435968 4096" but drops the "?" probe, bare numbers such as "12000" or
    // checksums, and the encoded data lines.
    static const QRegularExpression command(QStringLiteral("^[A-Z]( \\d+)*$"));
    QList<QByteArray> lines;
    for (const QByteArray &line : sent.split('\n')) {
        // The stream is split on line feeds only, so the carriage return of each CRLF line is
        // removed before matching.
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        if (command.match(QString::fromLatin1(text)).hasMatch())
            lines.append(text);
    }
    return lines;
}

// The simulated bootloader refuses one use of a command with the given code. Occurrences count
// from 1 over every use of that command, so errorOn('P', 3, 7) hits the second block's prepare,
// because the first P prepares the erase range.
IspFaults errorOn(char command, int occurrence, int code)
{
    IspFaults faults;
    faults.errorCommand = command;
    faults.errorOccurrence = occurrence;
    faults.errorCode = code;
    return faults;
}

// Makes the bootloader answer RESEND at the given checksum of the given block, both counted from
// 1. Each block carries five checksums, so resendAt(3, 5) leaves two blocks programmed.
IspFaults resendAt(int block, int checksum)
{
    IspFaults faults;
    faults.resendBlock = block;
    faults.resendChecksum = checksum;
    return faults;
}

// The bootloader goes silent after the given number of bytes; 0 means it never answers the "?"
// probe.
IspFaults silentAfterBytes(qint64 bytes)
{
    IspFaults faults;
    faults.silenceAfterBytes = bytes;
    return faults;
}

// The bootloader goes silent at a data line within a block, both counted from 1; silentAtLine(2,
// 10) lets exactly one block finish.
IspFaults silentAtLine(int block, int line)
{
    IspFaults faults;
    faults.silenceBlock = block;
    faults.silenceLine = line;
    return faults;
}

// Never stops sending: a line that is not what anyone waits for.
class BabblingPeer : public BytePeer
{
public:
    // Input is discarded. Every take returns 64 'x' bytes with no line end, and the peer reports
    // itself as due at 0, so a reader waiting for a line never gets one while bytes keep arriving.
    void receive(const QByteArray &, qint64) override {}
    QByteArray take(qint64) override { return QByteArray(64, 'x'); }
    qint64 nextDueMs() const override { return 0; }
};
} // namespace

// Each test runs the update on the virtual clock against a freshly built simulated tester. The
// status and block callbacks record everything the procedure reports, so the tests can compare
// texts, repaint flags and virtual times.
class TestFirmwareUpdate : public QObject
{
    Q_OBJECT

private:
    // The virtual clock. It is replaced in init, so elapsed times are measured within one test.
    VirtualEventPump m_pump;
    // Installs m_pump for the current test; it is dropped in cleanup.
    std::unique_ptr<ScopedEventPump> m_scopedPump;
    // The simulated tester and bootloader; the port functions reach it through setFtdiDriver.
    std::unique_ptr<SimulatedTesterDriver> m_driver;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Its callbacks are set in init and installed through m_scopedProgress.
    FirmwareProgress m_progress;
    std::unique_ptr<ScopedFirmwareProgress> m_scopedProgress;
    // These three lists run in parallel: one entry per status call holds its text, its repaint
    // flag and the virtual time it was sent.
    QStringList m_statuses;
    QList<bool> m_repaints;
    QList<qint64> m_statusTimes;
    // One {done, total, msLeft} triple for each block report.
    QList<QList<qint64>> m_blocks;
    // Numbers the generated hex files so that several files in one test never share a name.
    int m_files = 0;

    // The tester's own firmware is asked into its bootloader, as the panel does before programming.
    void startTester(const IspFaults &faults = IspFaults())
    {
        // The empty scenario with a fixed date must parse, since the result is dereferenced
        // unchecked. Only the bootloader faults are then changed.
        Scenario scenario = *parseScenario("{}", QDate(2024, 6, 1), nullptr);
        scenario.bootloaderFaults = faults;
        m_driver = std::make_unique<SimulatedTesterDriver>(scenario);
        setFtdiDriver(m_driver.get());
        QCOMPARE(OpenTesterPort(), 0);
        // The tester firmware has to answer with a line before the port is closed; otherwise the
        // test fails here.
        WriteTesterText(">9999\n");
        char line[LineSize];
        QVERIFY(ReadTesterLine(line, LineSize, 10) > 0);
        CloseTesterPort();
        // Forgets this exchange, so that received() later holds only what the update procedure
        // sent. The "nothing is sent" tests depend on this.
        m_driver->clearReceived();
    }

    QByteArray hexFile(quint32 base, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(QStringLiteral("raz_idu_%1.hex").arg(++m_files));
        // An empty result means the file could not be written. encodeName gives the local 8-bit
        // path the C-string API expects.
        if (!writeHexFile(path, base, bytes))
            return QByteArray();
        return QFile::encodeName(path);
    }

    // The simulated bootloader's flash contents, as left by the last run.
    QByteArray flash() const { return m_driver->bootloader()->bootloader().flash(); }
    // One "Programming FLASH" status is reported per block, so counting them gives the number of
    // blocks copied.
    int programmedBlocks() const { return m_statuses.filter(QStringLiteral("Programming FLASH ")).size(); }

private slots:
    void init()
    {
        m_pump = VirtualEventPump();
        m_scopedPump = std::make_unique<ScopedEventPump>(&m_pump);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_statuses.clear();
        m_repaints.clear();
        m_statusTimes.clear();
        m_blocks.clear();
        // Records each status with the virtual time it arrived, so the tests can check the fixed
        // waits.
        m_progress.status = [this](const char *text, bool repaintNow) {
            m_statuses.append(QString::fromLatin1(text));
            m_repaints.append(repaintNow);
            m_statusTimes.append(m_pump.elapsedMs());
        };
        m_progress.blocks = [this](int done, int total, qint64 msLeft) { m_blocks.append({done, total, msLeft}); };
        m_scopedProgress = std::make_unique<ScopedFirmwareProgress>(&m_progress);
    }

    void cleanup()
    {
        // Both ports are closed while the driver still exists. The driver is then uninstalled
        // before it is destroyed, so no port call can reach a freed driver.
        CloseBootloaderPort();
        CloseTesterPort();
        m_scopedProgress.reset();
        setFtdiDriver(nullptr);
        m_driver.reset();
        m_scopedPump.reset();
        m_dir.reset();
    }

    // Columns: the file's base address and size, the "first last" sector range sent to P and E,
    // the address of the first 4096-byte block, the block count, and the final status. That status
    // reads as the end of the last block against the highest data address.
    void programsTheImage_data()
    {
        QTest::addColumn<quint32>("base");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("sectors");
        QTest::addColumn<quint32>("firstBlock");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QString>("lastStatus");

        QTest::newRow("0x0000-0x7FFF") << 0u << 0x8000 << QByteArray("0 7") << 0u << 8
                                       << "Programming FLASH 32768 of 32767";
        QTest::newRow("ends at 0x1FFF") << 0u << 0x2000 << QByteArray("0 1") << 0u << 2
                                        << "Programming FLASH 8192 of 8191";
        // Worked row: data runs from 0x10010 to 0x1040F (66575). Its one block starts at 0x10000,
        // aligned down to 4096, and ends before 0x11000 (69632).
        QTest::newRow("starts at 0x10010")
            << 0x10010u << 0x400 << QByteArray("16 16") << 0x10000u << 1 << "Programming FLASH 69632 of 66575";
        QTest::newRow("across the large sectors")
            << 0xF000u << 0x4000 << QByteArray("15 16") << 0xF000u << 4 << "Programming FLASH 77824 of 77823";
        // The sixteen bytes end at the flash's last address, 524287, inside the single block at
        // 0x7F000.
        QTest::newRow("last bytes of the flash")
            << 0x7FFF0u << 16 << QByteArray("29 29") << 0x7F000u << 1 << "Programming FLASH 524288 of 524287";
    }

    void programsTheImage()
    {
        QFETCH(quint32, base);
        QFETCH(int, size);
        QFETCH(QByteArray, sectors);
        QFETCH(quint32, firstBlock);
        QFETCH(int, blocks);
        QFETCH(QString, lastStatus);

        startTester();
        // The seed depends on base and size, so every row programs different data.
        const QByteArray bytes = randomBytes(size, base + quint32(size));
        const QByteArray file = hexFile(base, bytes);
        QCOMPARE(UpdateFirmwareFromFile(file.constData()), int(FirmwareProgrammed));

        const QByteArray sent = m_driver->received();
        // The session must open with the sync handshake and the crystal-frequency line, then
        // echo-off (A 0) and unlock (U 23130). Next comes one prepare and one erase of the whole
        // sector range, before any block.
        QVERIFY2(
            sent.startsWith("?Synchronized\r\n12000\r\nA 0\r\nU 23130\r\nP " + sectors + "\r\nE " + sectors + "\r\n"),
            sent.left(80).constData());
        QList<QByteArray> expected{"A 0", "U 23130", "P " + sectors, "E " + sectors};
        // Each block is written to RAM, then its own sector is prepared, then the block is copied
        // from RAM to its flash address. Blocks follow one another every 4096 bytes.
        for (quint32 block = firstBlock; block < firstBlock + quint32(blocks) * 4096; block += 4096) {
            const QByteArray sector = QByteArray::number(SectorOfAddress(block));
            expected << "W " + RamBuffer + " 4096"
                     << "P " + sector + " " + sector << "C " + QByteArray::number(block) + " " + RamBuffer + " 4096";
        }
        QCOMPARE(commandLines(sent), expected);
        QCOMPARE(programmedBlocks(), blocks);
        QCOMPARE(m_statuses.last(), lastStatus);

        const QByteArray image = flashImage(base, bytes);
        const QByteArray programmed = flash();
        // From address 0 only the word at bytes 20–23 may differ from the file, and it has been
        // chosen so that the first eight words sum to 0.
        if (base == 0) {
            QCOMPARE(wordSum(programmed), 0u);
            QCOMPARE(programmed.left(20), image.left(20));
            QCOMPARE(programmed.mid(24), image.mid(24));
        } else {
            // Blocks start below the data with 0xFF, and the user-code word stays as the file leaves it.
            QCOMPARE(programmed, image);
        }

        // Closed, and the microcontroller restarted into its new code.
        QCOMPARE(m_driver->openDevices(), 0);
        // Success ends with RTS dropped and DTR set. A failure leaves both set, as
        // bootloaderFaults checks.
        QVERIFY(!m_driver->lineSettings().rts);
        QVERIFY(m_driver->lineSettings().dtr);
        QVERIFY(m_driver->bootloader()->runningUserCode());
    }

    void blockTravelsAsNinetyTwoLines()
    {
        startTester();
        // 4096 bytes at 0x3000 fill exactly one block, in sector 3.
        QCOMPARE(UpdateFirmwareFromFile(hexFile(0x3000, randomBytes(4096, 7)).constData()), int(FirmwareProgrammed));
        const QByteArray sent = m_driver->received();
        const int start = sent.indexOf("W " + RamBuffer + " 4096\r\n");
        // The block's data ends where its prepare, "P 3 3", begins.
        const int end = sent.indexOf("P 3 3\r\n", start);
        QVERIFY(start > 0 && end > start);
        QList<QByteArray> lines = sent.mid(start, end - start).split('\n');
        lines.removeFirst(); // the W command
        lines.removeLast();  // empty after the last line feed
        QString shape;
        // Classes: 's' is a line of digits only (a checksum), 'u' is a full 62-byte data line with
        // its CR, '1' is the 6-byte last line, and '?' is anything else.
        for (const QByteArray &line : lines)
            shape += QRegularExpression(QStringLiteral("^\\d+\\r$")).match(QString::fromLatin1(line)).hasMatch()
                         ? QLatin1Char('s')
                         : QLatin1Char(line.size() == 62  ? 'u'
                                       : line.size() == 6 ? '1'
                                                          : '?');
        const QString twenty(20, QLatin1Char('u'));
        // That makes 91 full lines and one short one, with a checksum after every twentieth data
        // line and after the last, so five checksums per block.
        QCOMPARE(shape,
                 twenty + "s" + twenty + "s" + twenty + "s" + twenty + "s" + QString(11, QLatin1Char('u')) + "1s");
    }

    void userCodeWord_data()
    {
        QTest::addColumn<quint32>("base");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("madeValid");

        // Random words from 0 almost surely do not sum to 0, so the procedure must rewrite the
        // sixth word.
        QTest::newRow("from 0: the sixth word makes the sum 0") << 0u << randomBytes(64, 1) << true;
        QByteArray balanced = randomBytes(64, 2);
        quint32 others = 0;
        for (int i = 0; i < 8; ++i)
            others += i == 5 ? 0 : qFromLittleEndian<quint32>(balanced.constData() + 4 * i);
        // 0u - others wraps modulo 2^32 and gives the sixth word that brings the sum of all eight
        // to 0.
        qToLittleEndian<quint32>(0u - others, balanced.data() + 20);
        QTest::newRow("words already summing to 0 are kept") << 0u << balanced << false;
        // An image of exactly 32 bytes is programmed as the file leaves it.
        QTest::newRow("32 bytes only: untouched") << 0u << randomBytes(32, 3) << false;
        // Data that does not start at 0 leaves the word as it is.
        QTest::newRow("starting at 16: untouched") << 16u << randomBytes(64, 4) << false;
    }

    void userCodeWord()
    {
        QFETCH(quint32, base);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, madeValid);

        startTester();
        QCOMPARE(UpdateFirmwareFromFile(hexFile(base, bytes).constData()), int(FirmwareProgrammed));
        const QByteArray image = flashImage(base, bytes);
        // Only the first block holds the eight words, so only it is compared.
        const QByteArray programmed = flash().left(4096);
        if (!madeValid) {
            QCOMPARE(programmed, image.left(4096));
            return;
        }
        // Guards the test: the file's own words must not already sum to 0, or a rewrite could not
        // be seen.
        QVERIFY(wordSum(image) != 0);
        QCOMPARE(wordSum(programmed), 0u);
        QCOMPARE(programmed.left(20), image.left(20));
        // Everything around bytes 20–23 is unchanged, up to the end of the first block.
        QCOMPARE(programmed.mid(24), image.mid(24, 4096 - 24));
    }

    // blocksProgrammed counts the blocks copied before the failure. Each row is traced over the 8
    // blocks of a 0x8000-byte image from 0.
    void bootloaderFaults_data()
    {
        QTest::addColumn<IspFaults>("faults");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("blocksProgrammed");

        QTest::newRow("no answer to ?") << silentAfterBytes(0) << int(FirmwareSyncFailed) << 0;
        QTest::newRow("silent at the crystal frequency") << silentAfterBytes(15) << int(FirmwareSyncFailed) << 0;
        QTest::newRow("echo-off refused") << errorOn('A', 1, 1) << int(FirmwareSyncFailed) << 0;
        QTest::newRow("unlock refused") << errorOn('U', 1, 16) << int(FirmwareSyncFailed) << 0;
        QTest::newRow("prepare of the range refused") << errorOn('P', 1, 7) << int(FirmwareEraseFailed) << 0;
        QTest::newRow("erase refused") << errorOn('E', 1, 9) << int(FirmwareEraseFailed) << 0;
        QTest::newRow("write to RAM refused") << errorOn('W', 1, 14) << int(FirmwareRamWriteFailed) << 0;
        QTest::newRow("RESEND at the first checksum") << resendAt(1, 1) << int(FirmwareRamWriteFailed) << 0;
        QTest::newRow("RESEND at the last checksum of block 3") << resendAt(3, 5) << int(FirmwareRamWriteFailed) << 2;
        QTest::newRow("silence mid-block") << silentAtLine(2, 10) << int(FirmwareRamWriteFailed) << 1;
        // The first P prepares the erase range, so the third P is block 2's and one block is
        // already done.
        QTest::newRow("prepare of block 2 refused") << errorOn('P', 3, 7) << int(FirmwareCopyFailed) << 1;
        QTest::newRow("copy refused") << errorOn('C', 1, 9) << int(FirmwareCopyFailed) << 0;
        // The fourth copy fails, after three blocks have been copied.
        QTest::newRow("code read protection at block 4") << errorOn('C', 4, 19) << int(FirmwareCopyFailed) << 3;
    }

    void bootloaderFaults()
    {
        QFETCH(IspFaults, faults);
        QFETCH(int, result);
        QFETCH(int, blocksProgrammed);

        startTester(faults);
        // 0x8000 bytes from 0 are eight blocks in sectors 0 to 7.
        QCOMPARE(UpdateFirmwareFromFile(hexFile(0, randomBytes(0x8000, 9)).constData()), result);
        QCOMPARE(programmedBlocks(), blocksProgrammed);
        QCOMPARE(m_driver->openDevices(), 0);
        // A failure leaves the lines as they were: the microcontroller stays in its bootloader.
        QVERIFY(m_driver->lineSettings().rts);
        QVERIFY(m_driver->lineSettings().dtr);
        // Nothing is tried again after a failure.
        if (result == FirmwareRamWriteFailed && blocksProgrammed == 0)
            QCOMPARE(m_driver->received().count("W " + RamBuffer), 1);
    }

    void waitsAreTheFixedOnes_data()
    {
        QTest::addColumn<IspFaults>("faults");
        // The virtual time from the "Synching" status to the procedure's return.
        QTest::addColumn<qint64>("fromSynchingMs");

        // The simulated bootloader answers at once, so only the fixed waits and the read timeout count.
        QTest::newRow("programmed: erase wait and restart") << IspFaults() << qint64(2000 + 100);
        // With no reply to the probe, only one read timeout passes before the procedure gives up.
        QTest::newRow("no answer to ?: one read timeout") << silentAfterBytes(0) << qint64(1000);
        QTest::newRow("RESEND: skipped, then one read timeout") << resendAt(1, 1) << qint64(2000 + 1000);
    }

    void waitsAreTheFixedOnes()
    {
        QFETCH(IspFaults, faults);
        QFETCH(qint64, fromSynchingMs);

        startTester(faults);
        const QByteArray file = hexFile(0, randomBytes(0x2000, 5));
        const qint64 start = m_pump.elapsedMs();
        UpdateFirmwareFromFile(file.constData());
        QCOMPARE(m_statuses.mid(0, 2), QStringList({"Resetting MCU to bootloader ...", "Synching baud rate ..."}));
        // The reset takes two fixed waits, 300 ms and 500 ms, before the sync status is reported.
        QCOMPARE(m_statusTimes.at(1) - start, qint64(300 + 500));
        QCOMPARE(m_pump.elapsedMs() - m_statusTimes.at(1), fromSynchingMs);
    }

    void pressingUpdateAgainAfterAFailureSucceeds()
    {
        // The first run fails at block 2's third checksum of the 0x4000-byte image.
        startTester(resendAt(2, 3));
        const QByteArray bytes = randomBytes(0x4000, 11);
        const QByteArray file = hexFile(0x4000, bytes);
        QCOMPARE(UpdateFirmwareFromFile(file.constData()), int(FirmwareRamWriteFailed));
        // The reset lines start the bootloader afresh; no ">9999" is needed.
        QCOMPARE(UpdateFirmwareFromFile(file.constData()), int(FirmwareProgrammed));
        // The second call, with the same simulator and faults, leaves the whole image in flash.
        QCOMPARE(flash(), flashImage(0x4000, bytes));
    }

    void reportsProgress()
    {
        startTester();
        // 0x2000 bytes from 0 are two blocks, so two programming statuses follow the erase.
        QCOMPARE(UpdateFirmwareFromFile(hexFile(0, randomBytes(0x2000, 3)).constData()), int(FirmwareProgrammed));
        QCOMPARE(m_statuses,
                 QStringList({"Resetting MCU to bootloader ...", "Synching baud rate ...", "Erasing FLASH ...",
                              "Programming FLASH 4096 of 8191", "Programming FLASH 8192 of 8191"}));
        // The erase status shows at the next message processing, the others at once.
        QCOMPARE(m_repaints, QList<bool>({true, true, false, true, true}));
        QCOMPARE(m_blocks.size(), 3);
        // Before any block, msLeft is -1 because there is nothing to estimate from.
        QCOMPARE(m_blocks.at(0), QList<qint64>({0, 2, -1}));
        // The middle estimate depends on elapsed virtual time, so only done and total are checked.
        QCOMPARE(m_blocks.at(1).mid(0, 2), QList<qint64>({1, 2}));
        QCOMPARE(m_blocks.at(2), QList<qint64>({2, 2, 0}));
    }

    void windowIsServicedAfterEveryBlock()
    {
        startTester();
        QStringList seenByWindow;
        // Runs each time the pump processes messages and records the latest status the window has
        // not yet seen.
        m_pump.onProcessEvents = [&] {
            if (!m_statuses.isEmpty() && !seenByWindow.contains(m_statuses.last()))
                seenByWindow.append(m_statuses.last());
        };
        QCOMPARE(UpdateFirmwareFromFile(hexFile(0, randomBytes(0x4000, 13)).constData()), int(FirmwareProgrammed));
        m_pump.onProcessEvents = nullptr;
        // The reset status is painted at once; the fixed waits after it do not service the window.
        QCOMPARE(seenByWindow, m_statuses.mid(1));
    }

    void refusedBeforeAnythingIsSent_data()
    {
        // An empty content means no file is written, so the path does not exist.
        QTest::addColumn<QByteArray>("content"); // empty: the file does not exist
        QTest::addColumn<int>("result");

        QTest::newRow("missing file") << QByteArray() << int(FirmwareFileUnreadable);
        // This is the same data record as in "no end record" but with a checksum byte that does
        // not match.
        QTest::newRow("wrong record checksum")
            << QByteArray(":0400000001020304F1\r\n:00000001FF\r\n") << int(FirmwareFileCorrupt);
        QTest::newRow("no end record") << QByteArray(":0400000001020304F2\r\n") << int(FirmwareFileCorrupt);
        QTest::newRow("end record only") << QByteArray(":00000001FF\r\n") << int(FirmwareFileCorrupt);
        // A type 04 record moves the only data beyond the flash, so no byte lands in it.
        QTest::newRow("data only beyond the flash")
            << QByteArray(":020000040008F2\r\n:0400000001020304F2\r\n:00000001FF\r\n") << int(FirmwareFileCorrupt);
    }

    void refusedBeforeAnythingIsSent()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, result);

        startTester();
        const QString path = m_dir->filePath(QStringLiteral("raz_idu.hex"));
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // An unchanged count of open requests proves the procedure refused before opening the
        // bootloader port.
        const int opensBefore = m_driver->openRequests().size();
        QCOMPARE(UpdateFirmwareFromFile(QFile::encodeName(path).constData()), result);
        QCOMPARE(m_driver->openRequests().size(), opensBefore);
        QVERIFY(m_driver->received().isEmpty());
        QVERIFY(m_statuses.isEmpty());
    }

    void withoutAnImageNothingIsSent()
    {
        startTester();
        // Called without an image, it refuses before anything is sent.
        QCOMPARE(ProgramFirmwareImage(), int(FirmwareFileCorrupt));
        QVERIFY(m_driver->received().isEmpty());
    }

    // An image the caller holds goes to the flash as it is, again and again, and is left as it was.
    void programsAHeldImageRepeatedly()
    {
        const QByteArray bytes = randomBytes(0x1800, 5);
        // 0x2400 to 0x3BFF spans the blocks at 0x2000 and 0x3000. The base is not 0, so the
        // user-code word is not touched.
        const QByteArray image = flashImage(0x2400, bytes);
        const auto *data = reinterpret_cast<const uint8_t *>(image.constData());
        for (int round = 0; round < 2; ++round) {
            // Each round starts a fresh simulator, so the W count and the flash are per round.
            startTester();
            QCOMPARE(ProgramFirmwareImage(data, 0x2400, 0x2400 + 0x1800 - 1), int(FirmwareProgrammed));
            QCOMPARE(flash(), image);
            QCOMPARE(commandLines(m_driver->received()).count("W " + RamBuffer + " 4096"), 2);
        }
        // The caller's buffer is compared with a freshly built image, so any write into it would
        // show.
        QCOMPARE(image, flashImage(0x2400, bytes));
    }

    void heldImageRefused_data()
    {
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<quint32>("lowest");
        QTest::addColumn<quint32>("highest");

        // A null image pointer with an otherwise valid range.
        QTest::newRow("no image") << false << 0u << 0x0Fu;
        // lowest above highest is the empty range.
        QTest::newRow("no data") << true << 0xFFFFFFFFu << 0u;
        // 0x80000 is one past the flash's last address, 0x7FFFF.
        QTest::newRow("past the flash") << true << 0x7FFF0u << 0x80000u;
    }

    void heldImageRefused()
    {
        QFETCH(bool, withImage);
        QFETCH(quint32, lowest);
        QFETCH(quint32, highest);

        startTester();
        const QByteArray image = flashImage(0, randomBytes(16, 3));
        const auto *data = withImage ? reinterpret_cast<const uint8_t *>(image.constData()) : nullptr;
        QCOMPARE(ProgramFirmwareImage(data, lowest, highest), int(FirmwareFileCorrupt));
        QVERIFY(m_driver->received().isEmpty());
        QVERIFY(m_statuses.isEmpty());
    }

    void bootloaderPortCannotBeOpened()
    {
        startTester();
        // Only the bootloader port fails to open. The procedure returns before sending anything or
        // reporting any status.
        m_driver->injectFailure(SimulatedTesterDriver::Failure::Open);
        QCOMPARE(UpdateFirmwareFromFile(hexFile(0, randomBytes(64, 1)).constData()), int(FirmwarePortFailed));
        QVERIFY(m_driver->received().isEmpty());
        QVERIFY(m_statuses.isEmpty());
    }

    void endlessNoiseEndsTheWait()
    {
        startTester();
        // Replaces the bootloader with a peer that floods the line. The read must still end by its
        // timeout, giving a sync failure with the port closed.
        m_driver->setPeer(std::make_unique<BabblingPeer>());
        QCOMPARE(UpdateFirmwareFromFile(hexFile(0, randomBytes(64, 1)).constData()), int(FirmwareSyncFailed));
        QCOMPARE(m_driver->openDevices(), 0);
    }

    void timeLeft_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<qint64>("msLeft");

        // No block done gives -1, whatever the elapsed time.
        QTest::newRow("before the first block") << qint64(5000) << 0 << 16 << qint64(-1);
        // The estimate is elapsed / done × blocks left: 3000 / 1 × 3 = 9000.
        QTest::newRow("one of four at 3 s a block") << qint64(3000) << 1 << 4 << qint64(9000);
        // 24000 / 8 × 8 = 24000.
        QTest::newRow("half way") << qint64(24000) << 8 << 16 << qint64(24000);
        QTest::newRow("done") << qint64(48000) << 16 << 16 << qint64(0);
        // done above total also gives -1.
        QTest::newRow("more done than there are") << qint64(1000) << 5 << 4 << qint64(-1);
    }

    void timeLeft()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(qint64, msLeft);
        QCOMPARE(firmwareMsLeft(elapsedMs, done, total), msLeft);
    }
};

QTEST_GUILESS_MAIN(TestFirmwareUpdate)
#include "tst_firmwareupdate.moc"
