#pragma once

#include "pdffile.h"
#include "pdffont.h"
#include "pdfinfo.h"
#include "reportcanvas.h"

#include <QRawFont>
#include <QSizeF>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

// Writes the report straight into a PDF: one content stream per page, written when the page is done, one
// text operator per row, fonts (TrueType or CFF outlines) embedded as subsets. A font with outlines of
// another kind makes it give up (unsupported()), so that the caller draws the report another way instead.
class PdfCanvas : public ReportCanvas
{
public:
    // pageSize in points; device units are pointsPerUnit points each.
    PdfCanvas(QIODevice &device, const QSizeF &pageSize, qreal pointsPerUnit);
    ~PdfCanvas() override;

    // True when the font's glyphs can be embedded.
    static bool canEmbed(const QRawFont &font);
    bool unsupported() const { return m_unsupported; }
    // Ends the last page and writes the fonts, the page tree and the document information. False when a
    // write failed or something was unsupported.
    bool finish(const PdfInfo &info);

    void newPage() override;
    void save() override;
    void restore() override;
    void clipRect(const QRectF &rect) override;
    void drawGlyphRun(const QPointF &origin, const QGlyphRun &run, const QString &text, const QColor &colour) override;
    void drawTextLine(const QTextLine &line, const QString &text, const QPointF &position,
                      const QColor &colour) override;
    void drawLine(const QPointF &from, const QPointF &to, qreal width) override;
    void fillRect(const QRectF &rect) override;

private:
    struct State
    {
        QColor fill = Qt::black;
        double lineWidth = 1;
        const PdfFont *font = nullptr;
        double fontSize = 0;
    };

    // A text span for glyphs that the character map cannot name: its text and the glyphs it covers.
    struct Spans
    {
        // Per glyph: the span, or -1.
        std::vector<int> of;
        std::vector<QString> text;
    };

    PdfFont *fontFor(const QRawFont &font);
    // False when the run cannot be drawn here; `font` stays null for glyphs no font has.
    bool fontForRun(const QGlyphRun &run, PdfFont *&font);
    void drawGlyphs(PdfFont &font, qreal pixelSize, const QPointF &origin, const QList<quint32> &glyphs,
                    const QList<QPointF> &positions, const QColor &colour, const Spans *spans = nullptr);
    void nameFromCharacterMap(PdfFont &font, const QRawFont &raw, quint32 glyph, const QString &characters);
    void drawDecorations(const PdfFont &font, const QGlyphRun &run, const QPointF &origin, const QColor &colour);
    void drawMissing(const QGlyphRun &run, const QPointF &origin, const QColor &colour);
    void setFill(const QColor &colour);
    void beginSpan(const QString &text);
    void beginText();
    void endText();
    void finishPage();
    void number(double value);
    void x(double deviceX) { number(deviceX * m_scale); }
    void y(double deviceY) { number(m_pageSize.height() - deviceY * m_scale); }
    void op(const char *text) { m_content += text; }

    PdfFile m_file;
    QSizeF m_pageSize;
    double m_scale;
    int m_catalog;
    int m_pages;
    int m_resources;
    int m_info;
    std::vector<int> m_pageObjects;
    std::vector<std::unique_ptr<PdfFont>> m_fonts;
    // The last font looked up: runs mostly share one.
    QRawFont m_lastRaw;
    PdfFont *m_lastFont = nullptr;
    std::map<QString, PdfFont *> m_byFace;
    // The last run's font had no glyph data: a stand-in for characters no installed font has.
    bool m_cff = false;
    // The page being drawn; kept between pages so its memory is taken once.
    std::string m_content;
    State m_state;
    std::vector<State> m_saved;
    bool m_inText = false;
    bool m_unsupported = false;
};
