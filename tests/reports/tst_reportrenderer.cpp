/*
 * Drives renderReport end to end: it takes a layout (the built-in reference layout or one read
 * from template XML), the record lines and a target path, and writes a PDF that the tests read
 * back through PdfText. The tests check page counts, row order, footers, where the bands go,
 * splitting at page ends, progress calls and metadata. They also check refusals and failed writes,
 * which must report the path and leave no new file; on a full disk the old PDF must stay byte for
 * byte. The helpers build numbered record lines, work out how many records fit on a reference
 * page, and wrap band XML in a report page.
 */
#include "pdftext.h"
#include "reports/reportrenderer.h"
#include "reports/templatereader.h"
#include "tests/core/fulldisk.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {
// Each line starts with its number padded to five digits, so rows are distinct and order
// mismatches show. The relay cycles through 1 to 24, and every seventh line fails: i = 7 gives
// "00007  Relay K8 output   -Test Result = Fail**".
QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("%1  Relay K%2 output   -Test Result = %3")
                         .arg(i, 5, 10, QLatin1Char('0'))
                         .arg(i % 24 + 1)
                         .arg(i % 7 ? QStringLiteral("Pass") : QStringLiteral("Fail**")));
    return lines;
}

// Records that fit between the top margin and the page footer.
int referenceLinesPerPage()
{
    const ReportLayout layout = ReportLayout::reference();
    // The page sizes are in millimetres but the band heights are in pixels, so the content height
    // is converted first; floor drops a record that would only partly fit.
    const qreal contentPx =
        (layout.page.heightMm - layout.page.topMm - layout.page.bottomMm) * ReportLayout::PixelsPerMm;
    return int(std::floor((contentPx - layout.pageFooter->height) / layout.masterData.height));
}

// Anchored at both ends, so only the footer row matches and not a record that mentions the text;
// it captures the page number and the total.
const QRegularExpression FooterRow(QStringLiteral("^\\s*Test Report\\s+(\\d+) of (\\d+)$"));

QByteArray templateWith(const QByteArray &pageAttributes, const QByteArray &bands)
{
    // The page attributes go inside the TfrxReportPage tag and the bands become its children,
    // which gives a whole template for TemplateReader::readBytes.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage " + pageAttributes + ">" + bands +
           "</TfrxReportPage></TfrxReport>";
}
} // namespace

class TestReportRenderer : public QObject
{
    Q_OBJECT

private slots:
    void everyLineInOrderWithFooters();
    void pageCount_data();
    void pageCount();
    void dataIsPrintedLiterally();
    void shippedTemplatesPrintLikeTheBuiltInLayout_data();
    void shippedTemplatesPrintLikeTheBuiltInLayout();
    void splitAtPageEnd_data();
    void splitAtPageEnd();
    void titleHeaderFooterSummary();
    void progressCountsRecords();
    void pagesPerRecordAreBounded();
    void failedWriteLeavesNoFile_data();
    void failedWriteLeavesNoFile();
    void fullDiskKeepsTheOldPdf_data();
    void fullDiskKeepsTheOldPdf();
    void metadataNamesTheProgram();

private:
    QString pdfPath(const QString &name) const { return m_dir.filePath(name); }
    // Every test writes its PDFs here under fixed names, and a later test overwrites an earlier
    // one's file.
    QTemporaryDir m_dir;
};

void TestReportRenderer::everyLineInOrderWithFooters()
{
    // At 62 records per page, 130 lines fill two pages and put 6 on a third.
    const QStringList lines = numberedLines(130);
    const QString pdf = pdfPath(QStringLiteral("order.pdf"));
    const RenderResult result = renderReport(ReportLayout::reference(), lines, pdf);
    QVERIFY2(result.ok, qPrintable(result.error));

    const QStringList pages = PdfText::pages(pdf);
    QCOMPARE(pages.size(), 3);
    QCOMPARE(result.pageCount, 3);
    QStringList printed;
    for (int page = 0; page < pages.size(); ++page) {
        QStringList rows = PdfText::rows(pages.at(page));
        QVERIFY(!rows.isEmpty());
        // takeLast removes the footer, so only record rows are added to printed.
        const auto footer = FooterRow.match(rows.takeLast());
        QVERIFY2(footer.hasMatch(), qPrintable(pages.at(page)));
        QCOMPARE(footer.captured(1).toInt(), page + 1);
        QCOMPARE(footer.captured(2).toInt(), 3);
        printed += rows;
    }
    QCOMPARE(printed, lines);
}

