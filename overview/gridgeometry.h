#pragma once

#include "lapcolumns.h"

#include <QPoint>
#include <QRect>
#include <QSize>

// Sizes of the grid's parts, in pixels.
struct GridMetrics
{
    int margin = 4;
    int labelWidth = 170;
    int headerHeight = 18;
    int minColumnWidth = 2;
    int maxColumnWidth = 24;
    int minRowHeight = 8;
    int maxRowHeight = 22;
};

// Where the grid's labels and cells sit in an area of a given size: check names at the left, lap numbers on
// top, the cells filling the rest. Columns share the width evenly (their edges rounded down), so laps merge
// only when the width holds fewer than minColumnWidth pixels per lap.
class GridGeometry
{
public:
    GridGeometry(const QSize &area, int rows, int laps, const GridMetrics &metrics = GridMetrics());

    // The size of a saved picture: every lap its own column up to 1,200 pixels of cells.
    static QSize pictureSize(int rows, int laps, const GridMetrics &metrics = GridMetrics());

    const LapColumns &columns() const { return m_columns; }
    const GridMetrics &metrics() const { return m_metrics; }
    int rowCount() const { return m_rows; }
    int rowHeight() const { return m_rowHeight; }
    double columnWidth() const { return m_columnWidth; }
    QRect gridRect() const;
    int columnLeft(int column) const;
    int rowTop(int row) const { return m_gridTop + row * m_rowHeight; }
    QRect labelRect(int row) const;
    // The painted part of a cell: a pixel is left between rows, and between columns when they are wide.
    QRect cellRect(int row, int column) const;
    bool columnGaps() const { return m_columnWidth >= 5; }

    struct Hit
    {
        int row = -1;
        int column = -1;
        bool valid() const { return row >= 0 && column >= 0; }
    };
    Hit hit(const QPoint &point) const;

private:
    GridMetrics m_metrics;
    LapColumns m_columns;
    int m_rows = 0;
    int m_gridLeft = 0;
    int m_gridTop = 0;
    int m_rowHeight = 0;
    double m_columnWidth = 0;
};
