/*
 * Builds the OSType text as major.minor, a product word, an architecture word and a system name in
 * parentheses, e.g. 6.1, Workstation, x64 and Windows 7. For Windows the name comes from a table
 * keyed on version numbers and refined by predicates on product type, suite mask, R2 flag and
 * architecture; for any other system it is the pretty name. Unknown codes add nothing, so a
 * description can be just "M.m".
 */
#include "osdescription.h"

namespace {
constexpr int Workstation = 1;
constexpr int ArchX86 = 0;
constexpr int ArchItanium = 6;
constexpr int ArchX64 = 9;
constexpr quint32 HomeServerSuite = 0x8000;

struct WindowsName
{
    quint32 major;
    quint32 minor;
    bool (*matches)(const OsVersionInfo &);
    const char *name;
};

bool isWorkstation(const OsVersionInfo &info)
{
    return info.productType == Workstation;
}
bool isNotWorkstation(const OsVersionInfo &info)
{
    return info.productType != Workstation;
}
bool any(const OsVersionInfo &)
{
    return true;
}

// Tested from the top; the first match names the version.
const WindowsName windowsNames[] = {
    {10, 0, isWorkstation, " (Windows 10)"},
    {10, 0, isNotWorkstation, " (Windows Server Technical Preview)"},
    {6, 3, isWorkstation, " (Windows 8.1)"},
    {6, 3, isNotWorkstation, " (Windows Server 2012 R2)"},
    {6, 2, isWorkstation, " (Windows 8)"},
    {6, 2, isNotWorkstation, " (Windows Server 2012)"},
    {6, 1, isWorkstation, " (Windows 7)"},
    {6, 1, isNotWorkstation, " (Windows Server 2008 R2)"},
    {6, 0, isNotWorkstation, " (Windows Server 2008)"},
    {6, 0, isWorkstation, " (Windows Vista)"},
    {5, 2, [](const OsVersionInfo &i) { return i.serverR2 != 0; }, " (Windows Server 2003 R2)"},
    {5, 2, [](const OsVersionInfo &i) { return (i.suiteMask & HomeServerSuite) != 0; }, " (Windows Home Server)"},
    {5, 2, [](const OsVersionInfo &i) { return isWorkstation(i) && i.architecture == ArchX64; },
     " (Windows XP Professional x64)"},
    {5, 2, [](const OsVersionInfo &i) { return i.serverR2 == 0; }, " (Windows Server 2003)"},
    {5, 1, any, " (Windows XP)"},
    {5, 0, any, " (Windows 2000)"},
};

QString productWord(int productType)
{
    if (productType == Workstation)
        return QStringLiteral(" Workstation");
    // Domain controllers (2) and servers (3) both read as Server; any other type, 0 included, adds
    // no word.
    if (productType == 2 || productType == 3)
        return QStringLiteral(" Server");
    return {};
}

QString architectureWord(int architecture)
{
    switch (architecture) {
    case ArchX64:
        return QStringLiteral(" x64");
    case ArchItanium:
        return QStringLiteral(" Intel Itanium");
    case ArchX86:
        return QStringLiteral(" x86");
    default:
        return {};
    }
}

QString windowsName(const OsVersionInfo &info)
{
    for (const WindowsName &row : windowsNames) {
        // Row order decides 5.2: a machine with serverR2 set is named Server 2003 R2 even if it is
        // also a home server or an x64 workstation, while numbers matching no row, such as 6.4,
        // give no name.
        if (row.major == info.major && row.minor == info.minor && row.matches(info))
            return QLatin1String(row.name);
    }
    return {};
}

// The Windows names only mean something for Windows' numbers: a Linux 6.1 kernel is not Windows 7.
QString systemName(const OsVersionInfo &info)
{
    if (info.windows)
        return windowsName(info);
    // An empty pretty name leaves out the parentheses entirely rather than adding " ()".
    if (info.prettyName.isEmpty())
        return {};
    return QStringLiteral(" (") + info.prettyName + QLatin1Char(')');
}
} // namespace

QString osDescription(const OsVersionInfo &info)
{
    return QString::number(info.major) + QLatin1Char('.') + QString::number(info.minor) +
           productWord(info.productType) + architectureWord(info.architecture) + systemName(info);
}
