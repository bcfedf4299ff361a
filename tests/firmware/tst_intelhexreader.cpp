/*
 * Drives ReadIntelHexFile against small Intel HEX files written to a temporary folder and checks
 * five results: its return code (0 when accepted, 1 for a fault in the content, 2 when the file
 * cannot be opened), the lowest and highest addresses it reports, the bytes it stores in a 512 KiB
 * image pre-filled with 0xFF, and the start address it reports. Records come from a helper that
 * computes a correct checksum, so each row varies only the detail under test. A second group
 * checks DecodeHexFields for byte order within groups, where decoding stops, and how it keeps the
 * running checksum.
 */
#include "firmware/hexfields.h"
#include "firmware/intelhex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Matches the 512 KiB image; the bounds rows show that a record reaching past byte 0x7FFFF is left
// out.
constexpr quint32 ImageSize = 512 * 1024;
// Placed in the start-address output beforehand; rows that expect it show the reader left that
// output alone.
constexpr quint32 NoStart = 0xDEADBEEF;

// One well-formed record line ending in LF, upper-case digits.
QByteArray record(quint8 type, quint16 address, const QByteArray &data)
{
    // Count, big-endian address, type and data are gathered as raw bytes first, so the checksum is
    // summed over exactly the bytes the line carries.
    QByteArray bytes;
    // The count byte is the data length; the callers here pass at most 16 bytes.
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes += data;
    quint8 sum = 0;
    for (const char b : bytes)
        sum = quint8(sum + quint8(b));
    // The checksum is the two's complement of the byte sum modulo 256, so all bytes including it
    // sum to zero. For endRecord the bytes 00 00 00 01 sum to 1 and give FF, i.e. ':00000001FF'. A
    // sum of 0 gives 0x100, which the cast folds to 00.
    bytes.append(char(quint8(0x100 - sum)));
    // toHex writes lower case, hence toUpper; rows that need another case or other line ends
    // derive them from this form.
    return ":" + bytes.toHex().toUpper() + "\n";
}

QByteArray dataRecord(quint16 address, const QByteArray &data)
{
    return record(0x00, address, data);
}
QByteArray endRecord()
{
    // Type 01 with no data; its line is always ':00000001FF' followed by LF.
    return record(0x01, 0, {});
}
QByteArray word16(quint16 value)
{
    // Two bytes, high byte first, as address records carry them: 0x0007 becomes the text '0007'
    // and then the bytes 00 07.
    return QByteArray::fromHex(QByteArray::number(value, 16).rightJustified(4, '0'));
}

// Eight bytes, so a record of it at 0x0100 covers 0x100 through 0x107, the lowest and highest that
// most rows expect.
const QByteArray Payload = QByteArray::fromHex("0123456789ABCDEF");

} // namespace

// Each slot builds its own image and files; only the folder and the file counter are shared
// between rows.
class TestIntelHexReader : public QObject
{
    Q_OBJECT

private slots:
    void readsFile_data();
    void readsFile();
    void lineLengthLimit_data();
    void lineLengthLimit();
    void startAddressIsOptional();
    void unopenableFile_data();
    void unopenableFile();
    void decodeHexFields_data();
    void decodeHexFields();

private:
    QString writeFile(const QByteArray &content);
    // Holds every written file for the life of the test object and is removed with it.
    QTemporaryDir m_dir;
    int m_fileCount = 0;
};

QString TestIntelHexReader::writeFile(const QByteArray &content)
{
    // The pre-increment makes the first name f1.hex and gives each row a fresh name within a run.
    const QString name = m_dir.filePath(QStringLiteral("f%1.hex").arg(++m_fileCount));
    QFile file(name);
    // A file that cannot be written would make every later check meaningless, so the run stops
    // here instead of failing row by row.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(name));
    return name;
}

