#include "fulldisk.h"
#include "lastreportfiles.h"

#include <QDir>
#include <QTest>

namespace {
QByteArray contentOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList reportLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("2019  Relay K%1 output   -Test Result = Pass").arg(i);
    return lines;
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
        QVERIFY(saveLastReports(folder, {"Verbose \u00e9", "two"}, {"Terse"}));
        QCOMPARE(contentOf(folder + "lastreport_verbose.txt"), QByteArray("Verbose ?\r\ntwo\r\n"));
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
        if (!disk.ready())
            QSKIP("no tmpfs can be mounted here");
        const QString folder = disk.path();
        QVERIFY(saveLastReports(folder, reportLines(250), reportLines(10)));
        const QByteArray verbose = contentOf(folder + "lastreport_verbose.txt");
        const QByteArray terse = contentOf(folder + "lastreport_terse.txt");
        disk.fill(4096);

        QString error;
        // Under the 16 KiB a buffered writer holds back until its final flush.
        QVERIFY(!saveLastReports(folder, reportLines(300), reportLines(20), &error));
        QVERIFY2(error.contains(QStringLiteral("lastreport_verbose.txt")), qPrintable(error));
        QCOMPARE(contentOf(folder + "lastreport_verbose.txt"), verbose);
        QCOMPARE(contentOf(folder + "lastreport_terse.txt"), terse);
    }
};

QTEST_GUILESS_MAIN(TestLastReportFiles)
#include "tst_lastreportfiles.moc"
