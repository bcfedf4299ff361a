// The built user manual against its source and the program: every heading printed, every picture taken,
// every text the program can show documented, and every message in the troubleshooting chapter.
#include "programtexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {
// Folders under the source root whose .cpp and .h files are scanned; only files directly inside
// each are read, so subfolders such as history/ui are listed on their own.
const QStringList ProgramFolders = {QStringLiteral("app"),          QStringLiteral("uicontrols"),
                                    QStringLiteral("core"),         QStringLiteral("forms/ui"),
                                    QStringLiteral("tester"),       QStringLiteral("tester/ui"),
                                    QStringLiteral("testrun"),      QStringLiteral("testrun/document"),
                                    QStringLiteral("testrun/ui"),   QStringLiteral("reports"),
                                    QStringLiteral("reports/ui"),   QStringLiteral("firmware"),
                                    QStringLiteral("firmware/ui"),  QStringLiteral("submit"),
                                    QStringLiteral("submit/ui"),    QStringLiteral("history/record"),
                                    QStringLiteral("history/seal"), QStringLiteral("history/store"),
                                    QStringLiteral("history/shop"), QStringLiteral("history/cli"),
                                    QStringLiteral("history/ui"),   QStringLiteral("overview"),
                                    QStringLiteral("overview/ui")};
// Searched with a line end on each side, so the heading must stand alone on a line after the
// first.
const QString TroubleshootingHeading = QStringLiteral("# Troubleshooting");

QString sourceDir()
{
    return qEnvironmentVariable("VEKO_SOURCE_DIR");
}

