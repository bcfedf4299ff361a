#pragma once

#include "settingssnapshot.h"
#include "settingstarget.h"

#include <QString>

enum class SettingsLoadResult {
    Loaded,
    Missing, // no file: silent, every control keeps its designed default
    Failed   // the caller shows "Can't read user settings"; what was applied before the failure stays
};

// "settings.txt" in the program folder: read once while the window is created, written whole once when
// it closes outside a run.
class SettingsFile
{
public:
    // program folder + "settings.txt"
    static QString defaultFileName();
    // program folder + "testreports" + separator; the report folder when the file names none.
    static QString defaultReportFolder();

    explicit SettingsFile(const QString &fileName = defaultFileName(),
                          const QString &reportFolder = defaultReportFolder());

    QString fileName() const { return m_fileName; }

    SettingsLoadResult load(SettingsTarget &target) const;

    // Writes a temporary file beside the old one and renames it over it, so the old file stays whole
    // until the new one is complete. false: the caller shows "Can't save user settings"; the previous
    // file is untouched. An old file that does not load (the rewrite would lose every section after the
    // damage) is first kept whole as damagedFileName(), replacing an older copy, and "log.txt" beside it
    // says so; when that copy cannot be written, nothing is rewritten.
    bool save(const SettingsSnapshot &settings) const;

    // "settings_damaged.txt" beside the settings file.
    QString damagedFileName() const;

private:
    QString beside(const QString &name) const;
    bool keepIfDamaged() const;

    QString m_fileName;
    QString m_reportFolder;
};
