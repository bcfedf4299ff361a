#include "manualprinter.h"

#include "controls.h"
#include "manualdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {
constexpr qreal ScreenDpi = 96;
constexpr qreal FooterMm = 10;
constexpr qreal FooterPointSize = 8;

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

    // Positions are only final once the whole document is laid out; measuring a half-laid-out document
    // leaves the rest of it unlaid.
    document.pageCount();
    QList<int> pages;
    for (const ContentsEntry &entry : manual.contents())
        pages.append(int(firstLineTop(entry.heading) / body.height()) + 1);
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
        context.clip = view;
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
