/*
 * Checks that a master-data band with stretching memos prints long report lines whole, as the PDF
 * shows them. Lines are rendered with renderReport into PDFs in a shared temporary folder. PdfText
 * reads back the rows, words and page info, which are compared with each line cut into pieces of
 * the memo's row width. `initTestCase` must run first: it measures m_row, the height of one text
 * row, from a rendered PDF. Flow then uses that height to predict page counts from the layout
 * geometry alone, independent of the renderer. Layouts come from ReportLayout::reference(), from
 * the shipped template files or from XML built inline and read with TemplateReader::readBytes.
 */
#include "pdftext.h"
#include "reports/reportrenderer.h"
#include "reports/templatereader.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// Report lines longer than the memo is wide: the band grows with the wrapped text, so every row reaches
// the PDF once, in order, and pages and page counts follow.
namespace {
// 62 characters. Rows of 91 cut from a 300-character line start at offsets 0, 91, 182 and 273,
// that is at alphabet positions 0, 29, 58 and 25, so no two rows are alike.
const QString Alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
// Matches the footer row "Test Report n of m". Capture 1 is the page number, capture 2 the total.
const QRegularExpression FooterRow(QStringLiteral("^\\s*Test Report\\s+(\\d+) of (\\d+)$"));

// Runs through the alphabet, so each row of a wrapped line differs from the others and a lost or repeated
// piece shows. `words`: every eighth character is a space.
QString distinctLine(int length, bool words)
{
    QString line;
    // With `words`, positions 7, 15, 23 and so on are spaces, which gives seven-character words.
    for (int i = 0; i < length; ++i)
        line += words && i % 8 == 7 ? QChar(QLatin1Char(' ')) : Alphabet.at(i % Alphabet.size());
    return line;
}

QStringList shortLines(int count, const QString &prefix = QStringLiteral("short"))
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("%1 %2").arg(prefix).arg(i));
    return lines;
}

const MemoView &singleLine(const ReportLayout &layout)
{
    return layout.masterData.memos.first();
}

// Courier's characters are 0.6 em wide.
int charsPerRow(const MemoView &memo)
{
    // The result is truncated. The reference layout must give 91 (asserted in initTestCase). For
    // the 280 px memo with a 13 px font, 280 / 7.8 ≈ 35.9 less its gaps, and 35 is asserted.
    return int((memo.box.width() - 2 * memo.gapX) / (0.6 * memo.font.heightPx));
}

int referenceCharsPerRow()
{
    return charsPerRow(singleLine(ReportLayout::reference()));
}

QStringList pieces(const QString &line, int size)
{
    QStringList out;
    // Hard cuts every `size` characters, with the last piece shorter. An empty line gives no
    // pieces.
    for (int at = 0; at < line.size(); at += size)
        out.append(line.mid(at, size));
    return out;
}

QStringList piecesOf(const QStringList &lines, int size)
{
    QStringList out;
    for (const QString &line : lines)
        out += pieces(line, size);
    return out;
}

// The rows of a page that come from records: the footer row, when there is one, left out.
QStringList recordRows(const QString &page)
{
    QStringList rows = PdfText::rows(page);
    // The last row is dropped only if it is a footer; a page without one keeps all its rows.
    if (!rows.isEmpty() && FooterRow.match(rows.last()).hasMatch())
        rows.removeLast();
    return rows;
}

QStringList recordRowsOfAllPages(const QString &pdf)
{
    QStringList rows;
    for (const QString &page : PdfText::pages(pdf))
        rows += recordRows(page);
    return rows;
}

ReportLayout withoutStretching(ReportLayout layout)
{
    // Both the band's stretch and every memo's stretch mode are switched off, so nothing can grow.
    layout.masterData.stretched = false;
    for (MemoView &memo : layout.masterData.memos)
        memo.stretchMode = MemoView::StretchMode::None;
    return layout;
}

// The reference layout's flow in px at 96 per inch, worked out from its geometry: a record of k rows needs
// a gap above and below, k rows and the spacing between them; its band grows only when that is more than
// the memo's box. A band that does not fit splits below its last whole row (or moves on whole).
struct Flow
{
    // Printable page height in px minus the page footer: the space records can fill on one page.
    qreal room = 0;
    qreal band = 0;
    qreal box = 0;
    qreal gap = 0;
    qreal spacing = 0;
    qreal row = 0;
    bool split = true;

