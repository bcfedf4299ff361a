/*
 * Builds the main menu panel. It holds a Close button and a title, then one button per row of a
 * table; each row gives the button's object name, caption, icon, the MainMenu signal its click
 * emits, and a shortcut letter. Buttons are stacked downward with a divider after Report Format,
 * and Escape is bound to Close. The menu only emits signals, and the window connects them to the
 * screens it opens.
 */
#include "mainmenu.h"

#include "uicontrols/controls.h"

#include <QToolButton>

namespace {
const QColor CaptionNavy(0, 0, 128);
}

MainMenu::MainMenu(QWidget *parent) : QFrame(parent)
{
    makeScreenFrame(this, "PanelMainMenu", 177);
    SpeedButtonMainMenuClose = makeSpeedButton(this, "SpeedButtonMainMenuClose", "Close", 6, 8, 72, 24, CaptionNavy,
                                               QStyle::SP_DialogCloseButton);
    makeLabel(this, "StaticTextMainMenu", QStringLiteral("Main Menu"), 86, 10, 87, 20);
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setGeometry(4, 38, 169, 2);

    struct Entry
    {
        const char *name;
        const char *caption;
        // Points at the member field that receives the built button, so the table fills the named
        // fields directly.
        QToolButton **button;
        QStyle::StandardPixmap glyph;
        // The MainMenu signal that the button's clicked signal is connected to.
        void (MainMenu::*chosen)();
        // The menu is a list to pick from: a letter of each caption.
        Qt::Key key;
    };
    const Entry entries[] = {
        {"SpeedButtonCMUInfo", "CMU Information", &SpeedButtonCMUInfo, QStyle::SP_FileDialogInfoView,
         &MainMenu::cmuInfoClicked, Qt::Key_C},
        {"SpeedButtonTestSettings", "Test Settings", &SpeedButtonTestSettings, QStyle::SP_FileDialogContentsView,
         &MainMenu::testSettingsClicked, Qt::Key_T},
        {"SpeedButtonReportFormat", "Report Format", &SpeedButtonReportFormat, QStyle::SP_FileIcon,
         &MainMenu::reportFormatClicked, Qt::Key_R},
        {"SpeedButtonVEKOInfo", "VEKO Information", &SpeedButtonVEKOInfo, QStyle::SP_ComputerIcon,
         &MainMenu::vekoInfoClicked, Qt::Key_V},
        {"SpeedButtonManual", "Manual", &SpeedButtonManual, QStyle::SP_DialogHelpButton, &MainMenu::manualClicked,
         Qt::Key_M},
        {"SpeedButtonSubmitLogFiles", "Submit Log Files", &SpeedButtonSubmitLogFiles, QStyle::SP_ArrowUp,
         &MainMenu::submitLogFilesClicked, Qt::Key_L},
        {"SpeedButton2", "Firmware Update", &SpeedButton2, QStyle::SP_BrowserReload, &MainMenu::firmwareUpdateClicked,
         Qt::Key_F},
        {"SpeedButtonAbout", "About", &SpeedButtonAbout, QStyle::SP_MessageBoxInformation, &MainMenu::aboutClicked,
         Qt::Key_A},
        {"SpeedButtonTestHistory", "Test History", &SpeedButtonTestHistory, QStyle::SP_FileDialogDetailedView,
         &MainMenu::testHistoryClicked, Qt::Key_H},
    };
    // Buttons are 36 pixels apart starting at y = 48. CMU Information is at 48, Test Settings at
    // 84 and Report Format at 120; the divider sits at 156, so VEKO Information starts at 164.
    int top = 48;
    for (const Entry &entry : entries) {
        *entry.button = makeSpeedButton(this, entry.name, QString::fromLatin1(entry.caption), 14, top, 148, 30,
                                        CaptionNavy, entry.glyph);
        connect(*entry.button, &QToolButton::clicked, this, entry.chosen);
        top += 36;
        // Report Format is recognised by the address of its member field, so the divider follows
        // it wherever it sits in the table.
        if (entry.button == &SpeedButtonReportFormat) {
            auto *second = new QFrame(this);
            second->setFrameShape(QFrame::HLine);
            second->setGeometry(4, top, 169, 2);
            top += 8;
        }
    }
    // Each button gets its own letter key in a second pass, once every button exists.
    for (const Entry &entry : entries)
        giveKeys(*entry.button, {QKeySequence(entry.key)});
    // Escape puts the menu away.
    giveKeys(SpeedButtonMainMenuClose, {QKeySequence(Qt::Key_Escape)});
    connect(SpeedButtonMainMenuClose, &QToolButton::clicked, this, &MainMenu::closeClicked);
}
