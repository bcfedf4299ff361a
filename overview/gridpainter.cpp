/*
 * Draws the overview with a QPainter from a CheckGrid and a GridGeometry. paintCheckGrid clears
 * the exposed area to white and sets a label font sized to the rows. It numbers the laps when the
 * header is exposed, then, for each row meeting the area, draws the elided name and the cells of
 * the exposed columns. Each column's state comes from columnState, which folds a merged column's
 * laps into one state, and cellColour turns it into a fixed colour. metricsForNames sizes the
 * label column beforehand; its widths match the painted names only when the same base font and row
 * height are used.
 */
#include "gridpainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {
const QColor PassedColour(0, 160, 0);
const QColor FailedColour(224, 0, 0);
const QColor NotRunColour(200, 200, 200);

// The smallest lap step between numbered laps that leaves room for their numbers.
int lapLabelStep(const GridGeometry &geometry, int labelWidth)
{
    // Steps are tried in order until that many laps span at least labelWidth pixels. For example,
    // 24-pixel single-lap columns with labels needing 30 pixels give step 2.
    const LapColumns &columns = geometry.columns();
    for (int step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}) {
        const double pixels = geometry.columnWidth() * step / columns.lapsPerColumn;
        if (pixels >= labelWidth)
            return step;
    }
    // When no listed step fits, the whole lap count is used, so only the first and last laps are
    // numbered.
    return std::max(columns.laps, 1);
}

void paintLapNumbers(QPainter &painter, const GridGeometry &geometry)
{
    const LapColumns &columns = geometry.columns();
    if (columns.laps == 0)
        return;
    const QFontMetrics metrics(painter.font());
    // The step is set by the widest lap number, that of the last lap, plus 8 pixels of space.
    const int step = lapLabelStep(geometry, metrics.horizontalAdvance(QString::number(columns.laps)) + 8);
    const int top = geometry.metrics().margin;
    const int height = geometry.metrics().headerHeight;
    // After lap 1 the loop lands on multiples of the step. With step 5 it numbers 1, 5, 10, 15,
    // keeping the numbers on round laps.
    for (int lap = 1; lap <= columns.laps; lap += lap == 1 && step > 1 ? step - 1 : step) {
        // In a merged column the number sits at the column's left edge, even when its lap is not
        // the column's first.
        const int left = geometry.columnLeft(columns.columnOf(lap - 1));
        painter.drawText(QRect(left, top, 60, height), Qt::AlignLeft | Qt::AlignVCenter, QString::number(lap));
    }
}

void paintRow(QPainter &painter, const CheckGrid &grid, const GridGeometry &geometry, int row, int firstColumn,
              int lastColumn)
{
    const LapColumns &columns = geometry.columns();
    // With gaps, each cell is filled on its own so the gap pixels stay white.
    if (geometry.columnGaps()) {
        for (int column = firstColumn; column <= lastColumn; ++column)
            painter.fillRect(geometry.cellRect(row, column),
                             cellColour(columnState(grid, row, columns.firstLap(column), columns.lastLap(column))));
        return;
    }
    // Without gaps, consecutive columns of one state form a run, filled as a single rectangle.
    int runStart = firstColumn;
    CellState runState = columnState(grid, row, columns.firstLap(firstColumn), columns.lastLap(firstColumn));
    // The loop runs one column past lastColumn so the final run is always flushed; the NotRun
    // given to that extra step is never painted.
    for (int column = firstColumn + 1; column <= lastColumn + 1; ++column) {
        const CellState state = column <= lastColumn
                                    ? columnState(grid, row, columns.firstLap(column), columns.lastLap(column))
                                    : CellState::NotRun;
        if (column <= lastColumn && state == runState)
            continue;
        const QRect first = geometry.cellRect(row, runStart);
        const QRect last = geometry.cellRect(row, column - 1);
        // QRect from two corners includes both, so the run covers its first and last cells whole.
        painter.fillRect(QRect(first.topLeft(), last.bottomRight()), cellColour(runState));
        runStart = column;
        runState = state;
    }
}
} // namespace

QFont gridLabelFont(const QFont &base, int rowHeight)
{
    QFont font = base;
    // The pixel size is the row height minus 4, kept between 9 and 13. For example, 22-pixel rows
    // give 13 and 8-pixel rows give 9.
    font.setPixelSize(std::clamp(rowHeight - 4, 9, 13));
    return font;
}

GridMetrics metricsForNames(const CheckGrid &grid, const QFont &base, int rowHeight, GridMetrics metrics, int widest)
{
    const QFontMetrics names(gridLabelFont(base, rowHeight));
    int needed = 0;
    for (int row = 0; row < grid.rowCount(); ++row)
        needed = std::max(needed, names.horizontalAdvance(grid.row(row).name));
    // The label rectangle leaves four pixels before the cells.
    metrics.labelWidth = std::max(metrics.labelWidth, std::min(needed + 4 + 2, widest));
    return metrics;
}

QColor cellColour(CellState state)
{
    switch (state) {
    case CellState::Passed:
        return PassedColour;
    case CellState::Failed:
        return FailedColour;
    case CellState::NotRun:
        break;
    }
    return NotRunColour;
}

void paintCheckGrid(QPainter &painter, const CheckGrid &grid, const GridGeometry &geometry, const QRect &exposed)
{
    // An empty exposed rectangle means the painter's whole window.
    const QRect area = exposed.isEmpty() ? painter.window() : exposed;
    painter.fillRect(area, Qt::white);
    const QFont font = gridLabelFont(painter.font(), geometry.rowHeight());
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The lap numbers are drawn only when the area reaches into the header above the cells.
    if (area.top() < geometry.gridRect().top())
        paintLapNumbers(painter, geometry);

    const LapColumns &columns = geometry.columns();
    // With no columns or zero-height rows, only the background and header are drawn; the names are
    // skipped too.
    if (columns.columnCount == 0 || geometry.rowHeight() == 0)
        return;
    const QRect cells = geometry.gridRect();
    int firstColumn = 0;
    int lastColumn = columns.columnCount - 1;
    // The exposed edges are turned into columns with hit on the top row of cells. An edge beyond
    // the cells yields -1, which makes paintCells false.
    if (area.left() > cells.left())
        firstColumn = geometry.hit(QPoint(area.left(), cells.top())).column;
    if (area.right() < cells.right())
        lastColumn = geometry.hit(QPoint(area.right(), cells.top())).column;
    const bool paintCells = firstColumn >= 0 && lastColumn >= firstColumn;
    const QFontMetrics metrics(font);
    for (int row = 0; row < geometry.rowCount(); ++row) {
        const QRect label = geometry.labelRect(row);
        // Rows lying wholly above or below the area are skipped, names and cells alike.
        if (label.bottom() < area.top() || label.top() > area.bottom())
            continue;
        // Names are drawn only when the area reaches into the label column.
        if (area.left() < geometry.gridRect().left())
            painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(grid.row(row).name, Qt::ElideRight, label.width()));
        if (paintCells)
            paintRow(painter, grid, geometry, row, firstColumn, lastColumn);
    }
}
