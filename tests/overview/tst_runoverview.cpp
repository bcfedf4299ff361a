// The run overview in the real window: filled live by a run against the in-process simulated tester, shown
// over the report area by its toggle, a click on a cell opening the check's lines, and Save Picture.
#include "app/tformmain.h"
#include "forms/ui/diagnosticchecks.h"
#include "forms/ui/reportformatscreen.h"
#include "overview/gridgeometry.h"
#include "overview/gridpainter.h"
#include "overview/gridpicture.h"
#include "overview/ui/checkgridview.h"
#include "reports/ui/reportview.h"
#include "testrun/document/rundocument.h"
#include "tests/testrun/runfixture.h"
#include "tests/ui/controlfinder.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

namespace {
// "command states" per row, a letter per lap: G passed, R failed, . not run.
QStringList gridText(const CheckGrid &grid)
{
    QStringList rows;
    for (int row = 0; row < grid.rowCount(); ++row) {
        QString text = QString::number(grid.row(row).command) + QLatin1Char(' ');
        for (int lap = 0; lap < grid.lapCount(); ++lap) {
            const CellState state = grid.state(row, lap);
            // Any state other than passed or failed prints as '.'.
            text += state == CellState::Passed ? 'G' : state == CellState::Failed ? 'R' : '.';
        }
        rows << text;
    }
    return rows;
}

// Counts cells with a verdict across all rows. For example, {"1002 GG.", "1007 R.."} gives 3.
int cellsDone(const QStringList &rows)
{
    int done = 0;
    for (const QString &row : rows)
        done += int(row.count(QLatin1Char('G')) + row.count(QLatin1Char('R')));
    return done;
}

// A finished diagnostics run of checks 2, 7 and 22 over `laps` laps, 7 and 22 failing, its panel answered.
struct FinishedRun
{
    // List positions 0, 5 and 20 are checks 2, 7 and 22. The verdict slot is connected before
    // runTest, so every verdict of the run is collected. Clicking the completion button answers
    // the panel that ends the run.
    explicit FinishedRun(int laps) : fixture(failing())
    {
        TFormMain &w = fixture.window();
        tickDiagnostics(w, {0, 5, 20});
        control<QLineEdit>(&w, "EditLaps")->setText(QString::number(laps));
        fixture.enterUnit(0);
        // The lambda captures this, so a FinishedRun must stay where it was built for as long as
        // the connection lives.
        QObject::connect(&w.runDocument(), &RunDocument::checkFinished, [this](const CheckResult &r) { results << r; });
        fixture.runTest();
        fixture.click(control<QToolButton>(&w, "SpeedButtonTestCompleted"));
    }
    static Scenario failing()
    {
        Scenario scenario;
        // Commands 1007 and 1022 fail in every lap, so with three laps the final grid reads RRR
        // for both.
        scenario.failures = {1007, 1022};
        return scenario;
    }
    // Searches linearly and returns a default CheckResult when nothing matches. Callers then see
    // zero verbose lines.
    CheckResult result(int lap, int command) const
    {
        for (const CheckResult &r : results) {
            if (r.lap == lap && r.command == command)
                return r;
        }
        return {};
    }

    RunFixture fixture;
    QList<CheckResult> results;
};
} // namespace

