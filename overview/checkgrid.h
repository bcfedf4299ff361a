#pragma once

#include "testrun/document/checkresult.h"
#include "testrun/document/runplan.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

// A check's verdict in one lap as the overview shows it.
enum class CellState : std::uint8_t { NotRun, Passed, Failed };

// Where a check's lines of one lap sit in the verbose report.
struct LineSpan
{
    int first = 0;
    int count = 0;
};

// One row of the grid: a check of the run, named as the terse report names it once its first verdict came,
// and before that by its planned name (or its command number when it has none).
struct GridRow
{
    int checkIndex = 0;
    int command = 0;
    QString name;
};

// The compact result array behind the run overview: one byte per check and lap, plus where each verdict's
// lines are in the verbose report. Rows are kept in command order; storage grows with the laps that have
// results, so a plan of many laps costs nothing until they run.
class CheckGrid
{
public:
    CheckGrid() = default;

    // An empty grid for a run of `laps` laps over the planned checks.
    void reset(int laps, const QList<PlannedCheck> &checks);
    // Records one verdict. A check that was not planned gets its own row; a lap past the plan widens it.
    void record(const CheckResult &result);
    // The grid of a run from its per-check verdicts (a stored run); `laps` may name more laps than have results.
    static CheckGrid fromResults(const QList<CheckResult> &results, int laps = 0);

    int lapCount() const { return m_laps; }
    int rowCount() const { return int(m_rows.size()); }
    const GridRow &row(int index) const { return m_rows.at(std::size_t(index)).row; }
    int rowOfCommand(int command) const;

    CellState state(int row, int lap) const;
    LineSpan lines(int row, int lap) const;
    // The states of one row, lap by lap, for as many laps as have results; later laps are NotRun.
    const std::vector<CellState> &rowStates(int row) const { return m_rows.at(std::size_t(row)).states; }
    int failedCount() const { return m_failed; }

private:
    struct Row
    {
        GridRow row;
        std::vector<CellState> states;
        std::vector<LineSpan> lines;
    };
    int insertRow(int checkIndex, int command, const QString &name = QString());

    int m_laps = 0;
    int m_failed = 0;
    std::vector<Row> m_rows;
};
