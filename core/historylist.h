#pragma once

#include <QStringList>

// The four editable combo boxes that remember what was typed into them.
enum class HistoryBox { Manufacturer, Agency, Location, TestedBy };
constexpr int historyBoxCount = 4;

// A history list as the settings file keeps it: the entries in list order and the selected position
// (-1 for none).
struct HistoryList
{
    int selected = -1;
    QStringList entries;

    bool operator==(const HistoryList &other) const { return selected == other.selected && entries == other.entries; }
};
