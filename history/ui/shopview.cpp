/*
 * Builds the shop's figures panel (a filter row, a busy row, and tabs for the yield table, the
 * Pareto chart and the bench table) and fills it on Update. Update merges the screen's filter with
 * the view's own fields and asks the history database for yield, Pareto and bench comparison in
 * turn, through askHistory, with m_cancelled as its stop test. On success it keeps the filter and
 * the rows, so a click on a Pareto bar or a bench row can emit runsWanted with a narrowed copy of
 * that kept filter. m_asking refuses a second Update while one is still waiting.
 */
#include "shopview.h"

#include "core/programfolder.h"
#include "history/shop/shopfigurestable.h"
#include "history/store/historyconnection.h"
#include "history/store/historyquestion.h"
#include "uicontrols/controls.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
const QColor CaptionNavy(0, 0, 128);
// Background of every cell in a bench row whose flagged field is set; CaptionNavy colours the two
// buttons' captions.
const QColor FlaggedRow(255, 220, 220);

// The three answers of one Update, returned together from the question so that either all are
// shown or none.
struct Figures
{
    YieldFigures yield;
    QList<ParetoRow> pareto;
    QList<BenchRow> benches;
};

// Read-only table that selects one whole row at a time, with no row-number header; it has no
// parent until addTab places it.
QTableWidget *makeTable(const char *name)
{
    auto *table = new QTableWidget;
    table->setObjectName(QLatin1String(name));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    return table;
}

// Rebuilds the table wholly from `figures`: clear() drops the old items and headers, then one item
// per cell is made from figureCellText; for example 3 columns by 4 rows gives 12 items. Every
// column not of Text kind is right-aligned.
void fill(QTableWidget *table, const FigureTable &figures)
{
    table->clear();
    table->setColumnCount(int(figures.columns.size()));
    table->setRowCount(int(figures.rows.size()));
    QStringList titles;
    for (const FigureTable::Column &column : figures.columns)
        titles << column.title;
    table->setHorizontalHeaderLabels(titles);
    for (int row = 0; row < figures.rows.size(); ++row) {
        for (int column = 0; column < figures.columns.size(); ++column) {
            auto *item = new QTableWidgetItem(figureCellText(figures, row, column));
            if (figures.columns.at(column).kind != FigureTable::Kind::Text)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, column, item);
        }
    }
    table->resizeColumnsToContents();
}

// Adds a label and an edit to `row`, both parented to `parent`; stretch 1 lets the edits share the
// row's spare width.
QLineEdit *labelledEdit(QWidget *parent, QHBoxLayout *row, const char *name, const QString &label)
{
    row->addWidget(new QLabel(label, parent));
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    row->addWidget(edit, 1);
    return edit;
}
} // namespace

