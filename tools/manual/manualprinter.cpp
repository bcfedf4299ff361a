#include "manualprinter.h"

#include "manualdocument.h"
#include "uicontrols/controls.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {
constexpr qreal ScreenDpi = 96;
constexpr qreal FooterMm = 10;
constexpr qreal FooterPointSize = 8;
// Device pixels (1/1200 inch): far below anything visible, far above the layout's rounding.
constexpr qreal LinePrecision = 1;

qreal millimetres(const QPdfWriter &writer, qreal mm)
{
    return mm / 25.4 * writer.resolution();
}

// A block pushed to the next page keeps its place in the flow; its first line tells the page it prints on.
qreal firstLineTop(const QTextBlock &block)
{
    const QTextLayout *layout = block.layout();
    return layout->position().y() + (layout->lineCount() > 0 ? layout->lineAt(0).y() : 0);
}
// A line moved to the top of a page sits there to the layout's fixed-point precision, a hair above.
int pageOf(const QTextBlock &block, qreal pageHeight)
{
    return int((firstLineTop(block) + LinePrecision) / pageHeight);
}

// A title left at the foot of a page goes over to the page its text starts on. Positions are only
// final once the whole document is laid out (measuring a half-laid-out document leaves the rest of it
// unlaid), so each round lays it all out, then moves every such heading at once.
void keepHeadingsWithText(QTextDocument &document, qreal pageHeight)
{
    constexpr int MaxRounds = 8;
    for (int round = 0; round < MaxRounds; ++round) {
        document.pageCount();
        QList<QTextBlock> stranded;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            if (!format.boolProperty(ManualDocument::KeepWithNext) || !block.next().isValid() ||
                format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            if (pageOf(block, pageHeight) != pageOf(block.next(), pageHeight))
                stranded.append(block);
        }
        if (stranded.isEmpty())
            return;
        for (const QTextBlock &block : stranded) {
            QTextBlockFormat format = block.blockFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(format);
        }
    }
    document.pageCount();
}
} // namespace

ManualPrinter::ManualPrinter(QPdfWriter &writer) : m_writer(writer) {}

qreal ManualPrinter::contentWidth() const
{
    return m_writer.width() * ScreenDpi / m_writer.resolution();
}

bool ManualPrinter::print(ManualDocument &manual, const QString &footerTitle)
{
    QTextDocument &document = manual.document();
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    layout->setPaintDevice(&m_writer);
    const QSizeF body(m_writer.width(), m_writer.height() - millimetres(m_writer, FooterMm));
    document.setPageSize(body);

    keepHeadingsWithText(document, body.height());
    QList<int> pages;
    for (const ContentsEntry &entry : manual.contents())
        pages.append(pageOf(entry.heading, body.height()) + 1);
    manual.setPageNumbers(pages);

    QPainter painter;
    if (!painter.begin(&m_writer))
        return false;
    QFont footerFont;
    footerFont.setFamilies(tahomaFamilies());
    footerFont.setPointSizeF(FooterPointSize);
    const int pageCount = document.pageCount();
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0)
            m_writer.newPage();
        painter.save();
        const QRectF view(0, page * body.height(), body.width(), body.height());
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        // Lines that sit a hair above a page's top belong to that page, not to the foot of the one before.
        context.clip = view.adjusted(0, LinePrecision, 0, -LinePrecision);
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
        painter.restore();

        const qreal top = body.height() + millimetres(m_writer, FooterMm) / 3;
        const QRectF footer(0, top, body.width(), millimetres(m_writer, FooterMm) * 2 / 3);
        painter.setPen(QPen(Qt::gray, millimetres(m_writer, 0.2)));
        painter.drawLine(footer.topLeft(), footer.topRight());
        painter.setPen(Qt::black);
        painter.setFont(footerFont);
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, footerTitle);
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount));
    }
    return painter.end();
}
