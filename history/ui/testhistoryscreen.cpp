/*
 * Builds the Test History panel and runs it: the filter controls feed screenFilter, listRuns sends
 * that filter through ask to the database, and the answer fills m_runs and m_seals, which showRuns
 * copies into the table. Open, Unit Chart and Export all work from m_runs and the table's current
 * row, and the table, chart and shop view share one rectangle with only one of them visible at a
 * time. Every database question goes through ask, which sets m_asking, disables the action buttons
 * and shows Cancel until the answer returns, and the methods that start a question return at once
 * while m_asking is set. placeControls lays the panel out again on every window resize and every
 * panel layout request, and the status label's height can push the button row upward.
 */
#include "testhistoryscreen.h"

#include "core/eventpump.h"
#include "core/programfolder.h"
#include "history/record/historyexport.h"
#include "history/seal/historyverify.h"
#include "history/store/historyconnection.h"
#include "history/store/historyquestion.h"
#include "history/store/historystore.h"
#include "shopview.h"
#include "uicontrols/controls.h"
#include "uicontrols/dialogs.h"
#include "unitchart.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <optional>

namespace {
// The colour given to every button this screen makes.
const QColor Navy(0, 0, 128);
// The screen lists at most this many runs, the newest; a narrower search finds the rest.
constexpr int ListLimit = 1000;

// A search's answer: the runs and the state of each listed run's seal.
struct Listing
{
    // Can hold one run more than ListLimit, which tells the caller that more runs exist than are
    // listed.
    QList<RunSummary> runs;
    // Keyed by run ID; only the runs that will be listed are checked.
    QHash<QString, SealState> seals;
};

// Flags leave out ItemIsEditable, so a double click opens the run instead of starting an edit of
// its text.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

TestHistoryScreen::TestHistoryScreen(QWidget *window, std::function<int()> contentHeight)
    : QObject(window), m_window(window), m_contentHeight(std::move(contentHeight))
{
    setObjectName(QStringLiteral("TestHistory"));
    // Parented to the window rather than to this object, so the window owns the widgets.
    PanelTestHistory = new QFrame(window);
    // The window's designed width; from there the screen follows the window's size.
    makeScreenFrame(PanelTestHistory, "PanelTestHistory", 670);
    QFrame *panel = PanelTestHistory;
    SpeedButtonTestHistoryBack =
        makeScreenTitle(panel, "SpeedButtonTestHistoryBack", "StaticTextTestHistory", QStringLiteral("Test History"));
    makeLabel(panel, "StaticTextHistorySerial", QStringLiteral("Serial Number"), 10, 50, 100, 20);
    EditHistorySerial = makeEdit(panel, "EditHistorySerial", 110, 48, 130, 32);
    makeLabel(panel, "StaticTextHistoryModel", QStringLiteral("Model"), 254, 50, 50, 20);
    ComboBoxHistoryModel = makeCombo(panel, "ComboBoxHistoryModel", 304, 48, 130, false);
    makeLabel(panel, "StaticTextHistoryAgency", QStringLiteral("Agency"), 448, 50, 56, 20);
    ComboBoxHistoryAgency = makeCombo(panel, "ComboBoxHistoryAgency", 504, 48, 150, true);

    CheckBoxHistoryDates = new QCheckBox(QStringLiteral("From"), panel);
    CheckBoxHistoryDates->setObjectName(QStringLiteral("CheckBoxHistoryDates"));
    CheckBoxHistoryDates->setGeometry(10, 82, 60, 22);
    // Starts one month before today, and is used only once the From box is ticked.
    DateEditHistoryFrom = new QDateEdit(QDate::currentDate().addMonths(-1), panel);
    DateEditHistoryFrom->setObjectName(QStringLiteral("DateEditHistoryFrom"));
    DateEditHistoryFrom->setGeometry(72, 80, 110, 24);
    makeLabel(panel, "StaticTextHistoryTo", QStringLiteral("to"), 188, 82, 20, 20);
    DateEditHistoryTo = new QDateEdit(QDate::currentDate(), panel);
    DateEditHistoryTo->setObjectName(QStringLiteral("DateEditHistoryTo"));
    DateEditHistoryTo->setGeometry(210, 80, 110, 24);
    for (QDateEdit *edit : {DateEditHistoryFrom, DateEditHistoryTo}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Stay disabled until the From box is ticked, by the toggled connections made below.
        edit->setEnabled(false);
    }
    makeLabel(panel, "StaticTextHistoryOutcome", QStringLiteral("Outcome"), 334, 82, 66, 20);
    ComboBoxHistoryOutcome = makeCombo(panel, "ComboBoxHistoryOutcome", 400, 80, 120, false);
    ComboBoxHistoryOutcome->addItem(QStringLiteral("Any"));
    for (int i = 0; i < RunOutcomeCount; ++i)
        ComboBoxHistoryOutcome->addItem(outcomeName(RunOutcome(i)));
    SpeedButtonHistorySearch = makeSpeedButton(panel, "SpeedButtonHistorySearch", QStringLiteral("Search"), 534, 78,
                                               120, 28, Navy, QStyle::SP_FileDialogContentsView);
    SpeedButtonHistoryCancel = makeSpeedButton(panel, "SpeedButtonHistoryCancel", QStringLiteral("Cancel"), 660, 78,
                                               110, 28, Navy, QStyle::SP_DialogCancelButton);
    // Shown only while ask is waiting on the database.
    SpeedButtonHistoryCancel->hide();
    SpeedButtonHistoryShop = makeSpeedButton(panel, "SpeedButtonHistoryShop", QStringLiteral("Shop View"), 378, 0, 120,
                                             28, Navy, QStyle::SP_FileDialogListView);

    // Ten columns, in the same order as the texts that showRuns builds for each row.
    TableWidgetHistory = new QTableWidget(0, 10, panel);
    TableWidgetHistory->setObjectName(QStringLiteral("TableWidgetHistory"));
    TableWidgetHistory->setHorizontalHeaderLabels(
        {QStringLiteral("Date"), QStringLiteral("Serial Number"), QStringLiteral("Model"), QStringLiteral("Agency"),
         QStringLiteral("Type"), QStringLiteral("Laps"), QStringLiteral("Failures"), QStringLiteral("Outcome"),
         QStringLiteral("Bench"), QStringLiteral("Seal")});
    TableWidgetHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    TableWidgetHistory->setSelectionMode(QAbstractItemView::SingleSelection);
    TableWidgetHistory->verticalHeader()->hide();
    TableWidgetHistory->horizontalHeader()->setStretchLastSection(true);
    ChartViewHistory = new QChartView(panel);
    ChartViewHistory->setObjectName(QStringLiteral("ChartViewHistory"));
    ChartViewHistory->setRenderHint(QPainter::Antialiasing);
    ChartViewHistory->hide();
    // The shop view reads the same filter fields as Search does, so both views answer the same
    // question.
    ShopViewHistory = new ShopView(panel, [this] { return screenFilter(); });
    ShopViewHistory->hide();

    SpeedButtonHistoryOpen = makeSpeedButton(panel, "SpeedButtonHistoryOpen", QStringLiteral("Open"), 10, 0, 110, 28,
                                             Navy, QStyle::SP_DialogOpenButton);
    SpeedButtonHistoryExport = makeSpeedButton(panel, "SpeedButtonHistoryExport", QStringLiteral("Export CSV"), 126, 0,
                                               120, 28, Navy, QStyle::SP_DialogSaveButton);
    SpeedButtonHistoryChart = makeSpeedButton(panel, "SpeedButtonHistoryChart", QStringLiteral("Unit Chart"), 252, 0,
                                              120, 28, Navy, QStyle::SP_FileDialogInfoView);
    StaticTextHistoryStatus = makeLabel(panel, "StaticTextHistoryStatus", QString(), 504, 0, 156, 20);
    // An error of the database is shown whole, on as many lines as it takes beside the buttons.
    StaticTextHistoryStatus->setWordWrap(true);
    StaticTextHistoryStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    connect(CheckBoxHistoryDates, &QCheckBox::toggled, DateEditHistoryFrom, &QWidget::setEnabled);
    connect(CheckBoxHistoryDates, &QCheckBox::toggled, DateEditHistoryTo, &QWidget::setEnabled);
    connect(SpeedButtonHistorySearch, &QToolButton::clicked, this, &TestHistoryScreen::SpeedButtonHistorySearchClick);
    connect(EditHistorySerial, &QLineEdit::returnPressed, this, &TestHistoryScreen::SpeedButtonHistorySearchClick);
    connect(SpeedButtonHistoryOpen, &QToolButton::clicked, this, &TestHistoryScreen::SpeedButtonHistoryOpenClick);
    connect(TableWidgetHistory, &QTableWidget::cellDoubleClicked, this,
            &TestHistoryScreen::SpeedButtonHistoryOpenClick);
    connect(SpeedButtonHistoryExport, &QToolButton::clicked, this, &TestHistoryScreen::SpeedButtonHistoryExportClick);
    connect(SpeedButtonHistoryChart, &QToolButton::clicked, this, &TestHistoryScreen::SpeedButtonHistoryChartClick);
    connect(SpeedButtonHistoryCancel, &QToolButton::clicked, this, &TestHistoryScreen::SpeedButtonHistoryCancelClick);
    connect(SpeedButtonHistoryShop, &QToolButton::clicked, this, &TestHistoryScreen::SpeedButtonHistoryShopClick);
    // A listing the shop view asks for replaces the table's rows, and listRuns ignores it while
    // another question is pending.
    connect(ShopViewHistory, &ShopView::runsWanted, this, &TestHistoryScreen::listRuns);
    giveKeys(SpeedButtonTestHistoryBack, {QKeySequence(Qt::Key_Escape)});
    connect(SpeedButtonTestHistoryBack, &QToolButton::clicked, this, &TestHistoryScreen::backClicked);
    // Each resize of the window lays the panel out again to fit the new size.
    window->installEventFilter(this);
    // A new status text asks its panel for a new layout: the rows it needs are made room for then.
    panel->installEventFilter(this);
    placeControls();
    // Starts hidden; open shows it and runs the first search.
    closePanel(panel);
}

TestHistoryScreen::~TestHistoryScreen() = default;

// Only watches events; it always passes them on to the base class, so no event is consumed here.
bool TestHistoryScreen::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_window && event->type() == QEvent::Resize) ||
        (watched == PanelTestHistory && event->type() == QEvent::LayoutRequest))
        placeControls();
    return QObject::eventFilter(watched, event);
}

