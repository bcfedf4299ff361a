// The overview's compact grid: cells from verdicts, lap merging, the way from a click to report lines, and
// the painted picture, all without widgets.
#include "overview/checkgrid.h"
#include "overview/gridgeometry.h"
#include "overview/gridpainter.h"
#include "overview/gridpicture.h"
#include "overview/lapcolumns.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#ifdef VEKO_HAVE_SVG
#include <QSvgRenderer>
#endif

namespace {
// The lap count of the long run. 999 is not a multiple of 2, 4 or 5, so merging by those needs
// ceil(999 / n) columns: 500, 250 and 200 in merging999Laps_data.
constexpr int Laps999 = 999;
// The intermittent fault of a warm unit: check 16 fails on laps 412 to 430 (counted from 1).
constexpr int WarmFaultCommand = 1016;
// Zero-based lap indices: 411 is lap 412 and 429 is lap 430, so the fault spans 19 laps.
constexpr int WarmFaultFirstLap = 411;
constexpr int WarmFaultLastLap = 429;

// Turns each command into a planned check whose check number is the command less 1000, keeping the
// given order. For example, 1007 becomes {7, 1007}.
QList<PlannedCheck> plan(const QList<int> &commands)
{
    QList<PlannedCheck> checks;
    for (int command : commands)
        checks << PlannedCheck{command - 1000, command};
    return checks;
}

// The check number and the name "Check N" both come from the command less 1000, so verdict(1,
// 1007, false) is a failed "Check 7" in lap index 1. Lines default to none.
CheckResult verdict(int lap, int command, bool passed, int firstLine = 0, int lineCount = 0)
{
    return CheckResult{lap,    command - 1000, command,  QStringLiteral("Check %1").arg(command - 1000),
                       passed, firstLine,      lineCount};
}

// "lap:command:P" or "lap:command:F".
QList<CheckResult> verdicts(const QStringList &texts)
{
    QList<CheckResult> results;
    for (const QString &text : texts) {
        const QStringList parts = text.split(QLatin1Char(':'));
        // Only the letter P counts as a pass, and any other third field is a failure. The lap is a
        // zero-based index, so "2:1002:F" is the third lap.
        results << verdict(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2) == QLatin1String("P"));
    }
    return results;
}

// Cells that are not run fall out of the switch to '.'. So does any other value the enum may hold.
QChar stateChar(CellState state)
{
    switch (state) {
    case CellState::Passed:
        return QLatin1Char('G');
    case CellState::Failed:
        return QLatin1Char('R');
    case CellState::NotRun:
        break;
    }
    return QLatin1Char('.');
}

// One "command states" text per row, a state letter per lap: G passed (green), R failed (red), . not run (grey).
QStringList gridText(const CheckGrid &grid)
{
    QStringList rows;
    for (int row = 0; row < grid.rowCount(); ++row) {
        // Rows are labelled by command rather than by name, so expected texts stay the same after
        // verdicts rename a row.
        QString text = QString::number(grid.row(row).command) + QLatin1Char(' ');
        for (int lap = 0; lap < grid.lapCount(); ++lap)
            text += stateChar(grid.state(row, lap));
        rows << text;
    }
    return rows;
}

// Builds 22 checks over 999 laps where only command 1016 fails, on lap indices 411 to 429. Every
// verdict has three report lines.
CheckGrid warmFaultRun()
{
    CheckGrid grid;
    QList<int> commands;
    // From 1002 to 1023 inclusive is 22 commands. This matches the 22 rows that savedPng and
    // everyPixelHitsItsOwnColumn assume.
    for (int command = 1002; command <= 1023; ++command)
        commands << command;
    grid.reset(Laps999, plan(commands));
    for (int lap = 0; lap < Laps999; ++lap) {
        for (int command : commands) {
            const bool failed = command == WarmFaultCommand && lap >= WarmFaultFirstLap && lap <= WarmFaultLastLap;
            // Each verdict starts at lap * 70 + check number, so its start line is unique. For
            // example, lap 411 of check 16 starts at 28770 + 16 = 28786, which
            // clickOnMergedColumnOpensFirstFailure reads back.
            grid.record(verdict(lap, command, !failed, lap * 70 + command - 1000, 3));
        }
    }
    return grid;
}

