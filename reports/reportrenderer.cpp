/*
 * Renders records to a PDF in two stages. A QPdfWriter over a discarded buffer serves only as the
 * metrics device. The layout is prepared for it, and a Paginator with no canvas counts the pages,
 * counting again while stretching memos print the page count. The count is then checked against a
 * limit. The own PdfCanvas writer draws first when every memo font can be embedded. If it reports
 * something unsupported, Qt's QPdfWriter draws instead, and an incremental update then adds the
 * information dictionary. Each path writes through a FileReplacement that is committed only on
 * success.
 */
#include "reportrenderer.h"

#include "core/filereplacement.h"
#include "paginator.h"
#include "paintercanvas.h"
#include "pdfcanvas.h"
#include "pdfinfoupdate.h"
#include "pdfoutputdevice.h"
#include "preparedreport.h"

#include <QBuffer>
#include <QDir>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>

#include <algorithm>
#include <limits>
#include <optional>

namespace {
const QString ProgramName = QStringLiteral("VEKO-5000 Test Manager");
// Both writers and the metrics device run at this many dots per inch, so one template pixel is
// 1200 / 96 = 12.5 device units.
constexpr int Resolution = 1200;
// Counting passes when the page count itself changes how text wraps; it settles after one or two.
constexpr int MaxCountingPasses = 4;
// Past this a layout prints mostly empty pages (huge spacing, rows too tall for the page): refused rather
// than leave the window drawing for minutes.
constexpr int MaxPagesPerRecord = 4;
// With 50 records the limit is 100 + 4 × 50 = 300 pages.
constexpr int MaxPagesBase = 100;

RenderResult failed(const QString &pdfPath, const QString &reason)
{
    RenderResult result;
    result.error = QStringLiteral("Cannot write the report %1: %2").arg(QDir::toNativeSeparators(pdfPath), reason);
    return result;
}

RenderResult tooManyPages(const ReportLayout &layout, qsizetype pageLimit, qsizetype records)
{
    RenderResult result;
    result.error = QStringLiteral("Report template %1 refused: it needs more than %2 pages for %3 lines")
                       .arg(QDir::toNativeSeparators(layout.source))
                       .arg(pageLimit)
                       .arg(records);
    return result;
}

QPageLayout pageLayout(const PageSetup &page)
{
    // The size is always given in portrait and the orientation turns it: 297 by 210 mm becomes a
    // 210 by 297 page in Landscape. A square page is Portrait.
    const QSizeF portrait(std::min(page.widthMm, page.heightMm), std::max(page.widthMm, page.heightMm));
    const auto orientation = page.widthMm > page.heightMm ? QPageLayout::Landscape : QPageLayout::Portrait;
    // Zero page margins keep the device origin at the paper corner; the layout's margins are
    // applied in device units by PreparedReport.
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch), orientation,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool printsPageCount(const MemoView &memo)
{
    const QList<MemoText::Segment> &segments = memo.text.segments();
    return std::any_of(segments.begin(), segments.end(),
                       [](const MemoText::Segment &segment) { return segment.kind == MemoText::Kind::TotalPages; });
}

// A stretching memo that prints the page count may wrap differently once the count is known.
bool heightsDependOnPageCount(const ReportLayout &layout)
{
    const auto depends = [](const ReportBand &band) {
        return band.stretched && std::any_of(band.memos.begin(), band.memos.end(), [](const MemoView &memo) {
                   // Only the master data and summary bands are checked, and only when the band
                   // stretches and the memo both stretches and prints the total page count.
                   return memo.stretchMode != MemoView::StretchMode::None && printsPageCount(memo);
               });
    };
    return depends(layout.masterData) || (layout.reportSummary && depends(*layout.reportSummary));
}

MemoText::Values printValues(const QDateTime &printTime)
{
    // An invalid printTime means now.
    const QDateTime time = printTime.isValid() ? printTime : QDateTime::currentDateTime();
    MemoText::Values values;
    // The date uses the system locale's short form; the time is always 24-hour with seconds.
    values.date = QLocale::system().toString(time.date(), QLocale::ShortFormat);
    values.time = time.time().toString(QStringLiteral("HH:mm:ss"));
    return values;
}

// The own writer embeds fonts with TrueType or CFF outlines; a template font of another kind goes through Qt's
// engine.
bool ownWriterCanDraw(const PreparedReport &report, QPaintDevice &device)
{
    const auto memosFit = [&](const PreparedBand &band) {
        return std::all_of(band.memos.begin(), band.memos.end(), [&](const PreparedMemo &memo) {
            // The font is first resolved against the device, as drawing will resolve it, and then
            // its raw font is tested. An absent band passes; one memo that fails rules out the own
            // writer.
            return PdfCanvas::canEmbed(QRawFont::fromFont(QFont(memo.font, &device)));
        });
    };
    const auto fits = [&](const std::optional<PreparedBand> &band) { return !band || memosFit(*band); };
    return fits(report.reportTitle) && fits(report.pageHeader) && memosFit(report.masterData) &&
           fits(report.pageFooter) && fits(report.reportSummary);
}

// Holds references, so the report, metrics device, lines and options must outlive it.
struct Drawing
{
    const PreparedReport &report;
    QPdfWriter &metrics;
    const QStringList &lines;
    MemoText::Values values;
    const RenderOptions &options;
    PdfInfo info;
};

// Nothing when the report holds something the own writer cannot draw; the target is then untouched.
std::optional<RenderResult> drawOwn(const Drawing &drawing, const QString &pdfPath)
{
    FileReplacement file(pdfPath, FileReplacement::NewFile::UsersDocument);
    if (!file.open(QIODevice::WriteOnly))
        return failed(pdfPath, file.errorString());
    const QRect paper = drawing.metrics.pageLayout().fullRectPoints();
    // The paper comes in points; 72 / 1200 turns device units into points.
    PdfCanvas canvas(file, QSizeF(paper.size()), 72.0 / Resolution);
    Paginator drawer(drawing.report, drawing.metrics, &canvas);
    drawer.setValues(drawing.values);
    drawer.setProgress(drawing.options.progress);
    RenderResult result;
    result.pageCount = drawer.run(drawing.lines);
    PdfInfo info = drawing.info;
    info.producer = ProgramName;
    const bool finished = canvas.finish(info);
    // unsupported() is tested before the finish result, so a report the own writer cannot draw
    // falls back to Qt even if finishing failed, and the file is left uncommitted.
    if (canvas.unsupported())
        return std::nullopt;
    if (!finished || !file.commit())
        return failed(pdfPath, file.errorString());
    result.ok = true;
    return result;
}

RenderResult drawWithQt(const Drawing &drawing, const QString &pdfPath)
{
    FileReplacement file(pdfPath, FileReplacement::NewFile::UsersDocument);
    if (!file.open(QIODevice::WriteOnly))
        return failed(pdfPath, file.errorString());
    // Sits between the writer and the file to keep the trailer bytes and the file length the
    // update needs.
    PdfOutputDevice output(&file);
    output.open(QIODevice::WriteOnly);

    RenderResult result;
    {
        // The writer and painter live in this block, so the PDF engine has written all it will
        // before the update is built.
        QPdfWriter writer(&output);
        writer.setResolution(Resolution);
        writer.setCreator(ProgramName);
        writer.setTitle(drawing.options.title);
        writer.setPageLayout(drawing.metrics.pageLayout());
        QPainter painter;
        if (!painter.begin(&writer))
            return failed(pdfPath, QStringLiteral("the PDF could not be started"));
        PainterCanvas canvas(painter, writer);
        Paginator drawer(drawing.report, drawing.metrics, &canvas);
        drawer.setValues(drawing.values);
        drawer.setProgress(drawing.options.progress);
        result.pageCount = drawer.run(drawing.lines);
        if (!painter.end())
            return failed(pdfPath, QStringLiteral("the PDF could not be finished"));
    }
    // Errors writing the file during drawing are only looked at here, once the writer is gone.
    if (file.hasFailed())
        return failed(pdfPath, file.errorString());

    PdfInfo info = drawing.info;
    info.producer = QStringLiteral("Qt %1").arg(QLatin1String(qVersion()));
    // bytesWritten is the file length so far, which the update's offsets start from.
    const std::optional<QByteArray> update = PdfInfoUpdate::build(output.tail(), output.bytesWritten(), info);
    if (!update)
        return failed(pdfPath, QStringLiteral("the PDF engine wrote no trailer"));
    if (file.write(*update) != update->size() || !file.commit())
        return failed(pdfPath, file.errorString());
    result.ok = true;
    return result;
}
} // namespace