// Returns whatever askHistory returns for this question; callers read stopped, result, error and
// description from it. The calls around the wait must stay paired, or the buttons stay disabled
// and m_asking stays set.
template <typename Ask> auto TestHistoryScreen::ask(Ask question)
{
    m_asking = true;
    // Cleared on every ask, so a Cancel from an earlier question cannot stop this one.
    m_cancelled = false;
    // Saved so the status can be restored once the question ends without being cancelled; callers
    // then overwrite it when they have an answer.
    const QString before = StaticTextHistoryStatus->text();
    StaticTextHistoryStatus->setText(QStringLiteral("Searching the test history..."));
    const QList<QToolButton *> buttons = {SpeedButtonHistorySearch, SpeedButtonHistoryOpen, SpeedButtonHistoryExport,
                                          SpeedButtonHistoryChart};
    for (QToolButton *button : buttons)
        button->setEnabled(false);
    SpeedButtonHistoryCancel->show();
    // The database checks m_cancelled through this predicate, and a click on Cancel sets it while
    // the wait goes on.
    auto answer = askHistory(programFolder(), question, [this] { return m_cancelled; });
    SpeedButtonHistoryCancel->hide();
    for (QToolButton *button : buttons)
        button->setEnabled(true);
    StaticTextHistoryStatus->setText(answer.stopped ? QStringLiteral("Search cancelled") : before);
    m_asking = false;
    return answer;
}

