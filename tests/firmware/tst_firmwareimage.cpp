/*
 * Tests the firmware image helpers. It checks how SectorOfAddress maps addresses onto the flash
 * sector table and how applyUserCodeChecksum patches the sixth vector word. It checks how
 * checkFirmwareImageRange judges the lowest and highest addresses the HEX reader reports, and that
 * a HEX file without data records ends up refused. wordsImage and wordAt write and read
 * little-endian 32-bit words in an erased, flash-sized image, so only the words under test differ
 * from 0xFF.
 */
#include "firmware/firmwareimage.h"
#include "firmware/firmwareresult.h"
#include "firmware/flashsectors.h"
#include "firmware/intelhex.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Words go least significant byte first from offset 0; for example, 0x10008000 becomes 00 80 00 10
// in bytes 0 to 3.
QByteArray wordsImage(const QList<quint32> &words)
{
    QByteArray image(FirmwareImageSize, char(0xFF));
    for (int i = 0; i < words.size(); ++i)
        qToLittleEndian(words.at(i), image.data() + 4 * i);
    return image;
}

quint32 wordAt(const QByteArray &image, int index)
{
    return qFromLittleEndian<quint32>(image.constData() + 4 * index);
}

} // namespace

class TestFirmwareImage : public QObject
{
    Q_OBJECT

private slots:
    void sectorOfAddress_data();
    void sectorOfAddress();
    void sectorTableCoversFlash();
    void userCodeChecksum_data();
    void userCodeChecksum();
    void imageRange_data();
    void imageRange();
    void endRecordOnlyFileIsRefused();
};

void TestFirmwareImage::sectorOfAddress_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<int>("sector");

    // Sectors 0 to 15 are 4 KiB each and later ones are 32 KiB, so 0x18000 starts sector 17 and
    // 0x7FFFF falls in sector 16 + 0x70000 / 0x8000 - 1 = 29; addresses past the flash give 0.
    QTest::newRow("first byte") << 0x0u << 0;
    QTest::newRow("last byte of sector 0") << 0xFFFu << 0;
    QTest::newRow("first byte of sector 1") << 0x1000u << 1;
    QTest::newRow("0x1FFF") << 0x1FFFu << 1;
    QTest::newRow("0x7FFF") << 0x7FFFu << 7;
    QTest::newRow("last small sector") << 0xFFFFu << 15;
    QTest::newRow("first large sector") << 0x10000u << 16;
    QTest::newRow("0x10010") << 0x10010u << 16;
    QTest::newRow("last byte of sector 16") << 0x17FFFu << 16;
    QTest::newRow("first byte of sector 17") << 0x18000u << 17;
    QTest::newRow("last byte of flash") << 0x7FFFFu << 29;
    QTest::newRow("past the flash") << 0x80000u << 0;
    QTest::newRow("all ones") << 0xFFFFFFFFu << 0;
}

void TestFirmwareImage::sectorOfAddress()
{
    QFETCH(quint32, address);
    QFETCH(int, sector);
    QCOMPARE(SectorOfAddress(address), sector);
}

void TestFirmwareImage::sectorTableCoversFlash()
{
    // Each sector must start one past the end of the previous one, with the first at 0 and the
    // last ending at the final flash byte, so the table has no gap and no overlap.
    QCOMPARE(FlashSectorTable.front().first, 0u);
    QCOMPARE(FlashSectorTable.back().last, FirmwareImageSize - 1);
    for (int n = 1; n < FlashSectorCount; ++n)
        QCOMPARE(FlashSectorTable[n].first, FlashSectorTable[n - 1].last + 1);
    QCOMPARE(FlashSectorTable[15].last - FlashSectorTable[15].first + 1, 0x1000u);
    QCOMPARE(FlashSectorTable[16].last - FlashSectorTable[16].first + 1, 0x8000u);
}

