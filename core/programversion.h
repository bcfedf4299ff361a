#pragma once

#include <QString>

// The program's version caption: the About screen shows it and every report header prints it.
inline QString programVersionCaption()
{
    return QStringLiteral("VEKO-5000 Test Manager v1.4");
}
