// HEX files written by two independent tools (srec_cat and objcopy) from random binaries must read, through
// veko5000-hex, to the image that srec_cat itself reads from them.
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The size of the flash. The reference fill covers exactly this range.
constexpr quint32 ImageSize = 512 * 1024;

// A run of random bytes and the flash address it is placed at.
struct Chunk
{
    quint32 base;
    QByteArray bytes;
};

struct Run
{
    // Stays -1 when the tool does not start, does not finish in time or crashes.
    int exitCode = -1;
    QByteArray output;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    // Up to 10 s to start and 60 s to finish; either timeout counts as a failed run.
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
        qWarning("%s did not run: %s", qPrintable(program), qPrintable(process.errorString()));
        return result;
    }
    result.output = process.readAllStandardOutput();
    // The exit code is read only after a normal exit, so a crash keeps -1.
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    if (result.exitCode != 0)
        qWarning("%s: %s", qPrintable(program), process.readAllStandardError().constData());
    return result;
}

QByteArray randomBytes(QRandomGenerator &random, int size)
{
    QByteArray bytes(size, '\0');
    for (auto &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// One to three non-overlapping chunks, each somewhere in the flash, the last one at most reaching its end.
QList<Chunk> randomChunks(QRandomGenerator &random, int maxChunks)
{
    // The flash is cut into count equal slots with one chunk inside each. Chunks therefore never
    // overlap and come in ascending order.
    const int count = 1 + random.bounded(maxChunks);
    const quint32 slot = ImageSize / quint32(count);
    QList<Chunk> chunks;
    for (int i = 0; i < count; ++i) {
        // Sizes run from 1 byte to the smaller of the slot and 70000 bytes.
        const quint32 size = 1 + random.bounded(qMin(slot, 70000u));
        // The base is chosen so the chunk ends within its slot. For count 1 the slot is the whole
        // 524288 bytes, so the chunk may end at the flash's last byte.
        const quint32 base = i * slot + random.bounded(slot - size + 1);
        chunks.append({base, randomBytes(random, int(size))});
    }
    return chunks;
}

} // namespace

class TestHexDifferential : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsLikeSrecCat_data();
    void readsLikeSrecCat();

private:
    QTemporaryDir m_dir;
};

void TestHexDifferential::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Both writers must be found on the PATH before any row runs.
    for (const char *tool : {"srec_cat", "arm-none-eabi-objcopy"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 "srecord and binutils-arm-none-eabi are needed (scripts/install-deps.sh)");
}

void TestHexDifferential::readsLikeSrecCat_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<quint32>("seed");

    // Six seeds for each writer, twelve rows in all.
    for (quint32 seed = 1; seed <= 6; ++seed) {
        QTest::addRow("srec_cat %u", seed) << QStringLiteral("srec_cat") << seed;
        QTest::addRow("objcopy %u", seed) << QStringLiteral("objcopy") << seed;
    }
}

void TestHexDifferential::readsLikeSrecCat()
{
    QFETCH(QString, writer);
    QFETCH(quint32, seed);

    // Seeded, so each row draws the same chunks and record size every time.
    QRandomGenerator random(seed);
    const QString prefix = m_dir.filePath(QStringLiteral("%1-%2").arg(writer).arg(seed));
    const QString hexFile = prefix + QStringLiteral(".hex");
    QList<Chunk> chunks;

    if (writer == QStringLiteral("srec_cat")) {
        chunks = randomChunks(random, 3);
        QStringList arguments;
        for (int i = 0; i < chunks.size(); ++i) {
            const QString name = prefix + QStringLiteral("-%1.bin").arg(i);
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(chunks.at(i).bytes);
            // -offset places each binary at its chunk's base within the one output file.
            arguments << name << QStringLiteral("-binary") << QStringLiteral("-offset")
                      << QString::number(chunks.at(i).base);
        }
        // Record sizes from 1 to 255 data bytes.
        arguments << QStringLiteral("-o") << hexFile << QStringLiteral("-intel")
                  << QStringLiteral("-obs=%1").arg(1 + random.bounded(255));
        QCOMPARE(run(QStringLiteral("srec_cat"), arguments).exitCode, 0);
    } else {
        // objcopy writes extended segment (02) records below 1 MiB and a start segment record.
        chunks = randomChunks(random, 1);
        const QString name = prefix + QStringLiteral(".bin");
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(chunks.first().bytes);
        file.close();
        // --change-addresses shifts the binary from 0 to the chunk's base.
        QCOMPARE(run(QStringLiteral("arm-none-eabi-objcopy"),
                     {QStringLiteral("-I"), QStringLiteral("binary"), QStringLiteral("-O"), QStringLiteral("ihex"),
                      QStringLiteral("--change-addresses"), QString::number(chunks.first().base), name, hexFile})
                     .exitCode,
                 0);
    }

    // The reference: srec_cat's own reading of the file, 0xFF where the file gives nothing.
    const QString reference = prefix + QStringLiteral("-ref.bin");
    // Fills 0 to ImageSize with 0xFF before laying the file's data over it, so the reference is
    // always the full flash size.
    QCOMPARE(run(QStringLiteral("srec_cat"), {hexFile, QStringLiteral("-intel"), QStringLiteral("-fill"),
                                              QStringLiteral("0xFF"), QStringLiteral("0"), QString::number(ImageSize),
                                              QStringLiteral("-o"), reference, QStringLiteral("-binary")})
                 .exitCode,
             0);
    QFile referenceFile(reference);
    QVERIFY(referenceFile.open(QIODevice::ReadOnly));
    const QByteArray image = referenceFile.readAll();
    QCOMPARE(image.size(), qsizetype(ImageSize));

    const QString output = prefix + QStringLiteral("-out.bin");
    // The tool under test is run from the path given by VEKO_HEX_TOOL.
    const Run tool = run(QStringLiteral(VEKO_HEX_TOOL), {hexFile, output});
    QCOMPARE(tool.exitCode, 0);
    // Chunks ascend by slot, so the first chunk holds the lowest address and the last chunk the
    // highest.
    const quint32 lowest = chunks.first().base;
    const quint32 highest = chunks.last().base + quint32(chunks.last().bytes.size()) - 1;
    // The tool must print the data range in five-digit hex.
    QCOMPARE(tool.output, QString::asprintf("lowest 0x%05X highest 0x%05X\n", lowest, highest).toLatin1());
    QFile outputFile(output);
    QVERIFY(outputFile.open(QIODevice::ReadOnly));
    const QByteArray read = outputFile.readAll();
    // The output covers only lowest to highest, one byte per address.
    QCOMPARE(read.size(), qsizetype(highest - lowest + 1));
    // The gaps between chunks must read as srec_cat's 0xFF fill.
    QVERIFY2(read == image.mid(lowest, read.size()), "veko5000-hex and srec_cat read different images");
    // Each chunk is also checked byte for byte against the random data, so a reference misread in
    // the same way as the tool would still be caught.
    for (const Chunk &chunk : chunks)
        QCOMPARE(read.mid(chunk.base - lowest, chunk.bytes.size()), chunk.bytes);
}

QTEST_GUILESS_MAIN(TestHexDifferential)
#include "tst_hexdifferential.moc"