// Each slot drives the real window through its own fixture. Controls are found by object name, so
// renaming a control in the form breaks these tests.
class TestRunOverview : public QObject
{
    Q_OBJECT

private slots:
    void fillsWhileTheRunGoes()
    {
        RunFixture f(FinishedRun::failing());
        TFormMain &w = f.window();
        // The toggle stays disabled until a run has given the grid something to show.
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonOverview")->isEnabled());
        tickDiagnostics(w, {0, 5, 20});
        control<QLineEdit>(&w, "EditLaps")->setText("3");
        f.enterUnit(0);
        QList<QStringList> seen;
        bool shownDuringRun = false;
        // During the run this presses the toggle once it is enabled and the verbose report is
        // showing. It also keeps a snapshot of the grid whenever it differs from the last one
        // kept.
        f.operatorAction = [&] {
            if (control<QToolButton>(&w, "SpeedButtonOverview")->isEnabled() &&
                !control<QToolButton>(&w, "SpeedButtonOverview")->isChecked() &&
                control<ReportView>(&w, "RichEditVerboseReport")->isVisible())
                f.click(control<QToolButton>(&w, "SpeedButtonOverview"));
            shownDuringRun = shownDuringRun || control<QFrame>(&w, "PanelRunOverview")->isVisible();
            const QStringList now = gridText(control<CheckGridView>(&w, "CheckGridRunOverview")->grid());
            // Only changed snapshots are kept, so each entry in seen marks a real step in filling
            // the grid.
            if (!now.isEmpty() && (seen.isEmpty() || seen.last() != now))
                seen << now;
        };
        f.runTest();
        f.operatorAction = nullptr;
        QVERIFY(f.mistakes.isEmpty());
        QVERIFY(shownDuringRun);

        // The planned checks and laps from the start, all grey; then cells only ever filled, never emptied.
        QVERIFY(seen.size() >= 4);
        QCOMPARE(seen.first(), QStringList({"1002 ...", "1007 ...", "1022 ..."}));
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY(cellsDone(seen.at(i)) > cellsDone(seen.at(i - 1)));
        // Three laps: check 2 passes every lap, while checks 7 and 22 fail every lap as the
        // scenario demands.
        const QStringList final{"1002 GGG", "1007 RRR", "1022 RRR"};
        QCOMPARE(gridText(control<CheckGridView>(&w, "CheckGridRunOverview")->grid()), final);

        // Rows carry the checks' names as the terse report gives them.
        const QStringList terse = control<ReportView>(&w, "RichEditCondensedReport")->lines();
        for (int row = 0; row < 3; ++row) {
            const QString name = control<CheckGridView>(&w, "CheckGridRunOverview")->grid().row(row).name;
            // Each name must appear in at least three terse lines, one for each of the three laps.
            QVERIFY2(!name.isEmpty() && terse.filter(name).size() >= 3, qPrintable(name));
        }

        // The completion panel stands alone; its OK brings the overview back over the report area.
        QVERIFY(control<QFrame>(&w, "PanelTestComplete")->isVisible());
        QVERIFY(!control<QFrame>(&w, "PanelRunOverview")->isVisible());
        f.click(control<QToolButton>(&w, "SpeedButtonTestCompleted"));
        QVERIFY(control<QFrame>(&w, "PanelRunOverview")->isVisible());
        // On its return the panel covers exactly the verbose report's rectangle.
        QCOMPARE(control<QFrame>(&w, "PanelRunOverview")->geometry(),
                 control<ReportView>(&w, "RichEditVerboseReport")->geometry());
    }

    void toggleAndReportButtons()
    {
        FinishedRun run(2);
        TFormMain &w = run.fixture.window();
        QVERIFY(control<QToolButton>(&w, "SpeedButtonOverview")->isEnabled());
        QVERIFY(!control<QFrame>(&w, "PanelRunOverview")->isVisible());
        run.fixture.click(control<QToolButton>(&w, "SpeedButtonOverview"));
        QVERIFY(control<QFrame>(&w, "PanelRunOverview")->isVisible());
        QVERIFY(control<QToolButton>(&w, "SpeedButtonSavePicture")->isVisible());
        // The report button shows a report again, switching as it always does.
        run.fixture.click(control<QToolButton>(&w, "SpeedButtonReportView"));
        QVERIFY(!control<QFrame>(&w, "PanelRunOverview")->isVisible());
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonOverview")->isChecked());
        QCOMPARE(control<QToolButton>(&w, "SpeedButtonReportView")->text(), QStringLiteral("Terse"));
        QVERIFY(control<ReportView>(&w, "RichEditCondensedReport")->isVisible());
        run.fixture.click(control<QToolButton>(&w, "SpeedButtonOverview"));
        QVERIFY(control<QFrame>(&w, "PanelRunOverview")->isVisible());
        // The failures button also hides the overview, just as the report button does.
        run.fixture.click(control<QToolButton>(&w, "SpeedButtonFailures"));
        QVERIFY(!control<QFrame>(&w, "PanelRunOverview")->isVisible());

        // It keeps to the report area, and its toggle to the end of the top bar, as the window grows.
        run.fixture.click(control<QToolButton>(&w, "SpeedButtonOverview"));
        w.resize(1000, 720);
        QCOMPARE(control<QFrame>(&w, "PanelRunOverview")->geometry(),
                 control<ReportView>(&w, "RichEditVerboseReport")->geometry());
        // The panel ends one pixel above the status panel, and the toggle sits four pixels in from
        // the right of the top bar.
        QCOMPARE(control<QFrame>(&w, "PanelRunOverview")->geometry().bottom(),
                 control<QFrame>(&w, "PanelStatus")->y() - 1);
        QCOMPARE(control<QToolButton>(&w, "SpeedButtonOverview")->geometry().right(),
                 control<QFrame>(&w, "PanelTop")->width() - 4);
        QVERIFY(control<QToolButton>(&w, "SpeedButtonOverview")->x() >
                control<QToolButton>(&w, "SpeedButtonFailures")->geometry().right());
        QVERIFY(run.fixture.mistakes.isEmpty());
    }