// Sizes the whole area so that, after two margins, the label column, the header and every row at
// its largest height, exactly cellsWidth pixels are left for the cells.
QSize areaForCells(int cellsWidth, int rows)
{
    const GridMetrics m;
    return QSize(m.margin * 2 + m.labelWidth + cellsWidth, m.margin * 2 + m.headerHeight + rows * m.maxRowHeight);
}

// The small grid of the picture and click tests: three checks, four laps, check 7 failed in lap 2, lap 3 under
// way, lap 4 not begun. Each verdict's lines start at 100 * lap + 10 * row.
CheckGrid smallRun()
{
    CheckGrid grid;
    grid.reset(4, plan({1002, 1007, 1022}));
    const QList<int> commands{1002, 1007, 1022};
    for (int lap = 0; lap < 3; ++lap) {
        for (int row = 0; row < 3; ++row) {
            // In lap index 2 only the first row gets a verdict, so checks 7 and 22 stay grey
            // there. Lap index 3 is never entered.
            if (lap == 2 && row > 0)
                break;
            const bool failed = lap == 1 && row == 1;
            // For example, check 7 (row 1) in lap index 1 fails and its four lines start at 100 +
            // 10 = 110.
            grid.record(verdict(lap, commands.at(row), !failed, 100 * lap + 10 * row, 4));
        }
    }
    return grid;
}

QImage paintedSmallRun(const QSize &size, const QRect &exposed = QRect())
{
    // Magenta fill means any pixel the painter leaves untouched fails the white and cell-colour
    // checks. An empty exposed rectangle is passed through as given.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    const CheckGrid grid = smallRun();
    paintCheckGrid(painter, grid, GridGeometry(size, grid.rowCount(), grid.lapCount()), exposed);
    return image;
}
} // namespace

// Each slot builds its grids afresh from the helpers above, so slots share no state. Every *_data
// slot feeds the slot of the same name row by row.
class TestCheckGrid : public QObject
{
    Q_OBJECT

private slots:
    void cells_data()
    {
        QTest::addColumn<QList<int>>("planned");
        QTest::addColumn<int>("laps");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QStringList>("expected");
        // Counts failed cells, one per failed lap verdict, not failed checks. For example, the
        // first row has two checks failing in both laps, which gives 4.
        QTest::addColumn<int>("failed");

        QTest::newRow("failures in two checks, two laps")
            << QList<int>{1002, 1007, 1022} << 2
            << QStringList{"0:1002:P", "0:1007:F", "0:1022:F", "1:1002:P", "1:1007:F", "1:1022:F"}
            << QStringList{"1002 GG", "1007 RR", "1022 RR"} << 4;
        QTest::newRow("intermittent in laps 2 and 3 of 4")
            << QList<int>{1002, 1016} << 4 << QStringList{"0:1002:P", "0:1016:P", "1:1002:P", "1:1016:F",
                                                          "2:1002:P", "2:1016:F", "3:1002:P", "3:1016:P"}
            << QStringList{"1002 GGGG", "1016 GRRG"} << 2;
        QTest::newRow("cancelled in lap 2: the rest stays grey")
            << QList<int>{1002, 1003, 1004} << 3
            << QStringList{"0:1002:P", "0:1003:P", "0:1004:P", "1:1002:P", "1:1003:F"}
            << QStringList{"1002 GG.", "1003 GR.", "1004 G.."} << 1;
        QTest::newRow("nothing run yet") << QList<int>{1002, 1003} << 3 << QStringList{}
                                         << QStringList{"1002 ...", "1003 ..."} << 0;
        // Command 1005 arrives after 1010 and is not planned, yet its row lands between 1002 and
        // 1010, ordered by command.
        QTest::newRow("an unplanned check takes its place by command")
            << QList<int>{1002, 1010} << 1 << QStringList{"0:1010:P", "0:1005:F", "0:1002:P"}
            << QStringList{"1002 G", "1005 R", "1010 G"} << 1;
        // A verdict for lap index 2 on a one-lap plan makes the grid three laps wide. The lap
        // between stays grey.
        QTest::newRow("a lap past the plan widens the grid")
            << QList<int>{1002} << 1 << QStringList{"0:1002:P", "2:1002:F"} << QStringList{"1002 G.R"} << 1;
        // The later verdict replaces the earlier one, so the failed count drops back to 0.
        QTest::newRow("a verdict given again replaces the first")
            << QList<int>{1002} << 1 << QStringList{"0:1002:F", "0:1002:P"} << QStringList{"1002 G"} << 0;
    }

