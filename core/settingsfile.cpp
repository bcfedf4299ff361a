#include "settingsfile.h"

#include "programfolder.h"
#include "settingsreader.h"
#include "settingswriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    QSaveFile file(m_fileName);
    // Unbuffered: a buffered QSaveFile (Qt 6.4) commits a truncated file when its final flush fails,
    // whereas an unbuffered write reports the short count here and the temporary file is discarded.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray content = serializeSettings(settings);
    if (file.write(content) != content.size())
        return false;
    return file.commit();
}
