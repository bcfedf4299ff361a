/*
 * Builds the hidden key prompt and keeps its OK as a flag instead of a signal, so a run waiting on
 * the UI thread can poll keyInserted between pumped events; arm clears the flag before each
 * showing.
 */
#include "keyprompt.h"

#include "questionpanel.h"
#include "uicontrols/controls.h"

#include <QToolButton>

KeyPrompt::KeyPrompt(QWidget *parent) : QFrame(parent)
{
    styleQuestionFrame(this, "PanelCabinetMemoryKeyPrompt", 300, 120);
    makeLabel(this, "StaticTextInsertKey", QStringLiteral("Insert Cabinet Memory Key"), 16, 12, 270, 22);
    makeLabel(this, "StaticTextClickOkWhenDone", QStringLiteral("Click OK when done"), 16, 40, 270, 22);
    SpeedButtonCabinetMemoryKeyInserted =
        makeSpeedButton(this, "SpeedButtonCabinetMemoryKeyInserted", QStringLiteral("OK"), 107, 76, 85, 30,
                        QColor(0, 0, 128), QStyle::SP_DialogOkButton);
    giveKeys(SpeedButtonCabinetMemoryKeyInserted, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    connect(SpeedButtonCabinetMemoryKeyInserted, &QToolButton::clicked, this,
            &KeyPrompt::SpeedButtonCabinetMemoryKeyInsertedClick);
}

void KeyPrompt::arm()
{
    // Without this, an OK clicked for an earlier key would end the next wait at once.
    m_inserted = false;
}

void KeyPrompt::SpeedButtonCabinetMemoryKeyInsertedClick()
{
    m_inserted = true;
}
