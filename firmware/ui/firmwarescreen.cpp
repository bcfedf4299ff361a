// The firmware update screen: its controls, Select File and Update. The tester is asked into its bootloader,
// then the chosen HEX file is programmed while the status line and the progress bar follow.
#include "firmwarescreen.h"

#include "core/eventlog.h"
#include "core/eventpump.h"
#include "firmware/firmwareoutcome.h"
#include "firmware/firmwareupdate.h"
#include "firmware/scopedfirmwareprogress.h"
#include "tester/testerport.h"
#include "uicontrols/controls.h"
#include "uicontrols/dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

#include <algorithm>

namespace {
const QColor Navy(0, 0, 128);
// "*.hex|*.hex|*.* (All)|*.*" in Qt's form; "*.*" means every file, as it does on the desktop it comes from.
const QString FirmwareFileFilter = QStringLiteral("*.hex (*.hex);;*.* (All) (*)");
constexpr int TesterLineSize = 128;
constexpr int BootloaderReplyEmptyReads = 10;
// The tester's firmware needs this long to hand its line to the bootloader.
constexpr int EnterBootloaderMs = 2000;

// Builds the progress bar text with msLeft rounded up to whole seconds: 3 of 40 done with 61500 ms
// left gives "3 of 40 blocks, 1:02 left". A negative msLeft or a finished count leaves the time
// off.
QString blocksText(int done, int total, qint64 msLeft)
{
    QString text = QStringLiteral("%1 of %2 blocks").arg(done).arg(total);
    if (msLeft < 0 || done == total)
        return text;
    const qint64 seconds = (msLeft + 999) / 1000;
    return text + QStringLiteral(", %1:%2 left").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

// Places the controls at fixed pixel positions; Update starts disabled, and only a chosen file
// turns it on.
FirmwareScreen::FirmwareScreen(QWidget *parent) : QFrame(parent)
{
    makeScreenFrame(this, "PanelFirmwareUpdate", 448);
    SpeedButtonFirmwarePanelBack = makeScreenTitle(this, "SpeedButtonFirmwarePanelBack", "StaticText20",
                                                   QStringLiteral("VEKO Firmware Update"), &StaticText20);

    SpeedButtonSelectFirmwareFile = makeSpeedButton(this, "SpeedButtonSelectFirmwareFile", "Select File", 16, 50, 110,
                                                    28, Navy, QStyle::SP_DirOpenIcon);
    EditFirmwareFile = makeEdit(this, "EditFirmwareFile", 16, 84, 416, 128);
    EditFirmwareFile->setReadOnly(true);
    SpeedButtonUpdate =
        makeSpeedButton(this, "SpeedButtonUpdate", "Update", 16, 118, 110, 28, Navy, QStyle::SP_BrowserReload);
    SpeedButtonUpdate->setEnabled(false);
    ImageUpdateFailed = new QLabel(this);
    ImageUpdateFailed->setObjectName(QStringLiteral("ImageUpdateFailed"));
    ImageUpdateFailed->setGeometry(140, 118, 28, 28);
    ImageUpdateFailed->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(28, 28));
    ImageUpdateFailed->hide();
    EditFirmwareUpdate = makeEdit(this, "EditFirmwareUpdate", 16, 156, 416, 128);
    EditFirmwareUpdate->setReadOnly(true);
    ProgressBarFirmware = new QProgressBar(this);
    ProgressBarFirmware->setObjectName(QStringLiteral("ProgressBarFirmware"));
    ProgressBarFirmware->setGeometry(16, 188, 416, 22);
    // A 0..1 range at 0 shows an empty bar until the first block report sets the real total.
    ProgressBarFirmware->setRange(0, 1);
    ProgressBarFirmware->setValue(0);

    // Escape works as Back, and Alt+S and Alt+U press Select File and Update.
    giveKeys(SpeedButtonFirmwarePanelBack, {QKeySequence(Qt::Key_Escape)});
    giveKeys(SpeedButtonSelectFirmwareFile, {QKeySequence(Qt::ALT | Qt::Key_S)});
    giveKeys(SpeedButtonUpdate, {QKeySequence(Qt::ALT | Qt::Key_U)});
    connect(SpeedButtonSelectFirmwareFile, &QToolButton::clicked, this,
            &FirmwareScreen::SpeedButtonSelectFirmwareFileClick);
    connect(SpeedButtonUpdate, &QToolButton::clicked, this, &FirmwareScreen::SpeedButtonUpdateClick);
    connect(SpeedButtonFirmwarePanelBack, &QToolButton::clicked, this, &FirmwareScreen::backClicked);
}

// The chosen path is dropped as well, so Update waits for a new selection.
void FirmwareScreen::clearEntries()
{
    EditFirmwareUpdate->setText(QStringLiteral(" "));
    EditFirmwareFile->setText(QStringLiteral(" "));
    ImageUpdateFailed->hide();
    SpeedButtonUpdate->setEnabled(false);
}

void FirmwareScreen::SpeedButtonSelectFirmwareFileClick()
{
    const QString file = dialogs().openFileName(window(), FirmwareFileFilter);
    // An empty name means the dialog was cancelled, and the previous file, status and Update state
    // stay as they were.
    if (file.isEmpty())
        return;
    // The field's length limit is for typing; a chosen path cut short would name another file.
    const QString path = QFileInfo(file).absoluteFilePath();
    // The limit is only ever raised, so a later, shorter path still fits.
    EditFirmwareFile->setMaxLength(std::max(EditFirmwareFile->maxLength(), int(path.size())));
    EditFirmwareFile->setText(path);
    SpeedButtonUpdate->setEnabled(true);
    ImageUpdateFailed->hide();
    EditFirmwareUpdate->setText(QStringLiteral(" "));
}

void FirmwareScreen::SpeedButtonUpdateClick()
{
    // The path must contain raz_idu, or the update stops before the tester is touched. Update
    // stays enabled, and Back and Select File are made available.
    if (!EditFirmwareFile->text().contains(QStringLiteral("raz_idu"))) {
        ImageUpdateFailed->show();
        EditFirmwareUpdate->setText(QStringLiteral("Invalid file name!"));
        SpeedButtonFirmwarePanelBack->setEnabled(true);
        SpeedButtonSelectFirmwareFile->setEnabled(true);
        return;
    }
    // Talking to the tester pumps window messages: a second press or a Back must not start over
    // underneath this update.
    SpeedButtonUpdate->setEnabled(false);
    SpeedButtonFirmwarePanelBack->setEnabled(false);
    SpeedButtonSelectFirmwareFile->setEnabled(false);
    EditFirmwareUpdate->setText(QStringLiteral("Calling the VEKO ....."));

    // A result of 0 means the port opened; the >9999 command is sent and one reply line is read
    // and dropped. The port is closed in both branches.
    if (OpenTesterPort() == 0) {
        WriteTesterText(">9999\n");
        char line[TesterLineSize];
        ReadTesterLine(line, TesterLineSize, BootloaderReplyEmptyReads);
        CloseTesterPort();
    } else {
        CloseTesterPort();
        EventLog(m_logFileName).append(QByteArrayLiteral("Could not open USB on firmware update\r\n"));
    }
    // The wait happens whether or not the port opened.
    eventPump().sleep(EnterBootloaderMs);

    // encodeName gives the path in the local file system encoding for the C-string updater.
    const QByteArray fileName = QFile::encodeName(EditFirmwareFile->text());
    ImageUpdateFailed->hide();
    ProgressBarFirmware->setRange(0, 1);
    ProgressBarFirmware->setValue(0);
    // resetFormat drops the blocks text of an earlier run, and processEvents shows the reset bar
    // before the update blocks.
    ProgressBarFirmware->resetFormat();
    eventPump().processEvents();

    FirmwareProgress progress;
    // Status texts are Latin-1 C strings; repaintNow forces the edit to redraw at once instead of
    // at the next event pass.
    progress.status = [this](const char *text, bool repaintNow) {
        EditFirmwareUpdate->setText(QString::fromLatin1(text));
        if (repaintNow)
            EditFirmwareUpdate->repaint();
    };
    // Each report sets the range again, so the total may change between reports.
    progress.blocks = [this](int done, int total, qint64 msLeft) {
        ProgressBarFirmware->setRange(0, total);
        ProgressBarFirmware->setValue(done);
        ProgressBarFirmware->setFormat(blocksText(done, total, msLeft));
    };
    int result = 0;
    {
        // The braces end the receiver's installation before result is used, so no report reaches
        // progress after UpdateFirmwareFromFile returns.
        const ScopedFirmwareProgress reporting(&progress);
        result = UpdateFirmwareFromFile(fileName.constData());
    }

    // firmwareOutcome decides the final text, the failure icon and whether Update may be pressed
    // again; Back and Select File are always enabled again.
    const FirmwareOutcome outcome = firmwareOutcome(result);
    EditFirmwareUpdate->setText(QString::fromLatin1(outcome.text));
    ImageUpdateFailed->setVisible(outcome.failed);
    SpeedButtonUpdate->setEnabled(outcome.updateEnabled);
    SpeedButtonFirmwarePanelBack->setEnabled(true);
    SpeedButtonSelectFirmwareFile->setEnabled(true);
}