    static Flow of(const ReportLayout &layout, qreal row)
    {
        const MemoView &memo = singleLine(layout);
        Flow flow;
        flow.room = (layout.page.heightMm - layout.page.topMm - layout.page.bottomMm) * ReportLayout::PixelsPerMm -
                    layout.pageFooter->height;
        flow.band = layout.masterData.height;
        flow.box = memo.box.height();
        flow.gap = memo.gapY;
        flow.spacing = memo.lineSpacing;
        flow.row = row;
        flow.split = layout.masterData.allowSplit;
        return flow;
    }

    qreal rowTop(int index) const { return gap + index * (row + spacing); }

    // A band grows only when its text is taller than the memo box. Example with gap 1, row 14.8
    // and spacing 1: one row needs 16.8 px, under the 18.9 px box, so the band keeps its 15.1 px.
    // Four rows need 2 + 59.2 + 3 = 64.2 px, and the band becomes 64.2.
    qreal height(int rows) const
    {
        const qreal text = 2 * gap + rows * row + (rows - 1) * spacing;
        return text > box ? std::max(band, text) : band;
    }

    int pages(const QList<int> &records) const
    {
        int page = 1;
        qreal y = 0;
        for (int rows : records) {
            const qreal total = height(rows);
            // Without splitting, a record that would overrun the page moves to a fresh page first.
            // If it is taller than the room, the loop below still splits it there.
            if (!split && y + total > room) {
                ++page;
                y = 0;
            }
            qreal from = 0;
            // `from` is how much of the record is already placed. The cut goes at the page end and
            // is moved up to the top of any row it would slice. The part above the cut stays only
            // if it holds at least one whole row; otherwise the remainder moves on whole.
            while (total - from > room - y) {
                qreal cut = from + room - y;
                bool wholeRowAbove = false;
                for (int r = 0; r < rows; ++r) {
                    if (rowTop(r) < cut && rowTop(r) + row > cut)
                        cut = rowTop(r);
                }
                for (int r = 0; r < rows; ++r)
                    wholeRowAbove = wholeRowAbove || (rowTop(r) >= from && rowTop(r) + row <= cut);
                if (wholeRowAbove)
                    from = cut;
                ++page;
                y = 0;
            }
            // Whatever is left of the record after the last page break is placed on the current
            // page.
            y += total - from;
        }
        return page;
    }
};
} // namespace

class TestReportStretch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void longLinesComeBackWhole_data();
    void longLinesComeBackWhole();
    void fittingLinesPrintAsWithoutStretching();
    void splitAtPageEnd_data();
    void splitAtPageEnd();
    void longerThanAPage_data();
    void longerThanAPage();
    void pageCountFromTheLayout_data();
    void pageCountFromTheLayout();
    void pageCountInStretchingText();
    void withoutStretchingStillClipped_data();
    void withoutStretchingStillClipped();
    void maxHeightReachesTheBandBottom_data();
    void maxHeightReachesTheBandBottom();

private:
    QString pdfPath(const QString &name) const { return m_dir.filePath(name); }
    // One folder for the whole test class; each test overwrites its own PDF name.
    QTemporaryDir m_dir;
    // Height of one text row of the reference layout, in px, as the PDF shows it.
    qreal m_row = 0;
};

void TestReportStretch::initTestCase()
{
    // All expected piece boundaries in this file rest on this width.
    QCOMPARE(referenceCharsPerRow(), 91);
    const ReportLayout layout = ReportLayout::reference();
    const QString pdf = pdfPath(QStringLiteral("pitch.pdf"));
    const QString line = distinctLine(300, false);
    QVERIFY(renderReport(layout, {line}, pdf).ok);
    const QStringList rows = pieces(line, referenceCharsPerRow());
    const QList<PdfText::Word> words = PdfText::words(pdf);
    // A missing word gives NaN, which fails the range check below instead of producing a plausible
    // height.
    const auto top = [&](const QString &text) {
        const auto word =
            std::find_if(words.begin(), words.end(), [&](const PdfText::Word &w) { return w.text == text; });
        return word == words.end() ? qQNaN() : word->box.top();
    };
    // The distance between two row tops in PDF points, converted to px at 96 per inch. Subtracting
    // the spacing leaves the row's own height.
    const qreal pitchPx = (top(rows.at(1)) - top(rows.at(0))) * 96 / 72;
    m_row = pitchPx - singleLine(layout).lineSpacing;
    QVERIFY2(m_row > 13 && m_row < 17, qPrintable(QString::number(m_row)));
}

