// The main window's side of the test history: its menu button's screen and the recording of every run.
#include "tformmain.h"

#include "controls.h"
#include "historyrecording.h"
#include "mainmenu.h"
#include "testhistoryscreen.h"

#include <QFrame>
#include <QToolButton>

namespace {
// The window's designed width; from there the screen follows the window's size.
constexpr int ScreenWidth = 670;
} // namespace

void TFormMain::buildTestHistory()
{
    PanelTestHistory = makeScreen("PanelTestHistory", ScreenWidth);
    SpeedButtonTestHistoryBack = makeScreenTitle(PanelTestHistory, "SpeedButtonTestHistoryBack",
                                                 "StaticTextTestHistory", QStringLiteral("Test History"));
    TestHistory = new TestHistoryScreen(*this, PanelTestHistory);
    TestHistory->setObjectName(QStringLiteral("TestHistory"));
    closePanel(PanelTestHistory);
    m_historyRecording = new HistoryRecording(*this);
    connect(SpeedButtonTestHistoryBack, &QToolButton::clicked, this, &TFormMain::SpeedButtonTestSettingsBackClick);
}

void TFormMain::SpeedButtonTestHistoryClick()
{
    closePanel(m_mainMenu);
    showPanel(PanelTestHistory);
    // Opened over a finished run, the screen must lie above the run's status strip, which reaches the bottom.
    PanelTestHistory->raise();
    TestHistory->opened();
}
