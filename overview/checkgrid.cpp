/*
 * Keeps a grid of check results with one row per command, in ascending order of command number,
 * and one column per lap, plus a running count of failed cells. reset lays out the planned rows;
 * record adds any unplanned command as a new row and fills one cell, growing that row's vectors up
 * to the lap. Rows can differ in length, and m_laps tracks the widest lap seen. state and lines
 * give NotRun or an empty span for any cell outside the grid.
 */
#include "checkgrid.h"

#include <algorithm>

void CheckGrid::reset(int laps, const QList<PlannedCheck> &checks)
{
    // A negative lap count is treated as zero.
    m_laps = std::max(laps, 0);
    m_failed = 0;
    m_rows.clear();
    for (const PlannedCheck &check : checks)
        insertRow(check.checkIndex, check.command, check.name);
}

int CheckGrid::rowOfCommand(int command) const
{
    const auto found =
        std::find_if(m_rows.begin(), m_rows.end(), [command](const Row &r) { return r.row.command == command; });
    return found == m_rows.end() ? -1 : int(found - m_rows.begin());
}

int CheckGrid::insertRow(int checkIndex, int command, const QString &name)
{
    // A command already present keeps its row, its first name and its check index.
    const int existing = rowOfCommand(command);
    if (existing >= 0)
        return existing;
    // Inserting before the first larger command keeps the rows sorted. For example, with rows 10
    // and 30, command 20 goes in at index 1.
    const auto at =
        std::find_if(m_rows.begin(), m_rows.end(), [command](const Row &r) { return r.row.command > command; });
    const auto index = at - m_rows.begin();
    Row row;
    // A check with no name is labelled with its command number.
    row.row = GridRow{checkIndex, command, name.isEmpty() ? QString::number(command) : name};
    m_rows.insert(at, std::move(row));
    return int(index);
}

void CheckGrid::record(const CheckResult &result)
{
    // Results with a negative lap are dropped without any change.
    if (result.lap < 0)
        return;
    Row &row = m_rows[std::size_t(insertRow(result.checkIndex, result.command))];
    if (!result.name.isEmpty())
        row.row.name = result.name;
    const std::size_t lap = std::size_t(result.lap);
    if (row.states.size() <= lap) {
        row.states.resize(lap + 1, CellState::NotRun);
        row.lines.resize(lap + 1);
    }
    // Recording the same cell again first removes its old failure, so a fail and then a pass
    // leaves m_failed at 0.
    if (row.states[lap] == CellState::Failed)
        --m_failed;
    row.states[lap] = result.passed ? CellState::Passed : CellState::Failed;
    if (!result.passed)
        ++m_failed;
    row.lines[lap] = LineSpan{result.firstVerboseLine, result.verboseLineCount};
    // A result past the known laps widens the grid.
    m_laps = std::max(m_laps, result.lap + 1);
}

CheckGrid CheckGrid::fromResults(const QList<CheckResult> &results, int laps)
{
    CheckGrid grid;
    grid.m_laps = std::max(laps, 0);
    // Results are applied in order, and a later result for the same cell replaces the earlier one.
    for (const CheckResult &result : results)
        grid.record(result);
    return grid;
}

CellState CheckGrid::state(int row, int lap) const
{
    if (row < 0 || row >= rowCount() || lap < 0)
        return CellState::NotRun;
    const std::vector<CellState> &states = m_rows[std::size_t(row)].states;
    return std::size_t(lap) < states.size() ? states[std::size_t(lap)] : CellState::NotRun;
}

LineSpan CheckGrid::lines(int row, int lap) const
{
    if (row < 0 || row >= rowCount() || lap < 0)
        return {};
    const std::vector<LineSpan> &lines = m_rows[std::size_t(row)].lines;
    return std::size_t(lap) < lines.size() ? lines[std::size_t(lap)] : LineSpan{};
}
