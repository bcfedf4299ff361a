#pragma once

#include "checkgrid.h"

#include <QString>

// How a run's laps map to the grid's columns: when there are more laps than columns fit, each column stands
// for a run of consecutive laps.
struct LapColumns
{
    int laps = 0;
    int lapsPerColumn = 1;
    int columnCount = 0;

    // As few laps per column as let every lap fit in maxColumns columns.
    static LapColumns fit(int laps, int maxColumns);
    int firstLap(int column) const { return column * lapsPerColumn; }
    int lastLap(int column) const;
    int columnOf(int lap) const { return lap / lapsPerColumn; }
};

// A merged column is failed when any of its laps failed, not run when none of them ran, passed otherwise.
CellState columnState(const CheckGrid &grid, int row, int firstLap, int lastLap);
// The lap a click on a column opens: its first failed lap, else its first lap that ran; -1 when none ran.
int lapToOpen(const CheckGrid &grid, int row, int firstLap, int lastLap);
// The check and the verdicts of a column, laps counted from 1.
QString columnToolTip(const CheckGrid &grid, int row, int firstLap, int lastLap);
