/*
 * Tests the report template reader against small XML templates built in memory. It covers refused
 * templates, missing or unreadable paths, font inheritance, the subset of elements and attributes
 * kept, and band stretching. Each case builds a document from the shared report() skeleton plus a
 * master band and footer. It passes the document to readFile through a temporary file, or straight
 * to readBytes with a display name. It then checks either the status and error text of the result
 * or the fields of the layout returned.
 */
#include "reports/templatereader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {
// Wraps a page body in a complete report whose only data set is StringDS, with a data page before
// the report page; pageAttributes is spliced raw into the page's start tag, so an empty argument
// leaves a page with no size or margin attributes.
QByteArray report(const QByteArray &pageAttributes, const QByteArray &pageBody)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"6.9.14\">\n"
           "<Datasets><item DataSet=\"StringDS\" DataSetName=\"StringDS\"/></Datasets>\n"
           "<TfrxDataPage Name=\"Data\" Height=\"1000\" Width=\"1000\"/>\n"
           "<TfrxReportPage Name=\"Page1\" " +
           pageAttributes + ">\n" + pageBody + "</TfrxReportPage>\n</TfrxReport>\n";
}

// The smallest master band the reader accepts: bound to StringDS by DataSetName and holding one
// memo view. Cases derive broken variants from it with replace(), so the exact attribute text
// matters.
const QByteArray MasterBand = "<TfrxMasterData Name=\"MasterData1\" Height=\"15.11812\" DataSetName=\"StringDS\">"
                              "<TfrxMemoView Name=\"SingleLine\" Width=\"718.1107\" Height=\"18.89765\" "
                              "Text=\"[SingleLine]\"/></TfrxMasterData>\n";
// Used with MasterBand in valid documents; on its own it gives a page without a master band.
const QByteArray Footer = "<TfrxPageFooter Name=\"PageFooter1\" Height=\"34.01577\"/>\n";
} // namespace

class TestTemplateReader : public QObject
{
    Q_OBJECT

private slots:
    void refused_data();
    void refused();
    void missingOrUnreadable();
    void fontInheritance_data();
    void fontInheritance();
    void readsTheSubset();
    void readsStretching_data();
    void readsStretching();

private:
    QString write(const QString &name, const QByteArray &content);
    // Holds every file written by write() and is removed with the test object.
    QTemporaryDir m_dir;
};

// Returns the path of the written file, or an empty string if opening fails or fewer bytes than
// content.size() were written; refused() checks for the empty string before reading.
QString TestTemplateReader::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