    void cells()
    {
        QFETCH(QList<int>, planned);
        QFETCH(int, laps);
        QFETCH(QStringList, results);
        QFETCH(QStringList, expected);
        QFETCH(int, failed);

        CheckGrid live;
        // reset lays out every planned row and lap before any verdict, which is why checks without
        // verdicts still appear as all-grey rows.
        live.reset(laps, plan(planned));
        for (const CheckResult &result : verdicts(results))
            live.record(result);
        QCOMPARE(gridText(live), expected);
        QCOMPARE(live.failedCount(), failed);

        // A stored run knows only its verdicts and its number of laps: the same picture, less any check that
        // never reached a verdict.
        const CheckGrid stored = CheckGrid::fromResults(verdicts(results), laps);
        // Keeps only rows with at least one G or R. In "nothing run yet" this leaves no rows at
        // all, while "1004 G.." in the cancelled case stays.
        QStringList withVerdicts;
        for (const QString &row : expected) {
            if (row.contains(QLatin1Char('G')) || row.contains(QLatin1Char('R')))
                withVerdicts << row;
        }
        QCOMPARE(gridText(stored), withVerdicts);
        QCOMPARE(stored.failedCount(), failed);
    }

    // Before any verdict a row is named by its command as text. A verdict's name then replaces it
    // for that row only, and row 0 keeps "1002".
    void rowNames()
    {
        CheckGrid grid;
        grid.reset(2, plan({1002, 1007}));
        QCOMPARE(grid.row(1).name, QStringLiteral("1007"));
        grid.record(CheckResult{0, 7, 1007, QStringLiteral("Red Fail"), true, 0, 1});
        QCOMPARE(grid.row(1).name, QStringLiteral("Red Fail"));
        QCOMPARE(grid.row(0).name, QStringLiteral("1002"));
    }

    void stateColours()
    {
        const QColor green = cellColour(CellState::Passed);
        const QColor red = cellColour(CellState::Failed);
        const QColor grey = cellColour(CellState::NotRun);
        // The colours are tested by which channel dominates, at more than twice the others, rather
        // than by exact values.
        QVERIFY(green.green() > 2 * green.red() && green.green() > 2 * green.blue());
        QVERIFY(red.red() > 2 * red.green() && red.red() > 2 * red.blue());
        // Grey must have equal channels strictly between 100 and 255, which keeps it apart from
        // dark label ink and from the white background.
        QVERIFY(grey.red() == grey.green() && grey.green() == grey.blue() && grey.red() > 100 && grey.red() < 255);
    }

