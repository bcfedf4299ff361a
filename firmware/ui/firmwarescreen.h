#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

// The firmware update screen: a HEX file chosen, then programmed into the tester over its bootloader while
// the status line and the progress bar follow.
class FirmwareScreen : public QFrame
{
    Q_OBJECT
public:
    explicit FirmwareScreen(QWidget *parent);

    // Where a tester that cannot be opened is noted.
    void setLogFileName(const QString &logFileName) { m_logFileName = logFileName; }
    // The fields as Back leaves them: no file, no status, Update off.
    void clearEntries();

    void SpeedButtonSelectFirmwareFileClick();
    void SpeedButtonUpdateClick();

signals:
    void backClicked();

private:
    QString m_logFileName;

    QLabel *StaticText20 = nullptr;
    QToolButton *SpeedButtonFirmwarePanelBack = nullptr;
    QToolButton *SpeedButtonSelectFirmwareFile = nullptr;
    QLineEdit *EditFirmwareFile = nullptr;
    QToolButton *SpeedButtonUpdate = nullptr;
    QLabel *ImageUpdateFailed = nullptr;
    QLineEdit *EditFirmwareUpdate = nullptr;
    QProgressBar *ProgressBarFirmware = nullptr;
};
