// The log submission screen's Submit: the program's files, the message and the OS description go to the
// maker's support endpoint.
#include "tformmain.h"

#include "currentosversion.h"
#include "httpuploader.h"
#include "logsubmission.h"
#include "osdescription.h"
#include "programfolder.h"

#include <QLabel>
#include <QLineEdit>

void TFormMain::SpeedButtonSubmitClick()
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

void TFormMain::setHttpUploader(std::unique_ptr<HttpUploader> uploader)
{
    m_uploader = std::move(uploader);
}