    void aNewRunStartsAnEmptyGrid()
    {
        FinishedRun run(2);
        RunFixture &f = run.fixture;
        TFormMain &w = f.window();
        // Closing the report and confirming it was saved ends the finished run, which disables the
        // toggle again.
        f.click(control<QToolButton>(&w, "SpeedButtonCloseReport"));
        f.click(control<QToolButton>(&w, "SpeedButtonReportSavedYes"));
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonOverview")->isEnabled());
        // Positions 0 and 1 are checks 2 and 3 over one lap. The first snapshot must be all grey,
        // with nothing left from the two-lap run before.
        tickDiagnostics(w, {0, 1});
        control<QLineEdit>(&w, "EditLaps")->setText("1");
        f.enterUnit(0);
        QStringList atFirstPump;
        f.operatorAction = [&] {
            if (atFirstPump.isEmpty())
                atFirstPump = gridText(control<CheckGridView>(&w, "CheckGridRunOverview")->grid());
        };
        f.runTest();
        QCOMPARE(atFirstPump, QStringList({"1002 .", "1003 ."}));
        QCOMPARE(gridText(control<CheckGridView>(&w, "CheckGridRunOverview")->grid()),
                 QStringList({"1002 G", "1003 G"}));
        QVERIFY(f.mistakes.isEmpty());
    }

    void cellClickSelectsTheCheckLines_data()
    {
        QTest::addColumn<int>("lap");
        QTest::addColumn<int>("command");
        // The lap is zero-based: lap 1 is the second lap, where check 7 failed.
        QTest::newRow("failed check 7, lap 2") << 1 << 1007;
        QTest::newRow("passed check 2, lap 1") << 0 << 1002;
        QTest::newRow("failed check 22, lap 1") << 0 << 1022;
    }

    void cellClickSelectsTheCheckLines()
    {
        QFETCH(int, lap);
        QFETCH(int, command);
        FinishedRun run(2);
        TFormMain &w = run.fixture.window();
        // From the terse report: the click brings the verbose one.
        run.fixture.click(control<QToolButton>(&w, "SpeedButtonReportView"));
        run.fixture.click(control<QToolButton>(&w, "SpeedButtonOverview"));
        const CheckGrid &grid = control<CheckGridView>(&w, "CheckGridRunOverview")->grid();
        const GridGeometry geometry = control<CheckGridView>(&w, "CheckGridRunOverview")->geometryNow();
        const int row = grid.rowOfCommand(command);
        // columnOf maps the lap to the column drawn for it, so the click lands on that lap's cell
        // whatever merging the window size brings.
        const QPoint cell = geometry.cellRect(row, geometry.columns().columnOf(lap)).center();
        QTest::mouseClick(control<CheckGridView>(&w, "CheckGridRunOverview"), Qt::LeftButton, Qt::NoModifier, cell);

        QVERIFY(!control<QFrame>(&w, "PanelRunOverview")->isVisible());
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonOverview")->isChecked());
        QVERIFY(control<ReportView>(&w, "RichEditVerboseReport")->isVisible());
        QVERIFY(!control<ReportView>(&w, "RichEditCondensedReport")->isVisible());
        QCOMPARE(control<QToolButton>(&w, "SpeedButtonReportView")->text(), QStringLiteral("Verbose"));
        const CheckResult result = run.result(lap, command);
        QVERIFY(result.verboseLineCount > 0);
        const QStringList expected = control<ReportView>(&w, "RichEditVerboseReport")
                                         ->lines()
                                         .mid(result.firstVerboseLine, result.verboseLineCount);
        const QString selected = control<ReportView>(&w, "RichEditVerboseReport")->selectedText();
        // The selection must be exactly the result's verbose lines joined by newlines. "Fail**"
        // appears only in a failed check's lines.
        QCOMPARE(selected, expected.join('\n'));
        QCOMPARE(selected.contains("Fail**"), !result.passed);
        QVERIFY(selected.contains(result.name));
    }

