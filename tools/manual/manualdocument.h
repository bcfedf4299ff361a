#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextFormat>

#include <memory>

class QTextDocument;
class QTextTable;

// One line of the contents: a chapter or section heading and the page it starts on.
struct ContentsEntry
{
    int level = 1;
    QString title;
    QTextBlock heading;
    QTextBlock pageCell;
};

// The manual's Markdown as a rich-text document in the program's fonts: pictures taken from one folder and
// scaled to the page, each chapter on a new page, and a contents table in place of the line "[[CONTENTS]]".
class ManualDocument
{
public:
    ManualDocument();
    ~ManualDocument();

    static constexpr const char *ContentsMarker = "[[CONTENTS]]";
    // Block property of titles that must share a page with the block after them.
    static constexpr int KeepWithNext = QTextFormat::UserProperty + 1;

    // contentWidth: the width of the text area in 96-per-inch units, the unit of picture sizes.
    bool load(const QString &markdown, const QString &imageFolder, qreal contentWidth);
    // Pictures the text names that the folder does not hold.
    QStringList missingImages() const { return m_missingImages; }

    QTextDocument &document() { return *m_document; }
    QList<ContentsEntry> &contents() { return m_contents; }
    // Writes each entry's page number into its cell; one line per entry, so nothing after it moves.
    void setPageNumbers(const QList<int> &pages);

private:
    void applyProgramFonts();
    void loadImages(const QString &imageFolder, qreal contentWidth);
    void styleHeadings();
    void markTitles();
    void insertContents();

    std::unique_ptr<QTextDocument> m_document;
    QList<ContentsEntry> m_contents;
    QStringList m_missingImages;
};
