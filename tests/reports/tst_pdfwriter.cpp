#include "pdftext.h"
#include "reportrenderer.h"
#include "templatereader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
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

// Dark pixels of the first page at 72 dpi, in grey.
int inkOf(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                   QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    const QByteArray image = process.readAllStandardOutput();
    // A binary PGM: "P5", width, height, maximum, one whitespace byte, then the pixels.
    const QList<QByteArray> header = image.left(64).simplified().split(' ');
    if (header.size() < 4 || header.at(0) != "P5")
        return -1;
    const qsizetype pixels = header.at(1).toLongLong() * header.at(2).toLongLong();
    const QByteArray data = image.right(pixels);
    return int(std::count_if(data.begin(), data.end(), [](char grey) { return quint8(grey) < 128; }));
}
} // namespace

class TestPdfWriter : public QObject
{
    Q_OBJECT

private slots:
    void textReadsBack_data();
    void textReadsBack();
    void accentedGlyphsKeepTheirParts();
    void linesThroughTextAreDrawn_data();
    void linesThroughTextAreDrawn();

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

QTEST_MAIN(TestPdfWriter)
#include "tst_pdfwriter.moc"
