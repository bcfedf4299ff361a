/*
 * Runs the command-line report tool as a separate process and checks its exit code, its standard
 * error and, when it succeeds, the PDF it wrote. initTestCase writes the input files that the data
 * rows name into one temporary folder: a template cut off mid-element, seventy record lines with
 * CRLF endings, and a line in Latin-1. m_lines keeps the expected lines, so run can compare the
 * rows read back from the PDF. The tool and the shipped template are both found through
 * VEKO_BIN_DIR.
 */
#include "pdftext.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestReportCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void run_data();
    void run();

private:
    QTemporaryDir m_dir;
    // The seventy lines as written to lines.txt but without their CRLF endings; the printing row
    // expects exactly these rows, in this order.
    QStringList m_lines;
};

void TestReportCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile broken(m_dir.filePath(QStringLiteral("broken.fr3")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Two elements opened and neither closed, so the template reader must refuse the file as not
    // well-formed XML.
    broken.write("<TfrxReport><TfrxReportPage>");
    broken.close();

    QFile lines(m_dir.filePath(QStringLiteral("lines.txt")));
    QVERIFY(lines.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 70; ++i) {
        m_lines.append(QStringLiteral("Line %1  :  Pass").arg(i));
        // Latin-1 with CRLF endings; the endings must not show up in the printed rows compared
        // against m_lines.
        lines.write(m_lines.last().toLatin1() + "\r\n");
    }
    QFile latin1(m_dir.filePath(QStringLiteral("latin1.txt")));
    QVERIFY(latin1.open(QIODevice::WriteOnly));
    // The first byte above 0x7f follows the twelve bytes of "Tested : Jos", which is why the
    // expected message names offset 12.
    latin1.write("Tested : Jos\xe9 M\xfcller\r\n");
}

void TestReportCli::run_data()
{
    const QString shipped = qEnvironmentVariable("VEKO_BIN_DIR") + QStringLiteral("/verbose_report_template.fr3");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString lines = m_dir.filePath(QStringLiteral("lines.txt"));
    const QString out = m_dir.filePath(QStringLiteral("out.pdf"));
    QTest::newRow("prints") << QStringList{shipped, lines, out} << 0 << QString();
    const QString broken = m_dir.filePath(QStringLiteral("broken.fr3"));
    QTest::newRow("refused template") << QStringList{broken, lines, out} << 1
                                      << broken + " refused: it is not well-formed XML";
    const QString missing = m_dir.filePath(QStringLiteral("missing.fr3"));
    QTest::newRow("missing template") << QStringList{missing, lines, out} << 1 << missing + " not found";
    // The parent folder is never created, so the tool cannot open the output file.
    const QString unwritable = m_dir.filePath(QStringLiteral("no-such-folder/out.pdf"));
    QTest::newRow("failed write") << QStringList{shipped, lines, unwritable} << 1
                                  << "Cannot write the report " + unwritable;
    const QString latin1 = m_dir.filePath(QStringLiteral("latin1.txt"));
    QTest::newRow("lines not in UTF-8") << QStringList{shipped, latin1, out} << 1
                                        << latin1 + ": it is not UTF-8 text (byte 0xe9 at offset 12)";
    // Only two arguments: a usage error exits with 2, unlike the 1 of the input and output
    // failures above.
    QTest::newRow("wrong arguments") << QStringList{shipped, lines} << 2 << "Usage: veko5000-report";
}

void TestReportCli::run()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // value(2) gives an empty string for the row with two arguments; removing the output first
    // keeps a PDF from an earlier row from deciding the existence check below.
    const QString out = arguments.value(2);
    QFile::remove(out);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No display at all: the tool has to choose the offscreen platform itself.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("VEKO_BIN_DIR") + QStringLiteral("/veko5000-report"), arguments);
    QVERIFY(process.waitForFinished(60000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // A crash would end with CrashExit, and its exit code would then mean nothing, so this is
    // checked before the code.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exitCode, qPrintable(errors));
    QVERIFY2(errors.contains(message), qPrintable(errors));

    if (exitCode != 0) {
        // A failed run must not leave a PDF behind; the usage row has no output path, so out is
        // empty there.
        QVERIFY(out.isEmpty() || !QFile::exists(out));
        return;
    }
    QStringList printed;
    // The last row of each page is the footer with "Test Report"; once it is dropped, the record
    // rows of all pages joined together must equal the input lines.
    for (const QString &page : PdfText::pages(out)) {
        QStringList rows = PdfText::rows(page);
        QVERIFY(!rows.isEmpty());
        QVERIFY(rows.takeLast().contains(QLatin1String("Test Report")));
        printed += rows;
    }
    QCOMPARE(printed, m_lines);
}

QTEST_GUILESS_MAIN(TestReportCli)
#include "tst_reportcli.moc"
