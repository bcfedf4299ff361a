#pragma once

#include "bandcontent.h"
#include "memotext.h"
#include "preparedreport.h"
#include "renderprogress.h"

#include <QStringList>

#include <limits>

class QPaintDevice;
class ReportCanvas;

// Places the bands of a report on pages: title, page header, one master band per record (split across a
// page end when it may be), page footer, summary. Without a canvas it only counts the pages, which the
// drawing pass needs for [TotalPages#]; both passes take the same decisions. Text is laid out for
// `device`.
class Paginator
{
public:
    Paginator(const PreparedReport &report, QPaintDevice &device, ReportCanvas *canvas);

    // Date, time and total page count for the expressions; the page and the line are filled in here.
    void setValues(const MemoText::Values &values) { m_values = values; }
    void setProgress(const RenderProgress &progress) { m_progress = progress; }
    // Stops placing records once the report passes this many pages.
    void setPageLimit(int pages) { m_pageLimit = pages; }
    // Returns the number of pages, or more than the page limit when the run stopped there.
    int run(const QStringList &lines);

private:
    void beginPage();
    void finishPage();
    void nextPage();
    void placeFixed(const PreparedBand &band, qreal y);
    void placeFlowing(const PreparedBand &band, const QString &line);
    bool placeWhereItFits(const PreparedBand &band, const QString &line);
    void placeSplit(const PreparedBand &band, const BandContent &content);
    void drawPart(const PreparedBand &band, const BandContent &content, qreal from, qreal to, bool last);
    MemoText::Values valuesFor(const QString &line) const;
    QPointF origin(const PreparedBand &band, qreal y) const;

    const PreparedReport &m_report;
    QPaintDevice &m_device;
    ReportCanvas *m_canvas;
    MemoText::Values m_values;
    RenderProgress m_progress;
    int m_page = 0;
    int m_pageLimit = std::numeric_limits<int>::max();
    qreal m_y = 0;
    qreal m_dataTop = 0;
    qreal m_dataBottom = 0;
};
