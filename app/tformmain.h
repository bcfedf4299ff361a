#pragma once

#include <QStringList>
#include <QWidget>

class AboutScreen;
class CmuInfoScreen;
class CompletionPanel;
class FirmwareScreen;
class HistoryRecording;
class KeyPrompt;
class MainMenu;
class QDateTime;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class QuestionPanel;
class ReportFormatScreen;
class ReportViews;
class RunDocument;
class RunOverviewPanel;
struct RunRecord;
class SideModifierTracker;
class StatusStrip;
class SubmitScreen;
class TestHistoryScreen;
class TesterInfoScreen;
class TestSettingsScreen;
class TFormTestComplete;

// The one main window. Every screen is a panel on it; handlers are named after their control and event.
class TFormMain : public QWidget
{
    Q_OBJECT
public:
    // programFolderOverride: tests only; the program always uses the folder of its executable.
    explicit TFormMain(const QString &programFolderOverride = QString(), QWidget *parent = nullptr);
    ~TFormMain() override;

    TFormTestComplete *formTestComplete() const { return m_formTestComplete; }

    // The screens, for what the rest of the window reads from them and sets on them.
    MainMenu &mainMenu() const { return *m_mainMenu; }
    CmuInfoScreen &cmuInfo() const { return *m_cmuInfo; }
    TestSettingsScreen &testSettings() const { return *m_testSettings; }
    ReportFormatScreen &reportFormat() const { return *m_reportFormat; }
    TesterInfoScreen &testerInfo() const { return *m_testerInfo; }
    AboutScreen &aboutScreen() const { return *m_about; }
    SubmitScreen &submitScreen() const { return *m_submit; }

    // The run the report views show, a running one or one of the history shown again; every view of it follows.
    RunDocument &runDocument() const { return *m_document; }
    QString logFileName() const { return m_logFileName; }

    // Navigation
    void SidePanelOpen();
    void MainMenuCloseClick();
    void SpeedButtonTestSettingsBackClick();

    // Screen openers
    void CMUInfoClick();
    void TestSettingsClick();
    void ReportFormatClick();
    void About_HLClick();
    void ImageVEKOInfoClick();
    void SpeedButtonSubmitLogFilesClick();
    void SpeedButton2Click();
    void SpeedButtonFirmwarePanelBackClick();

    // Manual
    void SpeedButtonManualClick();

    // Test history
    void SpeedButtonTestHistoryClick();
    HistoryRecording *historyRecording() const { return m_historyRecording; }

    // Report viewing and closing
    // The view toggle: whether it names the terse report, as the settings file keeps it.
    bool reportViewTerse() const;
    void setReportViewTerse(bool terse);
    void SpeedButtonReportViewClick();
    void SpeedButtonFailuresClick();
    void CloseReport_Click();
    void ReportSavedQuestionYes_Click();
    void ReportSavedQuestionNo_Click();

    // PDF report saving
    void ButtonSaveReportClick();
    QString proposedReportFileName(const QDateTime &now) const;

    // Run overview
    void SpeedButtonOverviewClick();
    void CheckGridRunOverviewCellClick(int row, int lap);
    void SpeedButtonSavePictureClick();
    QString proposedPictureFileName(const QDateTime &now) const;

    // Test run
    void StartTest_Click();
    void CMUInfoNo_Click();
    void CMUInfoYes_Click();
    void TestSettingsNo_Click();
    void TestSettingsYes_Click();
    void AbortTest_Click();
    void AbortTestYesClick();
    void AbortTestNo_Click();
    void TimerTestingTimer();
    void SpeedButtonTestCompletedClick();
    void TimerBeeperTimer();

    // A line at the window's foot, under the status strip and every screen, shown only now and then: while
    // it shows, the window keeps its designed room above it.
    void setFootLine(QWidget *line);
    void footLineChanged();
    // The height above the foot line: where the screens, the report views and the status strip end.
    int contentHeight() const;

    // Window events
    void FormActivate();
    void FormResize();
    void FormClose();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class FormRunWindow;

    // Top bar
    QFrame *PanelTop = nullptr;
    QToolButton *SpeedButtonMainMenu = nullptr;
    QToolButton *SpeedButtonReportView = nullptr;
    QToolButton *SpeedButtonCloseReport = nullptr;
    QToolButton *SpeedButtonSaveReport = nullptr;
    QToolButton *SpeedButtonStartTest = nullptr;
    QToolButton *SpeedButtonCancelTest = nullptr;
    QToolButton *SpeedButtonFailures = nullptr;
    // The run overview's toggle, at the top bar's right end.
    QToolButton *SpeedButtonOverview = nullptr;
    QLabel *ImageNILOLogo = nullptr;

    QTimer *TimerTesting = nullptr;
    QTimer *TimerBeeper = nullptr;

    // A run of the history in the report views, read-only, with the viewing buttons of a finished run.
    void showRecord(const RunRecord &record);
    // Whether the report the view toggle names is the terse one.
    bool namedReportTerse() const;
    void FormCreate();
    void buildTopBar();
    void buildMainMenu();
    void buildTestHistory();
    void buildQuestionPanels();
    void connectReportViewing();
    void connectTestRun();
    void observeRunDocument();
    void buildOverview();
    void giveShortcuts();
    void placeOverview();
    void endRunOnClose();
    void closeShownReport();
    void closeEveryScreen();
    void hideServiceCommandRow();
    void placeLogo();
    void placeStretchedControls();

    MainMenu *m_mainMenu = nullptr;
    CmuInfoScreen *m_cmuInfo = nullptr;
    TestSettingsScreen *m_testSettings = nullptr;
    ReportFormatScreen *m_reportFormat = nullptr;
    TesterInfoScreen *m_testerInfo = nullptr;
    AboutScreen *m_about = nullptr;
    SubmitScreen *m_submit = nullptr;
    FirmwareScreen *m_firmware = nullptr;
    QuestionPanel *m_cmuInfoQuestion = nullptr;
    QuestionPanel *m_testSettingsQuestion = nullptr;
    QuestionPanel *m_abortTestQuestion = nullptr;
    QuestionPanel *m_saveReportQuestion = nullptr;
    CompletionPanel *m_completion = nullptr;
    KeyPrompt *m_keyPrompt = nullptr;
    TestHistoryScreen *m_history = nullptr;
    ReportViews *m_reports = nullptr;
    StatusStrip *m_status = nullptr;
    RunOverviewPanel *m_overview = nullptr;
    TFormTestComplete *m_formTestComplete = nullptr;
    QWidget *m_footLine = nullptr;
    SideModifierTracker *m_modifiers = nullptr;
    HistoryRecording *m_historyRecording = nullptr;
    RunDocument *m_document = nullptr;
    QString m_logFileName;
    // While the run's handler is on the stack; a close meanwhile asks the run to end.
    bool m_runInProgress = false;
    bool m_runCloseRequested = false;
    // From the end of the progress timer to the run's hand-back (the completion panel's OK, or the end of a
    // cancelled run's handler): the run is still going for the close rule.
    bool m_runEnding = false;
};
