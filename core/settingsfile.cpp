#include "settingsfile.h"

#include "filereplacement.h"
#include "programfolder.h"
#include "settingsreader.h"
#include "settingswriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString SettingsFile::defaultFileName() { return programFolder() + QStringLiteral("settings.txt"); }

QString SettingsFile::defaultReportFolder()
{
    return programFolder() + QStringLiteral("testreports") + QDir::separator();
}

SettingsFile::SettingsFile(const QString &fileName, const QString &reportFolder)
    : m_fileName(fileName), m_reportFolder(reportFolder)
{
}

SettingsLoadResult SettingsFile::load(SettingsTarget &target) const
{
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

bool SettingsFile::save(const SettingsSnapshot &settings) const
{
    return replaceFile(m_fileName, serializeSettings(settings));
}