void TestIntelHexReader::readsFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    QTest::addColumn<quint32>("lowest");
    QTest::addColumn<quint32>("highest");
    QTest::addColumn<quint32>("probe");       // an address to look at
    QTest::addColumn<QByteArray>("expected"); // the bytes expected there
    // The start address the reader should report, or NoStart when it should leave that output
    // alone.
    QTest::addColumn<quint32>("start");

    // What an untouched stretch of the image looks like, for rows that probe an address which must
    // not be written.
    const QByteArray erased(Payload.size(), char(0xFF));
    const QByteArray plain = dataRecord(0x0100, Payload) + endRecord();

    QTest::newRow("upper case") << plain << 0 << 0x100u << 0x107u << 0x100u << Payload << NoStart;
    QTest::newRow("lower case") << plain.toLower() << 0 << 0x100u << 0x107u << 0x100u << Payload << NoStart;
    QTest::newRow("CR LF line ends") << QByteArray(plain).replace("\n", "\r\n") << 0 << 0x100u << 0x107u << 0x100u
                                     << Payload << NoStart;
    // Empty lines, alone or as CR LF, before and between records are skipped without error.
    QTest::newRow("blank lines") << "\n" + dataRecord(0x0100, Payload) + "\r\n\n" + endRecord() << 0 << 0x100u << 0x107u
                                 << 0x100u << Payload << NoStart;
    // chopped(1) drops the final LF, so the file ends right after the end record's checksum.
    QTest::newRow("end record without line end") << dataRecord(0x0100, Payload) + endRecord().chopped(1) << 0 << 0x100u
                                                 << 0x107u << 0x100u << Payload << NoStart;
    // The record's LF is replaced by text after the checksum, which the reader must ignore.
    QTest::newRow("characters after the checksum") << dataRecord(0x0100, Payload).chopped(1) + " ; note\n" + endRecord()
                                                   << 0 << 0x100u << 0x107u << 0x100u << Payload << NoStart;
    // Records out of order: lowest comes from the second record (0x10), highest from the first
    // (0x200 + 7).
    QTest::newRow("two records") << dataRecord(0x0200, Payload) + dataRecord(0x0010, "\x55") + endRecord() << 0 << 0x10u
                                 << 0x207u << 0x200u << Payload << NoStart;

    // Faults keep what was stored before them.
    QTest::newRow("line starting with a space")
        << dataRecord(0x0100, Payload) + " " + dataRecord(0x0200, Payload) + endRecord() << 1 << 0x100u << 0x107u
        << 0x200u << erased << NoStart;
    // In the fault rows the result is 1, yet the first record's bytes and range stay as reported.
    // The probe at 0x200 shows the faulty record stored nothing.
    QByteArray offByOne = dataRecord(0x0200, Payload);
    // Index size - 2 is the last checksum digit, just before the LF. Swapping it between '0' and
    // another digit makes the sum wrong.
    offByOne[offByOne.size() - 2] = offByOne.at(offByOne.size() - 2) == '0' ? '1' : '0';
    QTest::newRow("checksum off by one") << dataRecord(0x0100, Payload) + offByOne + endRecord() << 1 << 0x100u
                                         << 0x107u << 0x200u << erased << NoStart;
    // A missing end record is a fault, even though the data before it was stored.
    QTest::newRow("no end record") << dataRecord(0x0100, Payload) << 1 << 0x100u << 0x107u << 0x100u << Payload
                                   << NoStart;
    // Everything after the end record is ignored, including this record at 0x200, and the result
    // stays 0.
    QTest::newRow("records after the end record")
        << plain + dataRecord(0x0200, Payload) << 0 << 0x100u << 0x107u << 0x200u << erased << NoStart;
    // The bad digit is found before any byte is stored, so the range stays empty (lowest
    // 0xFFFFFFFF, highest 0).
    QTest::newRow("non-hex digit in data")
        << ":04010000012G456789\n" + endRecord() << 1 << 0xFFFFFFFFu << 0u << 0x100u << erased << NoStart;
    QTest::newRow("colon only") << ":\n" + endRecord() << 1 << 0xFFFFFFFFu << 0u << 0u << erased << NoStart;
    // Record types the reader does not handle, such as 06, are faults.
    QTest::newRow("record type 06") << record(0x06, 0, {}) + endRecord() << 1 << 0xFFFFFFFFu << 0u << 0u << erased
                                    << NoStart;
    // An empty file lacks the end record, hence 1.
    QTest::newRow("empty file") << QByteArray() << 1 << 0xFFFFFFFFu << 0u << 0u << erased << NoStart;

    // Lowest 0xFFFFFFFF above highest 0 is how an empty stored range is reported.
    QTest::newRow("only an end record") << endRecord() << 0 << 0xFFFFFFFFu << 0u << 0u << erased << NoStart;
    // A data record with count 0 stores nothing and leaves the range empty.
    QTest::newRow("empty data record") << dataRecord(0x0100, {}) + endRecord() << 0 << 0xFFFFFFFFu << 0u << 0x100u
                                       << erased << NoStart;

    // Bounds: a record must lie wholly inside the image, with no wrap-around of address + count.
    const QByteArray last16(16, char(0xA5));
    // Linear base 0x0007 gives 0x70000. 0x70000 + 0xFFF0 = 0x7FFF0, and 16 bytes end at 0x7FFFF,
    // the image's last byte, so the record is accepted whole.
    QTest::newRow("record ending at the last byte")
        << record(0x04, 0, word16(0x0007)) + dataRecord(0xFFF0, last16) + endRecord() << 0 << 0x7FFF0u << 0x7FFFFu
        << 0x7FFF0u << last16 << NoStart;
    // 0x7FFF8 + 16 runs 8 bytes past the image. The record is dropped whole rather than clipped,
    // yet the result is 0, and the range stays that of the first record.
    QTest::newRow("record past 512 KiB") << dataRecord(0x0100, Payload) + record(0x04, 0, word16(0x0007)) +
                                                dataRecord(0xFFF8, last16) + endRecord()
                                         << 0 << 0x100u << 0x107u << 0x7FFF8u << QByteArray(8, char(0xFF)) << NoStart;
    // Base 0xFFFF0000 + 0xFFF8 = 0xFFFFFFF8, and adding 16 wraps a 32-bit sum to 8. Nothing is
    // stored, not even at address 0, and the result is 0.
    QTest::newRow("record wrapping past 4 GiB")
        << record(0x04, 0, word16(0xFFFF)) + dataRecord(0xFFF8, last16) + endRecord() << 0 << 0xFFFFFFFFu << 0u << 0u
        << QByteArray(8, char(0xFF)) << NoStart;

    // Address records.
    QTest::newRow("linear base") << record(0x04, 0, word16(0x0001)) + dataRecord(0x0010, Payload) + endRecord() << 0
                                 << 0x10010u << 0x10017u << 0x10010u << Payload << NoStart;
    // Type 02 multiplies its value by 16: 0x1000 * 16 = 0x10000, plus the data address 0x10 gives
    // 0x10010, the same as the linear base 0x0001 in the row before.
    QTest::newRow("segment base") << record(0x02, 0, word16(0x1000)) + dataRecord(0x0010, Payload) + endRecord() << 0
                                  << 0x10010u << 0x10017u << 0x10010u << Payload << NoStart;
    // Both bases stay in force and add: 0x10000 + 0x10000 + 0x10 = 0x20010.
    QTest::newRow("both bases added") << record(0x04, 0, word16(0x0001)) + record(0x02, 0, word16(0x1000)) +
                                             dataRecord(0x0010, Payload) + endRecord()
                                      << 0 << 0x20010u << 0x20017u << 0x20010u << Payload << NoStart;
    // An address record of the wrong length is a fault, and the data record after it is never
    // stored.
    QTest::newRow("type 02 with three bytes")
        << record(0x02, 0, QByteArray::fromHex("100000")) + dataRecord(0x0010, Payload) + endRecord() << 1
        << 0xFFFFFFFFu << 0u << 0x10u << erased << NoStart;
    QTest::newRow("type 04 with one byte")
        << record(0x04, 0, "\x01") + endRecord() << 1 << 0xFFFFFFFFu << 0u << 0u << erased << NoStart;
    // Type 03 with four bytes sets the start output to those bytes read high byte first.
    QTest::newRow("start segment address") << record(0x03, 0, QByteArray::fromHex("12345678")) + endRecord() << 0
                                           << 0xFFFFFFFFu << 0u << 0u << erased << 0x12345678u;
    // With three bytes the record is a fault and the start output keeps NoStart.
    QTest::newRow("type 03 with three bytes") << record(0x03, 0, QByteArray::fromHex("123456")) + endRecord() << 1
                                              << 0xFFFFFFFFu << 0u << 0u << erased << NoStart;
    // Type 05 is accepted but does not change the start output.
    QTest::newRow("start linear address ignored") << record(0x05, 0, QByteArray::fromHex("0800012345")) + plain << 0
                                                  << 0x100u << 0x107u << 0x100u << Payload << NoStart;
}

