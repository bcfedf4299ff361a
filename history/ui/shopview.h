#pragma once

#include "history/shop/shopfigures.h"
#include "history/store/historyfilter.h"

#include <QWidget>

#include <functional>

class QBarSet;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class QTableWidget;
class QToolButton;

// The shop's view on the Test History screen: the yield per week, the failure Pareto as a chart and the bench
// comparison, over the screen's filters and its own (manufacturer, bench, tester, test type). The figures are
// computed beside the window, with a busy bar and Cancel. A Pareto bar, or a row of the bench comparison, asks
// for the runs behind it (runsWanted).
class ShopView : public QWidget
{
    Q_OBJECT
public:
    // `screenFilter` gives the screen's own filters (model, agency, dates) when the figures are computed.
    ShopView(QWidget *parent, std::function<HistoryFilter()> screenFilter);

    QLineEdit *EditShopManufacturer = nullptr;
    QLineEdit *EditShopBench = nullptr;
    QLineEdit *EditShopTester = nullptr;
    QComboBox *ComboBoxShopType = nullptr;
    QToolButton *SpeedButtonShopUpdate = nullptr;
    QToolButton *SpeedButtonShopCancel = nullptr;
    QProgressBar *ProgressBarShop = nullptr;
    QLabel *StaticTextShopStatus = nullptr;
    QTabWidget *TabWidgetShop = nullptr;
    QTableWidget *TableWidgetShopYield = nullptr;
    QChartView *ChartViewShopPareto = nullptr;
    QTableWidget *TableWidgetShopBenches = nullptr;

    void SpeedButtonShopUpdateClick();
    void SpeedButtonShopCancelClick();
    HistoryFilter filter() const;
    const QList<ParetoRow> &pareto() const { return m_pareto; }
    const QList<BenchRow> &benches() const { return m_benches; }
    // The runs behind the Pareto's bar `index`, or behind row `row` of the bench comparison.
    void showParetoRuns(int index);
    void showBenchRuns(int row);

signals:
    void runsWanted(const HistoryFilter &filter);

private:
    void showYield(const YieldFigures &figures);
    void showPareto();
    void showBenches();

    std::function<HistoryFilter()> m_screenFilter;
    bool m_asking = false;
    bool m_cancelled = false;
    HistoryFilter m_shown; // the filter of the figures shown
    QList<ParetoRow> m_pareto;
    QList<BenchRow> m_benches;
};
