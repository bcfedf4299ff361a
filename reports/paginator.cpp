#include "paginator.h"

#include "reportcanvas.h"

#include <QElapsedTimer>

#include <limits>

namespace {
// Device units; far below anything visible, above the rounding of sums of millimetre values.
constexpr qreal PageTolerance = 1e-3;
constexpr qsizetype ProgressStep = 256;
// Records that take long to place (many memos, long wrapped text) are still reported this often.
constexpr qint64 ProgressIntervalMs = 20;

// The lowest position at or above `limit` that cuts through no text line.
qreal cutAbove(const QList<std::pair<qreal, qreal>> &lines, qreal limit)
{
    qreal cut = limit;
    for (bool moved = true; moved;) {
        moved = false;
        for (const auto &[top, bottom] : lines) {
            if (top < cut - PageTolerance && bottom > cut + PageTolerance) {
                cut = top;
                moved = true;
            }
        }
    }
    return cut;
}

bool anyLineWithin(const QList<std::pair<qreal, qreal>> &lines, qreal from, qreal to)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::pair<qreal, qreal> &line) {
        return line.first >= from - PageTolerance && line.second <= to + PageTolerance;
    });
}
} // namespace

Paginator::Paginator(const PreparedReport &report, QPaintDevice &device, ReportCanvas *canvas)
    : m_report(report), m_device(device), m_canvas(canvas)
{}

int Paginator::run(const QStringList &lines)
{
    const qsizetype total = lines.size();
    if (m_progress)
        m_progress(0, total);
    m_page = 1;
    beginPage();
    QElapsedTimer sinceReport;
    sinceReport.start();
    for (qsizetype i = 0; i < total; ++i) {
        placeFlowing(m_report.masterData, lines.at(i));
        if (m_page > m_pageLimit)
            return m_page;
        if (m_progress &&
            ((i + 1) % ProgressStep == 0 || i + 1 == total || sinceReport.hasExpired(ProgressIntervalMs))) {
            m_progress(i + 1, total);
            sinceReport.restart();
        }
    }
    if (m_report.reportSummary)
        placeFlowing(*m_report.reportSummary, QString());
    finishPage();
    return m_page;
}

void Paginator::beginPage()
{
    m_y = m_report.contentTop;
    if (m_page == 1 && m_report.reportTitle) {
        placeFixed(*m_report.reportTitle, m_y);
        m_y += m_report.reportTitle->height;
    }
    const auto &header = m_report.pageHeader;
    if (header && (m_page > 1 || header->printOnFirstPage)) {
        placeFixed(*header, m_y);
        m_y += header->height;
    }
    m_dataTop = m_y;
    m_dataBottom = m_report.contentBottom - (m_report.pageFooter ? m_report.pageFooter->height : 0);
}

void Paginator::finishPage()
{
    const auto &footer = m_report.pageFooter;
    if (footer && (m_page != m_values.totalPages || footer->printOnLastPage))
        placeFixed(*footer, m_dataBottom);
}

void Paginator::nextPage()
{
    finishPage();
    if (m_canvas)
        m_canvas->newPage();
    ++m_page;
    beginPage();
}

void Paginator::placeFixed(const PreparedBand &band, qreal y)
{
    if (!m_canvas)
        return;
    BandContent(band, valuesFor(QString()), &m_device).draw(*m_canvas, origin(band, y));
}

void Paginator::placeFlowing(const PreparedBand &band, const QString &line)
{
    if (placeWhereItFits(band, line))
        return;
    if (band.allowSplit) {
        placeSplit(band, BandContent(band, valuesFor(line), &m_device));
        return;
    }
    if (m_y > m_dataTop + PageTolerance)
        nextPage();
    // Laid out on the new page: its text may hold the page number.
    const BandContent content(band, valuesFor(line), &m_device);
    if (m_y + content.height() <= m_dataBottom + PageTolerance) {
        drawPart(band, content, 0, content.height(), true);
        m_y += content.height();
        return;
    }
    // Text that grew taller than a whole page continues on the next one rather than lose its end.
    if (band.stretched) {
        placeSplit(band, content);
        return;
    }
    // Taller than a whole page: it gets the page to itself, cut off at the footer.
    drawPart(band, content, 0, m_dataBottom - m_y, false);
    m_y = m_dataBottom;
}

// The usual case: the band fits below the last one. Counting pages lays out only what decides the height.
bool Paginator::placeWhereItFits(const PreparedBand &band, const QString &line)
{
    const auto purpose = m_canvas ? BandContent::Purpose::Draw : BandContent::Purpose::HeightOnly;
    const BandContent content(band, valuesFor(line), &m_device, purpose);
    if (m_y + content.height() > m_dataBottom + PageTolerance)
        return false;
    if (m_canvas)
        content.draw(*m_canvas, origin(band, m_y));
    m_y += content.height();
    return true;
}

// Prints as much of the band as fits, never cutting through a line of text, and continues on the next
// page; a band with no whole line that fits moves on whole.
void Paginator::placeSplit(const PreparedBand &band, const BandContent &content)
{
    const QList<std::pair<qreal, qreal>> lines = content.lineExtents();
    qreal from = 0;
    for (;;) {
        const qreal room = m_dataBottom - m_y;
        if (content.height() - from <= room + PageTolerance) {
            drawPart(band, content, from, content.height(), true);
            m_y += content.height() - from;
            return;
        }
        qreal cut = cutAbove(lines, from + room);
        if (cut <= from + PageTolerance || !anyLineWithin(lines, from, cut)) {
            if (m_y > m_dataTop + PageTolerance) {
                nextPage();
                if (m_page > m_pageLimit)
                    return;
                continue;
            }
            // Even a fresh page cannot hold the next line whole: cut it.
            cut = from + room;
        }
        drawPart(band, content, from, cut, false);
        nextPage();
        if (m_page > m_pageLimit)
            return;
        from = cut;
    }
}

// Draws the band's stretch [from, to) at the current position; text outside it belongs to other pages.
void Paginator::drawPart(const PreparedBand &band, const BandContent &content, qreal from, qreal to, bool last)
{
    if (!m_canvas)
        return;
    const QPointF bandOrigin = origin(band, m_y - from);
    const bool first = from <= 0;
    if (first && last) {
        content.draw(*m_canvas, bandOrigin);
        return;
    }
    // Text lines are chosen by position; the clip cuts frames and any line too tall for a page.
    const qreal top = first ? 0 : m_y;
    const qreal bottom = last ? m_report.pageHeight : m_y + (to - from);
    m_canvas->save();
    m_canvas->clipRect(QRectF(0, top, m_report.pageWidth, bottom - top));
    content.draw(*m_canvas, bandOrigin, first ? std::numeric_limits<qreal>::lowest() : from,
                 last ? std::numeric_limits<qreal>::max() : to);
    m_canvas->restore();
}

MemoText::Values Paginator::valuesFor(const QString &line) const
{
    MemoText::Values values = m_values;
    values.singleLine = line;
    values.page = m_page;
    return values;
}

QPointF Paginator::origin(const PreparedBand &band, qreal y) const
{
    return QPointF(m_report.contentLeft + band.left, y);
}