void TestIntelHexReader::readsFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(quint32, lowest);
    QFETCH(quint32, highest);
    QFETCH(quint32, probe);
    QFETCH(QByteArray, expected);
    QFETCH(quint32, start);

    // Pre-filled with 0xFF so written bytes can be told from untouched ones.
    QByteArray image(ImageSize, char(0xFF));
    // Both range outputs start at 1, a value no row expects, so each comparison proves the reader
    // wrote them.
    quint32 readHighest = 1;
    quint32 readLowest = 1;
    quint32 readStart = NoStart;
    const int read =
        ReadIntelHexFile(QFile::encodeName(writeFile(content)).constData(), reinterpret_cast<uint8_t *>(image.data()),
                         ImageSize, &readHighest, &readLowest, &readStart);
    QCOMPARE(read, result);
    QCOMPARE(readLowest, lowest);
    QCOMPARE(readHighest, highest);
    QCOMPARE(image.mid(probe, expected.size()), expected);
    QCOMPARE(readStart, start);
    // Nothing outside the stored range was touched.
    const QByteArray untouched = lowest <= highest ? image.left(lowest) + image.mid(highest + 1) : image;
    // When lowest > highest the range is empty and the whole image must still be 0xFF; otherwise
    // only the bytes outside lowest..highest are checked.
    QCOMPARE(untouched.count(char(0xFF)), untouched.size());
}

