#pragma once

#include "historyfilter.h"
#include "recordseal.h"
#include "runrecord.h"

#include <QHash>

#include <QList>
#include <QObject>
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
class TFormMain;
class QChartView;
class ShopView;

// The Test History screen: search the recorded runs, open one into the report views, export the list as
// CSV, chart one unit's runs over time, and show the shop's figures. Every question to the database is asked beside the window, which
// keeps answering and offers Cancel until the answer comes.
class TestHistoryScreen : public QObject
{
    Q_OBJECT
public:
    TestHistoryScreen(TFormMain &form, QFrame *panel);
    ~TestHistoryScreen() override;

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

    // The screen as the menu opens it: the entry lists of the CMU screen offered, the newest runs listed.
    void opened();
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <typename Ask>
    auto ask(Ask question);
    void unavailable(const QString &error, const QString &description);
    HistoryFilter screenFilter() const;
    void showRuns();
    void showRecord(const RunRecord &record);
    void showChart(const QString &serial);
    int selectedRow() const;

    TFormMain &m_form;
    QFrame *m_panel;
    bool m_asking = false;
    bool m_cancelled = false;
    QList<RunSummary> m_runs;
    QHash<QString, SealState> m_seals;
};
