// The CMU information screen: the unit's identity, four history lists and the Start rule.
#include "cmuinfoscreen.h"

#include "historybox.h"
#include "historyrule.h"
#include "typinglimit.h"
#include "uicontrols/controls.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// Gives a box a one-item Delete menu that pops up where it is right-clicked. The menu is a child
// of the box and is destroyed with it. An editable box's line edit receives its own right-clicks,
// so it gets its own connection. The caller connects the single Delete action.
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

CmuInfoScreen::CmuInfoScreen(QWidget *parent) : QFrame(parent)
{
    makeScreenFrame(this, "PanelCMUInfo", 264);
    SpeedButtonCMUInfoBack =
        makeScreenTitle(this, "SpeedButtonCMUInfoBack", "StaticTextCMUInfo", QStringLiteral("CMU Information"));

    // Each caption adds 19 to top and each field row adds 32: the model caption sits at 46, top
    // becomes 65, the warning icon and text sit beside that caption at 43 and 46, and the model
    // box sits at 65, which moves the manufacturer caption to 97.
    int top = 46;
    auto caption = [this, &top](const char *name, const char *text) {
        makeLabel(this, name, QString::fromLatin1(text), 16, top, 180, 18);
        top += 19;
    };
    caption("StaticTextModel", "Model to Test:");
    ImageHVWarning = new QLabel(this);
    ImageHVWarning->setObjectName(QStringLiteral("ImageHVWarning"));
    ImageHVWarning->setGeometry(130, top - 22, 26, 26);
    ImageHVWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(26, 26));
    ImageHVWarning->hide();
    StaticTextHVWarning =
        makeLabel(this, "StaticTextHVWarning", QStringLiteral("Verify Model"), 160, top - 19, 100, 18);
    setTextColour(StaticTextHVWarning, QColor(255, 0, 0));
    StaticTextHVWarning->hide();
    ComboBoxModel = makeCombo(this, "ComboBoxModel", 16, top, 232, false);
    ComboBoxModel->addItems({QStringLiteral("CMU2212-LV"), QStringLiteral("CMU2212-HV")});
    // No model is selected until the operator picks one.
    ComboBoxModel->setCurrentIndex(-1);
    top += 32;
    caption("StaticTextManufacturer", "Manufacturer:");
    // The four history boxes are made with true; the code below uses their lineEdit(), which a
    // QComboBox has only when it is editable.
    ComboBoxManufacturer = makeCombo(this, "ComboBoxManufacturer", 16, top, 232, true);
    top += 32;
    caption("StaticTextSerialNumber", "Serial Number:");
    EditSerialNumber = makeEdit(this, "EditSerialNumber", 16, top, 232, 32);
    top += 32;
    caption("StaticTextAgency", "Agency:");
    ComboBoxAgency = makeCombo(this, "ComboBoxAgency", 16, top, 232, true);
    top += 32;
    caption("StaticTextLocation", "Location:");
    ComboBoxLocation = makeCombo(this, "ComboBoxLocation", 16, top, 232, true);
    top += 32;
    caption("StaticTextTestedBy", "Tested By:");
    ComboBoxTestedBy = makeCombo(this, "ComboBoxTestedBy", 16, top, 232, true);
    top += 32;
    caption("StaticTextNotes", "Notes:");
    EditNotes1 = makeEdit(this, "EditNotes1", 16, top, 232);
    EditNotes2 = makeEdit(this, "EditNotes2", 16, top + 28, 232);

    setTypingLimit(EditNotes1, 59);
    setTypingLimit(EditNotes2, 50);
    for (QComboBox *box : {ComboBoxAgency, ComboBoxLocation, ComboBoxTestedBy})
        setTypingLimit(box, 32);
    for (QComboBox *box : {ComboBoxManufacturer, ComboBoxAgency, ComboBoxLocation, ComboBoxTestedBy}) {
        // Entries differing only in letter case are different entries.
        box->completer()->setCaseSensitivity(Qt::CaseSensitive);
        // The box and its line edit both get the filter, as either one can hold the focus when it
        // leaves.
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }

    // Tab goes serial number, manufacturer, model, agency, both notes, tested by, location, which
    // is not the order the fields are laid out on the screen.
    QWidget::setTabOrder(EditSerialNumber, ComboBoxManufacturer);
    QWidget::setTabOrder(ComboBoxManufacturer, ComboBoxModel);
    QWidget::setTabOrder(ComboBoxModel, ComboBoxAgency);
    QWidget::setTabOrder(ComboBoxAgency, EditNotes1);
    QWidget::setTabOrder(EditNotes1, EditNotes2);
    QWidget::setTabOrder(EditNotes2, ComboBoxTestedBy);
    QWidget::setTabOrder(ComboBoxTestedBy, ComboBoxLocation);

    PopupMenuDeleteManufacturer = makeDeletePopup(ComboBoxManufacturer, "PopupMenuDeleteManufacturer", "Delete1");
    PopupMenuDeleteAgency = makeDeletePopup(ComboBoxAgency, "PopupMenuDeleteAgency", "Delete2");
    // Delete3 belongs to Tested By and Delete4 to Location, the reverse of their order on the
    // screen.
    PopupMenuDeleteTestedBy = makeDeletePopup(ComboBoxTestedBy, "PopupMenuDeleteTestedBy", "Delete3");
    PopupMenuDeleteLocation = makeDeletePopup(ComboBoxLocation, "PopupMenuDeleteLocation", "Delete4");
    // constFirst is the Delete action, the only action makeDeletePopup adds.
    connect(PopupMenuDeleteManufacturer->actions().constFirst(), &QAction::triggered, this,
            &CmuInfoScreen::Delete1Click);
    connect(PopupMenuDeleteAgency->actions().constFirst(), &QAction::triggered, this, &CmuInfoScreen::Delete2Click);
    connect(PopupMenuDeleteTestedBy->actions().constFirst(), &QAction::triggered, this, &CmuInfoScreen::Delete3Click);
    connect(PopupMenuDeleteLocation->actions().constFirst(), &QAction::triggered, this, &CmuInfoScreen::Delete4Click);

    giveKeys(SpeedButtonCMUInfoBack, {QKeySequence(Qt::Key_Escape)});
    connect(SpeedButtonCMUInfoBack, &QToolButton::clicked, this, &CmuInfoScreen::backClicked);
    // Every change to the serial number reports whether Start is allowed; setSerialNumberQuietly
    // sets it without this report.
    connect(EditSerialNumber, &QLineEdit::textChanged, this, &CmuInfoScreen::EditSerialNumberChange);
}

