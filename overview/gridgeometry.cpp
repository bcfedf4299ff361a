/*
 * Lays out the overview grid in pixels. The constructor reserves the margin, the label column and
 * the header, then asks LapColumns::fit how many laps must share a column in the width left over.
 * From that it derives an even, fractional column width and a clamped row height. Every later
 * query reads these stored values: column edges, cell and label rectangles, and hit testing. A
 * geometry therefore belongs to one area, row count and lap count, and the view builds a fresh one
 * for each paint, click and tooltip. pictureSize works the other way round, choosing an area from
 * the counts.
 */
#include "gridgeometry.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int PictureCellsWidth = 1200;
}

GridGeometry::GridGeometry(const QSize &area, int rows, int laps, const GridMetrics &metrics)
    : m_metrics(metrics), m_rows(std::max(rows, 0))
{
    m_gridLeft = metrics.margin + metrics.labelWidth;
    m_gridTop = metrics.margin + metrics.headerHeight;
    const int width = std::max(area.width() - m_gridLeft - metrics.margin, 0);
    const int height = std::max(area.height() - m_gridTop - metrics.margin, 0);
    // The number of columns that fit is the width divided by the narrowest allowed column. For
    // example, 800 pixels at minColumnWidth 2 allow 400 columns, so 999 laps become 3 laps per
    // column in 333 columns.
    m_columns = LapColumns::fit(laps, width / std::max(metrics.minColumnWidth, 1));
    if (m_columns.columnCount > 0)
        m_columnWidth = std::min(double(width) / m_columns.columnCount, double(metrics.maxColumnWidth));
    if (m_rows > 0)
        m_rowHeight = std::clamp(height / m_rows, metrics.minRowHeight, metrics.maxRowHeight);
}

QSize GridGeometry::pictureSize(int rows, int laps, const GridMetrics &metrics)
{
    // A lap gets 1200/laps pixels, kept between 1 and maxColumnWidth. For example, 40 laps get 24
    // pixels (clamped from 30), giving 960 pixels of cells; 999 laps get 1 pixel each; 2000 laps
    // are capped at 1200 pixels.
    const int lapWidth = laps > 0 ? std::clamp(PictureCellsWidth / laps, 1, metrics.maxColumnWidth) : 1;
    const int cells = std::min(std::max(laps, 1) * lapWidth, PictureCellsWidth);
    return QSize(metrics.margin * 2 + metrics.labelWidth + cells,
                 metrics.margin * 2 + metrics.headerHeight + std::max(rows, 1) * metrics.maxRowHeight);
}

QRect GridGeometry::gridRect() const
{
    // The grid ends at the last column's rounded-down edge, not at the area's right margin.
    return QRect(m_gridLeft, m_gridTop, columnLeft(m_columns.columnCount) - m_gridLeft, m_rows * m_rowHeight);
}

int GridGeometry::columnLeft(int column) const
{
    // Edges are floored from the fractional width, so neighbouring columns differ by at most a
    // pixel and never overlap. For example, a width of 7.5 gives edges at 0, 7, 15 and 22.
    return m_gridLeft + int(std::floor(column * m_columnWidth));
}

QRect GridGeometry::labelRect(int row) const
{
    return QRect(m_metrics.margin, rowTop(row), m_metrics.labelWidth - 4, m_rowHeight);
}

QRect GridGeometry::cellRect(int row, int column) const
{
    const int left = columnLeft(column);
    // The gap pixel is taken from the right of each cell only when columns are at least 5 pixels
    // wide.
    const int right = columnLeft(column + 1) - (columnGaps() ? 1 : 0);
    // Both sizes are kept at 1 or more so the narrowest cells are still painted.
    return QRect(left, rowTop(row), std::max(right - left, 1), std::max(m_rowHeight - 1, 1));
}

GridGeometry::Hit GridGeometry::hit(const QPoint &point) const
{
    // These empty layouts, like points above, left of, below or right of the cells, return a Hit
    // of -1 and -1.
    if (m_columns.columnCount == 0 || m_rows == 0 || m_columnWidth <= 0)
        return {};
    if (point.x() < m_gridLeft || point.y() < m_gridTop)
        return {};
    // Integer division by the row height picks the row; a point below the last row is rejected
    // next.
    const int row = (point.y() - m_gridTop) / m_rowHeight;
    if (row >= m_rows || point.x() >= columnLeft(m_columns.columnCount))
        return {};
    // Edges are rounded down, so the quotient can be one column off either way.
    int column = std::min(int((point.x() - m_gridLeft) / m_columnWidth), m_columns.columnCount - 1);
    // The two loops settle on the column whose range from columnLeft(column) up to
    // columnLeft(column + 1) holds the point, matching the rectangles cellRect paints.
    while (column + 1 < m_columns.columnCount && columnLeft(column + 1) <= point.x())
        ++column;
    while (column > 0 && columnLeft(column) > point.x())
        --column;
    return {row, column};
}
