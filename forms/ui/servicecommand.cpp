/*
 * Compares the whole command text exactly, case included, setting cmu212Entry only for the two
 * known commands and leaving it untouched for any other text.
 */
#include "servicecommand.h"

QString runSpecialCommand(const QString &command, bool &cmu212Entry)
{
    if (command == QLatin1String("#ZAV-748 -n")) {
        cmu212Entry = true;
        return QStringLiteral("Command executed");
    }
    if (command == QLatin1String("#ZAV-748 -d")) {
        cmu212Entry = false;
        return QStringLiteral("Command executed");
    }
    return QStringLiteral("Invalid command");
}
