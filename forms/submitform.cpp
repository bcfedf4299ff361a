// The log submission screen's controls and its opener.
#include "tformmain.h"

#include "controls.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
// The colour handed to each speed button this file creates.
const QColor Navy(0, 0, 128);
}

void TFormMain::buildSubmitLogFiles()
{
    PanelSubmitLogFiles = makeScreen("PanelSubmitLogFiles", 290);
    // This screen's Back uses the test settings screen's Back handler.
    SpeedButton1 = makeScreenTitle(PanelSubmitLogFiles, "SpeedButton1", "StaticTextSubmitLogFiles",
                                   QStringLiteral("Submit Log Files"));

    StaticText22 = makeLabel(PanelSubmitLogFiles, "StaticText22", QStringLiteral("Add a messge to the submission:"), 16,
                             50, 262, 18);
    EditLogFileMessage = makeEdit(PanelSubmitLogFiles, "EditLogFileMessage", 16, 72, 258, 38);
    SpeedButtonSubmit =
        makeSpeedButton(PanelSubmitLogFiles, "SpeedButtonSubmit", "Submit", 16, 106, 90, 28, Navy, QStyle::SP_ArrowUp);
    StaticText26 = makeLabel(PanelSubmitLogFiles, "StaticText26", QStringLiteral("(Internet connection required)"), 112,
                             112, 170, 18);
    // The connection hint is drawn in a 12-pixel font, smaller than the other labels.
    QFont hint = StaticText26->font();
    hint.setPixelSize(12);
    StaticText26->setFont(hint);
    StaticTextSubmitResult =
        makeLabel(PanelSubmitLogFiles, "StaticTextSubmitResult", QStringLiteral(" "), 16, 144, 262, 40);
    // Wrapping lets a long result use the label's 40-pixel height.
    StaticTextSubmitResult->setWordWrap(true);

    connect(SpeedButtonSubmit, &QToolButton::clicked, this, &TFormMain::SpeedButtonSubmitClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFormMain::SpeedButtonTestSettingsBackClick);
    // SpeedButtonSubmitLogFiles is not created here; connecting it here makes it open this screen.
    connect(SpeedButtonSubmitLogFiles, &QToolButton::clicked, this, &TFormMain::SpeedButtonSubmitLogFilesClick);
}

// The message and result are reset to a single space, so text from an earlier submission is not
// shown again.
void TFormMain::SpeedButtonSubmitLogFilesClick()
{
    closePanel(PanelMainMenu);
    EditLogFileMessage->setText(QStringLiteral(" "));
    StaticTextSubmitResult->setText(QStringLiteral(" "));
    showPanel(PanelSubmitLogFiles);
    PanelSubmitLogFiles->setFocus();
}
