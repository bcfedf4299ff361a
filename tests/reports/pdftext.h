#pragma once

#include <QList>
#include <QRectF>
#include <QStringList>

// Reads PDFs back with poppler's tools. Text comes from fixed-pitch layout mode at the pitch of the
// reports' 13 px Courier (0.6 em = 7.8 px = 5.85 pt), so runs of spaces come back as they were printed.
class PdfText
{
public:
    struct Word
    {
        int page;
        QString text;
        // Points from the page's top-left corner, as pdftotext -bbox gives them.
        QRectF box;

        bool operator==(const Word &other) const
        {
            return page == other.page && text == other.text && box == other.box;
        }
    };

    static QStringList pages(const QString &pdfPath);
    // The text of each page in reading order, without layout.
    static QStringList plainPages(const QString &pdfPath);
    // A field of pdfinfo ("Author", "Pages"); empty when absent.
    static QString info(const QString &pdfPath, const QString &field);
    // Rows of a page that hold text, the common left indent removed.
    static QStringList rows(const QString &page);
    // Every word of the document with its page (from 0) and place.
    static QList<Word> words(const QString &pdfPath);
};
