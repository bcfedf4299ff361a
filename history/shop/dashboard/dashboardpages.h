#pragma once

#include "dashboardfilter.h"
#include "history/record/runrecord.h"
#include "history/shop/shopfigures.h"
#include "history/shop/shopfigurestable.h"

#include <QList>
#include <QString>
#include <functional>

// The dashboard's pages as HTML, from figures and records already read. The figure tables show each cell as
// the command line's text does, so a page and `veko5000-history yield|pareto|benches` agree to the digit.

// A table of figures; when rowLink is given, the first cell of row i links to rowLink(i) (empty: no link).
QString figureTableHtml(const FigureTable &table, const std::function<QString(int)> &rowLink = {});

// The Pareto as an inline SVG bar chart, one bar per check in falling order with its share of the failed
// verdicts and a line for the cumulative share; each bar links to the runs in which that check failed under
// the page's filter.
QString paretoSvg(const QList<ParetoRow> &pareto, const QueryItems &filter = {});

// Where the runs behind one check's Pareto bar are listed.
QString paretoRunsLink(int command, const QueryItems &filter = {});

// The figures under a filter, which the page names (dashboardfilter.h).
QString shopPageHtml(const YieldFigures &yield, const QList<ParetoRow> &pareto, const QList<BenchRow> &benches,
                     const QueryItems &filter = {});
// The runs of one unit (or of one failing check, with its title), newest first, each linking to its run page.
QString runListPageHtml(const QString &title, const QList<RunSummary> &runs);
// A run's checks by laps as inline SVG: the run overview's picture of it, as the window saves it. Empty where
// this build draws no SVG. Drawing needs a QGuiApplication.
QString checksByLapsSvg(const RunRecord &record);
// A run: what it ran on, its outcome, its checks-by-laps picture and both reports.
QString runPageHtml(const RunRecord &record);
