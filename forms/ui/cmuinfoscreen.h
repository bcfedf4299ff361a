#pragma once

#include "core/historylist.h"

#include <QFrame>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

// The CMU information screen: the unit's identity, four history lists and the rule that allows Start.
class CmuInfoScreen : public QFrame
{
    Q_OBJECT
public:
    explicit CmuInfoScreen(QWidget *parent);

    // The unit as entered, in the fields of a report's header.
    QString model() const;
    QString manufacturer() const;
    QString serialNumber() const;
    QString agency() const;
    QString location() const;
    QString testedBy() const;
    QString notes1() const;
    QString notes2() const;

    int modelIndex() const;
    // A position outside the list selects nothing.
    void selectModel(int position);
    QStringList modelEntries() const;
    // The third model entry that the service commands add and remove.
    bool hasCmu212Entry() const;
    void setCmu212Entry(bool on);

    QStringList historyEntries(HistoryBox box) const;
    int selectedHistory(HistoryBox box) const;
    void addHistoryEntry(HistoryBox box, const QString &text);
    void addHistoryEntries(HistoryBox box, const QStringList &texts);
    void selectHistory(HistoryBox box, int position);
    void setNotes(const QString &first, const QString &second);
    void clearSerialNumber();
    // The serial number of a run shown again, which does not allow Start.
    void setSerialNumberQuietly(const QString &serialNumber);

    // The first field takes the keys, so the screen can be filled in without the mouse.
    void takeFocus();
    // Under the confirmation question: entries shown from their beginning, the model warning where it applies.
    void prepareForConfirmation();
    void hideModelWarning();

    void ComboBoxManufacturerExit();
    void ComboBoxAgencyExit();
    void ComboBoxLocationExit();
    void ComboBoxTestedByExit();
    void Delete1Click();
    void Delete2Click();
    void Delete3Click();
    void Delete4Click();
    void EditSerialNumberChange();

signals:
    // Start is allowed once a serial number is typed.
    void startAllowedChanged(bool allowed);
    void backClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *box(HistoryBox which) const;

    QToolButton *SpeedButtonCMUInfoBack = nullptr;
    QComboBox *ComboBoxModel = nullptr;
    QComboBox *ComboBoxManufacturer = nullptr;
    QLineEdit *EditSerialNumber = nullptr;
    QComboBox *ComboBoxAgency = nullptr;
    QComboBox *ComboBoxLocation = nullptr;
    QComboBox *ComboBoxTestedBy = nullptr;
    QLineEdit *EditNotes1 = nullptr;
    QLineEdit *EditNotes2 = nullptr;
    QLabel *ImageHVWarning = nullptr;
    QLabel *StaticTextHVWarning = nullptr;
    QMenu *PopupMenuDeleteManufacturer = nullptr;
    QMenu *PopupMenuDeleteAgency = nullptr;
    QMenu *PopupMenuDeleteLocation = nullptr;
    QMenu *PopupMenuDeleteTestedBy = nullptr;
};
