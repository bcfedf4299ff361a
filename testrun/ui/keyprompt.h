#pragma once

#include <QFrame>

class QToolButton;

// Asks for the cabinet memory key in the middle of a run; the run polls whether its OK was clicked.
class KeyPrompt : public QFrame
{
    Q_OBJECT
public:
    explicit KeyPrompt(QWidget *parent);

    // Forgets an earlier OK, as the prompt is shown again.
    void arm();
    bool keyInserted() const { return m_inserted; }
    void SpeedButtonCabinetMemoryKeyInsertedClick();

private:
    QToolButton *SpeedButtonCabinetMemoryKeyInserted = nullptr;
    bool m_inserted = false;
};