void TestHistoryScreen::SpeedButtonHistoryCancelClick()
{
    m_cancelled = true;
}

// The short error is passed through historyLogText, and the longer description is put in the
// tooltip.
void TestHistoryScreen::unavailable(const QString &error, const QString &description)
{
    StaticTextHistoryStatus->setText(QStringLiteral("Test history unavailable: ") + historyLogText(error));
    StaticTextHistoryStatus->setToolTip(description);
}

void TestHistoryScreen::placeControls()
{
    // The panel starts 40 pixels down and ends where contentHeight says, so its height is
    // contentHeight minus 40.
    PanelTestHistory->setGeometry(0, 40, m_window->width(), m_contentHeight() - 40);
    // 514 pixels are kept clear for the buttons to the left. At the designed width of 670 this
    // leaves 156, the same width the constructor gives the label.
    const int statusWidth = PanelTestHistory->width() - 514;
    // An empty status keeps one line of 20 pixels. Any other text takes the height its word wrap
    // needs at this width, and never less than 20.
    const int statusHeight = StaticTextHistoryStatus->text().isEmpty()
                                 ? 20
                                 : std::max(StaticTextHistoryStatus->heightForWidth(statusWidth), 20);
    // The buttons' row keeps its place at the foot until the status needs more than its one line.
    const int bottom = PanelTestHistory->height() - std::max(40, statusHeight + 12);
    TableWidgetHistory->setGeometry(10, 114, PanelTestHistory->width() - 20, bottom - 114 - 8);
    // The chart and shop view sit exactly over the table, because only one of the three shows at a
    // time.
    ChartViewHistory->setGeometry(TableWidgetHistory->geometry());
    ShopViewHistory->setGeometry(TableWidgetHistory->geometry());
    for (QWidget *control :
         {static_cast<QWidget *>(SpeedButtonHistoryOpen), static_cast<QWidget *>(SpeedButtonHistoryExport),
          static_cast<QWidget *>(SpeedButtonHistoryChart), static_cast<QWidget *>(SpeedButtonHistoryShop)})
        control->move(control->x(), bottom);
    StaticTextHistoryStatus->setGeometry(504, bottom + 4, statusWidth, statusHeight);
}

