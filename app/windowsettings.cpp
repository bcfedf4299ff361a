#include "windowsettings.h"

#include "historybox.h"
#include "historyrule.h"
#include "tformmain.h"
#include "typinglimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>

namespace {
QComboBox *boxOf(const TFormMain &window, HistoryBox box)
{
    switch (box) {
    case HistoryBox::Manufacturer:
        return window.ComboBoxManufacturer;
    case HistoryBox::Agency:
        return window.ComboBoxAgency;
    case HistoryBox::Location:
        return window.ComboBoxLocation;
    case HistoryBox::TestedBy:
        return window.ComboBoxTestedBy;
    }
    return window.ComboBoxManufacturer;
}

// A position outside the list selects nothing.
void selectPosition(QComboBox *box, int position)
{
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}
} // namespace

SettingsSnapshot WindowSettings::snapshot() const
{
    SettingsSnapshot s;
    s.model = m_window.ComboBoxModel->currentIndex();
    for (HistoryBox box : {HistoryBox::Manufacturer, HistoryBox::Agency, HistoryBox::Location, HistoryBox::TestedBy}) {
        const QComboBox *combo = boxOf(m_window, box);
        s.history(box).entries = historyEntries(combo);
        s.history(box).selected = selectedHistoryEntry(combo);
    }
    s.notes1 = m_window.EditNotes1->text();
    s.notes2 = m_window.EditNotes2->text();
    s.testType = m_window.testTypeIndex();
    s.cabinetKey = m_window.CheckBoxCabinetMemoryKey->isChecked();
    for (int i = 0; i < SettingsSnapshot::diagnosticCount; ++i)
        s.diagnostics[i] = m_window.CheckListBoxDiagnosticTests->item(i)->checkState() == Qt::Checked;
    s.dateFormat = m_window.ComboBoxDateFormat->currentIndex();
    s.timeFormat = m_window.ComboBoxTimeFormat->currentIndex();
    s.reportViewTerse = m_window.SpeedButtonReportView->isChecked();
    s.cmu212Entry = m_window.ComboBoxModel->count() > 2;
    s.reportFolder = m_window.EditTestReportDir->text();
    return s;
}

void WindowSettings::setCmu212Entry(bool on)
{
    if (on && m_window.ComboBoxModel->count() == 2)
        m_window.ComboBoxModel->addItem(QStringLiteral("CMU-212"));
}

void WindowSettings::selectModel(int position)
{
    selectPosition(m_window.ComboBoxModel, position);
}

void WindowSettings::addHistoryEntry(HistoryBox box, const QString &text)
{
    QComboBox *combo = boxOf(m_window, box);
    const QStringList entries = historyEntries(combo);
    const int position = box == HistoryBox::Manufacturer ? sortedInsertPosition(entries, text) : entries.size();
    insertHistoryEntry(combo, position, text);
}

void WindowSettings::addHistoryEntries(HistoryBox box, const QStringList &texts)
{
    appendHistoryEntries(boxOf(m_window, box), texts, box == HistoryBox::Manufacturer);
}

void WindowSettings::selectHistory(HistoryBox box, int position)
{
    selectPosition(boxOf(m_window, box), position);
}

void WindowSettings::setNotes(const QString &first, const QString &second)
{
    setTextWhole(m_window.EditNotes1, first);
    setTextWhole(m_window.EditNotes2, second);
}

void WindowSettings::selectTestType(int position)
{
    m_window.setTestTypeIndex(position);
}

void WindowSettings::setCabinetKey(bool checked)
{
    m_window.CheckBoxCabinetMemoryKey->setChecked(checked);
}

void WindowSettings::setDiagnosticCheck(int index, bool checked)
{
    m_window.CheckListBoxDiagnosticTests->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void WindowSettings::selectDateFormat(int position)
{
    selectPosition(m_window.ComboBoxDateFormat, position);
}

void WindowSettings::selectTimeFormat(int position)
{
    selectPosition(m_window.ComboBoxTimeFormat, position);
}

void WindowSettings::setReportViewTerse(bool terse)
{
    const QSignalBlocker blocker(m_window.SpeedButtonReportView);
    m_window.SpeedButtonReportView->setChecked(terse);
    m_window.SpeedButtonReportView->setText(terse ? QStringLiteral("Terse") : QStringLiteral("Verbose"));
}

void WindowSettings::setReportFolder(const QString &folder)
{
    m_window.EditTestReportDir->setText(folder);
}
