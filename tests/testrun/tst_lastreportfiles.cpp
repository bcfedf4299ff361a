/*
 * Tests saveLastReports. It writes both last-report files with CR LF line ends and a '?' in place
 * of each character past ASCII. On a full disk it returns false, names the verbose file in its
 * error, and leaves both earlier files byte for byte as they were. contentOf reads a file or gives
 * empty bytes; reportText builds report text of a given number of lines.
 */
#include "testrun/lastreportfiles.h"
#include "tests/core/fulldisk.h"

#include <QDir>
#include <QTest>

namespace {
QByteArray contentOf(const QString &fileName)
{
    QFile file(fileName);
    // An unreadable file gives empty bytes, so the comparison fails instead of the test stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray reportText(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "2019  Relay K" + QByteArray::number(i) + " output   -Test Result = Pass\r\n";
    return text;
}
} // namespace

class TestLastReportFiles : public QObject
{
    Q_OBJECT

private slots:
    void writesBothWithCrLf()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        // One '?' for each character past ASCII, a pair of UTF-16 halves included; empty lines stay.
        QVERIFY(saveLastReports(folder, "Verbose \xc3\xa9\r\n\r\ntwo \xf0\x9f\x9a\xa6 \xe2\x82\xac\r\n", "Terse\r\n"));
        QCOMPARE(contentOf(folder + "lastreport_verbose.txt"), QByteArray("Verbose ?\r\n\r\ntwo ? ?\r\n"));
        QCOMPARE(contentOf(folder + "lastreport_terse.txt"), QByteArray("Terse\r\n"));
    }

    void fullDiskKeepsThePreviousReports_data()
    {
        QTest::addColumn<FullDisk::Kind>("kind");
        QTest::newRow("full tmpfs") << FullDisk::Tmpfs;
        QTest::newRow("write limit") << FullDisk::WriteLimit;
    }
    void fullDiskKeepsThePreviousReports()
    {
        QFETCH(FullDisk::Kind, kind);
        FullDisk disk(kind);
        // Without a mountable tmpfs there is no disk to fill, so the row is skipped.
        if (!disk.ready())
            QSKIP("no tmpfs can be mounted here");
        const QString folder = disk.path();
        QVERIFY(saveLastReports(folder, reportText(250), reportText(10)));
        const QByteArray verbose = contentOf(folder + "lastreport_verbose.txt");
        const QByteArray terse = contentOf(folder + "lastreport_terse.txt");
        disk.fill(4096);

        QString error;
        // Under the 16 KiB a buffered writer holds back until its final flush.
        QVERIFY(!saveLastReports(folder, reportText(300), reportText(20), &error));
        QVERIFY2(error.contains(QStringLiteral("lastreport_verbose.txt")), qPrintable(error));
        // The terse file is compared too: a failed save replaces neither file.
        QCOMPARE(contentOf(folder + "lastreport_verbose.txt"), verbose);
        QCOMPARE(contentOf(folder + "lastreport_terse.txt"), terse);
    }
};

QTEST_GUILESS_MAIN(TestLastReportFiles)
#include "tst_lastreportfiles.moc"
