#pragma once

#include "historylist.h"

#include <QString>

#include <array>

// Everything the settings file keeps, read from the window's controls when it closes. A default-made
// snapshot holds the designed defaults of the controls.
struct SettingsSnapshot
{
    static constexpr int diagnosticCount = 22;

    int model = -1; // 0 "CMU2212-LV", 1 "CMU2212-HV", 2 "CMU-212", -1 none
    std::array<HistoryList, historyBoxCount> histories;
    QString notes1;
    QString notes2;
    int testType = 0; // 0 "Certification", 1 "Diagnostics"
    bool cabinetKey = false;
    std::array<bool, diagnosticCount> diagnostics{};
    int dateFormat = 1; // 0 "DD MMM YYYY", 1 "MMM DD YYYY"
    int timeFormat = 0; // 0 "12 hour AM/PM", 1 "24 hour"
    bool reportViewTerse = false;
    bool cmu212Entry = false; // the model list holds "CMU-212"
    QString reportFolder;

    HistoryList &history(HistoryBox box) { return histories[static_cast<int>(box)]; }
    const HistoryList &history(HistoryBox box) const { return histories[static_cast<int>(box)]; }

    bool operator==(const SettingsSnapshot &other) const
    {
        return model == other.model && histories == other.histories && notes1 == other.notes1 &&
               notes2 == other.notes2 && testType == other.testType && cabinetKey == other.cabinetKey &&
               diagnostics == other.diagnostics && dateFormat == other.dateFormat && timeFormat == other.timeFormat &&
               reportViewTerse == other.reportViewTerse && cmu212Entry == other.cmu212Entry &&
               reportFolder == other.reportFolder;
    }
};
