#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The tester information screen: asks the tester for its serial number, firmware version and calibration date,
// and warns when the calibration is overdue.
class TesterInfoScreen : public QFrame
{
    Q_OBJECT
public:
    explicit TesterInfoScreen(QWidget *parent);

    // Where a failed query is noted.
    void setLogFileName(const QString &logFileName) { m_logFileName = logFileName; }
    // The screen as its opener shows it: no answer yet, no warning.
    void clearAnswers();

    void SpeedButtonCallVEKOClick();

signals:
    void backClicked();

private:
    QString m_logFileName;

    QToolButton *SpeedButton3 = nullptr;
    QLabel *StaticTextVEKOInfo = nullptr;
    QToolButton *SpeedButtonCallVEKO = nullptr;
    QPlainTextEdit *MemoVEKOresponse = nullptr;
    QLineEdit *EditVEKOSerialNumber = nullptr;
    QLineEdit *EditVEKOFirmwareVer = nullptr;
    QLineEdit *EditVEKOLastCalibration = nullptr;
    QLabel *ImageCalibrationWarning = nullptr;
    QLabel *StaticTextCalibrationWarning = nullptr;
};
