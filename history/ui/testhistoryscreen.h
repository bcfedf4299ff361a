#pragma once

#include "history/record/runrecord.h"
#include "history/seal/recordseal.h"
#include "history/store/historyfilter.h"

#include <QHash>

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class HistoryStore;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;
class QWidget;
class QChartView;
class ShopView;

// The Test History screen: search the recorded runs, open one into the report views, export the list as
// CSV, chart one unit's runs over time, and show the shop's figures. Every question to the database is asked beside the
// window, which keeps answering and offers Cancel until the answer comes. The screen's panel lies on the window under
// its top bar, as wide as the window and down to where its screens end.
class TestHistoryScreen : public QObject
{
    Q_OBJECT
public:
    // `contentHeight` tells where the window's screens end.
    TestHistoryScreen(QWidget *window, std::function<int()> contentHeight);
    ~TestHistoryScreen() override;

    // The screen as the menu opens it, above whatever shows: the CMU screen's models and agencies offered, the
    // newest runs listed.
    void open(const QStringList &models, const QStringList &agencies);
    void close();
    void SpeedButtonHistorySearchClick();
    void SpeedButtonHistoryOpenClick();
    void SpeedButtonHistoryExportClick();
    void SpeedButtonHistoryChartClick();
    void SpeedButtonHistoryCancelClick();
    void SpeedButtonHistoryShopClick();
    // Lists the runs `filter` finds, newest first, as Search does with the screen's filters.
    void listRuns(HistoryFilter filter);
    void placeControls();

    const QList<RunSummary> &listedRuns() const { return m_runs; }

signals:
    void backClicked();
    // Open asks for this run in the report views; the screen has closed.
    void recordOpened(const RunRecord &record);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <typename Ask> auto ask(Ask question);
    void unavailable(const QString &error, const QString &description);
    HistoryFilter screenFilter() const;
    void showRuns();
    void showChart(const QString &serial);
    int selectedRow() const;

    QWidget *m_window;
    std::function<int()> m_contentHeight;
    QFrame *PanelTestHistory = nullptr;
    QToolButton *SpeedButtonTestHistoryBack = nullptr;
    QLineEdit *EditHistorySerial = nullptr;
    QComboBox *ComboBoxHistoryModel = nullptr;
    QComboBox *ComboBoxHistoryAgency = nullptr;
    QCheckBox *CheckBoxHistoryDates = nullptr;
    QDateEdit *DateEditHistoryFrom = nullptr;
    QDateEdit *DateEditHistoryTo = nullptr;
    QComboBox *ComboBoxHistoryOutcome = nullptr;
    QToolButton *SpeedButtonHistorySearch = nullptr;
    // Shown while the screen waits for the database: stops the waiting.
    QToolButton *SpeedButtonHistoryCancel = nullptr;
    // The shop's figures in place of the list, and back.
    QToolButton *SpeedButtonHistoryShop = nullptr;
    ShopView *ShopViewHistory = nullptr;
    QTableWidget *TableWidgetHistory = nullptr;
    QChartView *ChartViewHistory = nullptr;
    QToolButton *SpeedButtonHistoryOpen = nullptr;
    QToolButton *SpeedButtonHistoryExport = nullptr;
    QToolButton *SpeedButtonHistoryChart = nullptr;
    QLabel *StaticTextHistoryStatus = nullptr;

    bool m_asking = false;
    bool m_cancelled = false;
    QList<RunSummary> m_runs;
    QHash<QString, SealState> m_seals;
};