void TestReportStretch::longLinesComeBackWhole_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("words");

    // 91 fits one row exactly and 92 overflows by one character; 127 and 300 take two and four
    // rows.
    for (const int length : {91, 92, 127, 300}) {
        for (const bool words : {false, true}) {
            const QByteArray name = QByteArray::number(length) + (words ? " characters in words" : " characters");
            QTest::newRow(name) << QString() << length << words;
        }
    }
    // The shipped templates are checked too. Their rows are compared against the reference row
    // width.
    for (const char *name : {"verbose_report_template.fr3", "terse_report_template.fr3"}) {
        QTest::addRow("%s, 127 in words", name) << name << 127 << true;
        QTest::addRow("%s, 300", name) << name << 300 << false;
    }
}

void TestReportStretch::longLinesComeBackWhole()
{
    QFETCH(QString, source);
    QFETCH(int, length);
    QFETCH(bool, words);
    ReportLayout layout = ReportLayout::reference();
    if (!source.isEmpty()) {
        const TemplateReadResult read = TemplateReader::readFile(qEnvironmentVariable("VEKO_BIN_DIR") + '/' + source);
        QVERIFY2(read.ok(), qPrintable(read.error));
        layout = read.layout;
    }
    const QString line = distinctLine(length, words);
    const QString pdf = pdfPath(QStringLiteral("long.pdf"));
    const RenderResult result = renderReport(layout, {"before", line, "after"}, pdf);
    QVERIFY2(result.ok, qPrintable(result.error));

    const QStringList pages = PdfText::pages(pdf);
    // Even 300 characters, four rows, must stay on one page between "before" and "after".
    QCOMPARE(pages.size(), 1);
    QStringList rows = recordRows(pages.first());
    QVERIFY(rows.size() >= 3);
    QCOMPARE(rows.takeFirst(), QStringLiteral("before"));
    QCOMPARE(rows.takeLast(), QStringLiteral("after"));
    const int perRow = referenceCharsPerRow();
    // Without spaces, the rows must be exactly the hard cuts of the line.
    if (!words) {
        QCOMPARE(rows, pieces(line, perRow));
        return;
    }
    // Wrapped at the spaces, which end the rows.
    QCOMPARE(rows.join(QLatin1Char(' ')), line);
    // Joining with single spaces restores the line, so each break used up exactly one space. No
    // row may be wider than the memo.
    for (const QString &row : rows)
        QVERIFY2(row.size() <= perRow, qPrintable(row));
}

void TestReportStretch::fittingLinesPrintAsWithoutStretching()
{
    // Every inserted line fits one row, among them exactly 91 characters, an empty line and a lone
    // space. Stretching must then change no word's text or position.
    QStringList lines = shortLines(70);
    lines.insert(3, distinctLine(91, false));
    lines.insert(10, distinctLine(91, true));
    lines.insert(20, QString());
    lines.insert(30, QStringLiteral(" "));
    lines.insert(65, distinctLine(91, false));
    const QString stretched = pdfPath(QStringLiteral("stretched.pdf"));
    const QString plain = pdfPath(QStringLiteral("plain.pdf"));
    QVERIFY(renderReport(ReportLayout::reference(), lines, stretched).ok);
    QVERIFY(renderReport(withoutStretching(ReportLayout::reference()), lines, plain).ok);

    const QList<PdfText::Word> expected = PdfText::words(plain);
    // More words than lines, which guards against an empty extraction passing the comparison.
    QVERIFY(expected.size() > lines.size());
    QCOMPARE(PdfText::words(stretched), expected);
}

void TestReportStretch::splitAtPageEnd_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("allowSplit");
    QTest::addColumn<int>("rowsOnFirstPage");

    // 946.4 px of room; records of one row take 15.1 px, rows of a longer line 14.8 px every 15.8 px, the
    // first starting 1 px down. 61 records leave 24.2 px: room for one row, not two. 62 leave 9.1 px.
    QTest::newRow("one row fits at the page end") << 61 << true << 1;
    QTest::newRow("no row fits at the page end") << 62 << true << 0;
    QTest::newRow("kept whole without AllowSplit") << 61 << false << 0;
}

