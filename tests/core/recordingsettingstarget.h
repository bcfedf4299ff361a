/*
 * Records each call the settings loader makes as one line in calls, so a test can compare the
 * whole sequence and its order with an expected list of strings. Most calls go through record,
 * which writes a name and an integer. History calls name their box through a fixed table.
 */
#pragma once

#include "core/settingstarget.h"

#include <QStringList>

// Writes down every call the settings loader makes, in order, as one short line each.
class RecordingSettingsTarget : public SettingsTarget
{
public:
    QStringList calls;

    void setCmu212Entry(bool on) override { record("cmu212", on); }
    void selectModel(int position) override { record("model", position); }
    void addHistoryEntry(HistoryBox box, const QString &text) override
    {
        calls << QStringLiteral("add %1 %2").arg(boxName(box), text);
    }
    void selectHistory(HistoryBox box, int position) override
    {
        calls << QStringLiteral("select %1 %2").arg(boxName(box)).arg(position);
    }
    void setNotes(const QString &first, const QString &second) override
    {
        calls << QStringLiteral("notes %1|%2").arg(first, second);
    }
    void selectTestType(int position) override { record("testtype", position); }
    void setCabinetKey(bool checked) override { record("cabinetkey", checked); }
    void setDiagnosticCheck(int index, bool checked) override
    {
        // checked is converted to int, so checking diagnostic 3 records "diag 3 1".
        calls << QStringLiteral("diag %1 %2").arg(index).arg(int(checked));
    }
    void selectDateFormat(int position) override { record("date", position); }
    void selectTimeFormat(int position) override { record("time", position); }
    void setReportViewTerse(bool terse) override { record("terse", terse); }
    void setReportFolder(const QString &folder) override { calls << QStringLiteral("folder ") + folder; }

private:
    // A bool argument is converted to int here, so setCabinetKey(true) records "cabinetkey 1".
    void record(const char *what, int value) { calls << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(value); }
    static QString boxName(HistoryBox box)
    {
        // The box's integer value indexes this table, so its order must follow the order of
        // HistoryBox.
        static const char *const names[] = {"Manufacturer", "Agency", "Location", "TestedBy"};
        return QLatin1String(names[static_cast<int>(box)]);
    }
};
