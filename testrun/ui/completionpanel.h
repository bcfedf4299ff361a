#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

// Says a run is complete and whether every check passed; its OK (Return or Enter) hands the window back.
class CompletionPanel : public QFrame
{
    Q_OBJECT
public:
    explicit CompletionPanel(QWidget *parent);

    void setPassed(bool passed);

signals:
    void okClicked();

private:
    QLabel *StaticTextPass = nullptr;
    QLabel *StaticTextFail = nullptr;
    QToolButton *SpeedButtonTestCompleted = nullptr;
};