void TestFirmwareImage::userCodeChecksum_data()
{
    QTest::addColumn<quint32>("lowest");
    QTest::addColumn<quint32>("highest");
    QTest::addColumn<QList<quint32>>("words");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<quint32>("sixthWord");

    // Word 5 is the only word the checksum may change; the others stay fixed.
    const QList<quint32> vectors = {0x10008000, 0x000000C1, 0x000000D3, 0x000000D5,
                                    0x000000D7, 0x12345678, 0x000000DB, 0x00000000};
    // Sums the seven other words, so writing 0 - others into word 5 makes all eight wrap to 0.
    quint32 others = 0;
    for (int i = 0; i < 8; ++i)
        others += i == 5 ? 0 : vectors.at(i);
    QList<quint32> balanced = vectors;
    balanced[5] = 0u - others;

    QTest::newRow("image from 0") << 0u << 0x7FFFu << vectors << true << 0u - others;
    QTest::newRow("already summing to 0") << 0u << 0x7FFFu << balanced << true << balanced.at(5);
    // The patch is applied when highest is 32 but not when it is 31, and not when the image starts
    // above address 0; in those cases word 5 keeps its value.
    QTest::newRow("highest 32") << 0u << 32u << vectors << true << 0u - others;
    QTest::newRow("highest 31") << 0u << 31u << vectors << false << vectors.at(5);
    QTest::newRow("image from 0x10010") << 0x10010u << 0x1FFFFu << vectors << false << vectors.at(5);
    // Seven words of 0xFFFFFFFF sum to 0xFFFFFFF9 modulo 2^32, so word 5 must become 7.
    QTest::newRow("sum wraps") << 0u << 0x100u << QList<quint32>(8, 0xFFFFFFFF) << true << 0x00000007u;
}

void TestFirmwareImage::userCodeChecksum()
{
    QFETCH(quint32, lowest);
    QFETCH(quint32, highest);
    QFETCH(QList<quint32>, words);
    QFETCH(bool, applied);
    QFETCH(quint32, sixthWord);

    QByteArray image = wordsImage(words);
    const QByteArray before = image;
    QCOMPARE(applyUserCodeChecksum(reinterpret_cast<uint8_t *>(image.data()), lowest, highest), applied);
    QCOMPARE(wordAt(image, 5), sixthWord);
    // Only bytes 20 to 23 may change.
    QCOMPARE(image.left(20), before.left(20));
    QCOMPARE(image.mid(24), before.mid(24));
    if (applied) {
        quint32 sum = 0;
        for (int i = 0; i < 8; ++i)
            sum += wordAt(image, i);
        QCOMPARE(sum, 0u);
    }
}

void TestFirmwareImage::imageRange_data()
{
    QTest::addColumn<quint32>("lowest");
    QTest::addColumn<quint32>("highest");
    QTest::addColumn<int>("result");

    // Lowest 0xFFFFFFFF with highest 0 stands for a read that found no data; like any lowest above
    // highest, it is corrupt.
    QTest::newRow("no data") << 0xFFFFFFFFu << 0u << int(FirmwareFileCorrupt);
    QTest::newRow("lowest above highest") << 5u << 4u << int(FirmwareFileCorrupt);
    QTest::newRow("one byte at 0") << 0u << 0u << int(FirmwareProgrammed);
    QTest::newRow("one byte at 0x10010") << 0x10010u << 0x10010u << int(FirmwareProgrammed);
    QTest::newRow("whole flash") << 0u << 0x7FFFFu << int(FirmwareProgrammed);
}

void TestFirmwareImage::imageRange()
{
    QFETCH(quint32, lowest);
    QFETCH(quint32, highest);
    QFETCH(int, result);
    QCOMPARE(checkFirmwareImageRange(lowest, highest), result);
}

// A well-formed file without any data record reads as result 0; the range check must stop it.
void TestFirmwareImage::endRecordOnlyFileIsRefused()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("raz_idu_empty.hex"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file holds an extended address record for 0 and the end record, and nothing else.
    file.write(":020000040000FA\r\n:00000001FF\r\n");
    file.close();

    QByteArray image(FirmwareImageSize, char(0xFF));
    quint32 highest = 0;
    quint32 lowest = 0;
    QCOMPARE(ReadIntelHexFile(QFile::encodeName(name).constData(), reinterpret_cast<uint8_t *>(image.data()),
                              FirmwareImageSize, &highest, &lowest, nullptr),
             0);
    QCOMPARE(checkFirmwareImageRange(lowest, highest), int(FirmwareFileCorrupt));
}

QTEST_GUILESS_MAIN(TestFirmwareImage)
#include "tst_firmwareimage.moc"
