/*
 * Moves settings-file values to and from the main window's controls. snapshot reads every control
 * on the CMU info, test settings and report format screens, plus the report view toggle, into one
 * SettingsSnapshot for saving. The overridden setters are the loading side: each hands one value
 * to the screen that owns the control. Only a reference to the window is held, and every call goes
 * straight through it.
 */
#include "windowsettings.h"

#include "forms/ui/cmuinfoscreen.h"
#include "forms/ui/reportformatscreen.h"
#include "forms/ui/testsettingsscreen.h"
#include "tformmain.h"

SettingsSnapshot WindowSettings::snapshot() const
{
    const CmuInfoScreen &cmu = m_window.cmuInfo();
    const TestSettingsScreen &test = m_window.testSettings();
    const ReportFormatScreen &format = m_window.reportFormat();
    SettingsSnapshot s;
    s.model = cmu.modelIndex();
    // Each of the four history boxes keeps its whole list and its selected position.
    for (HistoryBox box : {HistoryBox::Manufacturer, HistoryBox::Agency, HistoryBox::Location, HistoryBox::TestedBy}) {
        s.history(box).entries = cmu.historyEntries(box);
        s.history(box).selected = cmu.selectedHistory(box);
    }
    s.notes1 = cmu.notes1();
    s.notes2 = cmu.notes2();
    s.testType = test.testTypeIndex();
    s.cabinetKey = test.cabinetKey();
    // Reads as many diagnostic ticks as SettingsSnapshot::diagnosticCount names.
    for (int i = 0; i < SettingsSnapshot::diagnosticCount; ++i)
        s.diagnostics[i] = test.diagnosticTicked(i);
    s.dateFormat = format.dateFormatIndex();
    s.timeFormat = format.timeFormatIndex();
    // Reads the toggle's checked state, not its caption.
    s.reportViewTerse = m_window.reportViewTerse();
    s.cmu212Entry = cmu.hasCmu212Entry();
    s.reportFolder = format.chosenFolder();
    return s;
}

// Only true is applied, so loading a false value leaves the current entry as it is.
void WindowSettings::setCmu212Entry(bool on)
{
    if (on)
        m_window.cmuInfo().setCmu212Entry(true);
}

void WindowSettings::selectModel(int position)
{
    m_window.cmuInfo().selectModel(position);
}

void WindowSettings::addHistoryEntry(HistoryBox box, const QString &text)
{
    m_window.cmuInfo().addHistoryEntry(box, text);
}

void WindowSettings::addHistoryEntries(HistoryBox box, const QStringList &texts)
{
    m_window.cmuInfo().addHistoryEntries(box, texts);
}

void WindowSettings::selectHistory(HistoryBox box, int position)
{
    m_window.cmuInfo().selectHistory(box, position);
}

void WindowSettings::setNotes(const QString &first, const QString &second)
{
    m_window.cmuInfo().setNotes(first, second);
}

void WindowSettings::selectTestType(int position)
{
    m_window.testSettings().setTestTypeIndex(position);
}

void WindowSettings::setCabinetKey(bool checked)
{
    m_window.testSettings().setCabinetKey(checked);
}

void WindowSettings::setDiagnosticCheck(int index, bool checked)
{
    m_window.testSettings().setDiagnosticCheck(index, checked);
}

void WindowSettings::selectDateFormat(int position)
{
    m_window.reportFormat().selectDateFormat(position);
}

void WindowSettings::selectTimeFormat(int position)
{
    m_window.reportFormat().selectTimeFormat(position);
}

// Goes through the window, which sets the checked state and caption together with signals blocked,
// so the reports are not reshown.
void WindowSettings::setReportViewTerse(bool terse)
{
    m_window.setReportViewTerse(terse);
}

void WindowSettings::setReportFolder(const QString &folder)
{
    m_window.reportFormat().setReportFolder(folder);
}
