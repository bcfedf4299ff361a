// The report format screen: date and time styles and the folder for saved reports.
#include "reportformatscreen.h"

#include "core/programfolder.h"
#include "uicontrols/controls.h"
#include "uicontrols/dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QToolButton>

namespace {
// Caption colour for the screen's two folder buttons.
const QColor CaptionNavy(0, 0, 128);
}

ReportFormatScreen::ReportFormatScreen(QWidget *parent) : QFrame(parent)
{
    makeScreenFrame(this, "PanelReportFormat", 264);
    SpeedButtonReportFormatBack =
        makeScreenTitle(this, "SpeedButtonReportFormatBack", "StaticTextReportFormat", QStringLiteral("Report Format"));

    makeLabel(this, "StaticTextDate", QStringLiteral("Date:"), 16, 50, 200, 18);
    ComboBoxDateFormat = makeCombo(this, "ComboBoxDateFormat", 16, 70, 232, false);
    ComboBoxDateFormat->addItems({QStringLiteral("DD MMM YYYY"), QStringLiteral("MMM DD YYYY")});
    // The date box starts on its second style and the time box on its first until selectDateFormat
    // or selectTimeFormat sets another.
    ComboBoxDateFormat->setCurrentIndex(1);
    makeLabel(this, "StaticTextTime", QStringLiteral("Time:"), 16, 104, 200, 18);
    ComboBoxTimeFormat = makeCombo(this, "ComboBoxTimeFormat", 16, 124, 232, false);
    ComboBoxTimeFormat->addItems({QStringLiteral("12 hour AM/PM"), QStringLiteral("24 hour")});
    ComboBoxTimeFormat->setCurrentIndex(0);
    makeLabel(this, "StaticTextReportDir", QStringLiteral("Saved Report Directory:"), 16, 158, 232, 18);
    EditTestReportDir = makeEdit(this, "EditTestReportDir", 16, 178, 232);
    // Read-only: the folder changes only through the two buttons or setReportFolder.
    EditTestReportDir->setReadOnly(true);
    SpeedButtonUseDefault = makeSpeedButton(this, "SpeedButtonUseDefault", "Use Default", 16, 210, 110, 27, CaptionNavy,
                                            QStyle::SP_DirHomeIcon);
    SpeedButtonChooseDir =
        makeSpeedButton(this, "SpeedButtonChooseDir", "Choose", 138, 210, 110, 27, CaptionNavy, QStyle::SP_DirOpenIcon);

    // Alt with the letter, as the screen's fields take plain letters.
    giveKeys(SpeedButtonReportFormatBack, {QKeySequence(Qt::Key_Escape)});
    giveKeys(SpeedButtonUseDefault, {QKeySequence(Qt::ALT | Qt::Key_D)});
    giveKeys(SpeedButtonChooseDir, {QKeySequence(Qt::ALT | Qt::Key_C)});
    // Back is only passed on as the backClicked signal; this screen does not close itself.
    connect(SpeedButtonReportFormatBack, &QToolButton::clicked, this, &ReportFormatScreen::backClicked);
    connect(SpeedButtonUseDefault, &QToolButton::clicked, this, &ReportFormatScreen::SpeedButtonUseDefaultClick);
    connect(SpeedButtonChooseDir, &QToolButton::clicked, this, &ReportFormatScreen::SpeedButtonChooseDirClick);
}

QString ReportFormatScreen::reportFolder() const
{
    // The field is empty until a folder is chosen; the dialogs must not start in the working directory then.
    if (EditTestReportDir->text().isEmpty())
        return programFolder() + QStringLiteral("testreports") + QDir::separator();
    return EditTestReportDir->text();
}

void ReportFormatScreen::takeFocus()
{
    ComboBoxDateFormat->setFocus();
}

void ReportFormatScreen::SpeedButtonChooseDirClick()
{
    // An empty answer leaves the field as it was.
    const QString folder = dialogs().existingFolder(window());
    if (folder.isEmpty())
        return;
    // The separator is appended whatever the chosen path ends in, so a root gives a doubled separator.
    EditTestReportDir->setText(QDir::toNativeSeparators(folder) + QDir::separator());
}

void ReportFormatScreen::SpeedButtonUseDefaultClick()
{
    // After this, chosenFolder is no longer empty and gives the same folder reportFolder gave
    // before.
    EditTestReportDir->setText(programFolder() + QStringLiteral("testreports") + QDir::separator());
}

int ReportFormatScreen::dateFormatIndex() const
{
    // -1 when nothing is selected, as after selectDateFormat got a position outside the list.
    return ComboBoxDateFormat->currentIndex();
}

int ReportFormatScreen::timeFormatIndex() const
{
    return ComboBoxTimeFormat->currentIndex();
}

void ReportFormatScreen::selectDateFormat(int position)
{
    // Example: with two styles, 1 selects the second, while 2 or -1 select nothing.
    ComboBoxDateFormat->setCurrentIndex(position >= 0 && position < ComboBoxDateFormat->count() ? position : -1);
}

void ReportFormatScreen::selectTimeFormat(int position)
{
    ComboBoxTimeFormat->setCurrentIndex(position >= 0 && position < ComboBoxTimeFormat->count() ? position : -1);
}

// Unlike reportFolder, returns the field as it stands, so an empty result means no folder has been
// chosen.
QString ReportFormatScreen::chosenFolder() const
{
    return EditTestReportDir->text();
}

void ReportFormatScreen::setReportFolder(const QString &folder)
{
    EditTestReportDir->setText(folder);
}
