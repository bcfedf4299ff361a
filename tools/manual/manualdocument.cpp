/*
 * Turns the manual's Markdown into a QTextDocument that is ready to be paged. load sets the body
 * font and a zero margin, parses the GitHub dialect, then runs its passes in a fixed order. Code
 * runs get the program's monospace families, pictures are read from one folder and sized, headings
 * get colour and chapter breaks, titles get the KeepWithNext property, and the marker line becomes
 * a contents table. The table's page cells hold "0" until setPageNumbers fills them, after layout,
 * using the heading blocks stored in m_contents. A missing picture makes load return false, but
 * the rest of the document is still built.
 */
#include "manualdocument.h"

#include "uicontrols/controls.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <functional>

namespace {
// The contents title is drawn at 1.6 times this size, so 16 points.
constexpr qreal BodyPointSize = 10;
// Screenshots print at two thirds of their screen size, or narrower when the page demands.
constexpr qreal ImageScale = 0.66;
const QColor Navy(0, 0, 128);

// An absolute character span [start, end), with the format it had when it was collected.
struct Range
{
    int start;
    int end;
    QTextCharFormat format;
};

// Collects every matching fragment in document order before anything is edited. The stored
// positions stay valid afterwards because callers only change formats, never the text.
QList<Range> fragments(QTextDocument &document, const std::function<bool(const QTextCharFormat &)> &wanted)
{
    QList<Range> ranges;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && wanted(fragment.charFormat()))
                ranges.append({fragment.position(), fragment.position() + fragment.length(), fragment.charFormat()});
        }
    }
    return ranges;
}

// Replaces the format over the span rather than merging into it, so callers pass a modified copy
// of the collected format to keep its other properties.
void setFormat(QTextDocument &document, const Range &range, const QTextCharFormat &format)
{
    QTextCursor cursor(&document);
    cursor.setPosition(range.start);
    cursor.setPosition(range.end, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}
} // namespace

ManualDocument::ManualDocument() : m_document(std::make_unique<QTextDocument>()) {}

ManualDocument::~ManualDocument() = default;

// The passes run after parsing and in this order. insertContents comes last, so its title and
// table get none of the heading colour, page breaks or keep-with-next marks. contentWidth caps the
// width of each picture.
bool ManualDocument::load(const QString &markdown, const QString &imageFolder, qreal contentWidth)
{
    QFont body;
    body.setFamilies(tahomaFamilies());
    body.setPointSizeF(BodyPointSize);
    m_document->setDefaultFont(body);
    m_document->setDocumentMargin(0);
    m_document->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    applyProgramFonts();
    loadImages(imageFolder, contentWidth);
    styleHeadings();
    markTitles();
    insertContents();
    return m_missingImages.isEmpty();
}

void ManualDocument::applyProgramFonts()
{
    // Code from the Markdown is recognised by the fixed-pitch flag or by carrying the system's
    // fixed font family. Image fragments are skipped so that picture formats are left alone.
    const QString importedMono = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const QList<Range> code = fragments(*m_document, [&](const QTextCharFormat &format) {
        return !format.isImageFormat() &&
               (format.fontFixedPitch() || format.fontFamilies().toStringList().contains(importedMono));
    });
    for (const Range &range : code) {
        QTextCharFormat format = range.format;
        format.setFontFamilies(consolasFamilies());
        format.setFontFixedPitch(true);
        setFormat(*m_document, range, format);
    }
}

void ManualDocument::loadImages(const QString &imageFolder, qreal contentWidth)
{
    const QList<Range> images =
        fragments(*m_document, [](const QTextCharFormat &format) { return format.isImageFormat(); });
    for (const Range &range : images) {
        QTextImageFormat format = range.format.toImageFormat();
        const QString name = format.name();
        // Only the file-name part of the name is looked up, so "shots/menu.png" and "menu.png"
        // both read imageFolder/menu.png.
        const QImage image(QDir(imageFolder).filePath(QFileInfo(name).fileName()));
        if (image.isNull()) {
            // Loading goes on, so every missing picture is reported, not just the first.
            m_missingImages.append(name);
            continue;
        }
        m_document->addResource(QTextDocument::ImageResource, QUrl(name), image);
        // A 900-pixel screenshot becomes 594 wide. A 1200-pixel one gives 792, which is held to
        // 700 on a 700-wide page. The height keeps the aspect ratio, and width() is not zero here
        // because null images were skipped.
        const qreal width = qMin(image.width() * ImageScale, contentWidth);
        format.setWidth(width);
        format.setHeight(width * image.height() / image.width());
        setFormat(*m_document, range, format);
    }
}

