/*
 * Declares the adapter from the SettingsTarget interface to the main window. snapshot serves
 * saving, and one override per setting serves loading.
 */
#pragma once

#include "core/settingssnapshot.h"
#include "core/settingstarget.h"

class TFormMain;

// Binds the settings file to the window's controls: loading applies values to them, saving reads them.
class WindowSettings : public SettingsTarget
{
public:
    // Keeps a reference to the window, so the window must outlive this object.
    explicit WindowSettings(TFormMain &window) : m_window(window) {}

    SettingsSnapshot snapshot() const;

    void setCmu212Entry(bool on) override;
    void selectModel(int position) override;
    void addHistoryEntry(HistoryBox box, const QString &text) override;
    void addHistoryEntries(HistoryBox box, const QStringList &texts) override;
    void selectHistory(HistoryBox box, int position) override;
    void setNotes(const QString &first, const QString &second) override;
    void selectTestType(int position) override;
    void setCabinetKey(bool checked) override;
    void setDiagnosticCheck(int index, bool checked) override;
    void selectDateFormat(int position) override;
    void selectTimeFormat(int position) override;
    void setReportViewTerse(bool terse) override;
    void setReportFolder(const QString &folder) override;

private:
    // Not owned. Every read and write goes through the window's screen accessors.
    TFormMain &m_window;
};
