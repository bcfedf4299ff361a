#pragma once

#include "historylist.h"

#include <QString>
#include <QStringList>

// What loading the settings file does to the window, one call per value in file order, so that a file
// that fails half-way keeps what was applied before the failure. The window implements it on its
// controls. Positions come as written in the file: a position outside a list selects nothing (the
// implementation clears the selection), and no call ever reports an error back.
class SettingsTarget
{
public:
    virtual ~SettingsTarget() = default;

    // true: "CMU-212" becomes the third entry of the model list; false: only the two standard models.
    // Always called before selectModel().
    virtual void setCmu212Entry(bool on) = 0;
    virtual void selectModel(int position) = 0;
    // The manufacturer box inserts at its sorted place, the others append; no trimming, limit or
    // duplicate test. All entries of a box come before its selectHistory().
    virtual void addHistoryEntry(HistoryBox box, const QString &text) = 0;
    // All entries of a box in file order, in one call, so that a long history loads in linear time; by
    // default one addHistoryEntry() each.
    virtual void addHistoryEntries(HistoryBox box, const QStringList &texts)
    {
        for (const QString &text : texts)
            addHistoryEntry(box, text);
    }
    virtual void selectHistory(HistoryBox box, int position) = 0;
    virtual void setNotes(const QString &first, const QString &second) = 0;
    // -1 none, 0 "Certification", 1 "Diagnostics"; runs the enabling rule as an operator's choice would.
    virtual void selectTestType(int position) = 0;
    virtual void setCabinetKey(bool checked) = 0;
    // index 0-21
    virtual void setDiagnosticCheck(int index, bool checked) = 0;
    virtual void selectDateFormat(int position) = 0;
    virtual void selectTimeFormat(int position) = 0;
    // Sets the toggle and its caption ("Terse" down, "Verbose" up) without running its click handler;
    // the toggle stays disabled.
    virtual void setReportViewTerse(bool terse) = 0;
    virtual void setReportFolder(const QString &folder) = 0;
};