void TestReportStretch::splitAtPageEnd()
{
    QFETCH(int, before);
    QFETCH(bool, allowSplit);
    QFETCH(int, rowsOnFirstPage);
    ReportLayout layout = ReportLayout::reference();
    layout.masterData.allowSplit = allowSplit;
    const QString line = distinctLine(300, false);
    const QStringList shortOnes = shortLines(before);
    const QString pdf = pdfPath(QStringLiteral("split.pdf"));
    const RenderResult result = renderReport(layout, shortOnes + QStringList{line, "after"}, pdf);
    QVERIFY2(result.ok, qPrintable(result.error));

    // The long line is four rows. The first page holds the short records plus rowsOnFirstPage of
    // them, and the second page holds the rest and "after".
    const QStringList rows = pieces(line, referenceCharsPerRow());
    const QStringList pages = PdfText::pages(pdf);
    QCOMPARE(pages.size(), 2);
    QCOMPARE(result.pageCount, 2);
    QCOMPARE(recordRows(pages.at(0)), shortOnes + rows.mid(0, rowsOnFirstPage));
    QCOMPARE(recordRows(pages.at(1)), rows.mid(rowsOnFirstPage) + QStringList{"after"});
    // Both footers must read "n of 2".
    for (int page = 0; page < 2; ++page) {
        const auto footer = FooterRow.match(PdfText::rows(pages.at(page)).last());
        QVERIFY2(footer.hasMatch(), qPrintable(pages.at(page)));
        QCOMPARE(footer.captured(1).toInt(), page + 1);
        QCOMPARE(footer.captured(2).toInt(), 2);
    }
}

void TestReportStretch::longerThanAPage_data()
{
    QTest::addColumn<QByteArray>("allowSplit");
    QTest::addColumn<int>("rowsOnFirstPage");

    // 40 mm of room (151.2 px) and a 280 px wide memo: 35 characters a row. Below "before" 136.1 px are
    // left, room for 8 rows (the 8th ends at 126.4 px, the 9th would end at 142.2 px).
    QTest::newRow("split") << QByteArray("True") << 8;
    // Moves to a fresh page first; there it still cannot fit, and goes on over the next pages.
    QTest::newRow("no AllowSplit") << QByteArray("False") << 0;
}

