/*
 * Tests UuEncodeLine, which turns one line's worth of bytes into a uuencoded line ending in CRLF
 * and adds the real (unpadded) bytes to a running checksum. Fixed rows pin exact lines and sums,
 * refused counts must leave both the buffer and the sum untouched, and every length from 1 to 45
 * is compared against Python's binascii.b2a_uu with backticks turned off, which encodes a zero
 * sextet as a space like ours.
 */
#include "firmware/uuencode.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Wraps the returned length into a QByteArray; when the caller passes no checksum a local scratch
// sum is used, so UuEncodeLine never receives a null sum pointer.
QByteArray encode(const QByteArray &bytes, uint32_t *checksum = nullptr)
{
    char line[UuLineCapacity];
    uint32_t unused = 0;
    const int length = UuEncodeLine(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()), line,
                                    checksum ? checksum : &unused);
    return QByteArray(line, length);
}

} // namespace

class TestUuEncode : public QObject
{
    Q_OBJECT

private slots:
    void encodesLine_data();
    void encodesLine();
    void refusesCount_data();
    void refusesCount();
    void matchesPythonBinascii();
};

void TestUuEncode::encodesLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<uint>("checksum"); // starting from 1000

    // 0xFF plus two padding zeros gives the sextets 63, 48, 0, 0, so "_P  ", after the count
    // character '!' (32 + 1); only the 255 reaches the sum.
    QTest::newRow("one byte") << QByteArray::fromHex("FF") << QByteArray("!_P  \r\n") << 1000u + 255;
    QTest::newRow("zero bytes are spaces") << QByteArray(3, '\0') << QByteArray("#    \r\n") << 1000u;
    // 0x43 0x61 0x74 splits into the sextets 16, 54, 5, 52, each plus 32 giving "0V%T", with '#'
    // (32 + 3) as the count.
    QTest::newRow("Cat") << QByteArray("Cat") << QByteArray("#0V%T\r\n") << 1000u + 'C' + 'a' + 't';
    // Padding bytes are encoded but not counted in the checksum.
    QTest::newRow("four bytes") << QByteArray::fromHex("01020304") << QByteArray("$ 0(#!   \r\n") << 1000u + 10;
    // A full line: 'M' is 32 + 45, and 45 bytes make 15 groups of four characters, 60 in all, each
    // sextet 63 so '_'.
    QTest::newRow("45 bytes of 0xFF") << QByteArray(45, char(0xFF)) << "M" + QByteArray(60, '_') + "\r\n"
                                      << 1000u + 45 * 255;
}

void TestUuEncode::encodesLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, line);
    QFETCH(uint, checksum);

    // Starting from 1000 rather than 0 shows that the encoder adds to the sum it is given instead
    // of resetting it.
    uint32_t sum = 1000;
    const QByteArray encoded = encode(bytes, &sum);
    QCOMPARE(encoded, line);
    QCOMPARE(uint(sum), checksum);
    // A zero sextet must come out as a space, so no line may contain a backtick.
    QVERIFY(!encoded.contains('`'));
}

void TestUuEncode::refusesCount_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 0;
    // One past the 45-byte line, with 0 and -1 as the other refused counts.
    QTest::newRow("46") << 46;
    QTest::newRow("negative") << -1;
}

void TestUuEncode::refusesCount()
{
    QFETCH(int, count);
    const QByteArray bytes(64, 'x');
    // Pre-filled buffer and sum 7 make any write on a refused count visible.
    char line[UuLineCapacity] = "untouched";
    uint32_t sum = 7;
    QCOMPARE(UuEncodeLine(reinterpret_cast<const uint8_t *>(bytes.constData()), count, line, &sum), 0);
    QCOMPARE(QByteArray(line), QByteArray("untouched"));
    QCOMPARE(sum, 7u);
}

// Every length from 1 to 45 and random contents, against an encoder we did not write.
void TestUuEncode::matchesPythonBinascii()
{
    // A fixed seed keeps the samples reproducible: round 0 is all zero bytes at each length,
    // rounds 1 to 3 are random, 4 × 45 = 180 samples.
    QRandomGenerator random(20240501);
    QList<QByteArray> samples;
    for (int round = 0; round < 4; ++round) {
        for (int length = 1; length <= UuMaxBytesPerLine; ++length) {
            QByteArray bytes(length, '\0');
            if (round > 0) {
                for (auto &b : bytes)
                    b = char(random.bounded(256));
            }
            samples.append(bytes);
        }
    }
    QByteArray input;
    for (const QByteArray &bytes : samples)
        input += bytes.toHex() + "\n";

    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import binascii, sys\n"
                                                       "for line in sys.stdin.read().split():\n"
                                                       "    sys.stdout.buffer.write(binascii.b2a_uu("
                                                       "bytes.fromhex(line), backtick=False))\n")});
    QVERIFY2(python.waitForStarted(10000), "python3 is needed (scripts/install-deps.sh)");
    python.write(input);
    python.closeWriteChannel();
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    const QList<QByteArray> expected = python.readAllStandardOutput().split('\n');
    // The output ends with a newline, so splitting leaves one empty element after the last line.
    QCOMPARE(expected.size(), samples.size() + 1);

    for (int i = 0; i < samples.size(); ++i) {
        const QByteArray encoded = encode(samples.at(i));
        // binascii ends each line with "\n", which the split removed; our encoder ends with CRLF
        // instead.
        QCOMPARE(encoded, expected.at(i) + "\r\n");
        // Count character, four characters per started group of three bytes, then CRLF: 4 bytes
        // give 1 + 4 × 2 + 2 = 11.
        QCOMPARE(encoded.size(), 1 + 4 * ((samples.at(i).size() + 2) / 3) + 2);
    }
    // The formula at its ends: 45 bytes give 1 + 60 + 2 = 63 and 1 byte gives 1 + 4 + 2 = 7.
    QCOMPARE(encode(QByteArray(45, 'a')).size(), 63);
    QCOMPARE(encode(QByteArray(1, 'a')).size(), 7);
}

QTEST_GUILESS_MAIN(TestUuEncode)
#include "tst_uuencode.moc"
