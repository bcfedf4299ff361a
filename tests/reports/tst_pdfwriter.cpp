#include "pdftext.h"
#include "reports/paintercanvas.h"
#include "reports/pdfcanvas.h"
#include "reports/reportrenderer.h"
#include "reports/templatereader.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextLayout>

#include "reports/qrcode.h"
#include <QTest>

namespace {
// One stretching memo per record, 185 mm wide, on A4.
ReportLayout layoutWith(const QString &fontName, int fontStyle = 0)
{
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage PaperWidth=\"210\" "
                       "PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
                       "<TfrxMasterData Height=\"18\" DataSetName=\"StringDS\" Stretched=\"True\" AllowSplit=\"True\">"
                       "<TfrxMemoView Width=\"700\" Height=\"18\" ParentFont=\"False\" Font.Name=\"%1\" "
                       "Font.Height=\"-13\" Font.Style=\"%2\" StretchMode=\"smActualHeight\" Text=\"[SingleLine]\"/>"
                       "</TfrxMasterData>"
                       "</TfrxReportPage></TfrxReport>")
            .arg(fontName)
            .arg(fontStyle);
    const TemplateReadResult read = TemplateReader::readBytes(xml.toUtf8(), QStringLiteral("writer.fr3"));
    return read.layout;
}

QStringList words(const QStringList &lines)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return lines.join(QLatin1Char(' ')).split(space, Qt::SkipEmptyParts);
}