ShopView::ShopView(QWidget *parent, std::function<HistoryFilter()> screenFilter)
    : QWidget(parent), m_screenFilter(std::move(screenFilter))
{
    setObjectName(QStringLiteral("ShopViewHistory"));
    auto *filters = new QHBoxLayout;
    EditShopManufacturer = labelledEdit(this, filters, "EditShopManufacturer", QStringLiteral("Manufacturer"));
    EditShopBench = labelledEdit(this, filters, "EditShopBench", QStringLiteral("Bench"));
    EditShopTester = labelledEdit(this, filters, "EditShopTester", QStringLiteral("Tester"));
    filters->addWidget(new QLabel(QStringLiteral("Type"), this));
    ComboBoxShopType = new QComboBox(this);
    ComboBoxShopType->setObjectName(QStringLiteral("ComboBoxShopType"));
    // filter() reads these by index: 0 leaves the test type open, 1 sets certification to true, 2
    // sets it to false.
    ComboBoxShopType->addItems({QStringLiteral("Any"), testTypeName(true), testTypeName(false)});
    filters->addWidget(ComboBoxShopType);
    SpeedButtonShopUpdate = makeSpeedButton(this, "SpeedButtonShopUpdate", QStringLiteral("Update"), 0, 0, 100, 28,
                                            CaptionNavy, QStyle::SP_BrowserReload);
    SpeedButtonShopCancel = makeSpeedButton(this, "SpeedButtonShopCancel", QStringLiteral("Cancel"), 0, 0, 100, 28,
                                            CaptionNavy, QStyle::SP_DialogCancelButton);
    // Cancel is shown only while an Update waits for its answer.
    SpeedButtonShopCancel->hide();
    filters->addWidget(SpeedButtonShopUpdate);
    filters->addWidget(SpeedButtonShopCancel);

    auto *status = new QHBoxLayout;
    // Busy, not a share done: a database gives no progress of one statement.
    ProgressBarShop = new QProgressBar(this);
    ProgressBarShop->setObjectName(QStringLiteral("ProgressBarShop"));
    ProgressBarShop->setRange(0, 0);
    ProgressBarShop->setMaximumWidth(120);
    ProgressBarShop->hide();
    StaticTextShopStatus = new QLabel(this);
    StaticTextShopStatus->setObjectName(QStringLiteral("StaticTextShopStatus"));
    StaticTextShopStatus->setWordWrap(true);
    status->addWidget(ProgressBarShop);
    status->addWidget(StaticTextShopStatus, 1);

    TabWidgetShop = new QTabWidget(this);
    TabWidgetShop->setObjectName(QStringLiteral("TabWidgetShop"));
    TableWidgetShopYield = makeTable("TableWidgetShopYield");
    ChartViewShopPareto = new QChartView;
    ChartViewShopPareto->setObjectName(QStringLiteral("ChartViewShopPareto"));
    ChartViewShopPareto->setRenderHint(QPainter::Antialiasing);
    TableWidgetShopBenches = makeTable("TableWidgetShopBenches");
    TabWidgetShop->addTab(TableWidgetShopYield, QStringLiteral("Yield"));
    TabWidgetShop->addTab(ChartViewShopPareto, QStringLiteral("Pareto"));
    TabWidgetShop->addTab(TableWidgetShopBenches, QStringLiteral("Benches"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filters);
    layout->addLayout(status);
    layout->addWidget(TabWidgetShop, 1);

    connect(SpeedButtonShopUpdate, &QToolButton::clicked, this, &ShopView::SpeedButtonShopUpdateClick);
    connect(SpeedButtonShopCancel, &QToolButton::clicked, this, &ShopView::SpeedButtonShopCancelClick);
    // The clicked column is ignored: any cell of a row asks for the runs behind that whole bench
    // row.
    connect(TableWidgetShopBenches, &QTableWidget::cellDoubleClicked, this, [this](int row) { showBenchRuns(row); });
}

HistoryFilter ShopView::filter() const
{
    // Manufacturer, bench and tester are always replaced by this view's trimmed text, even when
    // that text is empty; the type is only set when a choice other than Any is made.
    HistoryFilter filter = m_screenFilter();
    // The figures count every run of a unit: its outcome and a list's limit are the list's alone.
    filter.outcome.reset();
    filter.limit = 0;
    filter.manufacturer = EditShopManufacturer->text().trimmed();
    filter.bench = EditShopBench->text().trimmed();
    filter.testerSerial = EditShopTester->text().trimmed();
    if (ComboBoxShopType->currentIndex() > 0)
        filter.certification = ComboBoxShopType->currentIndex() == 1;
    return filter;
}

void ShopView::SpeedButtonShopUpdateClick()
{
    // The window keeps answering during the wait, so a second click can arrive before the first
    // question is answered.
    if (m_asking)
        return;
    m_asking = true;
    m_cancelled = false;
    // Taken before the wait, so edits made to the fields while waiting change neither what is
    // computed nor the m_shown it becomes.
    const HistoryFilter wanted = filter();
    SpeedButtonShopUpdate->setEnabled(false);
    SpeedButtonShopCancel->show();
    ProgressBarShop->show();
    StaticTextShopStatus->setText(QStringLiteral("Computing the shop's figures..."));
    const auto answer = askHistory(
        programFolder(),
        [wanted](HistoryStore &store) -> std::optional<Figures> {
            Figures figures;
            // Each question is asked only if the one before it answered; a failure at any step
            // makes the whole Figures nullopt.
            const auto yield = shopYield(store, wanted);
            const auto pareto = yield ? failurePareto(store, wanted) : std::nullopt;
            const auto benches = pareto ? benchComparison(store, wanted) : std::nullopt;
            if (!benches)
                return std::nullopt;
            return Figures{*yield, *pareto, *benches};
        },
        [this] { return m_cancelled; });
    // Restored before any of the outcomes, so the controls come back after a cancel, a failure or
    // an answer alike.
    ProgressBarShop->hide();
    SpeedButtonShopCancel->hide();
    SpeedButtonShopUpdate->setEnabled(true);
    m_asking = false;
    // A cancelled or failed Update leaves the figures and m_shown already on screen untouched.
    if (answer.stopped) {
        StaticTextShopStatus->setText(QStringLiteral("Figures cancelled"));
        return;
    }
    if (!answer.result) {
        StaticTextShopStatus->setText(QStringLiteral("Test history unavailable: ") + historyLogText(answer.error));
        return;
    }
    // Kept only when the figures are shown, so drill-down filters always match what the user sees.
    m_shown = wanted;
    m_pareto = answer.result->pareto;
    m_benches = answer.result->benches;
    showYield(answer.result->yield);
    showPareto();
    showBenches();
    StaticTextShopStatus->setText(
        QStringLiteral("%1 unit(s) certified").arg(answer.result->yield.total.unitsCertified));
}

void ShopView::SpeedButtonShopCancelClick()
{
    m_cancelled = true;
}

void ShopView::showYield(const YieldFigures &figures)
{
    fill(TableWidgetShopYield, yieldTable(figures));
}

void ShopView::showPareto()
{
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Failures by check"));
    auto *verdicts = new QBarSet(QStringLiteral("Failed verdicts"));
    auto *cumulative = new QLineSeries;
    cumulative->setName(QStringLiteral("Cumulative share (%)"));
    QStringList checks;
    // Starts at 1 so the count axis never gets an empty 0..0 range when there are no rows or no
    // failures.
    int most = 1;
    for (int i = 0; i < m_pareto.size(); ++i) {
        const ParetoRow &row = m_pareto.at(i);
        *verdicts << row.failedVerdicts;
        // x is the row's position, so point i lines up with bar i; a share of 0.85 is drawn at 85
        // on the right axis.
        cumulative->append(i, row.cumulativeShare * 100);
        checks << QString::number(row.command);
        most = std::max(most, row.failedVerdicts);
    }
    auto *bars = new QBarSeries;
    bars->append(verdicts);
    chart->addSeries(bars);
    chart->addSeries(cumulative);
    auto *checkAxis = new QBarCategoryAxis;
    checkAxis->append(checks);
    chart->addAxis(checkAxis, Qt::AlignBottom);
    auto *countAxis = new QValueAxis;
    countAxis->setRange(0, most);
    countAxis->setLabelFormat(QStringLiteral("%d"));
    countAxis->setTickType(QValueAxis::TicksDynamic);
    // About five ticks: a largest count of 23 gives an interval of 4, and any count under 10 gives
    // 1.
    countAxis->setTickInterval(std::max(1, most / 5));
    chart->addAxis(countAxis, Qt::AlignLeft);
    auto *shareAxis = new QValueAxis;
    shareAxis->setRange(0, 100);
    shareAxis->setLabelFormat(QStringLiteral("%d%%"));
    chart->addAxis(shareAxis, Qt::AlignRight);
    bars->attachAxis(checkAxis);
    bars->attachAxis(countAxis);
    cumulative->attachAxis(checkAxis);
    cumulative->attachAxis(shareAxis);
    // QBarSet::clicked passes the clicked bar's index, which is the row's position in m_pareto.
    connect(verdicts, &QBarSet::clicked, this, &ShopView::showParetoRuns);
    // The view hands back ownership of the chart it replaces, so the old chart is deleted only
    // once the new one is in place.
    QChart *previous = ChartViewShopPareto->chart();
    ChartViewShopPareto->setChart(chart);
    delete previous;
}

void ShopView::showBenches()
{
    fill(TableWidgetShopBenches, benchTable(m_benches));
    // Row i of the table is taken to be m_benches[i], so flagged entries are tinted across every
    // column.
    for (int row = 0; row < m_benches.size(); ++row) {
        if (!m_benches.at(row).flagged)
            continue;
        for (int column = 0; column < TableWidgetShopBenches->columnCount(); ++column)
            TableWidgetShopBenches->item(row, column)->setBackground(FlaggedRow);
    }
}

void ShopView::showParetoRuns(int index)
{
    // Out-of-range indexes are ignored, which also covers calls that come from outside the chart.
    if (index < 0 || index >= m_pareto.size())
        return;
    // m_shown already has its outcome reset and limit 0 from filter(); only the failed check is
    // added.
    HistoryFilter runs = m_shown;
    runs.failedCheck = m_pareto.at(index).command;
    emit runsWanted(runs);
}

void ShopView::showBenchRuns(int row)
{
    if (row < 0 || row >= m_benches.size())
        return;
    // A bench row narrows the runs to both its bench and its check.
    HistoryFilter runs = m_shown;
    runs.bench = m_benches.at(row).bench;
    runs.failedCheck = m_benches.at(row).command;
    emit runsWanted(runs);
}
