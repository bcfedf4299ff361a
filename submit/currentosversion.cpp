/*
 * Gathers the running system's description inputs from QSysInfo: the kernel release is cut to its
 * leading major and minor numbers, the CPU name is mapped to the architecture codes osDescription
 * knows, and the product type is fixed at workstation.
 */
#include "currentosversion.h"

#include <QRegularExpression>
#include <QSysInfo>

OsVersionInfo currentOsVersionInfo()
{
    OsVersionInfo info;
    info.windows = QSysInfo::kernelType() == QLatin1String("winnt");
    info.prettyName = QSysInfo::prettyProductName();
    kernelMajorMinor(QSysInfo::kernelVersion(), &info.major, &info.minor);
    info.productType = 1;
    info.architecture = architectureCode(QSysInfo::currentCpuArchitecture());
    return info;
}

void kernelMajorMinor(const QString &release, quint32 *major, quint32 *minor)
{
    // Only leading digits count: "5" gives 5 and an empty second capture, which toUInt reads as 0,
    // and a release not starting with a digit gives 0 and 0.
    static const QRegularExpression leading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = leading.match(release);
    *major = match.hasMatch() ? match.captured(1).toUInt() : 0;
    *minor = match.hasMatch() ? match.captured(2).toUInt() : 0;
}

int architectureCode(const QString &machine)
{
    if (machine == QLatin1String("x86_64"))
        return 9;
    if (machine == QLatin1String("i386") || machine == QLatin1String("i686"))
        return 0;
    return -1;
}
