#pragma once

#include "checkgrid.h"
#include "gridgeometry.h"

#include <QColor>
#include <QFont>
#include <QRect>

class QPainter;

// The colour of a cell in each state.
QColor cellColour(CellState state);

// The font the check names are painted in, from the painter's font and the rows' height.
QFont gridLabelFont(const QFont &base, int rowHeight);
// Metrics whose label column holds the longest check name whole, at least the usual width and at most
// `widest` pixels (names longer than that are shortened with an ellipsis).
GridMetrics metricsForNames(const CheckGrid &grid, const QFont &base, int rowHeight, GridMetrics metrics,
                            int widest = 1 << 20);

// Paints the grid on a white ground: check names, lap numbers, cells. Only rows and columns meeting
// `exposed` are painted (an empty rectangle paints everything); neighbouring columns of one colour are filled
// as one rectangle, which keeps a 999-lap row to a handful of fills.
void paintCheckGrid(QPainter &painter, const CheckGrid &grid, const GridGeometry &geometry,
                    const QRect &exposed = QRect());