void TestTemplateReader::refused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    // An acceptable template; the cut-short row drops its last 20 bytes, which removes the closing
    // tags and so makes it ill-formed XML.
    const QByteArray valid = report("PaperSize=\"1\"", MasterBand + Footer);
    // Each reason is a fragment the error must contain next to the file path; an empty but
    // existing file counts as ill-formed XML, not as missing.
    QTest::newRow("not XML") << QByteArray("PK\x03\x04 this is no template") << "not well-formed XML";
    QTest::newRow("empty file") << QByteArray() << "not well-formed XML";
    QTest::newRow("cut short") << valid.left(valid.size() - 20) << "not well-formed XML";
    QTest::newRow("wrong root") << QByteArray("<TfrxDialog><TfrxReportPage/></TfrxDialog>")
                                << "root element is <TfrxDialog>, not <TfrxReport>";
    QTest::newRow("no page") << QByteArray("<TfrxReport><TfrxDataPage Name=\"Data\"/></TfrxReport>")
                             << "no report page";
    QTest::newRow("no master band") << report("", Footer) << "no master data band";
    // Only the first report page is searched for the master band: here it sits on a second page
    // and the template is still refused.
    QTest::newRow("master band on the second page only")
        << QByteArray(report("", Footer))
               .replace("</TfrxReport>", "<TfrxReportPage>" + MasterBand + "</TfrxReportPage></TfrxReport>")
        << "no master data band";
    // A master band is found but names another data set, so the error quotes both names.
    QTest::newRow("band bound to another data set")
        << report("", QByteArray(MasterBand).replace("\"StringDS\"", "\"OtherDS\""))
        << "bound to the data set \"OtherDS\", not to \"StringDS\"";
    // The 2000-high footer takes more than the page height, so no room is left for master data
    // rows.
    QTest::newRow("footer fills the page")
        << report("PaperSize=\"1\"", MasterBand + "<TfrxPageFooter Height=\"2000\"/>") << "no room for the data";
    // Left and right margins of 30 each together exceed the paper width of 50.
    QTest::newRow("margins fill the paper")
        << report("PaperWidth=\"50\" LeftMargin=\"30\" RightMargin=\"30\"", MasterBand) << "margins leave no room";
    // An absurdly large paper width is refused instead of being carried into the layout.
    QTest::newRow("paper out of range") << report("PaperWidth=\"1e300\"", MasterBand) << "paper size";
    // Line spacing 500 on the memo is more than half the room on the page, and the error names
    // that memo.
    QTest::newRow("line spacing taller than half the room")
        << report("PaperSize=\"1\"",
                  QByteArray(MasterBand).replace("Height=\"18.89765\"", "Height=\"18.89765\" LineSpacing=\"500\""))
        << "memo view \"SingleLine\"";
    // MasterBand already holds one memo, so appending 1000 copies makes 1001, the count the error
    // must quote.
    QByteArray manyMemos = MasterBand;
    const QByteArray memo = "<TfrxMemoView Name=\"M\" Width=\"10\" Height=\"10\" Text=\"x\"/>";
    manyMemos.replace("</TfrxMasterData>", memo.repeated(1000) + "</TfrxMasterData>");
    QTest::newRow("too many memo views") << report("PaperSize=\"1\"", manyMemos) << "1001 memo views";
}

// A refusal must not allow falling back as a missing file does, and its message names both the
// file and the reason.
void TestTemplateReader::refused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = write(QStringLiteral("broken.fr3"), content);
    QVERIFY(!path.isEmpty());

    const TemplateReadResult result = TemplateReader::readFile(path);
    QCOMPARE(result.status, TemplateReadResult::Status::Refused);
    QVERIFY(!result.canFallBack());
    QVERIFY2(result.error.contains(path), qPrintable(result.error));
    QVERIFY2(result.error.contains(reason), qPrintable(result.error));
}

// A nonexistent path reports Missing and a folder reports Unreadable; both allow a fallback,
// unlike the refusals above.
void TestTemplateReader::missingOrUnreadable()
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.fr3"));
    const TemplateReadResult absent = TemplateReader::readFile(missing);
    QCOMPARE(absent.status, TemplateReadResult::Status::Missing);
    QVERIFY(absent.canFallBack());
    QVERIFY(absent.error.contains(missing));

    const TemplateReadResult folder = TemplateReader::readFile(m_dir.path());
    QCOMPARE(folder.status, TemplateReadResult::Status::Unreadable);
    QVERIFY(folder.canFallBack());
}

