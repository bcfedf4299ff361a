// Keys for the top bar's buttons, so a whole run can be done without the mouse; the menu, each screen and each
// question give their buttons theirs. The buttons themselves take no focus; each key clicks its button only while
// that button is shown and enabled, so one key (Escape) can serve the one Back, No or Cancel in reach at any moment.
#include "tformmain.h"

#include "uicontrols/controls.h"

#include <QToolButton>

void TFormMain::giveShortcuts()
{
    const QKeySequence escape(Qt::Key_Escape);

    giveKeys(SpeedButtonMainMenu, {QKeySequence(Qt::CTRL | Qt::Key_M)});
    giveKeys(SpeedButtonReportView, {QKeySequence(Qt::CTRL | Qt::Key_T)});
    giveKeys(SpeedButtonCloseReport, {QKeySequence(Qt::CTRL | Qt::Key_W)});
    giveKeys(SpeedButtonSaveReport, {QKeySequence(Qt::CTRL | Qt::Key_S)});
    giveKeys(SpeedButtonStartTest, {QKeySequence(Qt::Key_F5)});
    giveKeys(SpeedButtonCancelTest, {escape});
    giveKeys(SpeedButtonFailures, {QKeySequence(Qt::Key_F3)});
    giveKeys(SpeedButtonOverview, {QKeySequence(Qt::CTRL | Qt::Key_G)});
}
