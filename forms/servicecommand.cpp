/*
 * Runs the two hidden service commands on a model list: one adds a third entry only when exactly
 * two exist, the other removes the third, and any other text is refused.
 */
#include "servicecommand.h"

#include <QComboBox>

QString runSpecialCommand(const QString &command, QComboBox *models)
{
    if (command == QLatin1String("#ZAV-748 -n")) {
        if (models->count() == 2)
            models->addItem(QStringLiteral("CMU-212"));
        return QStringLiteral("Command executed");
    }
    if (command == QLatin1String("#ZAV-748 -d")) {
        if (models->count() > 2)
            models->removeItem(2);
        return QStringLiteral("Command executed");
    }
    return QStringLiteral("Invalid command");
}
