#pragma once

#include <QString>

// What the description is built from: Windows' own version numbers, or the same numbers derived from
// another system's kernel release and machine.
struct OsVersionInfo
{
    bool windows = false;
    // The system's own name, shown in parentheses when the system is not Windows.
    QString prettyName;
    quint32 major = 0;
    quint32 minor = 0;
    // 1 = workstation, 2 = domain controller, 3 = server.
    int productType = 0;
    // 0 = x86, 6 = Itanium, 9 = x64; any other value names no architecture.
    int architecture = -1;
    quint32 suiteMask = 0;
    int serverR2 = 0;
};

// The "OSType" text of a submission, e.g. "6.1 Workstation x64 (Windows 7)".
QString osDescription(const OsVersionInfo &info);
