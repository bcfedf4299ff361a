// The log submission screen: its controls and Submit, which sends the program's files, the message and the
// OS description to the maker's support endpoint.
#include "submitscreen.h"

#include "core/programfolder.h"
#include "submit/currentosversion.h"
#include "submit/httpuploader.h"
#include "submit/logsubmission.h"
#include "submit/osdescription.h"
#include "uicontrols/controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
const QColor Navy(0, 0, 128);
}

SubmitScreen::SubmitScreen(QWidget *parent) : QFrame(parent), m_uploader(std::make_unique<HttpUploader>())
{
    makeScreenFrame(this, "PanelSubmitLogFiles", 290);
    SpeedButton1 =
        makeScreenTitle(this, "SpeedButton1", "StaticTextSubmitLogFiles", QStringLiteral("Submit Log Files"));

    StaticText22 = makeLabel(this, "StaticText22", QStringLiteral("Add a messge to the submission:"), 16, 50, 262, 18);
    EditLogFileMessage = makeEdit(this, "EditLogFileMessage", 16, 72, 258, 38);
    SpeedButtonSubmit = makeSpeedButton(this, "SpeedButtonSubmit", "Submit", 16, 106, 90, 28, Navy, QStyle::SP_ArrowUp);
    StaticText26 = makeLabel(this, "StaticText26", QStringLiteral("(Internet connection required)"), 112, 112, 170, 18);
    QFont hint = StaticText26->font();
    hint.setPixelSize(12);
    StaticText26->setFont(hint);
    StaticTextSubmitResult = makeLabel(this, "StaticTextSubmitResult", QStringLiteral(" "), 16, 144, 262, 40);
    StaticTextSubmitResult->setWordWrap(true);

    giveKeys(SpeedButton1, {QKeySequence(Qt::Key_Escape)});
    // Alt with the letter, as the message edit takes plain letters.
    giveKeys(SpeedButtonSubmit, {QKeySequence(Qt::ALT | Qt::Key_S)});
    connect(SpeedButtonSubmit, &QToolButton::clicked, this, &SubmitScreen::SpeedButtonSubmitClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &SubmitScreen::backClicked);
}

SubmitScreen::~SubmitScreen() = default;

void SubmitScreen::clearEntries()
{
    EditLogFileMessage->setText(QStringLiteral(" "));
    StaticTextSubmitResult->setText(QStringLiteral(" "));
}

void SubmitScreen::SpeedButtonSubmitClick()
{
    // The upload pumps window messages while it waits, so a second press arrives here meanwhile.
    if (m_uploader->isBusy())
        return;
    StaticTextSubmitResult->setText(QStringLiteral(" "));
    const UploadRequest request =
        logSubmissionRequest(programFolder(), EditLogFileMessage->text(), osDescription(currentOsVersionInfo()));
    // Large files take a while to zip and send; the result line follows them until the outcome replaces it.
    m_uploader->setProgressHandler([this](const UploadProgress &progress) {
        StaticTextSubmitResult->setText(progress.stage == UploadProgress::Zipping
                                            ? QStringLiteral("Zipping %1: %2%").arg(progress.file).arg(progress.percent)
                                            : QStringLiteral("Sending: %1%").arg(progress.percent));
    });
    if (m_uploader->HttpUpload(request)) {
        StaticTextSubmitResult->setText(QStringLiteral("Log files were submitted."));
        return;
    }
    StaticTextSubmitResult->setText(QStringLiteral("Submit failed. Error: ") +
                                    QString::number(m_uploader->LastHttpErrorNo()));
}

void SubmitScreen::setHttpUploader(std::unique_ptr<HttpUploader> uploader)
{
    m_uploader = std::move(uploader);
}