void TestReportRenderer::pageCount_data()
{
    // (279.4 - 2 x 10 - 9) mm / 4 mm = 62.6: 62 lines per page.
    QCOMPARE(referenceLinesPerPage(), 62);

    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pages");
    // With no records, the page and its footer must still be written.
    QTest::newRow("empty report still has its page") << 0 << 1;
    QTest::newRow("one full page") << 62 << 1;
    QTest::newRow("one line over") << 63 << 2;
    // 2000 / 62 = 32.3, so 32 full pages plus 16 records on a 33rd.
    QTest::newRow("long report") << 2000 << 33;
}

void TestReportRenderer::pageCount()
{
    QFETCH(int, lines);
    const QString pdf = pdfPath(QStringLiteral("count.pdf"));
    const RenderResult result = renderReport(ReportLayout::reference(), numberedLines(lines), pdf);
    QVERIFY2(result.ok, qPrintable(result.error));
    // The page count the PDF states and the one renderReport returns must both match the row.
    QTEST(PdfText::info(pdf, QStringLiteral("Pages")).toInt(), "pages");
    QTEST(result.pageCount, "pages");
    const QStringList pages = PdfText::pages(pdf);
    const QStringList lastRows = PdfText::rows(pages.last());
    QVERIFY(!lastRows.isEmpty());
    const auto footer = FooterRow.match(lastRows.last());
    QVERIFY2(footer.hasMatch(), qPrintable(pages.last()));
    // On the last page the footer's page number equals its total.
    QCOMPARE(footer.captured(1), footer.captured(2));
}

void TestReportRenderer::dataIsPrintedLiterally()
{
    // Text that looks like template variables must print as written and not be replaced.
    const QStringList lines{QStringLiteral("[Page#] of [TotalPages#]"), QStringLiteral("[Date] [SingleLine] [x]")};
    const QString pdf = pdfPath(QStringLiteral("literal.pdf"));
    const RenderResult result = renderReport(ReportLayout::reference(), lines, pdf);
    QVERIFY2(result.ok, qPrintable(result.error));
    const QStringList rows = PdfText::rows(PdfText::pages(pdf).value(0));
    // The first two rows are the records; the footer follows them.
    QCOMPARE(rows.mid(0, 2), lines);
}

void TestReportRenderer::shippedTemplatesPrintLikeTheBuiltInLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("verbose") << "verbose_report_template.fr3";
    QTest::newRow("terse") << "terse_report_template.fr3";
}

void TestReportRenderer::shippedTemplatesPrintLikeTheBuiltInLayout()
{
    QFETCH(QString, name);
    const QStringList lines = numberedLines(70);
    const QString builtIn = pdfPath(QStringLiteral("builtin.pdf"));
    // The reference layout gives the expected pages: 70 records make 62 plus 8, so two pages.
    QVERIFY(renderReport(ReportLayout::reference(), lines, builtIn).ok);

    const TemplateReadResult shipped = TemplateReader::readFile(qEnvironmentVariable("VEKO_BIN_DIR") + '/' + name);
    QVERIFY2(shipped.ok(), qPrintable(shipped.error));
    const QString fromTemplate = pdfPath(QStringLiteral("shipped.pdf"));
    QVERIFY(renderReport(shipped.layout, lines, fromTemplate).ok);

    const QStringList expected = PdfText::pages(builtIn);
    QCOMPARE(expected.size(), 2);
    // Whole page texts are compared, so footers and row positions must match as well as the
    // records.
    QCOMPARE(PdfText::pages(fromTemplate), expected);
}

