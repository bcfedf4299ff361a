#include "vekoapplication.h"

#include "dialogs.h"

#include <exception>

VekoApplication::VekoApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The short name names the user's data folder of an installed copy (~/.local/share/veko5000) and answers
    // --version; people see the display name.
    setApplicationName(QStringLiteral("veko5000"));
    setApplicationDisplayName(QStringLiteral("VEKO-5000 Test Manager"));
    setApplicationVersion(QStringLiteral("1.4"));
    setDesktopFileName(QStringLiteral("com.nilo.veko5000"));
}

bool VekoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        showExceptionBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showExceptionBox(QString());
    }
    return false;
}

void showExceptionBox(const QString &message)
{
    dialogs().error(nullptr, message);
}
