// The CMU information screen: the unit's identity, four history lists and the Start rule.
#include "tformmain.h"

#include "controls.h"
#include "historybox.h"
#include "typinglimit.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace {
const QColor Navy(0, 0, 128);

// Gives box a one-item Delete menu that opens at the right-click point. The menu is a child of
// box, so it is destroyed with it, and it serves as the context of both connections. An editable
// combo's line edit takes its own right-clicks, so it is wired too, with the point mapped from the
// line edit.
QMenu *makeDeletePopup(QComboBox *box, const char *menuName, const char *itemName)
{
    auto *menu = new QMenu(box);
    menu->setObjectName(QString::fromLatin1(menuName));
    QAction *item = menu->addAction(QStringLiteral("Delete"));
    item->setObjectName(QString::fromLatin1(itemName));
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(box, &QWidget::customContextMenuRequested, menu,
                     [box, menu](const QPoint &at) { menu->popup(box->mapToGlobal(at)); });
    if (box->lineEdit()) {
        box->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(box->lineEdit(), &QWidget::customContextMenuRequested, menu,
                         [box, menu](const QPoint &at) { menu->popup(box->lineEdit()->mapToGlobal(at)); });
    }
    return menu;
}
} // namespace

void TFormMain::buildCMUInfo()
{
    PanelCMUInfo = makeScreen("PanelCMUInfo", 264);
    SpeedButtonCMUInfoBack =
        makeScreenTitle(PanelCMUInfo, "SpeedButtonCMUInfoBack", "StaticTextCMUInfo", QStringLiteral("CMU Information"));

    int top = 46;
    // Each caption takes the current row and moves top down 19 pixels; each field below it then
    // adds 32 more.
    auto caption = [this, &top](const char *name, const char *text) {
        makeLabel(PanelCMUInfo, name, QString::fromLatin1(text), 16, top, 180, 18);
        top += 19;
    };
    caption("StaticTextModel", "Model to Test:");
    ImageHVWarning = new QLabel(PanelCMUInfo);
    ImageHVWarning->setObjectName(QStringLiteral("ImageHVWarning"));
    // Placed against top after the Model caption: with top at 65 the icon sits at 43 and the
    // Verify Model text at 46, on the caption's row.
    ImageHVWarning->setGeometry(130, top - 22, 26, 26);
    ImageHVWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(26, 26));
    ImageHVWarning->hide();
    StaticTextHVWarning =
        makeLabel(PanelCMUInfo, "StaticTextHVWarning", QStringLiteral("Verify Model"), 160, top - 19, 100, 18);
    setTextColour(StaticTextHVWarning, QColor(255, 0, 0));
    StaticTextHVWarning->hide();
    // Model is the only non-editable box and starts with no item chosen, so nothing is
    // preselected.
    ComboBoxModel = makeCombo(PanelCMUInfo, "ComboBoxModel", 16, top, 232, false);
    ComboBoxModel->addItems({QStringLiteral("CMU2212-LV"), QStringLiteral("CMU2212-HV")});
    ComboBoxModel->setCurrentIndex(-1);
    top += 32;
    caption("StaticTextManufacturer", "Manufacturer:");
    ComboBoxManufacturer = makeCombo(PanelCMUInfo, "ComboBoxManufacturer", 16, top, 232, true);
    top += 32;
    caption("StaticTextSerialNumber", "Serial Number:");
    EditSerialNumber = makeEdit(PanelCMUInfo, "EditSerialNumber", 16, top, 232, 32);
    top += 32;
    caption("StaticTextAgency", "Agency:");
    ComboBoxAgency = makeCombo(PanelCMUInfo, "ComboBoxAgency", 16, top, 232, true);
    top += 32;
    caption("StaticTextLocation", "Location:");
    ComboBoxLocation = makeCombo(PanelCMUInfo, "ComboBoxLocation", 16, top, 232, true);
    top += 32;
    caption("StaticTextTestedBy", "Tested By:");
    ComboBoxTestedBy = makeCombo(PanelCMUInfo, "ComboBoxTestedBy", 16, top, 232, true);
    top += 32;
    caption("StaticTextNotes", "Notes:");
    EditNotes1 = makeEdit(PanelCMUInfo, "EditNotes1", 16, top, 232);
    EditNotes2 = makeEdit(PanelCMUInfo, "EditNotes2", 16, top + 28, 232);

    // Notes, Agency, Location and Tested By get typing limits; Manufacturer gets none here.
    setTypingLimit(EditNotes1, 59);
    setTypingLimit(EditNotes2, 50);
    for (QComboBox *box : {ComboBoxAgency, ComboBoxLocation, ComboBoxTestedBy})
        setTypingLimit(box, 32);
    // These boxes are editable, so each has the completer and line edit used below.
    for (QComboBox *box : {ComboBoxManufacturer, ComboBoxAgency, ComboBoxLocation, ComboBoxTestedBy}) {
        // Entries differing only in letter case are different entries.
        box->completer()->setCaseSensitivity(Qt::CaseSensitive);
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }

    // Tab goes Serial Number, Manufacturer, Model, Agency, Notes 1, Notes 2, Tested By, Location,
    // which is not the order the fields are laid out in.
    QWidget::setTabOrder(EditSerialNumber, ComboBoxManufacturer);
    QWidget::setTabOrder(ComboBoxManufacturer, ComboBoxModel);
    QWidget::setTabOrder(ComboBoxModel, ComboBoxAgency);
    QWidget::setTabOrder(ComboBoxAgency, EditNotes1);
    QWidget::setTabOrder(EditNotes1, EditNotes2);
    QWidget::setTabOrder(EditNotes2, ComboBoxTestedBy);
    QWidget::setTabOrder(ComboBoxTestedBy, ComboBoxLocation);

    // Delete3 belongs to Tested By and Delete4 to Location; each action is its menu's only item.
    PopupMenuDeleteManufacturer = makeDeletePopup(ComboBoxManufacturer, "PopupMenuDeleteManufacturer", "Delete1");
    PopupMenuDeleteAgency = makeDeletePopup(ComboBoxAgency, "PopupMenuDeleteAgency", "Delete2");
    PopupMenuDeleteTestedBy = makeDeletePopup(ComboBoxTestedBy, "PopupMenuDeleteTestedBy", "Delete3");
    PopupMenuDeleteLocation = makeDeletePopup(ComboBoxLocation, "PopupMenuDeleteLocation", "Delete4");
    // constFirst is the Delete action that makeDeletePopup added.
    connect(PopupMenuDeleteManufacturer->actions().constFirst(), &QAction::triggered, this, &TFormMain::Delete1Click);
    connect(PopupMenuDeleteAgency->actions().constFirst(), &QAction::triggered, this, &TFormMain::Delete2Click);
    connect(PopupMenuDeleteTestedBy->actions().constFirst(), &QAction::triggered, this, &TFormMain::Delete3Click);
    connect(PopupMenuDeleteLocation->actions().constFirst(), &QAction::triggered, this, &TFormMain::Delete4Click);

    connect(SpeedButtonCMUInfoBack, &QToolButton::clicked, this, &TFormMain::SpeedButtonTestSettingsBackClick);
    connect(EditSerialNumber, &QLineEdit::textChanged, this, &TFormMain::EditSerialNumberChange);
}