void TestReportStretch::longerThanAPage()
{
    QFETCH(QByteArray, allowSplit);
    QFETCH(int, rowsOnFirstPage);
    // A 100 × 60 mm page with 10 mm margins, one master-data band with one memo that stretches to
    // its actual height, and AllowSplit taken from the data row.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage PaperWidth=\"100\" PaperHeight=\"60\" "
        "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\"><TfrxMasterData Height=\"15.11812\" "
        "DataSetName=\"StringDS\" Stretched=\"True\" AllowSplit=\"" +
        allowSplit +
        "\"><TfrxMemoView Name=\"SingleLine\" Width=\"280\" Height=\"18.89765\" Font.Name=\"Courier New\" "
        "Font.Height=\"-13\" ParentFont=\"False\" LineSpacing=\"1\" StretchMode=\"smActualHeight\" "
        "Text=\"[SingleLine]\"/></TfrxMasterData></TfrxReportPage></TfrxReport>";
    const TemplateReadResult read = TemplateReader::readBytes(xml, QStringLiteral("small.fr3"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    const int perRow = charsPerRow(singleLine(read.layout));
    QCOMPARE(perRow, 35);

    // Thirty rows of 35 characters, far taller than the 40 mm of room, so the record spans at
    // least four pages.
    const QString line = distinctLine(perRow * 30, false);
    const QString pdf = pdfPath(QStringLiteral("tall.pdf"));
    const RenderResult result = renderReport(read.layout, {"before", line, "after"}, pdf);
    QVERIFY2(result.ok, qPrintable(result.error));

    const QStringList pages = PdfText::pages(pdf);
    QVERIFY2(pages.size() >= 4, qPrintable(QString::number(pages.size())));
    QCOMPARE(result.pageCount, pages.size());
    const QStringList rows = pieces(line, perRow);
    QCOMPARE(recordRows(pages.first()), QStringList{"before"} + rows.mid(0, rowsOnFirstPage));
    // Across all pages, every row comes back once and in order.
    QCOMPARE(recordRowsOfAllPages(pdf), QStringList{"before"} + rows + QStringList{"after"});
}

void TestReportStretch::pageCountFromTheLayout_data()
{
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<bool>("allowSplit");

    QList<int> everyFifthLong;
    for (int i = 0; i < 400; ++i)
        everyFifthLong.append(i % 5 == 0 ? 127 : 40);
    QList<int> runs;
    for (int i = 0; i < 300; ++i)
        runs.append(i % 30 < 20 ? 60 : 200);
    QTest::newRow("every fifth line long") << everyFifthLong << true;
    QTest::newRow("every fifth line long, no AllowSplit") << everyFifthLong << false;
    QTest::newRow("runs of short and long lines") << runs << true;
    QTest::newRow("only long lines") << QList<int>(150, 300) << true;
    QTest::newRow("only short lines") << QList<int>(200, 91) << true;
}

void TestReportStretch::pageCountFromTheLayout()
{
    QFETCH(QList<int>, lengths);
    QFETCH(bool, allowSplit);
    ReportLayout layout = ReportLayout::reference();
    layout.masterData.allowSplit = allowSplit;
    const int perRow = referenceCharsPerRow();
    QStringList lines;
    QList<int> rows;
    for (int length : lengths) {
        lines.append(distinctLine(length, false));
        // The rows a line takes: its length divided by the row width, rounded up. 40 → 1, 91 → 1,
        // 127 → 2, 300 → 4.
        rows.append((length + perRow - 1) / perRow);
    }
    const int expected = Flow::of(layout, m_row).pages(rows);
    // The prediction must not change when the row height moves by 0.01 px. Otherwise the measured
    // height is not precise enough to say which side of the page end a row falls on.
    QVERIFY2(Flow::of(layout, m_row - 0.01).pages(rows) == expected &&
                 Flow::of(layout, m_row + 0.01).pages(rows) == expected,
             "a page end falls too close to a row to decide the count");

    const QString pdf = pdfPath(QStringLiteral("count.pdf"));
    const RenderResult result = renderReport(layout, lines, pdf);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.pageCount, expected);
    // The count must agree in four places: the render result, the PDF's "Pages" info, the
    // extracted pages and every footer's total.
    QCOMPARE(PdfText::info(pdf, QStringLiteral("Pages")).toInt(), expected);
    const QStringList pages = PdfText::pages(pdf);
    QCOMPARE(pages.size(), expected);
    for (int page = 0; page < pages.size(); ++page) {
        const auto footer = FooterRow.match(PdfText::rows(pages.at(page)).last());
        QVERIFY2(footer.hasMatch(), qPrintable(pages.at(page)));
        QCOMPARE(footer.captured(1).toInt(), page + 1);
        QCOMPARE(footer.captured(2).toInt(), expected);
    }
    QCOMPARE(recordRowsOfAllPages(pdf), piecesOf(lines, perRow));
}

// The page count printed inside a stretching memo changes how its text wraps: the count must be the one
// that results.
void TestReportStretch::pageCountInStretchingText()
{
    ReportLayout layout = ReportLayout::reference();
    // The memo prints the line followed by the total page count.
    layout.masterData.memos.first().text = MemoText::parse(QStringLiteral("[SingleLine][TotalPages#]"));
    const int perRow = referenceCharsPerRow();
    // One digit more than this fits the row; a page count of two digits wraps every record.
    QStringList lines;
    for (int i = 0; i < 700; ++i)
        lines.append(distinctLine(perRow - 1, false));
    // Every record is predicted at two rows, so the test needs a two-digit total; `expected >= 10`
    // confirms that premise.
    const int expected = Flow::of(layout, m_row).pages(QList<int>(lines.size(), 2));
    QVERIFY(expected >= 10);

    const QString pdf = pdfPath(QStringLiteral("total.pdf"));
    const RenderResult result = renderReport(layout, lines, pdf);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.pageCount, expected);
    const QStringList pages = PdfText::pages(pdf);
    QCOMPARE(pages.size(), expected);
    const auto footer = FooterRow.match(PdfText::rows(pages.last()).last());
    QVERIFY(footer.hasMatch());
    QCOMPARE(footer.captured(2).toInt(), expected);
    const QString total = QString::number(expected);
    // The first row is the line plus the total's first digit, and the second row is the rest of
    // the total. A total of 23 would give "…2" and "3".
    QCOMPARE(recordRows(pages.first()).mid(0, 2), QStringList({lines.first() + total.left(1), total.mid(1)}));
}

// Either stretch on its own, the band's or the memo's, must not grow the band.
void TestReportStretch::withoutStretchingStillClipped_data()
{
    QTest::addColumn<bool>("bandStretched");
    QTest::addColumn<bool>("memoStretches");
    QTest::newRow("stretched band, memo without stretch mode") << true << false;
    QTest::newRow("memo with stretch mode, band not stretched") << false << true;
}

