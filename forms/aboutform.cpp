// The About screen with its hidden service command row, the manual and the maker's web page.
#include "tformmain.h"

#include "cmuinfoscreen.h"
#include "controls.h"
#include "dialogs.h"
#include "eventpump.h"
#include "programfolder.h"
#include "servicecommand.h"
#include "sidemodifiertracker.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
const QColor Navy(0, 0, 128);
// Pause after trying to open the manual, in milliseconds.
constexpr int ManualPauseMs = 3000;
} // namespace

void TFormMain::buildAbout()
{
    PanelAbout = makeScreen("PanelAbout", 243);
    SpeedButtonAboutBack =
        makeScreenTitle(PanelAbout, "SpeedButtonAboutBack", "StaticTextAbout", QStringLiteral("About"));

    StaticTextVersion =
        makeLabel(PanelAbout, "StaticTextVersion", QStringLiteral("VEKO-5000 Test Manager v1.4"), 12, 52, 225, 20);
    StaticText4 = makeLabel(PanelAbout, "StaticText4", QStringLiteral("NILO Traffic Systems"), 12, 84, 225, 20);
    StaticText5 = makeLabel(PanelAbout, "StaticText5", QStringLiteral("1200 Signal Way"), 12, 104, 225, 20);
    StaticText6 = makeLabel(PanelAbout, "StaticText6", QStringLiteral("Springfield, ST 00000"), 12, 124, 225, 20);
    StaticText7 = makeLabel(PanelAbout, "StaticText7", QStringLiteral("Phone: (555) 010-5000"), 12, 144, 225, 20);
    StaticTextWebsite = makeLabel(PanelAbout, "StaticTextWebsite", QStringLiteral(VEKO_WEBSITE_URL), 12, 172, 225, 20);
    // The underlined link font starts from the label's own font and shrinks one pixel at a time,
    // stopping at 10 px even if the text is still too wide. A font sized in points reports a pixel
    // size of -1 and is kept as it is.
    QFont link = StaticTextWebsite->font();
    link.setUnderline(true);
    // The address is configured at build time; a long one is written smaller rather than cut.
    while (link.pixelSize() > 10 &&
           QFontMetrics(link).horizontalAdvance(StaticTextWebsite->text()) > StaticTextWebsite->width())
        link.setPixelSize(link.pixelSize() - 1);
    StaticTextWebsite->setFont(link);
    setTextColour(StaticTextWebsite, Qt::blue);
    StaticTextWebsite->setCursor(Qt::PointingHandCursor);
    // This form's event filter receives the label's events, since a QLabel has no clicked signal.
    StaticTextWebsite->installEventFilter(this);

    StaticTextSpecialCommand =
        makeLabel(PanelAbout, "StaticTextSpecialCommand", QStringLiteral("Command:"), 12, 214, 80, 20);
    EditSpecialCommand = makeEdit(PanelAbout, "EditSpecialCommand", 12, 236, 150);
    SpeedButtonRunSpecialCommand = makeSpeedButton(PanelAbout, "SpeedButtonRunSpecialCommand", "Run", 168, 236, 60, 24,
                                                   Navy, QStyle::SP_CommandLink);

    // Back uses the same handler as the CMU information screen's Back.
    connect(SpeedButtonAboutBack, &QToolButton::clicked, this, &TFormMain::SpeedButtonTestSettingsBackClick);
    connect(SpeedButtonRunSpecialCommand, &QToolButton::clicked, this, &TFormMain::SpeedButtonRunSpecialCommandClick);
}

void TFormMain::About_HLClick()
{
    closePanel(PanelMainMenu);
    showPanel(PanelAbout);
    // The command row is shown only when sameSideShiftControlHeld reports true as the screen
    // opens, and the edit is cleared so an earlier command is not run again.
    if (!m_modifiers->sameSideShiftControlHeld())
        return;
    StaticTextSpecialCommand->show();
    EditSpecialCommand->clear();
    EditSpecialCommand->show();
    SpeedButtonRunSpecialCommand->show();
}

void TFormMain::StaticTextWebsiteClick()
{
    // Opens the same build-time address the label shows through the desktop shell.
    dialogs().openWithShell(QStringLiteral(VEKO_WEBSITE_URL));
}

void TFormMain::SpeedButtonManualClick()
{
    const QString path = manualFile();
    // The full path lets the operator open the manual by hand where the desktop cannot.
    const QString where = QStringLiteral("\n\n") + QDir::toNativeSeparators(path);
    // A missing file and a failed shell open get different messages, both followed by the path.
    if (!QFileInfo::exists(path))
        dialogs().message(this, QStringLiteral("File not found!") + where);
    else if (!dialogs().openWithShell(path))
        dialogs().message(this, QStringLiteral("There was a problem opening the file!") + where);
    // The viewer takes a moment to appear; the menu waits for it before it answers again.
    eventPump().sleep(ManualPauseMs);
    eventPump().processEvents();
}

// The CMU 212 flag is read from m_cmuInfo, handed to runSpecialCommand and stored back, so a
// command can change it. The returned text replaces what was typed.
void TFormMain::SpeedButtonRunSpecialCommandClick()
{
    bool cmu212Entry = m_cmuInfo->hasCmu212Entry();
    EditSpecialCommand->setText(runSpecialCommand(EditSpecialCommand->text(), cmu212Entry));
    m_cmuInfo->setCmu212Entry(cmu212Entry);
}