// Chapters start on a new page; headings take the navy of the program's buttons.
void ManualDocument::styleHeadings()
{
    // The first chapter gets no break, so the manual does not open on a blank page.
    bool firstChapter = true;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 0)
            continue;
        QTextCursor cursor(block);
        QTextBlockFormat blockFormat = block.blockFormat();
        if (level == 1 && !firstChapter)
            blockFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        if (level == 1)
            firstChapter = false;
        blockFormat.setTopMargin(level == 1 ? 0 : 10);
        cursor.setBlockFormat(blockFormat);
        cursor.select(QTextCursor::BlockUnderCursor);
        QTextCharFormat colour;
        colour.setForeground(Navy);
        cursor.mergeCharFormat(colour);
    }
}

// Headings and the bold lines that name messages belong on the page of the text they introduce.
void ManualDocument::markTitles()
{
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        // A message line: bold quoted texts, perhaps several, joined by commas.
        qsizetype bold = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                bold += it.fragment().length();
        }
        // A message line must be at least 80 percent bold, counted against block.length(), which
        // includes the block separator. A 20-character line has length 21, so it needs 17 bold
        // characters (170 >= 168); 16 are not enough.
        const bool messageLine = block.text().startsWith(QLatin1Char('"')) && bold * 10 >= block.length() * 8;
        if (block.blockFormat().headingLevel() == 0 && !messageLine)
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setProperty(KeepWithNext, true);
        QTextCursor(block).setBlockFormat(format);
    }
}

// Lists the level 1 and 2 headings that follow the marker, in order, and puts a contents table
// where the marker was. Without the marker line nothing changes and contents stays empty.
void ManualDocument::insertContents()
{
    QTextBlock marker;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (block.text().trimmed() == QLatin1String(ContentsMarker)) {
            marker = block;
            break;
        }
    }
    if (!marker.isValid())
        return;
    for (QTextBlock block = marker.next(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 1 || level == 2)
            m_contents.append({level, block.text(), QTextBlock(), QTextBlock()});
    }

    QTextCursor cursor(marker);
    cursor.select(QTextCursor::BlockUnderCursor);
    cursor.removeSelectedText();
    cursor.insertBlock(QTextBlockFormat());
    QTextCharFormat titleFormat;
    titleFormat.setFontPointSize(BodyPointSize * 1.6);
    titleFormat.setFontWeight(QFont::Bold);
    titleFormat.setForeground(Navy);
    cursor.insertText(QStringLiteral("Contents"), titleFormat);

    QTextTableFormat tableFormat;
    tableFormat.setBorder(0);
    tableFormat.setCellPadding(1);
    tableFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tableFormat.setColumnWidthConstraints(
        {QTextLength(QTextLength::PercentageLength, 90), QTextLength(QTextLength::PercentageLength, 10)});
    QTextTable *table = cursor.insertTable(int(m_contents.size()), 2, tableFormat);
    QTextCharFormat chapter;
    chapter.setFontWeight(QFont::Bold);
    for (int row = 0; row < m_contents.size(); ++row) {
        ContentsEntry &entry = m_contents[row];
        const QTextCharFormat format = entry.level == 1 ? chapter : QTextCharFormat();
        QTextCursor title = table->cellAt(row, 0).firstCursorPosition();
        QTextBlockFormat indent;
        // Sections are indented 18 under their chapter. Chapters get 4 of space above, which the
        // page cell copies so the number stays level with its title.
        indent.setLeftMargin(entry.level == 1 ? 0 : 18);
        indent.setTopMargin(entry.level == 1 ? 4 : 0);
        title.setBlockFormat(indent);
        title.insertText(entry.title, format);
        QTextCursor page = table->cellAt(row, 1).firstCursorPosition();
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        right.setTopMargin(indent.topMargin());
        page.setBlockFormat(right);
        // A placeholder in the entry's own format, so setPageNumbers keeps chapter numbers bold;
        // the cell's block is kept so it can be found again.
        page.insertText(QStringLiteral("0"), format);
        entry.pageCell = page.block();
    }

    // The headings themselves, found again now that the table stands before them.
    int next = 0;
    // The n-th level 1 or 2 heading after the table is the n-th entry, since entries were taken in
    // document order starting from the marker's place, which the table now holds.
    for (QTextBlock block = m_document->findBlock(table->lastPosition() + 1);
         block.isValid() && next < m_contents.size(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 1 || level == 2)
            m_contents[next++].heading = block;
    }
}

// Selects the whole cell text, which is the placeholder, and replaces it with the number in the
// placeholder's format, so "0" becomes "12". Extra pages are ignored, and entries without a page
// keep their "0".
void ManualDocument::setPageNumbers(const QList<int> &pages)
{
    for (int i = 0; i < m_contents.size() && i < pages.size(); ++i) {
        QTextCursor cursor(m_contents[i].pageCell);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        const QTextCharFormat format = cursor.charFormat();
        cursor.insertText(QString::number(pages[i]), format);
    }
}