// Columns give the font attributes placed on the page, the master band and its memo, then the font
// the memo should end up with.
void TestTemplateReader::fontInheritance_data()
{
    QTest::addColumn<QByteArray>("pageFont");
    QTest::addColumn<QByteArray>("bandFont");
    QTest::addColumn<QByteArray>("memoFont");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("height");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("bold");

    // With no font attributes anywhere the memo gets the default name, 13 px, black, not bold.
    QTest::newRow("nothing set: Arial 13 px black")
        << QByteArray() << QByteArray() << QByteArray() << "Arial" << 13 << QColor(Qt::black) << false;
    // ParentFont False makes the memo use its own attributes: the negative Font.Height becomes a
    // positive pixel height, 16711680 reads as blue because the colour is stored BGR, and
    // Font.Style 1 sets bold.
    QTest::newRow("memo's own font, colour as BGR")
        << QByteArray("Font.Name=\"Tahoma\"") << QByteArray()
        << QByteArray("ParentFont=\"False\" Font.Name=\"Courier New\" Font.Height=\"-12\" Font.Color=\"16711680\" "
                      "Font.Style=\"1\"")
        << "Courier New" << 12 << QColor(Qt::blue) << true;
    // A memo with its own font takes unset parts from the built-in default, not from the page, so
    // the name is the default one although the page sets another.
    QTest::newRow("memo's own font, unset parts from the default")
        << QByteArray("Font.Name=\"Tahoma\"") << QByteArray() << QByteArray("ParentFont=\"0\" Font.Height=\"-20\"")
        << "Arial" << 20 << QColor(Qt::black) << false;
    // The memo leaves ParentFont at its default, so its own Font.Name is ignored and it inherits
    // the band's font; 255 reads as red.
    QTest::newRow("memo takes the band's font")
        << QByteArray("Font.Name=\"Tahoma\"")
        << QByteArray("ParentFont=\"False\" Font.Name=\"Consolas\" Font.Height=\"-15\" Font.Color=\"255\"")
        << QByteArray("Font.Name=\"Ignored\"") << "Consolas" << 15 << QColor(Qt::red) << false;
    // Neither band nor memo sets ParentFont, so the page font passes through both.
    QTest::newRow("band and memo take the page's font")
        << QByteArray("Font.Name=\"Tahoma\" Font.Height=\"-11\"") << QByteArray() << QByteArray() << "Tahoma" << 11
        << QColor(Qt::black) << false;
    // A negative colour value of the system kind is printed as black.
    QTest::newRow("system colour prints black")
        << QByteArray() << QByteArray() << QByteArray("ParentFont=\"False\" Font.Color=\"-16777208\"") << "Arial" << 13
        << QColor(Qt::black) << false;
}

void TestTemplateReader::fontInheritance()
{
    QFETCH(QByteArray, pageFont);
    QFETCH(QByteArray, bandFont);
    QFETCH(QByteArray, memoFont);
    // The band and memo carry no names; only the font attributes differ between rows.
    const QByteArray body = "<TfrxMasterData Height=\"20\" DataSetName=\"StringDS\" " + bandFont +
                            "><TfrxMemoView Width=\"100\" Height=\"20\" Text=\"[SingleLine]\" " + memoFont +
                            "/></TfrxMasterData>";
    const TemplateReadResult result = TemplateReader::readBytes(report(pageFont, body), QStringLiteral("font.fr3"));
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.layout.masterData.memos.size(), 1);
    const FontSpec &font = result.layout.masterData.memos.first().font;
    QTEST(font.name, "name");
    QTEST(font.heightPx, "height");
    QTEST(font.color, "colour");
    QTEST(font.bold, "bold");
}