// The first page at 72 dpi, in grey (a binary PGM).
QByteArray page(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                   QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// Dark pixels of the first page at 72 dpi, in grey.
int inkOf(const QString &pdf)
{
    const QByteArray image = page(pdf);
    // A binary PGM: "P5", width, height, maximum, one whitespace byte, then the pixels.
    const QList<QByteArray> header = image.left(64).simplified().split(' ');
    if (header.size() < 4 || header.at(0) != "P5")
        return -1;
    const qsizetype pixels = header.at(1).toLongLong() * header.at(2).toLongLong();
    const QByteArray data = image.right(pixels);
    return int(std::count_if(data.begin(), data.end(), [](char grey) { return quint8(grey) < 128; }));
}

// Draws each line, laid out for a 1200 dpi PDF, on A4 with the own writer or with Qt's engine.
bool drawLines(const QStringList &lines, const QFont &font, const QString &pdf, bool own)
{
    constexpr int Resolution = 1200;
    QFile file(pdf);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QPdfWriter writer(&file);
    writer.setResolution(Resolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QBuffer ownOutput;
    ownOutput.open(QIODevice::WriteOnly);
    std::unique_ptr<PdfCanvas> pdfCanvas;
    QPainter painter;
    std::unique_ptr<PainterCanvas> painterCanvas;
    ReportCanvas *canvas = nullptr;
    if (own) {
        pdfCanvas =
            std::make_unique<PdfCanvas>(ownOutput, QPageSize(QPageSize::A4).size(QPageSize::Point), 72.0 / Resolution);
        canvas = pdfCanvas.get();
    } else {
        if (!painter.begin(&writer))
            return false;
        painterCanvas = std::make_unique<PainterCanvas>(painter, writer);
        canvas = painterCanvas.get();
    }
    qreal y = Resolution / 2;
    for (const QString &text : lines) {
        QTextLayout layout(text, font, &writer);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(Resolution * 7);
        layout.endLayout();
        canvas->drawTextLine(line, text, QPointF(Resolution / 2, y), Qt::black);
        y += line.height() * 1.5;
    }
    if (!own)
        return painter.end();
    if (!pdfCanvas->finish(PdfInfo{}))
        return false;
    file.write(ownOutput.data());
    return true;
}

// The file with its streams uncompressed, as qpdf writes it for reading; empty without qpdf.
QString readable(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("qpdf"),
                  {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromLatin1(process.readAllStandardOutput());
}

QStringList all(const QString &text, const QString &pattern)
{
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured(1));
    return found;
}
} // namespace

class TestPdfWriter : public QObject
{
    Q_OBJECT

private slots:
    void verificationCodeInTextAndQrCode();
    void textReadsBack_data();
    void textReadsBack();
    void accentedGlyphsKeepTheirParts();
    void linesThroughTextAreDrawn_data();
    void linesThroughTextAreDrawn();
    void fontsAreDescribedByTheirOwnMetrics();
    void stylesTheFaceLacksAreDrawn();
    void characterNoFontHasPrintsAsABox();
    void linesLookAsQtDrawsThem_data();
    void linesLookAsQtDrawsThem();

private:
    QString pdfPath(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestPdfWriter::textReadsBack_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("pages");

    const QString wide = QStringLiteral("Relay K%1 output measured within the limits of the cabinet monitor unit");
    QStringList many;
    for (int i = 1; i <= 150; ++i)
        many.append(wide.arg(i));
    QTest::newRow("plain rows over pages") << "Courier New" << many << 3;
    QTest::newRow("accents, dashes, quotes")
        << "Courier New" << QStringList{"Prüfung Relais K3 — Ergebnis: „bestanden“", "Tensión 120 V ±5 % · ½"} << 1;
    QTest::newRow("Cyrillic and Greek") << "Courier New" << QStringList{"Проверка реле K5", "Ω = 120 Ом, ΔU = 0,5 В"}
                                        << 1;
    QTest::newRow("glyph from another font") << "Courier New" << QStringList{"Result ✓ passed", "Fault ✗ seen"} << 1;
    QTest::newRow("proportional font") << "Tahoma" << QStringList{"office fifty flows", "affluent fjord"} << 1;
    // Shaped glyphs that the font's character map does not name.
    QTest::newRow("joined Arabic letters") << "Tahoma" << QStringList{"نجح فحص المرحل"} << 1;
    QTest::newRow("wrapped memo") << "Courier New" << QStringList{QString(wide.arg(7) + QLatin1Char(' ')).repeated(6)}
                                  << 1;
    // No TrueType outlines: drawn through Qt's engine.
    QTest::newRow("CFF font") << "Nimbus Sans" << QStringList{"Nimbus Sans reads back", "second row"} << 1;
}

void TestPdfWriter::textReadsBack()
{
    QFETCH(QString, font);
    QFETCH(QStringList, lines);
    QFETCH(int, pages);

    const QString pdf = pdfPath(QStringLiteral("text.pdf"));
    const RenderResult result = renderReport(layoutWith(font), lines, pdf);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.pageCount, pages);
    QCOMPARE(PdfText::info(pdf, QStringLiteral("Pages")), QString::number(pages));

    // pdftotext marks right-to-left runs with embedding characters.
    static const QRegularExpression directionMarks(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]"));
    QStringList readBack;
    for (const QString &page : PdfText::plainPages(pdf))
        readBack += words({QString(page).remove(directionMarks)});
    QCOMPARE(readBack, words(lines));
}

// Accented letters are often built from the outlines of the letter and the accent; an embedded font that
// left those parts out would print them blank.
// The shipped templates' footer: the code as text and, in the picture the template names for it, as a QR code
// whose finder patterns sit in three corners. Without a code the footer prints as a template without either.
void TestPdfWriter::verificationCodeInTextAndQrCode()
{
    const QString code = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e:MFRGGZDFMZTWQ2LK");
    const QList<QList<bool>> modules = qrModules(code.toUpper());
    QCOMPARE(modules.size(), 29); // version 3: alphanumeric mode, level M
    const qsizetype last = modules.size() - 1;
    for (const auto &[row, column] : {std::pair{0, 0}, std::pair{0, int(last) - 6}, std::pair{int(last) - 6, 0}}) {
        for (int i = 0; i < 7; ++i) {
            QVERIFY(modules.at(row).at(column + i) && modules.at(row + 6).at(column + i));
            QVERIFY(modules.at(row + i).at(column) && modules.at(row + i).at(column + 6));
        }
        QVERIFY(!modules.at(row + 1).at(column + 1) && modules.at(row + 3).at(column + 3));
    }
    QVERIFY(!modules.at(last - 3).at(last - 3) || !modules.at(last).at(last) || !modules.at(last - 6).at(last));

    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage PaperWidth=\"100\" "
        "PaperHeight=\"80\" LeftMargin=\"5\" RightMargin=\"5\" TopMargin=\"5\" BottomMargin=\"5\">"
        "<TfrxMasterData Height=\"20\" DataSetName=\"StringDS\"><TfrxMemoView Width=\"300\" Height=\"20\" "
        "Font.Name=\"Courier New\" Text=\"[SingleLine]\"/></TfrxMasterData>"
        "<TfrxPageFooter Height=\"120\"><TfrxPictureView Name=\"VerificationCode\" Left=\"0\" Top=\"0\" "
        "Width=\"120\" Height=\"120\"/><TfrxMemoView Left=\"0\" Top=\"100\" Width=\"340\" Height=\"20\" "
        "Font.Name=\"Courier New\" Font.Height=\"-6\" Text=\"[VerificationCode]\"/></TfrxPageFooter>"
        "</TfrxReportPage></TfrxReport>";
    const TemplateReadResult read = TemplateReader::readBytes(xml, QStringLiteral("code.fr3"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    const QString without = pdfPath(QStringLiteral("without.pdf"));
    const QString with = pdfPath(QStringLiteral("with.pdf"));
    const QString plain = pdfPath(QStringLiteral("plain.pdf"));
    QVERIFY(renderReport(read.layout, {QStringLiteral("Relay K1 passed")}, without).ok);
    RenderOptions options;
    options.verificationCode = code;
    QVERIFY(renderReport(read.layout, {QStringLiteral("Relay K1 passed")}, with, options).ok);
    ReportLayout noCode = read.layout;
    noCode.pageFooter->codePictures.clear();
    noCode.pageFooter->memos.clear();
    QVERIFY(renderReport(noCode, {QStringLiteral("Relay K1 passed")}, plain).ok);
    QCOMPARE(inkOf(without), inkOf(plain));
    QCOMPARE(PdfText::plainPages(without), PdfText::plainPages(plain));
    QString words;
    for (const PdfText::Word &word : PdfText::words(with))
        words += word.text;
    QVERIFY2(words.contains(code), qPrintable(words));
    // A QR code of 29 modules in 120 px is about 300 dark pixels of 72 dpi, the text far fewer.
    QVERIFY2(inkOf(with) > inkOf(without) + 250,
             qPrintable(QStringLiteral("%1 %2").arg(inkOf(with)).arg(inkOf(without))));
}

void TestPdfWriter::accentedGlyphsKeepTheirParts()
{
    const QString plain = pdfPath(QStringLiteral("plain.pdf"));
    const QString accented = pdfPath(QStringLiteral("accented.pdf"));
    QVERIFY(renderReport(layoutWith(QStringLiteral("Courier New")), {QStringLiteral("eeeeaaaauuuu")}, plain).ok);
    QVERIFY(renderReport(layoutWith(QStringLiteral("Courier New")), {QStringLiteral("éééèàààâüüüû")}, accented).ok);
    const int plainInk = inkOf(plain);
    QVERIFY(plainInk > 0);
    QVERIFY2(inkOf(accented) > plainInk, qPrintable(QStringLiteral("%1 %2").arg(inkOf(accented)).arg(plainInk)));
}

void TestPdfWriter::linesThroughTextAreDrawn_data()
{
    QTest::addColumn<int>("style");
    QTest::newRow("underline") << 4;
    QTest::newRow("strike-out") << 8;
}

// The writer draws glyphs only; text with lines through or under it must still get its lines.
void TestPdfWriter::linesThroughTextAreDrawn()
{
    QFETCH(int, style);
    const QStringList lines{QStringLiteral("Relay K1 output   -Test Result = Fail**")};
    const QString plain = pdfPath(QStringLiteral("plain.pdf"));
    const QString lined = pdfPath(QStringLiteral("lined.pdf"));
    QVERIFY(renderReport(layoutWith(QStringLiteral("Courier New")), lines, plain).ok);
    QVERIFY(renderReport(layoutWith(QStringLiteral("Courier New"), style), lines, lined).ok);
    const int plainInk = inkOf(plain);
    QVERIFY(plainInk > 0);
    // A line under 38 characters of 7.8 px is far more than rounding of the glyphs' edges.
    QVERIFY2(inkOf(lined) > plainInk + 100, qPrintable(QStringLiteral("%1 %2").arg(inkOf(lined)).arg(plainInk)));
    QCOMPARE(PdfText::plainPages(lined), PdfText::plainPages(plain));
}

// Each font's descriptor states what the font holds, each subset has its own name, and the file has an
// identifier of its own. The Devanagari word needs a second font whichever Liberation release is installed
// (the second one covers Hebrew too).
void TestPdfWriter::fontsAreDescribedByTheirOwnMetrics()
{
    const QString first = pdfPath(QStringLiteral("first.pdf"));
    const QString second = pdfPath(QStringLiteral("second.pdf"));
    QVERIFY(renderReport(layoutWith(QStringLiteral("Courier New"), 2), {QStringLiteral("Relay K1 नमस्ते")}, first).ok);
    QVERIFY(renderReport(layoutWith(QStringLiteral("Courier New")), {QStringLiteral("Relay K2 passed")}, second).ok);
    const QString text = readable(first);
    if (text.isEmpty())
        QSKIP("qpdf is not installed");

    const QStringList names = all(text, QStringLiteral("/FontName /(\\S+)"));
    QCOMPARE(names.size(), 2);
    const QStringList tags = all(text, QStringLiteral("/FontName /([A-Z]{6})\\+"));
    QCOMPARE(tags.size(), 2);
    QVERIFY2(tags.at(0) != tags.at(1), qPrintable(names.join(QLatin1Char(' '))));
    const QStringList ascents = all(text, QStringLiteral("/Ascent (-?\\d+)"));
    const QStringList capHeights = all(text, QStringLiteral("/CapHeight (-?\\d+)"));
    QCOMPARE(capHeights.size(), 2);
    for (qsizetype i = 0; i < capHeights.size(); ++i) {
        QVERIFY2(capHeights.at(i).toInt() > 0 && capHeights.at(i).toInt() < ascents.at(i).toInt(),
                 qPrintable(names.at(i) + QLatin1Char(' ') + capHeights.at(i) + QLatin1Char(' ') + ascents.at(i)));
    }
    // The italic Courier: slanted, fixed pitch and italic in its flags.
    const QStringList angles = all(text, QStringLiteral("/ItalicAngle (-?[\\d.]+)"));
    const QStringList flags = all(text, QStringLiteral("/Flags (\\d+)"));
    const qsizetype courier = names.indexOf(QRegularExpression(QStringLiteral(".*LiberationMono.*")));
    QVERIFY2(courier >= 0, qPrintable(names.join(QLatin1Char(' '))));
    QVERIFY2(angles.at(courier).toDouble() < -5, qPrintable(angles.at(courier)));
    QCOMPARE(flags.at(courier).toInt() & (1 | 64), 1 | 64);

    const QString identifier = QStringLiteral("/ID \\[<([0-9A-F]{32})> <[0-9A-F]{32}>\\]");
    const auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    };
    const QStringList firstId = all(bytes(first), identifier);
    const QStringList secondId = all(bytes(second), identifier);
    QCOMPARE(firstId.size(), 1);
    QCOMPARE(secondId.size(), 1);
    QVERIFY(firstId != secondId);
}

// A face with neither a bold nor an italic style of its own: bold is drawn heavier, italic slanted.
void TestPdfWriter::stylesTheFaceLacksAreDrawn()
{
    const QString family = QStringLiteral("Noto Sans Math");
    if (QRawFont::fromFont(QFont(family)).familyName() != family)
        QSKIP("Noto Sans Math is not installed");
    const QStringList lines{QStringLiteral("Relay K1 output measured = 120 V")};
    const QString regular = pdfPath(QStringLiteral("regular.pdf"));
    const QString bold = pdfPath(QStringLiteral("bold.pdf"));
    const QString italic = pdfPath(QStringLiteral("italic.pdf"));
    QVERIFY(renderReport(layoutWith(family), lines, regular).ok);
    QVERIFY(renderReport(layoutWith(family, 1), lines, bold).ok);
    QVERIFY(renderReport(layoutWith(family, 2), lines, italic).ok);
    const int regularInk = inkOf(regular);
    QVERIFY(regularInk > 0);
    QVERIFY2(inkOf(bold) > regularInk * 1.15, qPrintable(QStringLiteral("%1 %2").arg(inkOf(bold)).arg(regularInk)));
    QVERIFY(page(italic) != page(regular));
    QCOMPARE(PdfText::plainPages(bold), PdfText::plainPages(regular));
    QCOMPARE(PdfText::plainPages(italic), PdfText::plainPages(regular));
}

// In the process that saves from the window: a character no installed font has prints as a box, reads back
// as nothing, and the rest of the line is kept.
void TestPdfWriter::characterNoFontHasPrintsAsABox()
{
    const QString missing = QString::fromUcs4(U"\U0010FFFD\U0010FFFD");
    const QString plain = pdfPath(QStringLiteral("plain.pdf"));
    const QString boxed = pdfPath(QStringLiteral("boxed.pdf"));
    QVERIFY(renderReport(layoutWith(QStringLiteral("Courier New")), {QStringLiteral("Tested By     : ok")}, plain).ok);
    const RenderResult result = renderReport(layoutWith(QStringLiteral("Courier New")),
                                             {QStringLiteral("Tested By     : %1 ok").arg(missing)}, boxed);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(words(PdfText::plainPages(boxed)), words({QStringLiteral("Tested By : ok")}));
    QVERIFY2(inkOf(boxed) > inkOf(plain), qPrintable(QStringLiteral("%1 %2").arg(inkOf(boxed)).arg(inkOf(plain))));
}

void TestPdfWriter::linesLookAsQtDrawsThem_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("Latin, Greek, Cyrillic")
        << "Liberation Mono" << 0 << QStringList{"Prüfung Ω = 120 Ом", "office fifty ÆØÅ ß İı"};
    QTest::newRow("Hebrew and Arabic") << "DejaVu Sans" << 0 << QStringList{"בדיקה עברה", "مرحبا بالعالم لا"};
    QTest::newRow("Devanagari, Thai, CJK") << "Liberation Mono" << 0 << QStringList{"परीक्षण राहुल", "ทดสอบ 中文 한국어"};
    QTest::newRow("bold and italic") << "Liberation Serif" << 1 + 2 << QStringList{"Relay K1 -Test Result = Pass"};
}

// The same laid-out lines through the own writer and through Qt's engine look the same on the page.
void TestPdfWriter::linesLookAsQtDrawsThem()
{
    QFETCH(QString, family);
    QFETCH(int, style);
    QFETCH(QStringList, lines);
    QFont font(family);
    font.setPixelSize(400);
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    const QString own = pdfPath(QStringLiteral("own.pdf"));
    const QString qt = pdfPath(QStringLiteral("qt.pdf"));
    QVERIFY(drawLines(lines, font, own, true));
    QVERIFY(drawLines(lines, font, qt, false));
    const QByteArray ownPage = page(own);
    const QByteArray qtPage = page(qt);
    QCOMPARE(ownPage.size(), qtPage.size());
    // Both pages in blocks of 4 by 4 pixels, so that edges the two rasterise a pixel apart even out: blocks
    // whose greys differ by more than a quarter of black, against the blocks with ink.
    const QList<QByteArray> header = qtPage.left(64).simplified().split(' ');
    QVERIFY(header.size() >= 4 && header.at(0) == "P5");
    const int width = header.at(1).toInt();
    const int height = header.at(2).toInt();
    const qsizetype start = qtPage.size() - qsizetype(width) * height;
    const auto block = [&](const QByteArray &image, int bx, int by) {
        int sum = 0;
        for (int y = by * 4; y < by * 4 + 4; ++y) {
            for (int x = bx * 4; x < bx * 4 + 4; ++x)
                sum += quint8(image.at(start + qsizetype(y) * width + x));
        }
        return sum / 16;
    };
    int inked = 0;
    int differing = 0;
    for (int by = 0; by < height / 4; ++by) {
        for (int bx = 0; bx < width / 4; ++bx) {
            const int expected = block(qtPage, bx, by);
            inked += expected < 224;
            differing += std::abs(block(ownPage, bx, by) - expected) > 64;
        }
    }
    QVERIFY(inked > 20);
    QVERIFY2(differing <= inked / 20, qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(inked)));
}

QTEST_MAIN(TestPdfWriter)
#include "tst_pdfwriter.moc"
