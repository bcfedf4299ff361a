#pragma once

#include <QFrame>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QToolButton;

// The test settings screen: the test type with its enabling rule, the memory key, laps and the 22 checks.
class TestSettingsScreen : public QFrame
{
    Q_OBJECT
public:
    explicit TestSettingsScreen(QWidget *parent);

    // The plan a run reads: 0 certification, 1 diagnostics, -1 none chosen.
    int testTypeIndex() const;
    // Positions past the last type choose the last; a negative one clears the choice.
    void setTestTypeIndex(int index);
    bool cabinetKey() const;
    void setCabinetKey(bool checked);
    bool diagnosticTicked(int item) const;
    void setDiagnosticCheck(int item, bool checked);
    QString lapsText() const;

    // The chosen test type takes the keys.
    void takeFocus();

    void RadioGroupTestTypeClick();
    void SpeedButtonCheckClick();
    void SpeedButtonUncheckClick();

signals:
    void backClicked();

private:
    QToolButton *SpeedButtonTestSettingsBack = nullptr;
    QGroupBox *RadioGroupTestType = nullptr;
    QButtonGroup *m_testTypeButtons = nullptr;
    QCheckBox *CheckBoxCabinetMemoryKey = nullptr;
    QLineEdit *EditLaps = nullptr;
    QSpinBox *UpDownLaps = nullptr;
    QLabel *StaticTextTests = nullptr;
    QListWidget *CheckListBoxDiagnosticTests = nullptr;
    QToolButton *SpeedButtonCheck = nullptr;
    QToolButton *SpeedButtonUncheck = nullptr;
};
