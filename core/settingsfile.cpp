/*
 * Reads and writes the settings file through the parser in settingsreader.cpp and the serializer.
 * Before saving, the old file gets a parser pass into a target that drops everything; a file that
 * fails that pass is copied aside before it is replaced.
 */
#include "settingsfile.h"

#include "eventlog.h"
#include "filereplacement.h"
#include "programfolder.h"
#include "settingsreader.h"
#include "settingswriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Loads a file only to learn whether it is sound.
class IgnoringTarget : public SettingsTarget
{
public:
    // Every call is dropped, so applySettings only reports whether the content parses.
    void setCmu212Entry(bool) override {}
    void selectModel(int) override {}
    void addHistoryEntry(HistoryBox, const QString &) override {}
    void selectHistory(HistoryBox, int) override {}
    void setNotes(const QString &, const QString &) override {}
    void selectTestType(int) override {}
    void setCabinetKey(bool) override {}
    void setDiagnosticCheck(int, bool) override {}
    void selectDateFormat(int) override {}
    void selectTimeFormat(int) override {}
    void setReportViewTerse(bool) override {}
    void setReportFolder(const QString &) override {}
};
} // namespace

QString SettingsFile::defaultFileName()
{
    return programFolder() + QStringLiteral("settings.txt");
}

QString SettingsFile::defaultReportFolder()
{
    return programFolder() + QStringLiteral("testreports") + QDir::separator();
}

SettingsFile::SettingsFile(const QString &fileName, const QString &reportFolder)
    : m_fileName(fileName), m_reportFolder(reportFolder)
{}

SettingsLoadResult SettingsFile::load(SettingsTarget &target) const
{
    // A missing file is told apart before opening so the caller can stay silent; an open or read
    // error is Failed.
    if (!QFileInfo::exists(m_fileName))
        return SettingsLoadResult::Missing;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return SettingsLoadResult::Failed;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return SettingsLoadResult::Failed;
    return applySettings(content, m_reportFolder, target) ? SettingsLoadResult::Loaded : SettingsLoadResult::Failed;
}

QString SettingsFile::beside(const QString &name) const
{
    // Cuts the file name off the path and appends name: "/data/settings.txt" with "log.txt" gives
    // "/data/log.txt".
    return m_fileName.left(m_fileName.size() - QFileInfo(m_fileName).fileName().size()) + name;
}

QString SettingsFile::damagedFileName() const
{
    return beside(QStringLiteral("settings_damaged.txt"));
}

bool SettingsFile::keepIfDamaged() const
{
    QFile file(m_fileName);
    // An old file that does not exist or cannot be read is not copied, and saving goes on.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray content = file.readAll();
    IgnoringTarget target;
    // The default report folder plays no part in whether the file parses, so an empty one is
    // passed.
    if (file.error() != QFileDevice::NoError || applySettings(content, QString(), target))
        return true;
    if (!replaceFile(damagedFileName(), content))
        return false;
    EventLog(beside(QStringLiteral("log.txt"))).append("Damaged user settings kept as %s\r\n\r\n", {damagedFileName()});
    return true;
}

bool SettingsFile::save(const SettingsSnapshot &settings) const
{
    return keepIfDamaged() && replaceFile(m_fileName, serializeSettings(settings));
}
