// The report format screen: date and time styles and the folder for saved reports.
#include "tformmain.h"

#include "controls.h"
#include "dialogs.h"
#include "programfolder.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QToolButton>

namespace {
// The colour handed to each speed button this file creates.
const QColor Navy(0, 0, 128);
}

void TFormMain::buildReportFormat()
{
    PanelReportFormat = makeScreen("PanelReportFormat", 264);
    SpeedButtonReportFormatBack = makeScreenTitle(PanelReportFormat, "SpeedButtonReportFormatBack",
                                                  "StaticTextReportFormat", QStringLiteral("Report Format"));

    makeLabel(PanelReportFormat, "StaticTextDate", QStringLiteral("Date:"), 16, 50, 200, 18);
    ComboBoxDateFormat = makeCombo(PanelReportFormat, "ComboBoxDateFormat", 16, 70, 232, false);
    ComboBoxDateFormat->addItems({QStringLiteral("DD MMM YYYY"), QStringLiteral("MMM DD YYYY")});
    // The date style starts on the second entry, "MMM DD YYYY", and the time style on "12 hour
    // AM/PM".
    ComboBoxDateFormat->setCurrentIndex(1);
    makeLabel(PanelReportFormat, "StaticTextTime", QStringLiteral("Time:"), 16, 104, 200, 18);
    ComboBoxTimeFormat = makeCombo(PanelReportFormat, "ComboBoxTimeFormat", 16, 124, 232, false);
    ComboBoxTimeFormat->addItems({QStringLiteral("12 hour AM/PM"), QStringLiteral("24 hour")});
    ComboBoxTimeFormat->setCurrentIndex(0);
    makeLabel(PanelReportFormat, "StaticTextReportDir", QStringLiteral("Saved Report Directory:"), 16, 158, 232, 18);
    EditTestReportDir = makeEdit(PanelReportFormat, "EditTestReportDir", 16, 178, 232);
    // Read-only, so the folder changes only through Use Default and Choose.
    EditTestReportDir->setReadOnly(true);
    SpeedButtonUseDefault = makeSpeedButton(PanelReportFormat, "SpeedButtonUseDefault", "Use Default", 16, 210, 110, 27,
                                            Navy, QStyle::SP_DirHomeIcon);
    SpeedButtonChooseDir = makeSpeedButton(PanelReportFormat, "SpeedButtonChooseDir", "Choose", 138, 210, 110, 27, Navy,
                                           QStyle::SP_DirOpenIcon);

    // This Back shares its handler with the test settings screen.
    connect(SpeedButtonReportFormatBack, &QToolButton::clicked, this, &TFormMain::SpeedButtonTestSettingsBackClick);
    connect(SpeedButtonUseDefault, &QToolButton::clicked, this, &TFormMain::SpeedButtonUseDefaultClick);
    connect(SpeedButtonChooseDir, &QToolButton::clicked, this, &TFormMain::SpeedButtonChooseDirClick);
}

// Either branch gives a path that ends in a separator when the field was last filled by one of
// this screen's buttons.
QString TFormMain::reportFolder() const
{
    // The field is empty until a folder is chosen; the dialogs must not start in the working directory then.
    if (EditTestReportDir->text().isEmpty())
        return programFolder() + QStringLiteral("testreports") + QDir::separator();
    return EditTestReportDir->text();
}

// The report screen is shown before the main menu closes, and the date box takes the keys.
void TFormMain::ReportFormatClick()
{
    showPanel(PanelReportFormat);
    closePanel(PanelMainMenu);
    ComboBoxDateFormat->setFocus();
}

void TFormMain::SpeedButtonChooseDirClick()
{
    const QString folder = dialogs().existingFolder(this);
    // An empty result leaves the field as it was.
    if (folder.isEmpty())
        return;
    // The separator is appended whatever the chosen path ends in, so a root gives a doubled separator.
    EditTestReportDir->setText(QDir::toNativeSeparators(folder) + QDir::separator());
}

void TFormMain::SpeedButtonUseDefaultClick()
{
    // The same path that reportFolder falls back to, now written into the field.
    EditTestReportDir->setText(programFolder() + QStringLiteral("testreports") + QDir::separator());
}