    // Before its first verdict each row carries the check's name from the test settings list, not a command
    // number; on screen at the window's size and in the saved picture every name is drawn whole.
    void rowsAreNamedAndNamesAreWhole()
    {
        RunFixture f;
        TFormMain &w = f.window();
        f.enterUnit(1);
        QStringList namesAtStart;
        QStringList expected;
        QObject::connect(&w.runDocument(), &RunDocument::started, [&] {
            const CheckGrid &grid = control<CheckGridView>(&w, "CheckGridRunOverview")->grid();
            for (int row = 0; row < grid.rowCount(); ++row) {
                namesAtStart << grid.row(row).name;
                // Check numbers start at 2, so check 2 takes the name at position 0 of the names
                // list.
                expected << diagnosticCheckNames().value(grid.row(row).checkIndex - 2);
            }
        });
        f.runTest();
        f.click(control<QToolButton>(&w, "SpeedButtonTestCompleted"));
        // The default unit runs at least 21 checks, and all their names are taken as the started
        // signal fires, before any verdict can rename a row.
        QVERIFY(namesAtStart.size() >= 21);
        QCOMPARE(namesAtStart, expected);

        f.click(control<QToolButton>(&w, "SpeedButtonOverview"));
        QVERIFY(control<CheckGridView>(&w, "CheckGridRunOverview")->isVisible());
        const CheckGrid &grid = control<CheckGridView>(&w, "CheckGridRunOverview")->grid();
        const auto cutNames = [&](const GridGeometry &geometry, const QFont &base) {
            // Measures each name in the label font scaled for the current row height, and returns
            // those wider than their label rectangle.
            const QFontMetrics metrics(gridLabelFont(base, geometry.rowHeight()));
            QStringList cut;
            for (int row = 0; row < grid.rowCount(); ++row) {
                if (metrics.horizontalAdvance(grid.row(row).name) > geometry.labelRect(row).width())
                    cut << grid.row(row).name;
            }
            return cut;
        };
        const QStringList cutOnScreen = cutNames(control<CheckGridView>(&w, "CheckGridRunOverview")->geometryNow(),
                                                 control<CheckGridView>(&w, "CheckGridRunOverview")->font());
        QVERIFY2(cutOnScreen.isEmpty(), qPrintable(cutOnScreen.join(", ")));
        const QSize pictureSize = GridGeometry::pictureSize(grid.rowCount(), grid.lapCount(), pictureMetrics(grid));
        QCOMPARE(renderGridImage(grid).size(), pictureSize);
        const QStringList cutInPicture =
            cutNames(GridGeometry(pictureSize, grid.rowCount(), grid.lapCount(), pictureMetrics(grid)), QFont());
        QVERIFY2(cutInPicture.isEmpty(), qPrintable(cutInPicture.join(", ")));
    }