    void merging999Laps_data()
    {
        QTest::addColumn<int>("cellsWidth");
        QTest::addColumn<int>("lapsPerColumn");
        QTest::addColumn<int>("columnCount");
        QTest::addColumn<int>("firstRed");
        // firstRed and lastRed are column indices: the fault's lap indices 411 and 429 divided by
        // the laps per column. For example, at 4 a column 411 / 4 = 102 and 429 / 4 = 107, and at
        // 5 a column they are 82 and 85.
        QTest::addColumn<int>("lastRed");

        QTest::newRow("two pixels per lap: no merging") << 1998 << 1 << 999 << 411 << 429;
        QTest::newRow("1200 pixels: two laps a column") << 1200 << 2 << 500 << 205 << 214;
        QTest::newRow("500 pixels: four laps a column") << 500 << 4 << 250 << 102 << 107;
        QTest::newRow("480 pixels: five laps a column") << 480 << 5 << 200 << 82 << 85;
        // These rows agree with at least two pixels per column. For example, 480 pixels hold 240
        // columns, too few for 999 laps at four a column (250), so five a column gives 200.
        // Likewise 20 pixels hold 10 columns of 100 laps.
        QTest::newRow("20 pixels: a hundred laps a column") << 20 << 100 << 10 << 4 << 4;
    }

    void merging999Laps()
    {
        QFETCH(int, cellsWidth);
        QFETCH(int, lapsPerColumn);
        QFETCH(int, columnCount);
        QFETCH(int, firstRed);
        QFETCH(int, lastRed);

        const CheckGrid grid = warmFaultRun();
        const GridGeometry geometry(areaForCells(cellsWidth, grid.rowCount()), grid.rowCount(), grid.lapCount());
        const LapColumns &columns = geometry.columns();
        QCOMPARE(columns.lapsPerColumn, lapsPerColumn);
        QCOMPARE(columns.columnCount, columnCount);
        // Whole-pixel columns can leave part of the given width unused, but the cells must never
        // take more than it.
        QVERIFY(geometry.gridRect().width() <= cellsWidth);

        const int faultRow = grid.rowOfCommand(WarmFaultCommand);
        int nextLap = 0;
        for (int column = 0; column < columns.columnCount; ++column) {
            // Every lap in exactly one column, in order.
            QCOMPARE(columns.firstLap(column), nextLap);
            nextLap = columns.lastLap(column) + 1;
            for (int row = 0; row < grid.rowCount(); ++row) {
                const bool red = row == faultRow && column >= firstRed && column <= lastRed;
                // A merged column is red when any of its laps failed. For example, column 82 at
                // five a column covers laps 410 to 414, and lap 410 passed, yet the column is
                // still Failed.
                QCOMPARE(columnState(grid, row, columns.firstLap(column), columns.lastLap(column)),
                         red ? CellState::Failed : CellState::Passed);
            }
        }
        // Together with the first-lap check above, this proves the columns cover laps 0 to 998
        // without gap or overlap.
        QCOMPARE(nextLap, Laps999);
    }

    void mergedToolTip()
    {
        const CheckGrid grid = warmFaultRun();
        const int row = grid.rowOfCommand(WarmFaultCommand);
        // Laps 411-415 hold the first failure in lap 412; 416-420 fail throughout; 431-435 pass again.
        QCOMPARE(columnToolTip(grid, row, 410, 414),
                 QStringLiteral("Check 16 (1016)\nLaps 411-415: 4 failed, 1 passed"));
        QCOMPARE(columnToolTip(grid, row, 415, 419),
                 QStringLiteral("Check 16 (1016)\nLaps 416-420: 5 failed, 0 passed"));
        QCOMPARE(columnToolTip(grid, row, 411, 411), QStringLiteral("Check 16 (1016)\nLap 412: Fail"));
        QCOMPARE(columnToolTip(grid, row, 430, 430), QStringLiteral("Check 16 (1016)\nLap 431: Pass"));

        // Ten planned laps but verdicts only for laps 0 and 1, so laps 2 to 4 in the range 0 to 4
        // are counted as not run.
        CheckGrid partial;
        partial.reset(10, plan({1002}));
        partial.record(verdict(0, 1002, true));
        partial.record(verdict(1, 1002, false));
        QCOMPARE(columnToolTip(partial, 0, 0, 4),
                 QStringLiteral("Check 2 (1002)\nLaps 1-5: 1 failed, 1 passed, 3 not run"));
        QCOMPARE(columnToolTip(partial, 0, 7, 7), QStringLiteral("Check 2 (1002)\nLap 8: not run"));
    }