void TestReportStretch::withoutStretchingStillClipped()
{
    QFETCH(bool, bandStretched);
    QFETCH(bool, memoStretches);
    ReportLayout layout = withoutStretching(ReportLayout::reference());
    layout.masterData.stretched = bandStretched;
    if (memoStretches)
        layout.masterData.memos.first().stretchMode = MemoView::StretchMode::ActualHeight;
    const QString line = distinctLine(300, false);
    // A full page of records: a band that grew would push the last one over.
    const QStringList shortOnes = shortLines(61);
    const QString pdf = pdfPath(QStringLiteral("clipped.pdf"));
    const RenderResult result = renderReport(layout, QStringList{line} + shortOnes, pdf);
    QVERIFY2(result.ok, qPrintable(result.error));

    QCOMPARE(result.pageCount, 1);
    QStringList rows = recordRows(PdfText::pages(pdf).first());
    const QStringList cut = pieces(line, referenceCharsPerRow());
    // The second row shows in part at the box's lower edge, drawn clipped; the rows below it not at all.
    QCOMPARE(rows.removeAll(cut.at(1)), 1);
    // Apart from the clipped row, only the long line's first row and the short records remain, in
    // order.
    QCOMPARE(rows, QStringList{cut.at(0)} + shortOnes);
}

void TestReportStretch::maxHeightReachesTheBandBottom_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("endBesideRow");

    // "END" is bottom-aligned in a box one row high beside a memo that grows to 4 rows.
    QTest::newRow("max height: down to the grown band's bottom") << QByteArray("smMaxHeight") << 3;
    QTest::newRow("actual height: its text fits, its box stays") << QByteArray("smActualHeight") << 0;
}

void TestReportStretch::maxHeightReachesTheBandBottom()
{
    QFETCH(QByteArray, mode);
    QFETCH(int, endBesideRow);
    const QByteArray memo = "<TfrxMemoView Name=\"%1\" Left=\"%2\" Width=\"%3\" Height=\"18.89765\" "
                            "Font.Name=\"Courier New\" Font.Height=\"-13\" ParentFont=\"False\" LineSpacing=\"1\" "
                            "VAlign=\"vaBottom\" StretchMode=\"%4\" Text=\"%5\"/>";
    const auto memoXml = [&](const char *name, int left, int width, const QByteArray &stretch, const char *text) {
        return QString::fromLatin1(memo)
            .arg(QLatin1String(name))
            .arg(left)
            .arg(width)
            .arg(QString::fromLatin1(stretch), QLatin1String(text))
            .toLatin1();
    };
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage PaperSize=\"1\">"
                           "<TfrxMasterData Height=\"15.11812\" DataSetName=\"StringDS\" Stretched=\"True\">" +
                           memoXml("SingleLine", 0, 280, "smActualHeight", "[SingleLine]") +
                           memoXml("End", 400, 100, mode, "END") + "</TfrxMasterData></TfrxReportPage></TfrxReport>";
    const TemplateReadResult read = TemplateReader::readBytes(xml, QStringLiteral("side.fr3"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    const int perRow = charsPerRow(singleLine(read.layout));
    const QString line = distinctLine(perRow * 4, false);
    const QString pdf = pdfPath(QStringLiteral("side.pdf"));
    QVERIFY(renderReport(read.layout, {line}, pdf).ok);

    const QList<PdfText::Word> words = PdfText::words(pdf);
    const auto find = [&](const QString &text) {
        return std::find_if(words.begin(), words.end(), [&](const PdfText::Word &w) { return w.text == text; });
    };
    const auto end = find(QStringLiteral("END"));
    QVERIFY(end != words.end());
    int nearest = -1;
    qreal distance = 0;
    const QStringList rows = pieces(line, perRow);
    // END's position is judged by the row whose bottom edge lies nearest to its own.
    for (int i = 0; i < rows.size(); ++i) {
        const auto row = find(rows.at(i));
        QVERIFY(row != words.end());
        const qreal d = std::abs(end->box.bottom() - row->box.bottom());
        if (nearest < 0 || d < distance) {
            nearest = i;
            distance = d;
        }
    }
    QCOMPARE(nearest, endBesideRow);
}

QTEST_MAIN(TestReportStretch)
#include "tst_reportstretch.moc"
