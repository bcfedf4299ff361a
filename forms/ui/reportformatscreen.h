#pragma once

#include <QFrame>

class QComboBox;
class QLineEdit;
class QToolButton;

// The report format screen: the date and time pictures and the folder for saved reports.
class ReportFormatScreen : public QFrame
{
    Q_OBJECT
public:
    explicit ReportFormatScreen(QWidget *parent);

    int dateFormatIndex() const;
    int timeFormatIndex() const;
    // A position outside the list selects nothing.
    void selectDateFormat(int position);
    void selectTimeFormat(int position);
    // The folder as chosen, empty until one is.
    QString chosenFolder() const;
    void setReportFolder(const QString &folder);
    // Where the save dialogs start: the chosen folder, or while none is chosen the default report folder.
    QString reportFolder() const;

    void takeFocus();

    void SpeedButtonChooseDirClick();
    void SpeedButtonUseDefaultClick();

signals:
    void backClicked();

private:
    QToolButton *SpeedButtonReportFormatBack = nullptr;
    QComboBox *ComboBoxDateFormat = nullptr;
    QComboBox *ComboBoxTimeFormat = nullptr;
    QLineEdit *EditTestReportDir = nullptr;
    QToolButton *SpeedButtonUseDefault = nullptr;
    QToolButton *SpeedButtonChooseDir = nullptr;
};
