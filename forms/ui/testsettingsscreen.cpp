// The test settings screen: test type with its enabling rule, memory key, laps and the 22 checks.
#include "testsettingsscreen.h"

#include "diagnosticchecks.h"
#include "uicontrols/controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

// Builds the controls at fixed positions, fills the list from diagnosticCheckNames, then selects
// certification, which runs the enabling rule once so the check list starts disabled.
TestSettingsScreen::TestSettingsScreen(QWidget *parent) : QFrame(parent)
{
    makeScreenFrame(this, "PanelTestSettings", 264);
    SpeedButtonTestSettingsBack =
        makeScreenTitle(this, "SpeedButtonTestSettingsBack", "StaticTextTestSettings", QStringLiteral("Test Settings"));

    RadioGroupTestType = new QGroupBox(QStringLiteral("Type"), this);
    RadioGroupTestType->setObjectName(QStringLiteral("RadioGroupTestType"));
    RadioGroupTestType->setGeometry(16, 46, 232, 70);
    // Each radio's loop position is its id, so checkedId gives 0 or 1, and -1 with none checked.
    m_testTypeButtons = new QButtonGroup(RadioGroupTestType);
    const char *items[] = {"Certification", "Diagnostics"};
    for (int i = 0; i < 2; ++i) {
        auto *radio = new QRadioButton(QString::fromLatin1(items[i]), RadioGroupTestType);
        radio->setObjectName(QStringLiteral("RadioButton%1").arg(QString::fromLatin1(items[i])));
        radio->setGeometry(12, 20 + i * 22, 200, 20);
        m_testTypeButtons->addButton(radio, i);
    }

    CheckBoxCabinetMemoryKey = new QCheckBox(QStringLiteral("Test Cabinet Memory Key"), this);
    CheckBoxCabinetMemoryKey->setObjectName(QStringLiteral("CheckBoxCabinetMemoryKey"));
    CheckBoxCabinetMemoryKey->setGeometry(16, 122, 232, 22);

    makeLabel(this, "StaticTextLaps", QStringLiteral("Laps"), 16, 152, 40, 20);
    EditLaps = makeEdit(this, "EditLaps", 60, 150, 48, 3);
    // Only up to three digits can be typed, matching the spinner's top of 999; an empty field is
    // allowed as well.
    EditLaps->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), EditLaps));
    EditLaps->setText(QStringLiteral("1"));
    UpDownLaps = new QSpinBox(this);
    UpDownLaps->setObjectName(QStringLiteral("UpDownLaps"));
    UpDownLaps->setRange(1, 999);
    UpDownLaps->setValue(1);
    UpDownLaps->setGeometry(108, 150, 18, 24);
    // The spinner only steps: without focus it leaves the keys to the text field, whose text a run
    // reads through lapsText.
    UpDownLaps->setFocusPolicy(Qt::NoFocus);

    StaticTextTests = makeLabel(this, "StaticTextTests", QStringLiteral("Tests"), 16, 182, 80, 18);
    CheckListBoxDiagnosticTests = new QListWidget(this);
    CheckListBoxDiagnosticTests->setObjectName(QStringLiteral("CheckListBoxDiagnosticTests"));
    // The longer check names take two lines: the screen is too narrow for them, and the list reaches
    // down to the two buttons at the screen's foot instead of scrolling sideways.
    CheckListBoxDiagnosticTests->setGeometry(16, 202, 232, 334);
    CheckListBoxDiagnosticTests->setWordWrap(true);
    CheckListBoxDiagnosticTests->setTextElideMode(Qt::ElideNone);
    CheckListBoxDiagnosticTests->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const QString &name : diagnosticCheckNames()) {
        auto *item = new QListWidgetItem(name, CheckListBoxDiagnosticTests);
        // Without ItemIsUserTristate, each item is only checked or unchecked.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    SpeedButtonCheck =
        makeSpeedButton(this, "SpeedButtonCheck", QString(), 16, 542, 28, 24, QColor(), QStyle::SP_DialogApplyButton);
    SpeedButtonUncheck =
        makeSpeedButton(this, "SpeedButtonUncheck", QString(), 50, 542, 28, 24, QColor(), QStyle::SP_DialogResetButton);

    // StaticTextTests, the list and both tick buttons must already exist, because the enabling
    // rule touches them.
    setTestTypeIndex(0);

    // Alt with the letter, as the screen's fields take plain letters.
    SpeedButtonCheck->setToolTip(QStringLiteral("Tick all"));
    SpeedButtonUncheck->setToolTip(QStringLiteral("Clear all"));
    giveKeys(SpeedButtonTestSettingsBack, {QKeySequence(Qt::Key_Escape)});
    giveKeys(SpeedButtonCheck, {QKeySequence(Qt::ALT | Qt::Key_A)});
    giveKeys(SpeedButtonUncheck, {QKeySequence(Qt::ALT | Qt::Key_N)});
    connect(SpeedButtonTestSettingsBack, &QToolButton::clicked, this, &TestSettingsScreen::backClicked);
    connect(m_testTypeButtons, &QButtonGroup::idClicked, this, &TestSettingsScreen::RadioGroupTestTypeClick);
    connect(SpeedButtonCheck, &QToolButton::clicked, this, &TestSettingsScreen::SpeedButtonCheckClick);
    connect(SpeedButtonUncheck, &QToolButton::clicked, this, &TestSettingsScreen::SpeedButtonUncheckClick);
    // The spinner writes its value into the field; the other direction blocks the spinner's
    // signals so the field is not rewritten while it is being typed in.
    connect(UpDownLaps, &QSpinBox::valueChanged, this,
            [this](int value) { EditLaps->setText(QString::number(value)); });
    connect(EditLaps, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The spinner steps on from what the operator typed, as long as it lies in its range.
        bool ok = false;
        const int value = text.toInt(&ok);
        // Example: typing 0 or clearing the field leaves the spinner at its last value while the
        // field keeps what was typed.
        if (!ok || value < UpDownLaps->minimum() || value > UpDownLaps->maximum())
            return;
        const QSignalBlocker blocker(UpDownLaps);
        UpDownLaps->setValue(value);
    });
}