void TestReportRenderer::splitAtPageEnd_data()
{
    QTest::addColumn<QByteArray>("allowSplit");
    QTest::addColumn<QStringList>("page1");
    QTest::addColumn<QStringList>("page2");

    // Content 40 mm (151.2 px); records of three lines in a 60 px band: two fit whole, and the first
    // line of the third (1 to 15.7 px) fits in the 31.2 px left.
    QTest::newRow("split") << QByteArray("True")
                           << QStringList{"first 1", "second 1", "third 1", "first 2", "second 2", "third 2", "first 3"}
                           << QStringList{"second 3", "third 3", "first 4", "second 4", "third 4"};
    // The third record needs 60 px but only 31.2 px are left, so all three of its rows move to
    // page 2.
    QTest::newRow("kept whole") << QByteArray("False")
                                << QStringList{"first 1", "second 1", "third 1", "first 2", "second 2", "third 2"}
                                << QStringList{"first 3", "second 3", "third 3", "first 4", "second 4", "third 4"};
}

void TestReportRenderer::splitAtPageEnd()
{
    QFETCH(QByteArray, allowSplit);
    // The &#13;&#10; entities break the memo into three lines, so each record prints three rows,
    // each with its own prefix.
    const QByteArray xml = templateWith(
        "PaperWidth=\"100\" PaperHeight=\"60\" LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\"",
        "<TfrxMasterData Height=\"60\" DataSetName=\"StringDS\" AllowSplit=\"" + allowSplit +
            "\"><TfrxMemoView Width=\"280\" Height=\"60\" ParentFont=\"False\" Font.Name=\"Courier New\" "
            "Text=\"first [SingleLine]&#13;&#10;second [SingleLine]&#13;&#10;third [SingleLine]\"/></TfrxMasterData>");
    const TemplateReadResult read = TemplateReader::readBytes(xml, QStringLiteral("split.fr3"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    const QString pdf = pdfPath(QStringLiteral("split.pdf"));
    const RenderResult result = renderReport(read.layout, {"1", "2", "3", "4"}, pdf);
    QVERIFY2(result.ok, qPrintable(result.error));

    const QStringList pages = PdfText::pages(pdf);
    QCOMPARE(pages.size(), 2);
    QTEST(PdfText::rows(pages.at(0)), "page1");
    QTEST(PdfText::rows(pages.at(1)), "page2");
}

void TestReportRenderer::titleHeaderFooterSummary()
{
    // %1 appears twice, and the multi-argument arg fills both the opening and the closing tag with
    // the band type.
    const QByteArray band = "<%1 Height=\"20\" %2><TfrxMemoView Width=\"300\" Height=\"20\" Text=\"%3\"/></%1>";
    const auto bandXml = [&](const char *type, const char *attributes, const char *text) {
        return QString::fromLatin1(band)
            .arg(QLatin1String(type), QLatin1String(attributes), QLatin1String(text))
            .toLatin1();
    };
    // The bands are listed in the reverse of their printed order, so where they print must follow
    // from their type and not from their place in the XML.
    const QByteArray xml = templateWith(
        "PaperWidth=\"100\" PaperHeight=\"80\" LeftMargin=\"5\" RightMargin=\"5\" TopMargin=\"5\" BottomMargin=\"5\" "
        "Font.Name=\"Courier New\"",
        bandXml("TfrxReportSummary", "", "SUMMARY [Date] [Time][Nope]") +
            bandXml("TfrxPageFooter", "PrintOnLastPage=\"False\"", "FOOTER [Page#]/[TotalPages#]") +
            bandXml("TfrxMasterData", "DataSetName=\"StringDS\"", "[SingleLine]") +
            bandXml("TfrxPageHeader", "PrintOnFirstPage=\"False\"", "HEADER [Page#]") +
            bandXml("TfrxReportTitle", "", "TITLE"));
    const TemplateReadResult read = TemplateReader::readBytes(xml, QStringLiteral("bands.fr3"));
    QVERIFY2(read.ok(), qPrintable(read.error));

    // 70 mm of content is 264.6 px: title and footer leave 11 records on page 1, header and footer 11 on
    // page 2; the summary follows the last record.
    QStringList lines;
    for (int i = 1; i <= 14; ++i)
        lines.append(QStringLiteral("record %1").arg(i));
    RenderOptions options;
    // A fixed print time makes [Date] and [Time] predictable; the date follows the system locale's
    // short format, and the time reads 14:07:09.
    options.printTime = QDateTime(QDate(2018, 5, 15), QTime(14, 7, 9));
    const QString pdf = pdfPath(QStringLiteral("bands.pdf"));
    const RenderResult result = renderReport(read.layout, lines, pdf, options);
    QVERIFY2(result.ok, qPrintable(result.error));

    const QStringList pages = PdfText::pages(pdf);
    QCOMPARE(pages.size(), 2);
    QCOMPARE(PdfText::rows(pages.at(0)), QStringList{"TITLE"} + lines.mid(0, 11) + QStringList{"FOOTER 1/2"});
    const QString date = QLocale::system().toString(QDate(2018, 5, 15), QLocale::ShortFormat);
    QCOMPARE(PdfText::rows(pages.at(1)),
             QStringList{"HEADER 2"} + lines.mid(11) + QStringList{QStringLiteral("SUMMARY %1 14:07:09").arg(date)});
}

void TestReportRenderer::progressCountsRecords()
{
    QList<std::pair<qsizetype, qsizetype>> calls;
    RenderOptions options;
    // Every call is recorded, so the order and the end values can be checked afterwards.
    options.progress = [&](qsizetype done, qsizetype total) { calls.append({done, total}); };
    QVERIFY(renderReport(ReportLayout::reference(), numberedLines(600), pdfPath(QStringLiteral("p.pdf")), options).ok);

    // At least a start, something in between and an end, with the done count rising on every call.
    QVERIFY(calls.size() >= 3);
    QCOMPARE(calls.first(), std::make_pair(qsizetype(0), qsizetype(600)));
    QCOMPARE(calls.last(), std::make_pair(qsizetype(600), qsizetype(600)));
    for (int i = 1; i < calls.size(); ++i)
        QVERIFY(calls.at(i).first > calls.at(i - 1).first);
}

// One character per row, two rows per page: every record of 40 characters would take 20 pages.
void TestReportRenderer::pagesPerRecordAreBounded()
{
    const QByteArray xml = templateWith(
        "PaperWidth=\"100\" PaperHeight=\"60\" LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" "
        "BottomMargin=\"10\"",
        "<TfrxMasterData Height=\"15\" DataSetName=\"StringDS\" Stretched=\"True\" AllowSplit=\"True\">"
        "<TfrxMemoView Width=\"12\" Height=\"15\" ParentFont=\"False\" Font.Name=\"Courier New\" LineSpacing=\"40\" "
        "StretchMode=\"smActualHeight\" Text=\"[SingleLine]\"/></TfrxMasterData>");
    const TemplateReadResult read = TemplateReader::readBytes(xml, QStringLiteral("narrow.fr3"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    const QString pdf = pdfPath(QStringLiteral("narrow.pdf"));
    qsizetype counted = 0;
    RenderOptions options;
    options.counting = [&counted](qsizetype done, qsizetype) { counted = done; };
    // Ten records of 40 characters, one character per row, go past the page limit.
    const RenderResult refused =
        renderReport(read.layout, QStringList(10, QString(40, QLatin1Char('W'))), pdf, options);
    QVERIFY(!refused.ok);
    QVERIFY2(refused.error.contains("narrow.fr3 refused: it needs more than 140 pages for 10 lines"),
             qPrintable(refused.error));
    // A refused render must not leave a partial PDF at the target.
    QVERIFY(!QFile::exists(pdf));
    // Counting stopped at the limit.
    QVERIFY(counted < 10);

    // Short records of the same layout print.
    const RenderResult printed = renderReport(read.layout, QStringList(10, QStringLiteral("WW")), pdf, options);
    // "WW" makes two rows, which the comment above puts at one page per record, so ten records
    // stay within ten pages.
    QVERIFY2(printed.ok, qPrintable(printed.error));
    QVERIFY(printed.pageCount <= 10);
    // With no refusal, counting goes through all ten records.
    QCOMPARE(counted, 10);
}

void TestReportRenderer::failedWriteLeavesNoFile_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("target");
    // Only missing-parent is created; its missing subfolder is not, so the file cannot be opened.
    QTest::newRow("folder missing") << "missing-parent"
                                    << "missing-parent/missing/report.pdf";
    QTest::newRow("target is a folder") << "folder-target"
                                        << "folder-target/report.pdf";
}

void TestReportRenderer::failedWriteLeavesNoFile()
{
    QFETCH(QString, folder);
    QFETCH(QString, target);
    QDir base(m_dir.path());
    QVERIFY(base.mkpath(folder));
    // A folder named report.pdf makes the second row's target a directory; it is created for both
    // rows but is only in the way for that one.
    QVERIFY(base.mkpath(QStringLiteral("folder-target/report.pdf")));
    const QString path = base.filePath(target);

    const RenderResult result = renderReport(ReportLayout::reference(), numberedLines(100), path);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(path), qPrintable(result.error));

    // Hidden entries are listed too, so a temporary file the failed write left behind would show
    // up.
    const QStringList left =
        QDir(base.filePath(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // In the folder-target row, the folder that was already there is the only entry allowed.
    const QStringList before = folder == QLatin1String("folder-target") ? QStringList{"report.pdf"} : QStringList{};
    QCOMPARE(left, before);
    QVERIFY(QFileInfo(path).isDir() || !QFileInfo::exists(path));
}

void TestReportRenderer::fullDiskKeepsTheOldPdf_data()
{
    QTest::addColumn<FullDisk::Kind>("kind");
    QTest::addColumn<qint64>("room");
    QTest::newRow("full tmpfs") << FullDisk::Tmpfs << qint64(4096);
    QTest::newRow("tmpfs full after some pages") << FullDisk::Tmpfs << qint64(40000);
    QTest::newRow("write limit") << FullDisk::WriteLimit << qint64(4096);
}

void TestReportRenderer::fullDiskKeepsTheOldPdf()
{
    QFETCH(FullDisk::Kind, kind);
    QFETCH(qint64, room);
    FullDisk disk(kind);
    // Without a prepared full disk, the test is skipped instead of failing.
    if (!disk.ready())
        QSKIP("no tmpfs can be mounted here");
    const QString path = disk.path() + QStringLiteral("report.pdf");
    // A first, successful render puts a PDF in place that the failed render below must not touch.
    QVERIFY(renderReport(ReportLayout::reference(), numberedLines(60), path).ok);
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();
    disk.fill(room);

    // Under the 16 KiB a buffered writer holds back until its final flush.
    const RenderResult result = renderReport(ReportLayout::reference(), numberedLines(room > 4096 ? 4000 : 80), path);
    // The error must name the target and carry the system's out-of-space message.
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(path), qPrintable(result.error));
    QVERIFY2(result.error.contains(QLatin1String("No space left on device")), qPrintable(result.error));
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The old PDF has to survive byte for byte, not only be present.
    QCOMPARE(old.readAll(), before);
    // No temporary or partial file may remain beside it.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.pdf")});
}

void TestReportRenderer::metadataNamesTheProgram()
{
    const QString pdf = pdfPath(QStringLiteral("meta.pdf"));
    RenderOptions options;
    options.title = QStringLiteral("SN_123456789_May_15_2018_14_07_verbose");
    QVERIFY(renderReport(ReportLayout::reference(), numberedLines(3), pdf, options).ok);
    // Author and Creator name the program, whatever title was passed; Title takes options.title
    // unchanged.
    QCOMPARE(PdfText::info(pdf, QStringLiteral("Author")), QStringLiteral("VEKO-5000 Test Manager"));
    QCOMPARE(PdfText::info(pdf, QStringLiteral("Creator")), QStringLiteral("VEKO-5000 Test Manager"));
    QCOMPARE(PdfText::info(pdf, QStringLiteral("Title")), options.title);
    QCOMPARE(PdfText::info(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
}

QTEST_MAIN(TestReportRenderer)
#include "tst_reportrenderer.moc"
