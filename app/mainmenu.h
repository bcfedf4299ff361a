#pragma once

#include <QFrame>

class QToolButton;

// The main menu: Close, and one button per screen (the manual opens a document instead). The window opens
// what is chosen.
class MainMenu : public QFrame
{
    Q_OBJECT
public:
    explicit MainMenu(QWidget *parent);

signals:
    void closeClicked();
    void cmuInfoClicked();
    void testSettingsClicked();
    void reportFormatClicked();
    void vekoInfoClicked();
    void manualClicked();
    void submitLogFilesClicked();
    void firmwareUpdateClicked();
    void aboutClicked();
    void testHistoryClicked();

private:
    QToolButton *SpeedButtonMainMenuClose = nullptr;
    QToolButton *SpeedButtonCMUInfo = nullptr;
    QToolButton *SpeedButtonTestSettings = nullptr;
    QToolButton *SpeedButtonReportFormat = nullptr;
    QToolButton *SpeedButtonVEKOInfo = nullptr;
    QToolButton *SpeedButtonManual = nullptr;
    QToolButton *SpeedButtonSubmitLogFiles = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *SpeedButtonAbout = nullptr;
    QToolButton *SpeedButtonTestHistory = nullptr;
};
