// The window's side of the test history: its screen from the menu, a recorded run shown again in the report
// views and the overview, and the recording of every run.
#include "tformmain.h"

#include "forms/ui/cmuinfoscreen.h"
#include "history/record/historyoverview.h"
#include "history/record/runrecord.h"
#include "history/seal/recordseal.h"
#include "history/ui/testhistoryscreen.h"
#include "historyrecording.h"
#include "mainmenu.h"
#include "overview/ui/runoverviewpanel.h"
#include "reports/ui/reportviews.h"
#include "statusstrip.h"
#include "testrun/document/rundocument.h"
#include "uicontrols/controls.h"

#include <QLabel>
#include <QToolButton>

void TFormMain::buildTestHistory()
{
    m_history = new TestHistoryScreen(this, [this] { return contentHeight(); });
    m_historyRecording = new HistoryRecording(*this);
    connect(m_history, &TestHistoryScreen::backClicked, this, &TFormMain::SpeedButtonTestSettingsBackClick);
    connect(m_history, &TestHistoryScreen::recordOpened, this, &TFormMain::showRecord);
}

void TFormMain::SpeedButtonTestHistoryClick()
{
    closePanel(m_mainMenu);
    m_history->open(m_cmuInfo->modelEntries(), m_cmuInfo->historyEntries(HistoryBox::Agency));
}

void TFormMain::showRecord(const RunRecord &record)
{
    m_document->load(record.verboseReport, record.terseReport, record.failures, verificationCode(record));
    m_overview->setGrid(CheckGrid::fromResults(recordedResults(record), record.laps));
    m_overview->clearPictureSaved();
    // Already kept in the history, so closing it loses nothing and asks nothing; a saved PDF is named after its unit.
    m_reports->setSaved(false, true);
    m_reports->setSaved(true, true);
    m_cmuInfo->setSerialNumberQuietly(record.serialNumber);
    closePanel(m_mainMenu);
    ImageNILOLogo->hide();
    PanelTop->setEnabled(true);
    SpeedButtonMainMenu->setEnabled(true);
    SpeedButtonStartTest->setEnabled(false);
    SpeedButtonCancelTest->setEnabled(false);
    for (QToolButton *button : {SpeedButtonReportView, SpeedButtonCloseReport, SpeedButtonSaveReport})
        button->setEnabled(true);
    SpeedButtonFailures->setEnabled(record.failures != 0);
    m_reports->place(width(), m_status->y());
    m_reports->setEnabled(true);
    m_reports->hide();
    m_status->show();
    m_status->showRecorded(record.failures);
    m_reports->showOnly(namedReportTerse());
}
