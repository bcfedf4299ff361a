/*
 * Builds the About screen and handles its interactive parts. A click on the web address label is
 * caught by an event filter and opens the address through the shell. Run in the service command
 * row passes the typed text and the CMU screen's current third-entry state to runSpecialCommand,
 * then writes the state back to that screen. The bench key label shows a fingerprint split into
 * lines of 16 characters. Back is only re-emitted as backClicked for the owner to act on.
 */
#include "aboutscreen.h"

#include "cmuinfoscreen.h"
#include "core/programversion.h"
#include "servicecommand.h"
#include "uicontrols/controls.h"
#include "uicontrols/dialogs.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
// The colour handed to each speed button this file creates.
const QColor Navy(0, 0, 128);
} // namespace

// m_cmuInfo is held by reference, so the CMU screen must outlive this one.
AboutScreen::AboutScreen(QWidget *parent, CmuInfoScreen &cmuInfo) : QFrame(parent), m_cmuInfo(cmuInfo)
{
    makeScreenFrame(this, "PanelAbout", 243);
    SpeedButtonAboutBack = makeScreenTitle(this, "SpeedButtonAboutBack", "StaticTextAbout", QStringLiteral("About"));

    StaticTextVersion = makeLabel(this, "StaticTextVersion", programVersionCaption(), 12, 52, 225, 20);
    StaticText4 = makeLabel(this, "StaticText4", QStringLiteral("NILO Traffic Systems"), 12, 84, 225, 20);
    StaticText5 = makeLabel(this, "StaticText5", QStringLiteral("1200 Signal Way"), 12, 104, 225, 20);
    StaticText6 = makeLabel(this, "StaticText6", QStringLiteral("Springfield, ST 00000"), 12, 124, 225, 20);
    StaticText7 = makeLabel(this, "StaticText7", QStringLiteral("Phone: (555) 010-5000"), 12, 144, 225, 20);
    StaticTextWebsite = makeLabel(this, "StaticTextWebsite", QStringLiteral(VEKO_WEBSITE_URL), 12, 172, 225, 20);
    QFont link = StaticTextWebsite->font();
    link.setUnderline(true);
    // The address is configured at build time; a long one is written smaller rather than cut.
    while (link.pixelSize() > 10 &&
           QFontMetrics(link).horizontalAdvance(StaticTextWebsite->text()) > StaticTextWebsite->width())
        link.setPixelSize(link.pixelSize() - 1);
    StaticTextWebsite->setFont(link);
    setTextColour(StaticTextWebsite, Qt::blue);
    StaticTextWebsite->setCursor(Qt::PointingHandCursor);
    // The filter turns a mouse release on the address into a click, as a label has no clicked
    // signal.
    StaticTextWebsite->installEventFilter(this);

    StaticTextSpecialCommand = makeLabel(this, "StaticTextSpecialCommand", QStringLiteral("Command:"), 12, 214, 80, 20);
    EditSpecialCommand = makeEdit(this, "EditSpecialCommand", 12, 236, 150);
    SpeedButtonRunSpecialCommand =
        makeSpeedButton(this, "SpeedButtonRunSpecialCommand", "Run", 168, 236, 60, 24, Navy, QStyle::SP_CommandLink);
    // Empty until showBenchFingerprint fills it; selectable so the fingerprint can be copied.
    StaticTextBenchKey = makeLabel(this, "StaticTextBenchKey", QString(), 12, 268, 225, 80);
    StaticTextBenchKey->setWordWrap(true);
    StaticTextBenchKey->setTextInteractionFlags(Qt::TextSelectableByMouse);

    giveKeys(SpeedButtonAboutBack, {QKeySequence(Qt::Key_Escape)});
    // Alt with the letter, as the command edit takes plain letters.
    giveKeys(SpeedButtonRunSpecialCommand, {QKeySequence(Qt::ALT | Qt::Key_R)});
    connect(SpeedButtonAboutBack, &QToolButton::clicked, this, &AboutScreen::backClicked);
    connect(SpeedButtonRunSpecialCommand, &QToolButton::clicked, this, &AboutScreen::SpeedButtonRunSpecialCommandClick);
}

QString AboutScreen::versionText() const
{
    return StaticTextVersion->text();
}

void AboutScreen::revealServiceCommandRow()
{
    StaticTextSpecialCommand->show();
    EditSpecialCommand->clear();
    EditSpecialCommand->show();
    SpeedButtonRunSpecialCommand->show();
}

void AboutScreen::hideServiceCommandRow()
{
    StaticTextSpecialCommand->hide();
    EditSpecialCommand->hide();
    SpeedButtonRunSpecialCommand->hide();
}

void AboutScreen::StaticTextWebsiteClick()
{
    dialogs().openWithShell(QStringLiteral(VEKO_WEBSITE_URL));
}

void AboutScreen::SpeedButtonRunSpecialCommandClick()
{
    bool cmu212Entry = m_cmuInfo.hasCmu212Entry();
    // The answer replaces the command in the edit.
    EditSpecialCommand->setText(runSpecialCommand(EditSpecialCommand->text(), cmu212Entry));
    m_cmuInfo.setCmu212Entry(cmu212Entry);
}

bool AboutScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only a release on the address label is consumed; every other event goes on to the base
    // filter.
    if (watched == StaticTextWebsite && event->type() == QEvent::MouseButtonRelease) {
        StaticTextWebsiteClick();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// For example, a 40-character fingerprint is shown as lines of 16, 16 and 8 characters under the
// heading; an empty one shows "none".
void AboutScreen::showBenchFingerprint(const QString &fingerprint)
{
    // In groups of 16 digits, so that an agency can read it out and compare it with the pinned one.
    QStringList groups;
    for (qsizetype at = 0; at < fingerprint.size(); at += 16)
        groups << fingerprint.mid(at, 16);
    StaticTextBenchKey->setText(fingerprint.isEmpty() ? QStringLiteral("Bench key: none")
                                                      : QStringLiteral("Bench key fingerprint:\n") + groups.join('\n'));
}
