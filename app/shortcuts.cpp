// Keys for the window's own buttons (top bar, questions and prompts), so a whole run can be done without the
// mouse; the menu and each screen give their buttons theirs. The buttons themselves take no focus; each key
// clicks its button only while that button is shown and enabled, so one key (Escape) can serve the one Back,
// No or Cancel in reach at any moment.
#include "tformmain.h"

#include "controls.h"

#include <QToolButton>

void TFormMain::giveShortcuts()
{
    const QKeySequence escape(Qt::Key_Escape);
    const QList<QKeySequence> ok{QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)};

    giveKeys(SpeedButtonMainMenu, {QKeySequence(Qt::CTRL | Qt::Key_M)});
    giveKeys(SpeedButtonReportView, {QKeySequence(Qt::CTRL | Qt::Key_T)});
    giveKeys(SpeedButtonCloseReport, {QKeySequence(Qt::CTRL | Qt::Key_W)});
    giveKeys(SpeedButtonSaveReport, {QKeySequence(Qt::CTRL | Qt::Key_S)});
    giveKeys(SpeedButtonStartTest, {QKeySequence(Qt::Key_F5)});
    giveKeys(SpeedButtonCancelTest, {escape});
    giveKeys(SpeedButtonFailures, {QKeySequence(Qt::Key_F3)});
    giveKeys(SpeedButtonOverview, {QKeySequence(Qt::CTRL | Qt::Key_G)});
    giveKeys(SpeedButtonSavePicture, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});

    giveKeys(SpeedButtonTestHistoryBack, {escape});

    for (QToolButton *yes :
         {SpeedButtonCMUInfoYes, SpeedButtonTestSettingsYes, SpeedButtonAbortTestYes, SpeedButtonReportSavedYes})
        giveKeys(yes, {QKeySequence(Qt::Key_Y)});
    for (QToolButton *no :
         {SpeedButtonCMUInfoNo, SpeedButtonTestSettingsNo, SpeedButtonAbortTestNo, SpeedButtonReportSavedNo})
        giveKeys(no, {QKeySequence(Qt::Key_N), escape});
    for (QToolButton *button : {SpeedButtonTestCompleted, SpeedButtonCabinetMemoryKeyInserted})
        giveKeys(button, ok);
}