void CmuInfoScreen::takeFocus()
{
    ComboBoxModel->setFocus();
}

void CmuInfoScreen::ComboBoxManufacturerExit()
{
    // Each history box runs the same exit rule with its own number; only Manufacturer passes true,
    // and it is also the only box whose new entries are inserted in sorted position.
    applyHistoryExitRule(ComboBoxManufacturer, 10, true);
}
void CmuInfoScreen::ComboBoxAgencyExit()
{
    applyHistoryExitRule(ComboBoxAgency, 10, false);
}
void CmuInfoScreen::ComboBoxLocationExit()
{
    applyHistoryExitRule(ComboBoxLocation, 25, false);
}
void CmuInfoScreen::ComboBoxTestedByExit()
{
    applyHistoryExitRule(ComboBoxTestedBy, 20, false);
}

void CmuInfoScreen::Delete1Click()
{
    deleteSelectedHistoryEntry(ComboBoxManufacturer);
}
void CmuInfoScreen::Delete2Click()
{
    deleteSelectedHistoryEntry(ComboBoxAgency);
}
void CmuInfoScreen::Delete3Click()
{
    deleteSelectedHistoryEntry(ComboBoxTestedBy);
}
void CmuInfoScreen::Delete4Click()
{
    deleteSelectedHistoryEntry(ComboBoxLocation);
}

void CmuInfoScreen::EditSerialNumberChange()
{
    // Start is allowed exactly while the serial number is not empty, including when the text is
    // only spaces.
    emit startAllowedChanged(!EditSerialNumber->text().isEmpty());
}

QString CmuInfoScreen::model() const
{
    return ComboBoxModel->currentText();
}
QString CmuInfoScreen::manufacturer() const
{
    return ComboBoxManufacturer->currentText();
}
QString CmuInfoScreen::serialNumber() const
{
    return EditSerialNumber->text();
}
QString CmuInfoScreen::agency() const
{
    return ComboBoxAgency->currentText();
}
QString CmuInfoScreen::location() const
{
    return ComboBoxLocation->currentText();
}
QString CmuInfoScreen::testedBy() const
{
    return ComboBoxTestedBy->currentText();
}
QString CmuInfoScreen::notes1() const
{
    return EditNotes1->text();
}
QString CmuInfoScreen::notes2() const
{
    return EditNotes2->text();
}

int CmuInfoScreen::modelIndex() const
{
    return ComboBoxModel->currentIndex();
}

void CmuInfoScreen::selectModel(int position)
{
    // For example, position 2 with only the two standard models selects nothing, as does any
    // negative position.
    ComboBoxModel->setCurrentIndex(position >= 0 && position < ComboBoxModel->count() ? position : -1);
}

QStringList CmuInfoScreen::modelEntries() const
{
    return ::historyEntries(ComboBoxModel);
}

bool CmuInfoScreen::hasCmu212Entry() const
{
    // The third entry exists exactly when the list holds more than two.
    return ComboBoxModel->count() > 2;
}

