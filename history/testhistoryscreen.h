#pragma once

#include "runrecord.h"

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

// The Test History screen: search the recorded runs, open one into the report views, export the list as
// CSV, and chart one unit's runs over time.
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
    void placeControls();

    const QList<RunSummary> &listedRuns() const { return m_runs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HistoryStore &store();
    void showRuns();
    void showRecord(const RunRecord &record);
    void showChart(const QString &serial);
    int selectedRow() const;

    TFormMain &m_form;
    QFrame *m_panel;
    std::unique_ptr<HistoryStore> m_store;
    QList<RunSummary> m_runs;
};
