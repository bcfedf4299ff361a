// The run overview of a 999-lap certification (22 checks): filling the grid verdict by verdict as the run
// reports them, painting it at the report area's size, and repainting the widget. The peer paints the same
// cells with one fill per cell, as a straightforward grid would; the grid's own painter fills runs of one
// colour as one rectangle. Aim: under 5 ms per paint.
#include "bench/benchrecorder.h"
#include "bench/tablerow.h"
#include "overview/checkgrid.h"
#include "overview/gridgeometry.h"
#include "overview/gridpainter.h"
#include "overview/gridpicture.h"
#include "overview/ui/checkgridview.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {
constexpr int Laps = 999;
constexpr int FirstCommand = 1002;
constexpr int LastCommand = 1023;
// The report area of the window at its designed size.
const QSize ReportArea(655, 504 - 36);

QList<PlannedCheck> certification()
{
    QList<PlannedCheck> checks;
    for (int command = FirstCommand; command <= LastCommand; ++command)
        checks << PlannedCheck{command - 1000, command};
    return checks;
}

// Check 16 fails on laps 412 to 430, check 9 on every hundredth lap.
bool failsIn(int command, int lap)
{
    return (command == 1016 && lap >= 411 && lap <= 429) || (command == 1009 && lap % 100 == 99);
}

CheckGrid filledGrid()
{
    CheckGrid grid;
    grid.reset(Laps, certification());
    int line = 21;
    for (int lap = 0; lap < Laps; ++lap) {
        for (int command = FirstCommand; command <= LastCommand; ++command) {
            grid.record(CheckResult{lap, command - 1000, command, QStringLiteral("Check %1").arg(command - 1000),
                                    !failsIn(command, lap), line, 3});
            line += 3;
        }
    }
    return grid;
}

// The peer: the same geometry and column states, one fill per cell.
void paintCellByCell(QPainter &painter, const CheckGrid &grid, const GridGeometry &geometry)
{
    painter.fillRect(painter.window(), Qt::white);
    const LapColumns &columns = geometry.columns();
    for (int row = 0; row < grid.rowCount(); ++row) {
        painter.drawText(geometry.labelRect(row), Qt::AlignLeft | Qt::AlignVCenter, grid.row(row).name);
        for (int column = 0; column < columns.columnCount; ++column)
            painter.fillRect(geometry.cellRect(row, column),
                             cellColour(columnState(grid, row, columns.firstLap(column), columns.lastLap(column))));
    }
}

void BM_Fill999Laps(benchmark::State &state)
{
    for (auto _ : state) {
        CheckGrid grid = filledGrid();
        benchmark::DoNotOptimize(grid.failedCount());
    }
    state.counters["verdicts"] = Laps * (LastCommand - FirstCommand + 1);
}

void BM_Paint999Laps(benchmark::State &state)
{
    const CheckGrid grid = filledGrid();
    QImage image(ReportArea, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        paintCheckGrid(painter, grid, GridGeometry(image.size(), grid.rowCount(), grid.lapCount()));
    }
}

void BM_Paint999Laps_CellByCellPeer(benchmark::State &state)
{
    const CheckGrid grid = filledGrid();
    QImage image(ReportArea, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        paintCellByCell(painter, grid, GridGeometry(image.size(), grid.rowCount(), grid.lapCount()));
    }
}

void BM_Paint999Laps_Picture(benchmark::State &state)
{
    const CheckGrid grid = filledGrid();
    for (auto _ : state)
        benchmark::DoNotOptimize(renderGridImage(grid));
}

// What the screen pays: the widget's own paint event, the whole widget, through QWidget::render.
void BM_Repaint999Laps_Widget(benchmark::State &state)
{
    CheckGridView view;
    view.setGrid(filledGrid());
    view.resize(ReportArea);
    QImage image(ReportArea, QImage::Format_RGB32);
    for (auto _ : state)
        view.render(&image);
}

// A live run: one verdict recorded and the whole view painted after it, as if every verdict were drawn.
void BM_RecordAndRepaint_Widget(benchmark::State &state)
{
    CheckGridView view;
    view.resize(ReportArea);
    view.reset(Laps, certification());
    QImage image(ReportArea, QImage::Format_RGB32);
    int lap = 0;
    int command = FirstCommand;
    for (auto _ : state) {
        view.record(CheckResult{lap, command - 1000, command, QStringLiteral("Check"), !failsIn(command, lap), 0, 3});
        view.render(&image);
        if (++command > LastCommand) {
            command = FirstCommand;
            lap = (lap + 1) % Laps;
        }
    }
}
} // namespace

BENCHMARK(BM_Fill999Laps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint999Laps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint999Laps_CellByCellPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint999Laps_Picture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint999Laps_Widget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordAndRepaint_Widget)->Unit(benchmark::kMillisecond);

namespace {
constexpr double PaintAimMs = 5;

void printTable(const BenchTable::Recorder &recorder)
{
    using namespace BenchTable;
    const Times paint = recorder.times("BM_Paint999Laps");
    const Times peer = recorder.times("BM_Paint999Laps_CellByCellPeer");
    row("999-lap overview grid painted, CPU", figure(paint.cpuMs, "ms", 3), "one fill per cell",
        figure(peer.cpuMs, "ms", 3), ratio(paint.cpuMs, peer.cpuMs));
    row("999-lap overview grid painted, wall", figure(paint.wallMs, "ms", 3), "one fill per cell",
        figure(peer.wallMs, "ms", 3), ratio(paint.wallMs, peer.wallMs), "under 5 ms", paint.wallMs < PaintAimMs);
    const Times widget = recorder.times("BM_Repaint999Laps_Widget");
    row("999-lap overview widget painted whole, wall", figure(widget.wallMs, "ms", 3), "-", "-", "-", "under 5 ms",
        widget.wallMs < PaintAimMs);
    row("999-lap overview filled, 21978 verdicts, CPU", figure(recorder.times("BM_Fill999Laps").cpuMs, "ms"));
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return BenchTable::runBenchmarks(argc, argv, printTable);
}