RenderResult renderReport(const ReportLayout &layout, const QStringList &lines, const QString &pdfPath,
                          const RenderOptions &options)
{
    // Fonts and text are laid out for this device; it is never painted on.
    QBuffer unused;
    QPdfWriter metrics(&unused);
    metrics.setResolution(Resolution);
    if (!metrics.setPageLayout(pageLayout(layout.page)))
        return failed(pdfPath, QStringLiteral("the page size is not usable"));
    // 1200 / 96 converts template pixels to device units.
    const PreparedReport report = PreparedReport::prepare(layout, Resolution / 96.0, &metrics);
    MemoText::Values values = printValues(options.printTime);
    values.verificationCode = options.verificationCode;

    const qsizetype pageLimit = MaxPagesBase + MaxPagesPerRecord * lines.size();
    Paginator counter(report, metrics, nullptr);
    counter.setValues(values);
    counter.setProgress(options.counting);
    // The limit is narrowed to fit setPageLimit's int.
    counter.setPageLimit(int(std::min<qsizetype>(pageLimit, std::numeric_limits<int>::max() - 1)));
    // The first count runs with the total page count not yet set.
    values.totalPages = counter.run(lines);
    // Recounting happens only while the count can change wrapping and is within the limit. It
    // stops when a pass returns the same total, after at most MaxCountingPasses − 1 recounts: 10
    // then 11 then 11 stops after the second recount.
    for (int pass = 1; pass < MaxCountingPasses && heightsDependOnPageCount(layout) && values.totalPages <= pageLimit;
         ++pass) {
        counter.setValues(values);
        const int total = counter.run(lines);
        if (total == values.totalPages)
            break;
        values.totalPages = total;
    }
    // The page check comes before any file is opened, so a refused layout leaves the target
    // untouched.
    if (values.totalPages > pageLimit)
        return tooManyPages(layout, pageLimit, lines.size());

    PdfInfo info;
    info.title = options.title;
    info.author = ProgramName;
    info.creator = ProgramName;
    // The creation date is the moment of rendering, not printTime.
    info.created = QDateTime::currentDateTime();
    const Drawing drawing{report, metrics, lines, values, options, info};
    // A nullopt from drawOwn falls through to the Qt writer.
    if (ownWriterCanDraw(report, metrics)) {
        if (std::optional<RenderResult> result = drawOwn(drawing, pdfPath))
            return *result;
    }
    return drawWithQt(drawing, pdfPath);
}