void TestTemplateReader::readsTheSubset()
{
    // The first master band is bound to OtherDS and must be passed over, while Lines binds through
    // DataSet instead of DataSetName and is taken. The memo nested inside the line view and the
    // group header are not read into the layout.
    const QByteArray body =
        "<TfrxReportSummary Name=\"Summary\" Height=\"20\"/>"
        "<TfrxMasterData Name=\"Other\" Height=\"99\" DataSetName=\"OtherDS\"/>"
        "<TfrxMasterData Name=\"Lines\" Top=\"500\" Height=\"15,5\" AllowSplit=\"1\" DataSet=\"StringDS\">"
        "  <TfrxLineView Name=\"Rule\" Width=\"100\"><TfrxMemoView Name=\"Nested\"/></TfrxLineView>"
        "  <TfrxMemoView Name=\"A\" Left=\"1,5\" Top=\"2\" Width=\"300\" Height=\"40\" HAlign=\"haCenter\" "
        "VAlign=\"vaBottom\" Frame.Typ=\"9\" WordWrap=\"False\" GapX=\"4\" GapY=\"0\" LineSpacing=\"1\" "
        "Text=\"one&#13;&#10;[Page#]\"/>"
        "  <TfrxMemoView Name=\"B\" Frame.Typ=\"[ftLeft,ftTop]\" HAlign=\"haBlock\"/>"
        "</TfrxMasterData>"
        "<TfrxPageHeader Height=\"30\" PrintOnFirstPage=\"False\"/>"
        "<TfrxPageFooter Height=\"25\" PrintOnLastPage=\"0\"/>"
        "<TfrxGroupHeader Height=\"10\"/>";
    // Margins use a decimal comma and a negative value; the reader must read 12,5 as 12.5 and
    // clamp -3 to 0.
    QByteArray xml = report("PaperSize=\"1\" TopMargin=\"12,5\" BottomMargin=\"-3\"", body);
    // A second page with another paper size and an unknown element are appended; the layout still
    // comes from the first page.
    xml.replace("</TfrxReport>", "<TfrxReportPage Name=\"Second\" PaperSize=\"9\"/><Unknown a=\"b\"/></TfrxReport>");

    const TemplateReadResult result = TemplateReader::readBytes(xml, QStringLiteral("subset.fr3"));
    QVERIFY2(result.ok(), qPrintable(result.error));
    const ReportLayout &layout = result.layout;
    // PaperSize 1 is read as 215.9 by 279.4 mm.
    QCOMPARE(layout.page.widthMm, 215.9);
    QCOMPARE(layout.page.heightMm, 279.4);
    QCOMPARE(layout.page.topMm, 12.5);
    QCOMPARE(layout.page.bottomMm, 0.0);
    // No report title is present, so that optional band stays empty, while header, footer and
    // summary are read along with their print flags.
    QVERIFY(!layout.reportTitle);
    QVERIFY(layout.pageHeader && !layout.pageHeader->printOnFirstPage);
    QVERIFY(layout.pageFooter && !layout.pageFooter->printOnLastPage);
    QVERIFY(layout.reportSummary);

    const ReportBand &master = layout.masterData;
    QCOMPARE(master.name, QStringLiteral("Lines"));
    QCOMPARE(master.height, 15.5);
    QVERIFY(master.allowSplit);
    // Only A and B count; the memo nested in the line view is not taken.
    QCOMPARE(master.memos.size(), 2);
    const MemoView &a = master.memos.at(0);
    QCOMPARE(a.name, QStringLiteral("A"));
    QCOMPARE(a.box, QRectF(1.5, 2, 300, 40));
    QCOMPARE(a.hAlign, MemoView::HAlign::Center);
    QCOMPARE(a.vAlign, MemoView::VAlign::Bottom);
    // Frame.Typ 9 is read as a set of side flags giving left and bottom, and B's list form
    // [ftLeft,ftTop] yields the same kind of set.
    QCOMPARE(a.frameSides, MemoView::FrameLeft | MemoView::FrameBottom);
    QVERIFY(!a.wordWrap);
    QCOMPARE(a.gapX, 4.0);
    QCOMPARE(a.gapY, 0.0);
    QCOMPARE(a.lineSpacing, 1.0);
    // The text keeps the CR LF from the character references and replaces [Page#] with the page
    // number passed in, here 3.
    MemoText::Values values;
    values.page = 3;
    QCOMPARE(a.text.evaluate(values), QStringLiteral("one\r\n3"));
    const MemoView &b = master.memos.at(1);
    QCOMPARE(b.frameSides, MemoView::FrameLeft | MemoView::FrameTop);
    QCOMPARE(b.hAlign, MemoView::HAlign::Block);
    // B sets none of these attributes, so it shows the defaults: word wrap on, gap X 2, line
    // spacing 2.
    QVERIFY(b.wordWrap);
    QCOMPARE(b.gapX, 2.0);
    QCOMPARE(b.lineSpacing, 2.0);
}