    void clickToLines_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("lap");
        // lap is the lap a click should open, or -1 for none. firstLine follows smallRun's rule of
        // 100 * lap + 10 * row.
        QTest::addColumn<int>("firstLine");

        QTest::newRow("first check, first lap") << 0 << 0 << 0 << 0;
        QTest::newRow("failed check 7 in lap 2") << 1 << 1 << 1 << 110;
        QTest::newRow("check 22 in lap 1") << 2 << 0 << 0 << 20;
        QTest::newRow("lap 3, the one check done") << 0 << 2 << 2 << 200;
        QTest::newRow("lap 3, not run yet: nothing") << 1 << 2 << -1 << -1;
        QTest::newRow("lap 4, not begun: nothing") << 0 << 3 << -1 << -1;
    }

    void clickToLines()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, lap);
        QFETCH(int, firstLine);

        const CheckGrid grid = smallRun();
        // At 400 by 120 the four laps get one column each, which is why each row of the data table
        // has the same column and lap.
        const GridGeometry geometry(QSize(400, 120), grid.rowCount(), grid.lapCount());
        const QRect cell = geometry.cellRect(row, column);
        // Both corners are tried as well as the centre, so a cell's own edge pixels must hit that
        // cell and not its neighbour.
        for (const QPoint &point : {cell.center(), cell.topLeft(), cell.bottomRight()}) {
            const GridGeometry::Hit hit = geometry.hit(point);
            QCOMPARE(hit.row, row);
            QCOMPARE(hit.column, column);
            const LapColumns &columns = geometry.columns();
            // lapToOpen gives -1 when the column's laps hold no verdict for the row. In that case
            // no lines are asked for, which the continue below relies on.
            const int opened = lapToOpen(grid, hit.row, columns.firstLap(hit.column), columns.lastLap(hit.column));
            QCOMPARE(opened, lap);
            if (lap < 0)
                continue;
            const LineSpan span = grid.lines(hit.row, opened);
            QCOMPARE(span.first, firstLine);
            // Every smallRun verdict is recorded with four lines.
            QCOMPARE(span.count, 4);
        }
    }

    void clicksBesideTheCells()
    {
        const CheckGrid grid = smallRun();
        const GridGeometry geometry(QSize(400, 120), grid.rowCount(), grid.lapCount());
        const QRect cells = geometry.gridRect();
        // Each point is one pixel outside an edge of the cell area, plus the middle of a check
        // label. None of them may produce a valid hit.
        for (const QPoint &point :
             {QPoint(cells.left() - 1, cells.top() + 2), QPoint(cells.left() + 2, cells.top() - 1),
              QPoint(cells.right() + 1, cells.top() + 2), QPoint(cells.left() + 2, cells.bottom() + 1),
              geometry.labelRect(1).center()})
            QVERIFY2(!geometry.hit(point).valid(), qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
    }

    void clickOnMergedColumnOpensFirstFailure()
    {
        const CheckGrid grid = warmFaultRun();
        const GridGeometry geometry(areaForCells(480, grid.rowCount()), grid.rowCount(), grid.lapCount());
        const int row = grid.rowOfCommand(WarmFaultCommand);
        // At 480 pixels there are five laps a column, so column 82 covers laps 410 to 414.
        const GridGeometry::Hit hit = geometry.hit(geometry.cellRect(row, 82).center());
        QCOMPARE(hit.column, 82);
        const LapColumns &columns = geometry.columns();
        const int lap = lapToOpen(grid, hit.row, columns.firstLap(hit.column), columns.lastLap(hit.column));
        // The click skips lap 410, which passed, and opens 411, the first failed lap in the
        // column.
        QCOMPARE(lap, WarmFaultFirstLap);
        QCOMPARE(grid.lines(row, lap).first, WarmFaultFirstLap * 70 + 16);
        // A column that passed throughout opens its first lap.
        QCOMPARE(lapToOpen(grid, row, columns.firstLap(10), columns.lastLap(10)), 50);
    }

    void everyPixelHitsItsOwnColumn_data()
    {
        QTest::addColumn<int>("cellsWidth");
        // The widths include 333, which is not a whole multiple of any column count, and 1998,
        // which leaves exactly two pixels per lap.
        for (int width : {20, 333, 480, 1000, 1998})
            QTest::newRow(qPrintable(QString::number(width))) << width;
    }

    void everyPixelHitsItsOwnColumn()
    {
        QFETCH(int, cellsWidth);
        const GridGeometry geometry(areaForCells(cellsWidth, 22), 22, Laps999);
        const QRect cells = geometry.gridRect();
        for (int x = cells.left(); x <= cells.right(); ++x) {
            const int column = geometry.hit(QPoint(x, cells.top())).column;
            QVERIFY2(column >= 0, qPrintable(QString::number(x)));
            // Each x must fall in [columnLeft(c), columnLeft(c + 1)) for the column it hits, so no
            // pixel belongs to two columns or to none.
            QVERIFY(geometry.columnLeft(column) <= x);
            QVERIFY(x < geometry.columnLeft(column + 1));
        }
    }

    void pictureOfSmallGrid()
    {
        const QSize size(400, 120);
        const QImage image = paintedSmallRun(size);
        const CheckGrid grid = smallRun();
        const GridGeometry geometry(size, grid.rowCount(), grid.lapCount());
        // The white one-pixel lines checked below exist only when the geometry reports gaps
        // between columns.
        QVERIFY(geometry.columnGaps());
        // Letters per row match smallRun: check 7 failed in lap 2, lap 3 has only check 2, and lap
        // 4 is empty.
        const QStringList expected{"GGG.", "GR..", "GG.."};
        const auto colourOf = [](QChar c) {
            return cellColour(c == 'G' ? CellState::Passed : c == 'R' ? CellState::Failed : CellState::NotRun);
        };
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column) {
                const QRect cell = geometry.cellRect(row, column);
                const QColor want = colourOf(expected.at(row).at(column));
                for (const QPoint &p : {cell.center(), cell.topLeft(), cell.bottomRight()})
                    QCOMPARE(image.pixelColor(p), want);
                // One white pixel between columns and between rows.
                QCOMPARE(image.pixelColor(cell.right() + 1, cell.center().y()), QColor(Qt::white));
                QCOMPARE(image.pixelColor(cell.center().x(), cell.bottom() + 1), QColor(Qt::white));
            }
        }
        // White beyond the last lap, below the last check, and check names in dark ink at the left.
        const QRect cells = geometry.gridRect();
        QCOMPARE(image.pixelColor(cells.right() + 5, cells.center().y()), QColor(Qt::white));
        QCOMPARE(image.pixelColor(cells.center().x(), cells.bottom() + 2), QColor(Qt::white));
        // Counts dark pixels (grey below 128) in the first label. More than ten shows that text
        // was drawn there.
        int ink = 0;
        const QRect label = geometry.labelRect(0);
        for (int y = label.top(); y <= label.bottom(); ++y) {
            for (int x = label.left(); x <= label.right(); ++x)
                ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
        QVERIFY(ink > 10);
    }

    void partialRepaintMatchesWholePicture_data()
    {
        QTest::addColumn<QRect>("exposed");
        // The exposed rectangles cover a single cell, the labels alone, the right-hand part and a
        // thin horizontal strip.
        QTest::newRow("one cell") << QRect(200, 40, 10, 8);
        QTest::newRow("labels only") << QRect(0, 0, 100, 120);
        QTest::newRow("right edge") << QRect(250, 0, 150, 120);
        QTest::newRow("a strip across") << QRect(0, 45, 400, 3);
    }

    void partialRepaintMatchesWholePicture()
    {
        QFETCH(QRect, exposed);
        const QSize size(400, 120);
        const QImage whole = paintedSmallRun(size);
        const QImage part = paintedSmallRun(size, exposed);
        // Only pixels inside the exposed rectangle are compared, since a partial paint may leave
        // the rest magenta.
        for (int y = exposed.top(); y <= exposed.bottom(); ++y) {
            for (int x = exposed.left(); x <= exposed.right(); ++x) {
                if (part.pixel(x, y) != whole.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("differs at %1,%2").arg(x).arg(y)));
            }
        }
    }

    void savedPng()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SN_1_overview.png"));
        const CheckGrid grid = warmFaultRun();
        QString error;
        // QTemporaryDir removes the folder and the saved picture when the test ends.
        QVERIFY2(saveGridPicture(grid, path, &error), qPrintable(error));
        const QImage saved(path);
        const QImage rendered = renderGridImage(grid);
        QCOMPARE(saved.size(), GridGeometry::pictureSize(22, Laps999, pictureMetrics()));
        // The loaded PNG may come back in another pixel format, so it is converted before the
        // pixel-for-pixel comparison with a fresh render.
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), rendered);
        // Each lap its own column in the picture: the fault's first lap red, the lap before it green.
        const GridGeometry geometry(saved.size(), grid.rowCount(), grid.lapCount(), pictureMetrics());
        // With picture metrics, all 999 laps get their own column, so column indices equal lap
        // indices below.
        QCOMPARE(geometry.columns().lapsPerColumn, 1);
        const int row = grid.rowOfCommand(WarmFaultCommand);
        QCOMPARE(saved.pixelColor(geometry.cellRect(row, WarmFaultFirstLap).center()), cellColour(CellState::Failed));
        QCOMPARE(saved.pixelColor(geometry.cellRect(row, WarmFaultFirstLap - 1).center()),
                 cellColour(CellState::Passed));
    }

    void savedSvg()
    {
        // The runtime check skips the test, and the #ifdef keeps the QSvgRenderer code out of
        // builds without it.
        if (!svgPicturesAvailable())
            QSKIP("built without Qt Svg");
#ifdef VEKO_HAVE_SVG
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("overview.svg"));
        const CheckGrid grid = smallRun();
        QString error;
        QVERIFY2(saveGridPicture(grid, path, &error), qPrintable(error));
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        const QSize size = GridGeometry::pictureSize(grid.rowCount(), grid.lapCount(), pictureMetrics());
        // The view box must match pictureSize exactly, so rendering onto a same-size image puts
        // cells where the geometry expects them.
        QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), size));
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        const GridGeometry geometry(size, grid.rowCount(), grid.lapCount(), pictureMetrics());
        // Row 1 is check 7: lap 1 passed, lap 2 failed, and lap 4 was never begun, so it stays
        // grey.
        QCOMPARE(image.pixelColor(geometry.cellRect(1, 1).center()), cellColour(CellState::Failed));
        QCOMPARE(image.pixelColor(geometry.cellRect(1, 0).center()), cellColour(CellState::Passed));
        QCOMPARE(image.pixelColor(geometry.cellRect(1, 3).center()), cellColour(CellState::NotRun));
#endif
    }

    void failedSaveLeavesNoFile()
    {
        QTemporaryDir dir;
        // The "missing" subfolder does not exist in the fresh temporary folder, so the save has to
        // fail.
        const QString path = dir.filePath(QStringLiteral("missing/overview.png"));
        QString error;
        QVERIFY(!saveGridPicture(smallRun(), path, &error));
        QVERIFY(!error.isEmpty());
        // A failed save must report why and leave no partial file behind.
        QVERIFY(!QFile::exists(path));
    }
};

// QTEST_MAIN provides main(). The .moc include is needed because the Q_OBJECT class lives in this
// .cpp file.
QTEST_MAIN(TestCheckGrid)
#include "tst_checkgrid.moc"