void TFormMain::CMUInfoClick()
{
    closePanel(PanelMainMenu);
    showPanel(PanelCMUInfo);
    // The first field takes the keys, so the screen can be filled in without the mouse.
    ComboBoxModel->setFocus();
}

// The four history lists differ only in the number passed and the flag, which only Manufacturer
// sets.
void TFormMain::ComboBoxManufacturerExit()
{
    applyHistoryExitRule(ComboBoxManufacturer, 10, true);
}
void TFormMain::ComboBoxAgencyExit()
{
    applyHistoryExitRule(ComboBoxAgency, 10, false);
}
void TFormMain::ComboBoxLocationExit()
{
    applyHistoryExitRule(ComboBoxLocation, 25, false);
}
void TFormMain::ComboBoxTestedByExit()
{
    applyHistoryExitRule(ComboBoxTestedBy, 20, false);
}

// Each Delete item removes the selected entry of its own list.
void TFormMain::Delete1Click()
{
    deleteSelectedHistoryEntry(ComboBoxManufacturer);
}
void TFormMain::Delete2Click()
{
    deleteSelectedHistoryEntry(ComboBoxAgency);
}
void TFormMain::Delete3Click()
{
    deleteSelectedHistoryEntry(ComboBoxTestedBy);
}
void TFormMain::Delete4Click()
{
    deleteSelectedHistoryEntry(ComboBoxLocation);
}

void TFormMain::EditSerialNumberChange()
{
    // Start is enabled for any non-empty serial number, a lone space included.
    SpeedButtonStartTest->setEnabled(!EditSerialNumber->text().isEmpty());
}