void TestSettingsScreen::takeFocus()
{
    // Nothing takes focus while no type is chosen.
    if (QAbstractButton *type = m_testTypeButtons->checkedButton())
        type->setFocus();
}

int TestSettingsScreen::testTypeIndex() const
{
    return m_testTypeButtons->checkedId();
}

void TestSettingsScreen::setTestTypeIndex(int index)
{
    // Example: 5 becomes 1, diagnostics, and -3 clears both buttons.
    const int chosen = index > 1 ? 1 : index;
    if (chosen < 0) {
        // An exclusive group will not uncheck its checked button, so exclusivity is lifted while
        // clearing.
        m_testTypeButtons->setExclusive(false);
        for (QAbstractButton *button : m_testTypeButtons->buttons())
            button->setChecked(false);
        m_testTypeButtons->setExclusive(true);
    } else {
        m_testTypeButtons->button(chosen)->setChecked(true);
    }
    // Called directly because setChecked does not emit the group's idClicked signal.
    RadioGroupTestTypeClick();
}

void TestSettingsScreen::RadioGroupTestTypeClick()
{
    // Any value but 0 counts as diagnostics, including -1 with no type chosen: then the check list
    // is enabled and the memory key disabled.
    const bool diagnostics = testTypeIndex() != 0;
    StaticTextTests->setEnabled(diagnostics);
    CheckListBoxDiagnosticTests->setEnabled(diagnostics);
    SpeedButtonCheck->setEnabled(diagnostics);
    SpeedButtonUncheck->setEnabled(diagnostics);
    CheckBoxCabinetMemoryKey->setEnabled(!diagnostics);
}

void TestSettingsScreen::SpeedButtonCheckClick()
{
    for (int i = 0; i < CheckListBoxDiagnosticTests->count(); ++i)
        CheckListBoxDiagnosticTests->item(i)->setCheckState(Qt::Checked);
}

void TestSettingsScreen::SpeedButtonUncheckClick()
{
    for (int i = 0; i < CheckListBoxDiagnosticTests->count(); ++i)
        CheckListBoxDiagnosticTests->item(i)->setCheckState(Qt::Unchecked);
}

bool TestSettingsScreen::cabinetKey() const
{
    return CheckBoxCabinetMemoryKey->isChecked();
}

void TestSettingsScreen::setCabinetKey(bool checked)
{
    CheckBoxCabinetMemoryKey->setChecked(checked);
}

bool TestSettingsScreen::diagnosticTicked(int item) const
{
    // item() gives null for a position outside the list, which reads as not ticked.
    const QListWidgetItem *entry = CheckListBoxDiagnosticTests->item(item);
    return entry && entry->checkState() == Qt::Checked;
}

void TestSettingsScreen::setDiagnosticCheck(int item, bool checked)
{
    CheckListBoxDiagnosticTests->item(item)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QString TestSettingsScreen::lapsText() const
{
    // The field's text as typed, which may be empty or 0 and may differ from the spinner's value.
    return EditLaps->text();
}
