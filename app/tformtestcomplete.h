#pragma once

#include <QDialog>

class QPushButton;

// The small yellow power-down dialog shown modally at the end of a run. It has no behaviour of its own:
// its OK button closes it with the OK result.
class TFormTestComplete : public QDialog
{
    Q_OBJECT
public:
    explicit TFormTestComplete(QWidget *parent = nullptr);

    QPushButton *BitBtnKillPower = nullptr;
};