void TestHistoryScreen::open(const QStringList &models, const QStringList &agencies)
{
    showPanel(PanelTestHistory);
    // Opened over a finished run, the screen must lie above the run's status strip, which reaches the bottom.
    PanelTestHistory->raise();
    // Fills a combo box again while keeping the chosen text when that text is still among the
    // items; the blank first entry lets the box show no choice.
    const auto offer = [](QComboBox *box, const QStringList &items) {
        const QString current = box->currentText();
        box->clear();
        box->addItem(QString());
        box->addItems(items);
        box->setCurrentText(current);
    };
    offer(ComboBoxHistoryModel, models);
    offer(ComboBoxHistoryAgency, agencies);
    placeControls();
    // Opening the screen always lists the runs at once with the current filters.
    SpeedButtonHistorySearchClick();
}

void TestHistoryScreen::SpeedButtonHistorySearchClick()
{
    listRuns(screenFilter());
}

HistoryFilter TestHistoryScreen::screenFilter() const
{
    HistoryFilter filter;
    filter.serialPrefix = EditHistorySerial->text();
    filter.model = ComboBoxHistoryModel->currentText();
    // Only the agency is trimmed of spaces; the serial prefix is passed on as typed.
    filter.agency = ComboBoxHistoryAgency->currentText().trimmed();
    if (CheckBoxHistoryDates->isChecked()) {
        filter.from = DateEditHistoryFrom->date();
        filter.to = DateEditHistoryTo->date();
    }
    // Index 0 is "Any", which sets no outcome. Index i maps to RunOutcome(i - 1), the order in
    // which the constructor filled the box; for example, index 1 gives RunOutcome(0).
    if (ComboBoxHistoryOutcome->currentIndex() > 0)
        filter.outcome = RunOutcome(ComboBoxHistoryOutcome->currentIndex() - 1);
    return filter;
}

void TestHistoryScreen::listRuns(HistoryFilter filter)
{
    // One more than the list shows is asked for: if 1001 runs come back, 1000 are listed and the
    // status says that others exist.
    filter.limit = ListLimit + 1;
    if (m_asking)
        return;
    // Each listed run's seal is checked with the search, beside the window like it.
    const auto answer = ask([filter](HistoryStore &store) -> std::optional<Listing> {
        std::optional<QList<RunSummary>> runs = store.search(filter);
        if (!runs)
            return std::nullopt;
        QStringList runIds;
        for (const RunSummary &run : runs->mid(0, ListLimit))
            runIds << run.runId;
        const std::optional<QHash<QString, SealState>> seals = sealStates(store, runIds);
        if (!seals)
            return std::nullopt;
        return Listing{*runs, *seals};
    });
    // A cancelled search leaves the previous list, selection and view as they were.
    if (answer.stopped)
        return;
    ChartViewHistory->hide();
    ShopViewHistory->hide();
    TableWidgetHistory->show();
    // On failure the list is emptied, so Open, Chart and Export have no stale rows left to act on.
    if (!answer.result) {
        m_runs.clear();
        showRuns();
        unavailable(answer.error, answer.description);
        return;
    }
    const QList<RunSummary> *runs = &answer.result->runs;
    m_seals = answer.result->seals;
    // Drops the extra run fetched only to detect overflow.
    m_runs = runs->mid(0, ListLimit);
    showRuns();
    StaticTextHistoryStatus->setText(
        runs->size() > ListLimit ? QStringLiteral("The newest %1 runs; narrow the search for others").arg(ListLimit)
                                 : QStringLiteral("%1 run(s)").arg(m_runs.size()));
    // The database's description is shown as a tooltip on success as well.
    StaticTextHistoryStatus->setToolTip(answer.description);
}

