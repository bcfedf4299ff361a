#pragma once

#include <QString>

// The folder of the running executable, fully expanded, ending in the platform's separator. Every program
// file is named by plain concatenation of it and a fixed name. Tests point it elsewhere with
// setProgramFolderOverride(); users have no option for it.
QString programFolder();
void setProgramFolderOverride(const QString &folder);