QString readText(const QString &path)
{
    QFile file(path);
    // An unreadable file reads as empty, which initTestCase reports for the manual.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString markdown()
{
    return readText(sourceDir() + QStringLiteral("/resources/manual/veko5000_users_manual.md"));
}

// The Markdown without its code blocks, where a heading mark is only a comment.
QStringList proseLines()
{
    QStringList lines;
    bool inCode = false;
    for (const QString &line : markdown().split(QLatin1Char('\n'))) {
        // Each fence line toggles code and is dropped itself; an unclosed fence drops all that
        // follows.
        if (line.startsWith(QStringLiteral("```")))
            inCode = !inCode;
        else if (!inCode)
            lines << line;
    }
    return lines;
}

QString troubleshootingChapter()
{
    const QString text = markdown();
    const qsizetype start = text.indexOf(QLatin1Char('\n') + TroubleshootingHeading + QLatin1Char('\n'));
    if (start < 0)
        return QString();
    // start is the line end before the heading; the chapter ends before the next line starting
    // with a single # and a blank, so ## sections stay inside, or runs to the end of the text.
    const qsizetype end = text.indexOf(QStringLiteral("\n# "), start + 1);
    return text.mid(start, end < 0 ? -1 : end - start);
}

QString pdfPath()
{
    return qEnvironmentVariable("VEKO_BIN_DIR") + QStringLiteral("/veko5000_users_manual.pdf");
}

// Pages of the built manual as text, each with its blanks collapsed.
QStringList pdfPages()
{
    // Cached once filled; a failed or timed-out extraction returns empty without caching, so a
    // later call tries again.
    static QStringList pages;
    if (!pages.isEmpty())
        return pages;
    QProcess process;
    // Layout mode keeps a contents line's title and page number together.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                QStringLiteral("UTF-8"), pdfPath(), QStringLiteral("-")});
    // One minute to convert the whole PDF.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    // Form feeds separate the pages; a trailing one leaves an empty piece, dropped below so the
    // count matches the PDF.
    for (const QString &page : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f')))
        pages << page.simplified();
    if (!pages.isEmpty() && pages.last().isEmpty())
        pages.removeLast();
    return pages;
}

QString pdfText()
{
    // Joined once on first use with a blank at each page break, so a text running over a page
    // break still matches.
    static const QString text = pdfPages().join(QLatin1Char(' '));
    return text;
}

// The texts of the program that are not operator messages, by kind; see the file's own head.
QMap<QString, QStringList> classifiedTexts()
{
    QMap<QString, QStringList> kinds;
    QString kind;
    for (const QString &line :
         readText(sourceDir() + QStringLiteral("/resources/manual/program-texts.txt")).split(QLatin1Char('\n'))) {
        // Lines that are a lone # or start with # and a blank are comments; a line of lowercase
        // letters in brackets opens a kind, and every other line is simplified and filed under the
        // current kind, the empty one before any heading.
        static const QRegularExpression comment(QStringLiteral("^#( |$)"));
        static const QRegularExpression section(QStringLiteral("^\\[([a-z]+)\\]$"));
        if (line.isEmpty() || comment.match(line).hasMatch())
            continue;
        const QRegularExpressionMatch heading = section.match(line);
        if (heading.hasMatch())
            kind = heading.captured(1);
        else
            kinds[kind] << line.simplified();
    }
    return kinds;
}

// Read once: every row of the message tables looks through the same sources, and the sanitizer build reads slowly.
QStringList programTexts()
{
    static const QStringList texts = ProgramTexts::fromFolders(sourceDir(), ProgramFolders);
    return texts;
}

QStringList simplified(QStringList texts)
{
    for (QString &text : texts)
        text = text.simplified();
    return texts;
}

// Row names are the first 60 characters of the simplified text, so texts sharing that start get
// equal row names.
QString rowName(const QString &text)
{
    return text.simplified().left(60);
}
} // namespace

class TestManual : public QObject
{
    Q_OBJECT

private slots:
    // Stops the run before any row if the manual, its troubleshooting chapter or the program texts
    // are missing.
    void initTestCase()
    {
        QVERIFY2(!markdown().isEmpty(), "the manual's Markdown source cannot be read");
        QVERIFY2(!troubleshootingChapter().isEmpty(), "the manual has no troubleshooting chapter");
        QVERIFY2(!programTexts().isEmpty(), "no program source found");
    }

    void pdfWasBuilt()
    {
        QFile pdf(pdfPath());
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(pdfPath()));
        // A PDF file begins with %PDF-.
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY2(pdfPages().size() > 10, "pdftotext found too few pages");
    }

    void everyPageNumbered()
    {
        const QStringList pages = pdfPages();
        // Page i, counted from 0, must show its 1-based number and the total: the third of twelve
        // pages reads Page 3 of 12.
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY2(pages[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())),
                     qPrintable(QStringLiteral("page %1").arg(i + 1)));
    }

    void headingPrinted_data()
    {
        QTest::addColumn<QString>("heading");
        // One to six hash marks and a blank; lines of code blocks never reach here.
        static const QRegularExpression heading(QStringLiteral("^#{1,6} (.*)$"));
        for (const QString &line : proseLines()) {
            const QRegularExpressionMatch match = heading.match(line);
            if (match.hasMatch())
                QTest::newRow(qPrintable(rowName(match.captured(1)))) << ProgramTexts::plain(match.captured(1));
        }
    }
    void headingPrinted()
    {
        QFETCH(QString, heading);
        // The heading was made plain, so its emphasis and code marks are not looked for.
        QVERIFY(pdfText().contains(heading));
    }

    // Each chapter starts a page; the contents names that page beside the chapter's title.
    void contentsGivesChapterPages_data()
    {
        QTest::addColumn<QString>("chapter");
        bool contentsSeen = false;
        for (const QString &line : proseLines()) {
            // Only top-level headings after the [[CONTENTS]] marker line are chapters the contents
            // lists.
            contentsSeen = contentsSeen || line == QStringLiteral("[[CONTENTS]]");
            if (contentsSeen && line.startsWith(QStringLiteral("# ")))
                QTest::newRow(qPrintable(rowName(line.mid(2)))) << ProgramTexts::plain(line.mid(2));
        }
    }
    void contentsGivesChapterPages()
    {
        QFETCH(QString, chapter);
        const QStringList pages = pdfPages();
        // A page of the contents may start with the chapter's entry too: that one has its page number after it.
        const QRegularExpression contentsEntry(QStringLiteral("^") + QRegularExpression::escape(chapter) +
                                               QStringLiteral(" \\d+"));
        int page = -1;
        // Starts at the second page and takes the first page that starts with the title but not
        // with the title and a number; i + 1 makes it 1-based.
        for (int i = 1; i < pages.size() && page < 0; ++i)
            if (pages[i].startsWith(chapter) && !contentsEntry.match(pages[i]).hasMatch())
                page = i + 1;
        QVERIFY2(page > 0, "no page starts with the chapter");
        // The contents is looked for on the first three pages only; the first title-and-number
        // there gives the page, so Troubleshooting 42 must meet the chapter found at index 41.
        const QString contents = pages.mid(0, 3).join(QLatin1Char(' '));
        const QRegularExpression entry(QRegularExpression::escape(chapter) + QStringLiteral(" (\\d+)"));
        QVERIFY2(entry.match(contents).hasMatch(), "the contents does not list the chapter with a page");
        QCOMPARE(entry.match(contents).captured(1).toInt(), page);
    }

    void pictureTaken_data()
    {
        QTest::addColumn<QString>("name");
        // Captures the link target of each Markdown image; only its file name is used below.
        static const QRegularExpression image(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
        for (auto it = image.globalMatch(markdown()); it.hasNext();) {
            const QString name = it.next().captured(1);
            QTest::newRow(qPrintable(name)) << name;
        }
    }
    void pictureTaken()
    {
        QFETCH(QString, name);
        // Looked up by file name alone in the image folder the build defines, whatever folder the
        // Markdown names.
        const QImage image(QStringLiteral(VEKO_MANUAL_IMAGES "/") + QFileInfo(name).fileName());
        QVERIFY2(!image.isNull(), "the screenshot tool did not produce it");
        QVERIFY(image.width() > 100 && image.height() > 50);
    }

    // Messages are every text of the program that program-texts.txt does not list as something else.
    void messageInTroubleshooting_data()
    {
        QTest::addColumn<QString>("message");
        const QMap<QString, QStringList> classified = classifiedTexts();
        for (const QString &text : programTexts()) {
            // Only the screen and unlisted kinds exempt a text, compared simplified; a text of any
            // other kind in the list is still a message.
            if (!classified.value(QStringLiteral("screen")).contains(text.simplified()) &&
                !classified.value(QStringLiteral("unlisted")).contains(text.simplified()))
                QTest::newRow(qPrintable(rowName(text))) << text;
        }
    }
    void messageInTroubleshooting()
    {
        QFETCH(QString, message);
        const QRegularExpression pattern = ProgramTexts::pattern(message);
        // Made plain once for all rows, since every message searches the same chapter.
        static const QString troubleshooting = ProgramTexts::plain(troubleshootingChapter());
        QVERIFY2(pattern.match(troubleshooting).hasMatch(), "not listed in the troubleshooting chapter");
        // The message must also reach the printed PDF, not only the Markdown.
        QVERIFY2(pattern.match(pdfText()).hasMatch(), "not printed in the PDF");
    }

    void screenTextInManual_data()
    {
        QTest::addColumn<QString>("text");
        // Screen texts need only appear somewhere in the PDF, not in the troubleshooting chapter.
        for (const QString &text : classifiedTexts().value(QStringLiteral("screen")))
            QTest::newRow(qPrintable(rowName(text))) << text;
    }
    void screenTextInManual()
    {
        QFETCH(QString, text);
        QVERIFY2(ProgramTexts::pattern(text).match(pdfText()).hasMatch(), "not shown anywhere in the manual");
    }

    // A text that left the program must leave the list too, or the list would hide a message some day.
    void classifiedTextStillInProgram_data()
    {
        QTest::addColumn<QString>("text");
        const QMap<QString, QStringList> classified = classifiedTexts();
        // Every entry of every kind, the empty kind included, gets a row named by its kind.
        for (const QString &kind : classified.keys())
            for (const QString &text : classified.value(kind))
                QTest::newRow(qPrintable(kind + QLatin1Char(' ') + rowName(text))) << text;
    }
    void classifiedTextStillInProgram()
    {
        QFETCH(QString, text);
        // Program texts are simplified once to match the simplified list entries.
        static const QStringList inProgram = simplified(programTexts());
        QVERIFY(inProgram.contains(text));
    }

    void textsFoundInSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("texts");
        // A literal in a call, one with escaped quotes or a bare C string is found; object names,
        // file names and date pictures, a log line ending in a line end, a comment and a file with
        // main give nothing.
        QTest::newRow("message box") << "dialogs().message(this, QStringLiteral(\"Tester too hot!\"));"
                                     << QStringList{"Tester too hot!"};
        QTest::newRow("status with escape")
            << "label->setText(QStringLiteral(\"Bound to \\\"%1\\\" now\"));" << QStringList{"Bound to \"%1\" now"};
        QTest::newRow("plain C string") << "return {\"Error: Lid open.\", true};" << QStringList{"Error: Lid open."};
        QTest::newRow("names and pictures")
            << "setObjectName(\"PanelTop\"); picture(\"mm'/'dd'/'yy'\"); QStringLiteral(\"log.txt\");" << QStringList{};
        QTest::newRow("event log entry") << "log.append(\"Could not open USB port\\r\\n\");" << QStringList{};
        QTest::newRow("comment") << "// \"Looks like a message\"\nint x;" << QStringList{};
        QTest::newRow("command-line tool")
            << "int main(int, char **) { puts(\"cannot open the file\"); }" << QStringList{};
    }
    void textsFoundInSource()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, texts);
        QCOMPARE(ProgramTexts::fromSource(source), texts);
    }

    void markdownAsPlainText_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("text");
        // The escaped asterisks survive the removal of the bold marks, and the backslash before
        // the line end turns into one blank.
        QTest::newRow("escaped marker in bold") << "**\"Test Canceled: Fail\\*\\*\"**\\\nThe test"
                                                << "\"Test Canceled: Fail**\" The test";
        // Backslashes before the angle brackets go, and backquotes are dropped with their content
        // kept.
        QTest::newRow("escaped angle brackets") << "is \\<NAME\\>, not `<TfrxReport>`"
                                                << "is <NAME>, not <TfrxReport>";
    }
    void markdownAsPlainText()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, text);
        QCOMPARE(ProgramTexts::plain(markdown), text);
    }

    void patternFindsTextInProse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prose");
        QTest::addColumn<bool>("found");
        // Placeholders match words of the prose, while a different word or an empty placeholder
        // must fail.
        QTest::newRow("placeholders") << "Report template %1 refused: %2"
                                      << "see \"Report template FILE refused: REASON\"" << true;
        QTest::newRow("blanks") << "Multiple Indication  Detect"
                                << "17 Multiple Indication Detect 18" << true;
        QTest::newRow("doubled percent") << "VEKO did not respond with %%z"
                                         << "VEKO did not respond with %z" << true;
        // Simplified, the text starts with -Test; the optional blank after the hyphen in the
        // pattern lets it match - Test in the prose.
        QTest::newRow("line end after a hyphen") << " -Test Result = Fail**"
                                                 << "\" - Test Result = Fail**\"" << true;
        QTest::newRow("other words") << "Error: Failed to erase FLASH."
                                     << "Error: Failed to write FLASH." << false;
        QTest::newRow("placeholder needs a word") << "Lap %1 of %2"
                                                  << "Lap  of " << false;
    }
    void patternFindsTextInProse()
    {
        QFETCH(QString, text);
        QFETCH(QString, prose);
        QFETCH(bool, found);
        // The prose is simplified, as plain does to the chapter, before matching.
        QCOMPARE(ProgramTexts::pattern(text).match(prose.simplified()).hasMatch(), found);
    }
};

QTEST_GUILESS_MAIN(TestManual)
#include "tst_manual.moc"