void TestHistoryScreen::showRuns()
{
    // Dropping every row first removes all old items before the table is sized for the new list.
    TableWidgetHistory->setRowCount(0);
    TableWidgetHistory->setRowCount(m_runs.size());
    for (int row = 0; row < m_runs.size(); ++row) {
        const RunSummary &run = m_runs.at(row);
        const QStringList texts = {historyTimeText(run.startedAt),
                                   run.serialNumber,
                                   run.model,
                                   run.agency,
                                   testTypeName(run.certification),
                                   QString::number(run.laps),
                                   QString::number(run.failures),
                                   outcomeName(run.outcome),
                                   run.bench,
                                   sealStateName(m_seals.value(run.runId, SealState::Unsealed))};
        for (int column = 0; column < texts.size(); ++column)
            TableWidgetHistory->setItem(row, column, cell(texts.at(column)));
    }
    TableWidgetHistory->resizeColumnsToContents();
    // The newest run is selected, so Open and Unit Chart work without a click.
    if (!m_runs.isEmpty())
        TableWidgetHistory->selectRow(0);
}

int TestHistoryScreen::selectedRow() const
{
    const int row = TableWidgetHistory->currentRow();
    // Gives -1 when there is no current row, or when that row lies outside m_runs.
    return row >= 0 && row < m_runs.size() ? row : -1;
}

void TestHistoryScreen::SpeedButtonHistoryOpenClick()
{
    const int row = selectedRow();
    if (row < 0 || m_asking)
        return;
    const QString runId = m_runs.at(row).runId;
    const auto answer = ask([runId](HistoryStore &store) { return store.load(runId); });
    if (answer.stopped)
        return;
    if (!answer.result) {
        unavailable(answer.error, answer.description);
        return;
    }
    // The panel is closed before the signal, so receivers run with the screen already hidden.
    closePanel(PanelTestHistory);
    emit recordOpened(*answer.result);
}

void TestHistoryScreen::close()
{
    closePanel(PanelTestHistory);
}

void TestHistoryScreen::SpeedButtonHistoryExportClick()
{
    // The dialog offers a file in the program folder by default; an empty path means the user
    // cancelled.
    const QString path = dialogs().saveFileName(m_window, QStringLiteral("Export Test History"),
                                                programFolder() + QStringLiteral("test_history.csv"),
                                                QStringLiteral("CSV File (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any existing file as it was.
    QSaveFile file(path);
    // A failure to open, to write or to commit shows the same message. Only the listed runs are
    // written, at most ListLimit of them.
    if (!file.open(QIODevice::WriteOnly) || file.write(runsToCsv(m_runs)) < 0 || !file.commit()) {
        dialogs().message(m_window, QStringLiteral("Can't write ") + path);
        return;
    }
    StaticTextHistoryStatus->setText(QStringLiteral("%1 run(s) exported").arg(m_runs.size()));
}

void TestHistoryScreen::SpeedButtonHistoryShopClick()
{
    // The button toggles: a second click brings back the table.
    if (ShopViewHistory->isVisible()) {
        ShopViewHistory->hide();
        TableWidgetHistory->show();
        return;
    }
    TableWidgetHistory->hide();
    ChartViewHistory->hide();
    ShopViewHistory->show();
    // The shop figures are refreshed every time the view is shown.
    ShopViewHistory->SpeedButtonShopUpdateClick();
}

void TestHistoryScreen::SpeedButtonHistoryChartClick()
{
    // The button toggles: a second click goes back to the table without asking the database.
    if (ChartViewHistory->isVisible()) {
        ChartViewHistory->hide();
        TableWidgetHistory->show();
        return;
    }
    const int row = selectedRow();
    if (row < 0)
        return;
    showChart(m_runs.at(row).serialNumber);
}

void TestHistoryScreen::showChart(const QString &serial)
{
    if (m_asking)
        return;
    const auto answer = ask([serial](HistoryStore &store) { return unitRuns(store, serial); });
    if (answer.stopped)
        return;
    const auto &runs = answer.result;
    if (!runs) {
        unavailable(answer.error, answer.description);
        return;
    }
    // The view lets go of the chart it showed without deleting it.
    const std::unique_ptr<QChart> previous(ChartViewHistory->chart());
    ChartViewHistory->setChart(makeUnitChart(serial, *runs));
    TableWidgetHistory->hide();
    ShopViewHistory->hide();
    ChartViewHistory->show();
    // The status counts only the runs whose serial matches exactly, not every run with that
    // prefix.
    StaticTextHistoryStatus->setText(QStringLiteral("%1 run(s) of %2").arg(runs->size()).arg(serial));
}