// Rows give the band element, its attributes, the memo's attributes, then the expected stretched
// flag of the band and stretch mode of the memo.
void TestTemplateReader::readsStretching_data()
{
    QTest::addColumn<QByteArray>("band");
    QTest::addColumn<QByteArray>("bandAttributes");
    QTest::addColumn<QByteArray>("memoAttributes");
    QTest::addColumn<bool>("stretched");
    QTest::addColumn<MemoView::StretchMode>("mode");

    using Mode = MemoView::StretchMode;
    QTest::newRow("master data, actual height")
        << QByteArray("TfrxMasterData") << QByteArray("Stretched=\"True\"")
        << QByteArray("StretchMode=\"smActualHeight\"") << true << Mode::ActualHeight;
    QTest::newRow("master data, max height") << QByteArray("TfrxMasterData") << QByteArray("Stretched=\"1\"")
                                             << QByteArray("StretchMode=\"smMaxHeight\"") << true << Mode::MaxHeight;
    QTest::newRow("neither by default") << QByteArray("TfrxMasterData") << QByteArray() << QByteArray() << false
                                        << Mode::None;
    QTest::newRow("explicitly not") << QByteArray("TfrxMasterData") << QByteArray("Stretched=\"False\"")
                                    << QByteArray("StretchMode=\"smDontStretch\"") << false << Mode::None;
    // The band still stretches, but a stretch mode the reader does not know becomes None.
    QTest::newRow("unknown mode") << QByteArray("TfrxMasterData") << QByteArray("Stretched=\"True\"")
                                  << QByteArray("StretchMode=\"smSideways\"") << true << Mode::None;
    QTest::newRow("summary flows") << QByteArray("TfrxReportSummary") << QByteArray("Stretched=\"True\"")
                                   << QByteArray("StretchMode=\"smActualHeight\"") << true << Mode::ActualHeight;
    // Title, page header and footer never stretch even when asked to, yet their memo still records
    // the requested mode.
    for (const char *fixed : {"TfrxReportTitle", "TfrxPageHeader", "TfrxPageFooter"}) {
        QTest::addRow("%s keeps its height", fixed)
            << QByteArray(fixed) << QByteArray("Stretched=\"True\"") << QByteArray("StretchMode=\"smActualHeight\"")
            << false << Mode::ActualHeight;
    }
}

void TestTemplateReader::readsStretching()
{
    QFETCH(QByteArray, band);
    QFETCH(QByteArray, bandAttributes);
    QFETCH(QByteArray, memoAttributes);
    // Bands other than master data are prefixed with MasterBand, since a template without one is
    // refused.
    const bool master = band == "TfrxMasterData";
    const QByteArray tested = "<" + band + " Height=\"15\" DataSetName=\"StringDS\" " + bandAttributes +
                              "><TfrxMemoView Width=\"100\" Height=\"20\" Text=\"[SingleLine]\" " + memoAttributes +
                              "/></" + band + ">";
    const TemplateReadResult result =
        TemplateReader::readBytes(report("", master ? tested : MasterBand + tested), QStringLiteral("stretch.fr3"));
    QVERIFY2(result.ok(), qPrintable(result.error));

    const ReportLayout &layout = result.layout;
    // Maps each optional band element to its slot in the layout, so the row's band can be looked
    // up by element name.
    const std::map<QByteArray, const std::optional<ReportBand> *> others{{"TfrxReportTitle", &layout.reportTitle},
                                                                         {"TfrxPageHeader", &layout.pageHeader},
                                                                         {"TfrxPageFooter", &layout.pageFooter},
                                                                         {"TfrxReportSummary", &layout.reportSummary}};
    // The optional band must have been read before value() is taken on the next line.
    QVERIFY(master || others.at(band)->has_value());
    const ReportBand *read = master ? &layout.masterData : &others.at(band)->value();
    QTEST(read->stretched, "stretched");
    QCOMPARE(read->memos.size(), 1);
    QTEST(read->memos.first().stretchMode, "mode");
    // Stretching another band must not carry over to the master band, which here is the
    // unstretched MasterBand.
    if (!master)
        QVERIFY(!layout.masterData.stretched);
}

QTEST_APPLESS_MAIN(TestTemplateReader)
#include "tst_templatereader.moc"