void TestIntelHexReader::lineLengthLimit_data()
{
    QTest::addColumn<int>("length"); // characters of the record line, its line feed counted
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<int>("result");

    // The limit falls between 1022 and 1023 characters. Because the CR is not counted, the same
    // lengths pass and fail with CR LF.
    QTest::newRow("1022 with LF") << 1022 << QByteArray("\n") << 0;
    QTest::newRow("1023 with LF") << 1023 << QByteArray("\n") << 1;
    QTest::newRow("1022 with CR LF") << 1022 << QByteArray("\r\n") << 0;
    QTest::newRow("1023 with CR LF") << 1023 << QByteArray("\r\n") << 1;
    QTest::newRow("2000 with LF") << 2000 << QByteArray("\n") << 1;
}

void TestIntelHexReader::lineLengthLimit()
{
    QFETCH(int, length);
    QFETCH(QByteArray, lineEnd);
    QFETCH(int, result);

    // A valid record padded with ignored characters after its checksum; CR LF counts as one character.
    QByteArray line = dataRecord(0x0100, Payload).chopped(1);
    // Without its LF the record is 27 characters: the colon plus 26 digits. For length 1022 this
    // adds 994 'x's, making 1021 characters before the line end.
    line += QByteArray(length - 1 - line.size(), 'x') + lineEnd;
    QByteArray image(ImageSize, char(0xFF));
    quint32 highest = 0;
    quint32 lowest = 0;
    // nullptr for the start output, which the reader must accept.
    QCOMPARE(ReadIntelHexFile(QFile::encodeName(writeFile(line + endRecord())).constData(),
                              reinterpret_cast<uint8_t *>(image.data()), ImageSize, &highest, &lowest, nullptr),
             result);
}

void TestIntelHexReader::startAddressIsOptional()
{
    QByteArray image(ImageSize, char(0xFF));
    quint32 highest = 0;
    quint32 lowest = 0;
    // A type 03 record arrives while no start output is given. The reader must still load the data
    // at address 0 and return 0.
    const QByteArray content = record(0x03, 0, QByteArray::fromHex("12345678")) + dataRecord(0, Payload) + endRecord();
    QCOMPARE(ReadIntelHexFile(QFile::encodeName(writeFile(content)).constData(),
                              reinterpret_cast<uint8_t *>(image.data()), ImageSize, &highest, &lowest, nullptr),
             0);
    QCOMPARE(image.left(Payload.size()), Payload);
}

