#pragma once

#include "checkgrid.h"
#include "gridgeometry.h"

#include <QColor>
#include <QRect>

class QPainter;

// The colour of a cell in each state.
QColor cellColour(CellState state);

// Paints the grid on a white ground: check names, lap numbers, cells. Only rows and columns meeting
// `exposed` are painted (an empty rectangle paints everything); neighbouring columns of one colour are filled
// as one rectangle, which keeps a 999-lap row to a handful of fills.
void paintCheckGrid(QPainter &painter, const CheckGrid &grid, const GridGeometry &geometry,
                    const QRect &exposed = QRect());
