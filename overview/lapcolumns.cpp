/*
 * Maps laps to grid columns and sums up a column's verdicts for painting, clicks and tooltips.
 * LapColumns::fit picks the fewest laps per column that still fit, and firstLap and lastLap give
 * each column's inclusive range of 0-based laps. columnState, lapToOpen and columnToolTip read a
 * row's states only over that range. Laps past the stored states count as not run.
 */
#include "lapcolumns.h"

#include <algorithm>

LapColumns LapColumns::fit(int laps, int maxColumns)
{
    LapColumns columns;
    columns.laps = std::max(laps, 0);
    if (columns.laps == 0)
        return columns;
    // A maxColumns of 0 or less is taken as 1, so all laps share one column.
    const int fitting = std::max(maxColumns, 1);
    // This is ceiling division: 999 laps in 400 columns need 3 per column. columnCount is then
    // ceil(999 / 3) = 333, which can fall short of maxColumns.
    columns.lapsPerColumn = (columns.laps + fitting - 1) / fitting;
    columns.columnCount = (columns.laps + columns.lapsPerColumn - 1) / columns.lapsPerColumn;
    return columns;
}

int LapColumns::lastLap(int column) const
{
    // The last column can hold fewer laps. For example, with 10 laps at 3 per column, column 3
    // covers only lap 9.
    return std::min(laps, (column + 1) * lapsPerColumn) - 1;
}

namespace {
// The counts of one lap range; firstFailed and firstRun stay -1 when no such lap exists.
struct Tally
{
    int passed = 0;
    int failed = 0;
    int firstFailed = -1;
    int firstRun = -1;
};

Tally tally(const CheckGrid &grid, int row, int firstLap, int lastLap)
{
    Tally t;
    const std::vector<CellState> &states = grid.rowStates(row);
    // A row's states may end before lastLap, so the loop stops at the stored size and laps beyond
    // it count as neither passed nor failed.
    const int end = std::min(lastLap + 1, int(states.size()));
    for (int lap = std::max(firstLap, 0); lap < end; ++lap) {
        const CellState state = states[std::size_t(lap)];
        if (state == CellState::NotRun)
            continue;
        if (t.firstRun < 0)
            t.firstRun = lap;
        if (state == CellState::Passed) {
            ++t.passed;
            continue;
        }
        ++t.failed;
        if (t.firstFailed < 0)
            t.firstFailed = lap;
    }
    return t;
}

QString stateText(CellState state)
{
    switch (state) {
    case CellState::Passed:
        return QStringLiteral("Pass");
    case CellState::Failed:
        return QStringLiteral("Fail");
    case CellState::NotRun:
        break;
    }
    return QStringLiteral("not run");
}
} // namespace

CellState columnState(const CheckGrid &grid, int row, int firstLap, int lastLap)
{
    const std::vector<CellState> &states = grid.rowStates(row);
    const int end = std::min(lastLap + 1, int(states.size()));
    CellState result = CellState::NotRun;
    for (int lap = std::max(firstLap, 0); lap < end; ++lap) {
        const CellState state = states[std::size_t(lap)];
        // One failed lap decides the whole column, so the scan stops there.
        if (state == CellState::Failed)
            return CellState::Failed;
        if (state == CellState::Passed)
            result = CellState::Passed;
    }
    return result;
}

int lapToOpen(const CheckGrid &grid, int row, int firstLap, int lastLap)
{
    const Tally t = tally(grid, row, firstLap, lastLap);
    // A failed lap is preferred over the first lap that ran; -1 comes back only when neither
    // exists.
    return t.firstFailed >= 0 ? t.firstFailed : t.firstRun;
}

QString columnToolTip(const CheckGrid &grid, int row, int firstLap, int lastLap)
{
    const GridRow &check = grid.row(row);
    QString text = check.name;
    // The command number is appended only when the name is not already that number.
    if (check.name != QString::number(check.command))
        text += QStringLiteral(" (%1)").arg(check.command);
    // A single-lap column reports that lap's state directly.
    if (firstLap == lastLap)
        return text + QStringLiteral("\nLap %1: %2").arg(firstLap + 1).arg(stateText(grid.state(row, firstLap)));
    const Tally t = tally(grid, row, firstLap, lastLap);
    // Laps neither passed nor failed count as not run. For example, laps 4-6 with 1 failed and 1
    // passed add ", 1 not run".
    const int notRun = lastLap - firstLap + 1 - t.passed - t.failed;
    text += QStringLiteral("\nLaps %1-%2: %3 failed, %4 passed")
                .arg(firstLap + 1)
                .arg(lastLap + 1)
                .arg(t.failed)
                .arg(t.passed);
    if (notRun > 0)
        text += QStringLiteral(", %1 not run").arg(notRun);
    return text;
}