void CmuInfoScreen::setCmu212Entry(bool on)
{
    // An entry is added only when exactly two are present, so repeated calls never duplicate it,
    // and only the entry at position 2 is ever removed.
    if (on && ComboBoxModel->count() == 2)
        ComboBoxModel->addItem(QStringLiteral("CMU-212"));
    else if (!on && ComboBoxModel->count() > 2)
        ComboBoxModel->removeItem(2);
}

QComboBox *CmuInfoScreen::box(HistoryBox which) const
{
    // Every HistoryBox value has a case; the return after the switch covers a value outside the
    // enumeration.
    switch (which) {
    case HistoryBox::Manufacturer:
        return ComboBoxManufacturer;
    case HistoryBox::Agency:
        return ComboBoxAgency;
    case HistoryBox::Location:
        return ComboBoxLocation;
    case HistoryBox::TestedBy:
        return ComboBoxTestedBy;
    }
    return ComboBoxManufacturer;
}

QStringList CmuInfoScreen::historyEntries(HistoryBox which) const
{
    return ::historyEntries(box(which));
}

int CmuInfoScreen::selectedHistory(HistoryBox which) const
{
    return selectedHistoryEntry(box(which));
}

void CmuInfoScreen::addHistoryEntry(HistoryBox which, const QString &text)
{
    QComboBox *combo = box(which);
    const QStringList entries = ::historyEntries(combo);
    // Manufacturer entries go to their sorted position and the others are appended: with agencies
    // A and C, adding B gives A, C, B.
    const int position = which == HistoryBox::Manufacturer ? sortedInsertPosition(entries, text) : entries.size();
    insertHistoryEntry(combo, position, text);
}

void CmuInfoScreen::addHistoryEntries(HistoryBox which, const QStringList &texts)
{
    appendHistoryEntries(box(which), texts, which == HistoryBox::Manufacturer);
}

void CmuInfoScreen::selectHistory(HistoryBox which, int position)
{
    QComboBox *combo = box(which);
    combo->setCurrentIndex(position >= 0 && position < combo->count() ? position : -1);
}

void CmuInfoScreen::setNotes(const QString &first, const QString &second)
{
    setTextWhole(EditNotes1, first);
    setTextWhole(EditNotes2, second);
}

void CmuInfoScreen::clearSerialNumber()
{
    EditSerialNumber->clear();
}

void CmuInfoScreen::setSerialNumberQuietly(const QString &serialNumber)
{
    // The blocker holds back textChanged until the end of this method, so startAllowedChanged is
    // not emitted.
    const QSignalBlocker quiet(EditSerialNumber);
    EditSerialNumber->setText(serialNumber);
}

void CmuInfoScreen::prepareForConfirmation()
{
    // Entries longer than their fields are shown from their beginning while the operator checks them.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->setCursorPosition(0);
    const int model = ComboBoxModel->currentIndex();
    // Positions 1 and 2 are the HV model and, when present, the third entry; the LV model and no
    // selection show no warning.
    const bool verifyModel = model == 1 || model == 2;
    ImageHVWarning->setVisible(verifyModel);
    StaticTextHVWarning->setVisible(verifyModel);
}

void CmuInfoScreen::hideModelWarning()
{
    ImageHVWarning->hide();
    StaticTextHVWarning->hide();
}

bool CmuInfoScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Every event is passed on to the base filter; leaving a history box only adds a queued call
    // to its exit rule.
    if (event->type() != QEvent::FocusOut)
        return QFrame::eventFilter(watched, event);
    // Opening a box's own drop-down, or the window losing the focus to another application, is not leaving
    // the box: the focus comes back to it.
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return QFrame::eventFilter(watched, event);
    // The focus can leave from the box itself or from its line edit.
    const auto belongsTo = [watched](QComboBox *box) { return watched == box || watched == box->lineEdit(); };
    // The rule runs after the box has finished its own handling of the focus change, so the box's
    // completion cannot select the entry the rule has just added.
    void (CmuInfoScreen::*exitHandler)() = nullptr;
    if (belongsTo(ComboBoxManufacturer))
        exitHandler = &CmuInfoScreen::ComboBoxManufacturerExit;
    else if (belongsTo(ComboBoxAgency))
        exitHandler = &CmuInfoScreen::ComboBoxAgencyExit;
    else if (belongsTo(ComboBoxLocation))
        exitHandler = &CmuInfoScreen::ComboBoxLocationExit;
    else if (belongsTo(ComboBoxTestedBy))
        exitHandler = &CmuInfoScreen::ComboBoxTestedByExit;
    if (exitHandler)
        QMetaObject::invokeMethod(this, exitHandler, Qt::QueuedConnection);
    return QFrame::eventFilter(watched, event);
}