    // A cell picked while the run goes on keeps its lines in sight as later laps add lines below them.
    void cellClickDuringTheRunHoldsTheView()
    {
        RunFixture f(FinishedRun::failing());
        TFormMain &w = f.window();
        tickDiagnostics(w, {0, 5, 20});
        control<QLineEdit>(&w, "EditLaps")->setText("6");
        f.enterUnit(0);
        // Records check 7's verdict from lap 0. Its lines are the ones the click must hold in
        // view.
        CheckResult picked;
        QObject::connect(&w.runDocument(), &RunDocument::checkFinished, [&](const CheckResult &r) {
            if (r.lap == 0 && r.command == 1007)
                picked = r;
        });
        bool clicked = false;
        f.operatorAction = [&] {
            // Clicks only once, and only after check 7's lines exist and the verbose report is
            // showing. Six laps then leave five more laps of lines to arrive below them.
            if (clicked || picked.verboseLineCount == 0 ||
                !control<ReportView>(&w, "RichEditVerboseReport")->isVisible())
                return;
            clicked = true;
            f.click(control<QToolButton>(&w, "SpeedButtonOverview"));
            const GridGeometry geometry = control<CheckGridView>(&w, "CheckGridRunOverview")->geometryNow();
            const int row = control<CheckGridView>(&w, "CheckGridRunOverview")->grid().rowOfCommand(1007);
            QTest::mouseClick(control<CheckGridView>(&w, "CheckGridRunOverview"), Qt::LeftButton, Qt::NoModifier,
                              geometry.cellRect(row, geometry.columns().columnOf(0)).center());
        };
        f.runTest();
        f.operatorAction = nullptr;
        QVERIFY(clicked);
        f.click(control<QToolButton>(&w, "SpeedButtonTestCompleted"));
        ReportView *view = control<ReportView>(&w, "RichEditVerboseReport");
        QVERIFY(view->isVisible());
        // Every line of the run has reached the scroll bars, and the picked lines are still the ones in sight,
        // not the end of the report.
        view->showAddedLines();
        QVERIFY(!view->isFollowing());
        QVERIFY(!view->viewport()->rect().intersects(view->lineRect(view->lineCount() - 1)));
        QVERIFY(view->viewport()->rect().contains(view->lineRect(picked.firstVerboseLine)));
        QCOMPARE(view->selectedText(), view->lines().mid(picked.firstVerboseLine, picked.verboseLineCount).join('\n'));
    }

    void savePicture()
    {
        FinishedRun run(2);
        TFormMain &w = run.fixture.window();
        run.fixture.click(control<QToolButton>(&w, "SpeedButtonOverview"));
        RecordingDialogs &dialogs = run.fixture.dialogs();

        dialogs.saveAnswer = run.fixture.folder() + "overview.png";
        run.fixture.click(control<QToolButton>(&w, "SpeedButtonSavePicture"));
        // Each save request holds the dialog title, the suggested path and the file filter, in
        // that order.
        const QStringList request = dialogs.saveRequests.last();
        QCOMPARE(request.at(0), QStringLiteral("Save Picture"));
        QVERIFY2(request.at(1).startsWith(w.reportFormat().reportFolder() + "SN_SN-4711_"), qPrintable(request.at(1)));
        QVERIFY(request.at(1).endsWith("_overview.png"));
        QVERIFY(request.at(2).contains("*.png"));
        // SVG is offered in the filter only when SVG pictures can be written.
        QCOMPARE(request.at(2).contains("*.svg"), svgPicturesAvailable());
        const QImage picture(dialogs.saveAnswer);
        // Three checks and two laps give the picture size, and the saved PNG must equal a fresh
        // render of the on-screen grid.
        QCOMPARE(picture.size(), GridGeometry::pictureSize(3, 2, pictureMetrics()));
        QCOMPARE(picture.convertToFormat(QImage::Format_RGB32),
                 renderGridImage(control<CheckGridView>(&w, "CheckGridRunOverview")->grid()));
        QCOMPARE(control<QLabel>(&w, "StaticTextPictureSaved")->text(), "Picture saved: " + dialogs.saveAnswer);

        if (svgPicturesAvailable()) {
            dialogs.saveAnswer = run.fixture.folder() + "overview.svg";
            run.fixture.click(control<QToolButton>(&w, "SpeedButtonSavePicture"));
            QFile svg(dialogs.saveAnswer);
            QVERIFY(svg.open(QIODevice::ReadOnly));
            QVERIFY(svg.readAll().contains("<svg"));
        }

        // The "missing" folder does not exist, so the save fails. The user gets a message and no
        // file is left.
        dialogs.saveAnswer = run.fixture.folder() + "missing/overview.png";
        run.fixture.click(control<QToolButton>(&w, "SpeedButtonSavePicture"));
        QVERIFY(!dialogs.messages.isEmpty());
        QVERIFY2(dialogs.messages.last().startsWith("Can't save picture: "), qPrintable(dialogs.messages.last()));
        QVERIFY(!QFile::exists(dialogs.saveAnswer));
        QVERIFY(run.fixture.mistakes.isEmpty());
    }
};

// QTEST_MAIN provides main(). The .moc include is needed because the Q_OBJECT class lives in this
// .cpp file.
QTEST_MAIN(TestRunOverview)
#include "tst_runoverview.moc"
