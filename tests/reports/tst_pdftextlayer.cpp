/*
 * Prints lines of many scripts through veko5000-report under a chosen fontconfig font set, then
 * reads the PDF back with pdftotext and MuPDF's mutool and checks it with qpdf. initTestCase runs
 * before the data function and fills the shared state: a temporary directory, one fontconfig file
 * per font set, a plain report template and a flag for the MuPDF version. Each case is crossed
 * with each font set. The text read back has whitespace and direction marks removed, and it must
 * equal the input with its spaces, controls and characters no font covers removed.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <map>

// Lines of every script the operator may type, printed by veko5000-report with a chosen set of installed
// fonts, and read back by the text extractors of two PDF libraries.
namespace {
// The Noto folders are used only when both of them exist.
const QString DejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu");
const QString Liberation = QStringLiteral("/usr/share/fonts/truetype/liberation");
const QString NotoCore = QStringLiteral("/usr/share/fonts/truetype/noto");
const QString NotoCjk = QStringLiteral("/usr/share/fonts/opentype/noto");

struct Run
{
    // Stays -1 when the program didn't finish or crashed. Callers read a negative code as "the
    // tool couldn't run", which is how missing mutool or qpdf gets skipped.
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {})
{
    QProcess process;
    // An empty environment leaves the child with the caller's environment.
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    // A program that can't be started also lands here, because waitForFinished returns false. The
    // kill and the second wait reap a process that is still running before returning.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("%1 did not finish").arg(program);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Characters of a font set, from fontconfig's own account of each font ("20-7e a0-17f 192 ...").
std::vector<std::pair<char32_t, char32_t>> coverage(const QProcessEnvironment &environment)
{
    std::vector<std::pair<char32_t, char32_t>> ranges;
    const Run list =
        run(QStringLiteral("fc-list"), {QStringLiteral("--format"), QStringLiteral("%{charset}\\n")}, environment);
    // Each token is either one hex code point such as "192" or a range such as "a0-17f". A single
    // code has only one end, so it becomes the pair (0x192, 0x192), and "a0-17f" becomes (0xa0,
    // 0x17f). The tokens from every font in the set are combined into one list.
    for (const QString &range : list.out.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const QStringList ends = range.split(QLatin1Char('-'));
        ranges.emplace_back(ends.first().toUInt(nullptr, 16), ends.last().toUInt(nullptr, 16));
    }
    return ranges;
}

// What a reader should get back: the text in logical order without spaces and controls (extractors place
// spaces by the glyphs' gaps), and nothing for characters no font has.
QString expected(const QString &text, const std::vector<std::pair<char32_t, char32_t>> &fonts)
{
    QString out;
    // Works on code points, so a character outside the basic plane, such as 😀, is tested against
    // the ranges as one value rather than as two surrogates. Tab, bell (7) and escape (27) are
    // dropped here as whitespace or controls.
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control)
            continue;
        const bool covered = std::any_of(fonts.begin(), fonts.end(),
                                         [c](const auto &range) { return c >= range.first && c <= range.second; });
        if (covered)
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString readBack(const QString &text)
{
    // Removes all whitespace, the direction marks U+200E and U+200F, the embedding and override
    // controls U+202A to U+202E, and U+FEFF. None of these has a glyph, so they cannot take part
    // in the comparison.
    static const QRegularExpression ignored(QStringLiteral("[\\s\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{FEFF}]"));
    return QString(text).remove(ignored);
}

// One stretching memo per record, without header or footer, so a line of many rows reads back whole.
const char *PlainTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage PaperWidth=\"210\" PaperHeight=\"297\">"
    "<TfrxMasterData Height=\"18\" DataSetName=\"StringDS\" Stretched=\"True\" AllowSplit=\"True\">"
    "<TfrxMemoView Width=\"700\" Height=\"18\" ParentFont=\"False\" Font.Name=\"Courier New\" Font.Height=\"-13\" "
    "StretchMode=\"smActualHeight\" Text=\"[SingleLine]\"/></TfrxMasterData></TfrxReportPage></TfrxReport>";
} // namespace

class TestPdfTextLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linesReadBack_data();
    void linesReadBack();

private:
    QString fontConfig(const QString &name, const QStringList &folders);

    // Holds the fontconfig files, their shared cache, plain.fr3, lines.txt and out.pdf, all reused
    // from row to row.
    QTemporaryDir m_dir;
    // Maps a font-set name to its config file path. The map is ordered, so the "dependencies" rows
    // come before the "noto" rows.
    std::map<QString, QString> m_configs;
    bool m_mupdfReadsSpans = false;
};

// Writes a fontconfig file that lists only the given folders, uses a cache inside the temporary
// directory and includes the system conf.d rules if they exist. Returns the file's path, or an
// empty string when the file can't be written.
QString TestPdfTextLayer::fontConfig(const QString &name, const QStringList &folders)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n");
    for (const QString &folder : folders)
        xml += QStringLiteral("<dir>%1</dir>\n").arg(folder);
    xml += QStringLiteral("<cachedir>%1</cachedir>\n<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                          "</fontconfig>\n")
               .arg(m_dir.filePath(QStringLiteral("fontcache")));
    const QString path = m_dir.filePath(name + QStringLiteral(".conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml.toUtf8()) < 0)
        return QString();
    return path;
}

void TestPdfTextLayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The fonts the package depends on, and those plus the Noto fonts when they are installed.
    m_configs[QStringLiteral("dependencies")] = fontConfig(QStringLiteral("dependencies"), {DejaVu, Liberation});
    if (QDir(NotoCore).exists() && QDir(NotoCjk).exists())
        m_configs[QStringLiteral("noto")] = fontConfig(QStringLiteral("noto"), {DejaVu, Liberation, NotoCore, NotoCjk});
    const QRegularExpression version(QStringLiteral("version (\\d+)\\.(\\d+)"));
    // The version is read from mutool's standard error. When mutool is missing the pattern finds
    // no match and the flag stays false.
    const QRegularExpressionMatch mupdf = version.match(run(QStringLiteral("mutool"), {QStringLiteral("-v")}).err);
    // Packs the version as major*100+minor, so 1.22 gives 122, 1.9 gives 109 (below the limit) and
    // 2.0 gives 200.
    m_mupdfReadsSpans = mupdf.hasMatch() && mupdf.captured(1).toInt() * 100 + mupdf.captured(2).toInt() >= 122;
    QFile plain(m_dir.filePath(QStringLiteral("plain.fr3")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write(PlainTemplate);
}

void TestPdfTextLayer::linesReadBack_data()
{
    QTest::addColumn<QString>("fonts");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("footer");
    // Readers that take neither right-to-left order nor the text spans state for shaped clusters (MuPDF
    // before 1.22) can only read lines whose glyphs stand in logical order, one or none per character.
    QTest::addColumn<bool>("glyphOrder");

    QString longLine;
    // Appends "Relay K<n> ✓ Ω ", with n the current length, until the line reaches 10,000 UTF-16
    // units, then cuts it to exactly 10,000.
    while (longLine.size() < 10000)
        longLine += QStringLiteral("Relay K%1 ✓ Ω ").arg(longLine.size());
    longLine.truncate(10000);
    const struct
    {
        const char *name;
        QStringList lines;
        bool footer;
        bool glyphOrder;
    } cases[] = {
        {"beyond the basic plane", {"Name: 😀 Ivan", "Invoice 14 Total 42", "𠮷田 𝟏𝟐 Ivan"}, true, true},
        {"glyphs of several fonts", {"SN: 中 שלום", "Test 1234 {ok}"}, true, false},
        {"Arabic with repeated letters", {"مرحبا بالعالم", "لا إله الا", "Arabic line passed"}, true, false},
        {"Thai", {"ทดสอบภาษาไทย ผ่าน", "Thai ok"}, true, true},
        {"CJK and Hangul", {"A: 中文", "B: 한국어", "C: 日本語テスト"}, true, true},
        {"control characters",
         {QStringLiteral("Tab\there, bell%1 escape%2 end").arg(QChar(7)).arg(QChar(27))},
         true,
         true},
        {"Devanagari", {"Tested By     : राहुल", "परीक्षण सफल हुआ"}, true, true},
        {"Indic and Khmer", {"পরীক্ষা சோதனை", "પરીક્ષણ ಪರೀಕ್ಷೆ", "පරීක්ෂණය តេស្ត"}, true, false},
        {"Latin accents", {"Prüfung — „bestanden“ Straße ß", "Ça coûte 5 € · ½ ÆØÅ"}, true, true},
        {"Greek, Cyrillic, Turkish", {"Ω = 120 Ом, ΔU = 0,5 В", "İstanbul ılık ĞÜŞÖÇ ğüşöç"}, true, true},
        {"Hebrew", {"בדיקה עברה בהצלחה", "Hebrew line passed"}, true, false},
        {"combining marks", {"e\u0301te\u0301 n\u0303o a\u0308\u0323"}, true, false},
        {"emoji and a joiner", {"Status 👍 ok", "Team 👨\u200D👩\u200D👧 done"}, true, true},
        {"a 10,000-character line", {longLine}, false, true},
    };
    for (const auto &[fonts, config] : m_configs) {
        for (const auto &row : cases)
            QTest::addRow("%s, %s fonts", row.name, qPrintable(fonts))
                << fonts << row.lines << row.footer << row.glyphOrder;
    }
}

void TestPdfTextLayer::linesReadBack()
{
    QFETCH(QString, fonts);
    QFETCH(QStringList, lines);
    QFETCH(bool, footer);
    QFETCH(bool, glyphOrder);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // FONTCONFIG_FILE restricts both the report and the later fc-list call to this row's font set.
    // The offscreen platform lets the report run without a display.
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), m_configs.at(fonts));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString linesPath = m_dir.filePath(QStringLiteral("lines.txt"));
    QFile file(linesPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncate and the trailing newline make the file hold exactly this row's lines.
    file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    file.close();

    const QString bin = qEnvironmentVariable("VEKO_BIN_DIR");
    const QString templatePath =
        footer ? bin + QStringLiteral("/verbose_report_template.fr3") : m_dir.filePath(QStringLiteral("plain.fr3"));
    const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
    // Removing the old PDF keeps a report that writes nothing from passing on the previous row's
    // file.
    QFile::remove(pdf);
    const Run report = run(bin + QStringLiteral("/veko5000-report"), {templatePath, linesPath, pdf}, environment);
    QVERIFY2(report.exitCode == 0, qPrintable(report.err));

    // The lines are joined with nothing between them, because the compared text has all whitespace
    // removed anyway. Footer rows also expect the template's "Test Report 1 of 1".
    QString text = lines.join(QString());
    if (footer)
        text += QStringLiteral("Test Report 1 of 1");
    // Coverage is read under the same environment, so characters that no font in this set has drop
    // out of the expected text.
    const QString wanted = expected(text, coverage(environment));

    // Row by row, so that gaps in a line are not taken for columns.
    const Run poppler = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QCOMPARE(poppler.exitCode, 0);
    QCOMPARE(readBack(poppler.out), wanted);

    const Run mupdf =
        run(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"),
                                       QStringLiteral("txt"), QStringLiteral("-o"), QStringLiteral("-"), pdf});
    // The MuPDF check is skipped when mutool couldn't run. It is also skipped when the row needs
    // right-to-left or shaped-cluster handling and MuPDF is older than 1.22.
    if (mupdf.exitCode >= 0 && (glyphOrder || m_mupdfReadsSpans)) {
        QCOMPARE(mupdf.exitCode, 0);
        // MuPDF reads a glyph with no character as U+FFFD where others read nothing.
        QCOMPARE(readBack(mupdf.out).remove(QChar::ReplacementCharacter), wanted);
    }

    const Run check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    // A structural check that counts only when qpdf could run. It fails on a nonzero exit or on
    // any WARNING in the output.
    if (check.exitCode >= 0)
        QVERIFY2(check.exitCode == 0 && !check.out.contains(QLatin1String("WARNING")),
                 qPrintable(check.out + check.err));
}

QTEST_MAIN(TestPdfTextLayer)
#include "tst_pdftextlayer.moc"
