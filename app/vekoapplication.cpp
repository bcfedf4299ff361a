#include "vekoapplication.h"

#include "uicontrols/dialogs.h"

#include <QIcon>

#include <exception>

VekoApplication::VekoApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The short name names the user's data folder of an installed copy (~/.local/share/veko5000) and answers
    // --version; people see the display name.
    setApplicationName(QStringLiteral("veko5000"));
    setApplicationDisplayName(QStringLiteral("VEKO-5000 Test Manager"));
    setApplicationVersion(QStringLiteral("1.4"));
    // Ties the windows to the menu entry com.nilo.veko5000.desktop: Wayland takes the desktop file name as the
    // application id; X11 matches the window class, which is the short name above, against the entry's
    // StartupWMClass. The window icon is the menu entry's, for the title bar and the window switcher.
    setDesktopFileName(QStringLiteral("com.nilo.veko5000"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/com.nilo.veko5000.svg")));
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
