#pragma once

#include "osdescription.h"

#include <QString>

// The description inputs of the running system: M.m from the kernel release, a workstation, the
// architecture of the machine, and the system's pretty name.
OsVersionInfo currentOsVersionInfo();

// "6.1.0-18-amd64" -> 6 and 1; missing numbers are 0.
void kernelMajorMinor(const QString &release, quint32 *major, quint32 *minor);

// A machine architecture as QSysInfo names it -> 9 (x64), 0 (x86) or -1 (no word).
int architectureCode(const QString &machine);
