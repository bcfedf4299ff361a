/*
 * Builds the hidden completion frame with a title, two result lines and an OK button whose click
 * is passed on as okClicked; setPassed then chooses which result line shows.
 */
#include "completionpanel.h"

#include "questionpanel.h"
#include "uicontrols/controls.h"

#include <QLabel>
#include <QToolButton>

CompletionPanel::CompletionPanel(QWidget *parent) : QFrame(parent)
{
    styleQuestionFrame(this, "PanelTestComplete", 300, 130);
    makeLabel(this, "StaticTextTestCompleted", QStringLiteral("Test Completed."), 16, 12, 270, 22);
    // The pass and fail lines share the same geometry, so setPassed shows one and hides the other
    // and they never overlap on screen.
    StaticTextPass = makeLabel(this, "StaticTextPass", QStringLiteral("All tests were passed."), 16, 40, 270, 22);
    setTextColour(StaticTextPass, QColor(0, 128, 0));
    StaticTextFail = makeLabel(this, "StaticTextFail", QStringLiteral("Failures found."), 16, 40, 270, 22);
    setTextColour(StaticTextFail, QColor(255, 0, 0));
    SpeedButtonTestCompleted = makeSpeedButton(this, "SpeedButtonTestCompleted", QStringLiteral("OK"), 107, 84, 85, 30,
                                               QColor(0, 0, 128), QStyle::SP_DialogOkButton);
    giveKeys(SpeedButtonTestCompleted, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    connect(SpeedButtonTestCompleted, &QToolButton::clicked, this, &CompletionPanel::okClicked);
}

void CompletionPanel::setPassed(bool passed)
{
    StaticTextPass->setVisible(passed);
    StaticTextFail->setVisible(!passed);
}