void TestIntelHexReader::unopenableFile_data()
{
    QTest::addColumn<QString>("name");
    // A path that does not exist and a directory both count as unopenable.
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing.hex"));
    QTest::newRow("folder") << m_dir.path();
}

void TestIntelHexReader::unopenableFile()
{
    QFETCH(QString, name);
    QByteArray image(ImageSize, char(0xFF));
    // Starting at 1 shows the reader sets the range to empty even when it cannot open the file.
    quint32 highest = 1;
    quint32 lowest = 1;
    QCOMPARE(ReadIntelHexFile(QFile::encodeName(name).constData(), reinterpret_cast<uint8_t *>(image.data()), ImageSize,
                              &highest, &lowest, nullptr),
             2);
    QCOMPARE(lowest, 0xFFFFFFFFu);
    QCOMPARE(highest, 0u);
}

void TestIntelHexReader::decodeHexFields_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("stored"); // the destination bytes after the call (pre-filled with 0xEE)
    QTest::addColumn<int>("checksum");      // starting from 0xF0

    // Each group of width bytes is stored last byte first: '1234' becomes 34 12.
    QTest::newRow("two-byte group little-endian")
        << QByteArray("1234") << 2 << 1 << 1 << QByteArray::fromHex("3412EEEE") << (0xF0 + 0x12 + 0x34) % 256;
    QTest::newRow("mixed case bytes") << QByteArray("abCD") << 1 << 2 << 2 << QByteArray::fromHex("ABCDEEEE")
                                      << (0xF0 + 0xAB + 0xCD) % 256;
    // Bytes 1 through 8 sum to 36, which is added to the starting 0xF0.
    QTest::newRow("four-byte groups") << QByteArray("0102030405060708") << 4 << 2 << 2
                                      << QByteArray::fromHex("0403020108070605") << (0xF0 + 36) % 256;
    // A failure returns 0 rather than the number of groups completed. Bytes decoded before the
    // fault are already stored and summed.
    QTest::newRow("stops at a non-hex digit")
        << QByteArray("12G4") << 1 << 2 << 0 << QByteArray::fromHex("12EEEEEE") << (0xF0 + 0x12) % 256;
    // An odd trailing digit is a fault, like a non-hex one.
    QTest::newRow("stops at the end of the text")
        << QByteArray("123") << 1 << 2 << 0 << QByteArray::fromHex("12EEEEEE") << (0xF0 + 0x12) % 256;
    QTest::newRow("empty text") << QByteArray() << 1 << 1 << 0 << QByteArray::fromHex("EEEEEEEE") << 0xF0;
    // A leading space stops decoding at once.
    QTest::newRow("space is not a digit") << QByteArray(" 1") << 1 << 1 << 0 << QByteArray::fromHex("EEEEEEEE") << 0xF0;
}

void TestIntelHexReader::decodeHexFields()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(int, result);
    QFETCH(QByteArray, stored);
    QFETCH(int, checksum);

    // At least width * count bytes, so a full decode stays inside the buffer; 0xEE marks the bytes
    // left alone.
    QByteArray destination(qMax(stored.size(), width * count), char(0xEE));
    // Starting at 0xF0 instead of 0 shows the function adds to the sum rather than replacing it,
    // and that the sum wraps at 256.
    uint8_t sum = 0xF0;
    QCOMPARE(DecodeHexFields(text.constData(), destination.data(), width, count, &sum), result);
    QCOMPARE(destination.left(stored.size()), stored);
    QCOMPARE(int(sum), checksum);
    // Destination and checksum may be absent.
    QCOMPARE(DecodeHexFields(text.constData(), nullptr, width, count, nullptr), result);
}

QTEST_GUILESS_MAIN(TestIntelHexReader)
#include "tst_intelhexreader.moc"
