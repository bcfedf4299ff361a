/*
 * Builds the run's inputs as the window's entry screens would hold them. A SnapshotTarget receives
 * the settings file's load calls into a SettingsSnapshot, and runSetup then takes each field from
 * the command line when it was given and from the snapshot otherwise. A history box contributes
 * its selected entry, which is empty when nothing is selected.
 */
#include "runsetup.h"

#include "core/eventlog.h"
#include "core/programversion.h"
#include "core/settingsfile.h"
#include "runoptions.h"
#include "testrun/checkselection.h"

namespace {
// The settings as the window's controls take them: the manufacturer list sorted as its box inserts, a
// position outside a list selecting nothing.
class SnapshotTarget : public SettingsTarget
{
public:
    SettingsSnapshot settings;

    void setCmu212Entry(bool on) override { settings.cmu212Entry = on; }
    void selectModel(int position) override { settings.model = position; }
    void addHistoryEntry(HistoryBox box, const QString &text) override
    {
        QStringList &entries = settings.history(box).entries;
        if (box != HistoryBox::Manufacturer) {
            entries << text;
            return;
        }
        // A manufacturer goes after every entry that compares equal or less ignoring case, so
        // "beta" then "Alpha" end as [Alpha, beta], and a repeated name goes after its equal.
        qsizetype position = 0;
        while (position < entries.size() && QString::compare(entries.at(position), text, Qt::CaseInsensitive) <= 0)
            ++position;
        entries.insert(position, text);
    }
    void selectHistory(HistoryBox box, int position) override
    {
        HistoryList &list = settings.history(box);
        // A position outside the list, such as -1 or one past the end, stores -1, which
        // selectedEntry turns into an empty string through value().
        list.selected = position >= 0 && position < list.entries.size() ? position : -1;
    }
    void setNotes(const QString &first, const QString &second) override
    {
        settings.notes1 = first;
        settings.notes2 = second;
    }
    void selectTestType(int position) override { settings.testType = position; }
    void setCabinetKey(bool checked) override { settings.cabinetKey = checked; }
    void setDiagnosticCheck(int index, bool checked) override { settings.diagnostics[index] = checked; }
    void selectDateFormat(int position) override { settings.dateFormat = position; }
    void selectTimeFormat(int position) override { settings.timeFormat = position; }
    void setReportViewTerse(bool terse) override { settings.reportViewTerse = terse; }
    void setReportFolder(const QString &folder) override { settings.reportFolder = folder; }
};

QString selectedEntry(const SettingsSnapshot &settings, HistoryBox box)
{
    const HistoryList &list = settings.history(box);
    return list.entries.value(list.selected);
}
} // namespace

RunSetup runSetup(const RunOptions &options, bool *settingsError)
{
    SnapshotTarget target;
    *settingsError = SettingsFile().load(target) == SettingsLoadResult::Failed;
    const SettingsSnapshot &s = target.settings;

    RunSetup setup;
    RunInputs &in = setup.inputs;
    in.model = options.model;
    // Index 1 is Diagnostics and 0 is Certification; the settings' test type is not read here,
    // only whether --diagnostics was given.
    in.testTypeIndex = options.diagnostics ? 1 : 0;
    in.diagnosticsTicked = QList<bool>(SettingsSnapshot::diagnosticCount, false);
    for (int check : options.diagnostics.value_or(QList<int>()))
        in.diagnosticsTicked[check - FirstCheck] = true;
    // Either source can turn the key test on, so the command line cannot switch off a ticked
    // setting.
    in.memoryKeyOption = options.cabinetKey || s.cabinetKey;
    in.dateFormatIndex = s.dateFormat;
    in.timeFormatIndex = s.timeFormat;
    in.logFileName = EventLog::defaultFileName();
    setup.lapsText = options.laps;
    setup.reportFolder = s.reportFolder.isEmpty() ? SettingsFile::defaultReportFolder() : s.reportFolder;

    RunHeader &h = in.header;
    h.certification = in.testTypeIndex == 0;
    h.model = options.model;
    h.serialNumber = options.serialNumber;
    h.manufacturer = options.manufacturer.value_or(selectedEntry(s, HistoryBox::Manufacturer));
    h.agency = options.agency.value_or(selectedEntry(s, HistoryBox::Agency));
    h.location = options.location.value_or(selectedEntry(s, HistoryBox::Location));
    h.testedBy = options.testedBy.value_or(selectedEntry(s, HistoryBox::TestedBy));
    h.notes1 = options.notes1.value_or(s.notes1);
    h.notes2 = options.notes2.value_or(s.notes2);
    h.softwareVersion = programVersionCaption();
    return setup;
}
