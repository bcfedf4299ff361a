/*
 * Qt Test cases that drive the main window's entry screens through their named child controls and
 * check the rules those screens enforce. Each test gets a fresh ShownWindow from init and loses it
 * in cleanup, so no list entries, checks or folder text carry over between data rows. The combo
 * box tests seed items, type with QTest key clicks and then move focus to the serial number edit,
 * which is what sets off the exit rule. The other tests click radio buttons, step spin boxes or
 * set the recorded folder answer before pressing the report folder buttons. Most tests first call
 * SidePanelOpen and then the screen's click handler, so the controls are shown and can take focus.
 */
#include "app/tformmain.h"
#include "controlfinder.h"
#include "forms/ui/cmuinfoscreen.h"
#include "forms/ui/reportformatscreen.h"
#include "forms/ui/testsettingsscreen.h"
#include "shownwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

class TestEntryForms : public QObject
{
    Q_OBJECT

private slots:
    // Waiting until the window is active matters because key clicks and focus-out events only
    // reach widgets of an active window; without it the focus-driven exit rule tests would see
    // nothing happen.
    void init()
    {
        m_ui = std::make_unique<ShownWindow>();
        QVERIFY(QTest::qWaitForWindowActive(&m_ui->window));
    }
    // Destroying the window after each function and each data row means the next row starts with
    // empty combo boxes and default settings.
    void cleanup() { m_ui.reset(); }

    // Columns: the object name of the combo box, the items seeded before typing, the typed text,
    // the items expected after focus leaves, and the edit text expected to remain. The capacity
    // rows show each box's limit by where it stops growing: Agency still takes an entry at 10
    // items but not at 11, so it holds at most 11; Tested by stops at 21 and Location at 26.
    void exitRule_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("shown");
        // Ten distinct entries a0 to a9, reused to fill Agency and Manufacturer up to their
        // thresholds.
        const QStringList ten = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"};
        // Leading spaces and the trailing tab are stripped both from the stored entry and from the
        // text left in the edit.
        QTest::newRow("trimmed and added")
            << "ComboBoxAgency" << QStringList{} << "  County DOT \t" << QStringList{"County DOT"} << "County DOT";
        // The duplicate check runs on the trimmed text, so " County DOT " matches the existing
        // entry and nothing is added.
        QTest::newRow("duplicate not added") << "ComboBoxAgency" << QStringList{"County DOT"} << " County DOT "
                                             << QStringList{"County DOT"} << "County DOT";
        // The duplicate check is case-sensitive: "county dot" counts as a new entry beside "County
        // DOT".
        QTest::newRow("other case is another entry") << "ComboBoxAgency" << QStringList{"County DOT"} << "county dot"
                                                     << QStringList{"County DOT", "county dot"} << "county dot";
        // Text of blanks only adds nothing and leaves the edit empty, while the existing item "x"
        // stays.
        QTest::newRow("blanks only") << "ComboBoxLocation" << QStringList{"x"} << "   " << QStringList{"x"} << "";
        QTest::newRow("agency at 10 takes one more")
            << "ComboBoxAgency" << ten << "new" << (ten + QStringList{"new"}) << "new";
        // When the box is full the typed text is still shown but not stored.
        QTest::newRow("agency at 11 is full")
            << "ComboBoxAgency" << (ten + QStringList{"b"}) << "new" << (ten + QStringList{"b"}) << "new";
        // Entries are named e00 to e25; the zero padding to two digits (for example 7 becomes
        // "e07") keeps them distinct and in order.
        QStringList twenty, twentyOne, twentyFive, twentySix;
        for (int i = 0; i < 26; ++i) {
            const QString entry = QStringLiteral("e%1").arg(i, 2, 10, QLatin1Char('0'));
            if (i < 20)
                twenty << entry;
            if (i < 21)
                twentyOne << entry;
            if (i < 25)
                twentyFive << entry;
            twentySix << entry;
        }
        QTest::newRow("tested by at 20 takes one more")
            << "ComboBoxTestedBy" << twenty << "zz" << (twenty + QStringList{"zz"}) << "zz";
        QTest::newRow("tested by at 21 is full") << "ComboBoxTestedBy" << twentyOne << "zz" << twentyOne << "zz";
        QTest::newRow("location at 25 takes one more")
            << "ComboBoxLocation" << twentyFive << "zz" << (twentyFive + QStringList{"zz"}) << "zz";
        QTest::newRow("location at 26 is full") << "ComboBoxLocation" << twentySix << "zz" << twentySix << "zz";
        // Manufacturer inserts in order without regard to case: "Charlie" lands between "beta" and
        // "Delta".
        QTest::newRow("manufacturer sorted without case")
            << "ComboBoxManufacturer" << QStringList{"Alpha", "beta", "Delta"} << "Charlie"
            << QStringList{"Alpha", "beta", "Charlie", "Delta"} << "Charlie";
        // An entry equal to an existing one except for case goes directly after it, so "ACME" sits
        // between "Acme" and "Zeta".
        QTest::newRow("manufacturer case twins side by side")
            << "ComboBoxManufacturer" << QStringList{"Acme", "Zeta"} << "ACME" << QStringList{"Acme", "ACME", "Zeta"}
            << "ACME";
        // Because "b" sorts after "a9", the sorted insert here also appends at the end.
        QTest::newRow("manufacturer at 10 takes one more")
            << "ComboBoxManufacturer" << ten << "b" << (ten + QStringList{"b"}) << "b";
    }
    void exitRule()
    {
        QFETCH(QString, box);
        QFETCH(QStringList, before);
        QFETCH(QString, typed);
        QFETCH(QStringList, after);
        QFETCH(QString, shown);
        TFormMain &w = m_ui->window;
        w.SidePanelOpen();
        w.CMUInfoClick();
        auto *combo = w.findChild<QComboBox *>(box);
        // Clearing the current index after addItems empties the edit, so the typed keys form the
        // whole text rather than being added to the first item.
        combo->addItems(before);
        combo->setCurrentIndex(-1);
        combo->setFocus();
        QTest::keyClicks(combo, typed);
        // Moving focus to another control of the same window is the event that applies the exit
        // rule to the combo box.
        control<QLineEdit>(&w, "EditSerialNumber")->setFocus();
        // Focus changes are delivered through events, so they are processed before the results are
        // read.
        QCoreApplication::processEvents();
        QCOMPARE(combo->currentText(), shown);
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemText(i);
        QCOMPARE(entries, after);
        // Even when the text matches a stored item, the rule leaves no item selected.
        QCOMPARE(combo->currentIndex(), -1);
        // Leaving the box again changes nothing.
        combo->setFocus();
        control<QLineEdit>(&w, "EditSerialNumber")->setFocus();
        QCoreApplication::processEvents();
        // A second exit with the same text must not add it again, which checks that the rule is
        // idempotent.
        QCOMPARE(combo->count(), after.size());
    }

    // Text typed in Agency is stored only when focus moves to another control of the same window,
    // not when another top-level window takes activation.
    void exitRuleOnlyWhenTheFocusMovesWithinTheWindow_data()
    {
        QTest::addColumn<bool>("toAnotherApplication");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("another control of the window") << false << QStringList{"half typ"};
        QTest::newRow("another application's window") << true << QStringList{};
    }
    void exitRuleOnlyWhenTheFocusMovesWithinTheWindow()
    {
        QFETCH(bool, toAnotherApplication);
        QFETCH(QStringList, after);
        TFormMain &w = m_ui->window;
        w.SidePanelOpen();
        w.CMUInfoClick();
        control<QComboBox>(&w, "ComboBoxAgency")->setFocus();
        QTest::keyClicks(control<QComboBox>(&w, "ComboBoxAgency"), "half typ");
        // A separate top-level window: activating it takes activation away from the main window,
        // so the combo box loses focus without focus moving within its own window.
        QWidget other;
        if (toAnotherApplication) {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else {
            control<QLineEdit>(&w, "EditSerialNumber")->setFocus();
        }
        QCoreApplication::processEvents();
        QStringList entries;
        for (int i = 0; i < control<QComboBox>(&w, "ComboBoxAgency")->count(); ++i)
            entries << control<QComboBox>(&w, "ComboBoxAgency")->itemText(i);
        QCOMPARE(entries, after);
        // Either way, the half-typed text stays in the edit.
        QCOMPARE(control<QComboBox>(&w, "ComboBoxAgency")->currentText(), QStringLiteral("half typ"));
    }

    // The selected column is the index to select before deleting; -1 means nothing is selected and
    // the typed text is used instead.
    void deleteRule_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("shown");
        QTest::newRow("typed text that is no entry") << -1 << "typed" << QStringList{"Acme", "Zeta"} << "typed";
        QTest::newRow("selected first entry") << 0 << "" << QStringList{"Zeta"} << "";
        QTest::newRow("selected last entry") << 1 << "" << QStringList{"Acme"} << "";
    }
    void deleteRule()
    {
        QFETCH(int, selected);
        QFETCH(QString, typed);
        QFETCH(QStringList, after);
        QFETCH(QString, shown);
        TFormMain &w = m_ui->window;
        control<QComboBox>(&w, "ComboBoxAgency")->addItems({"Acme", "Zeta"});
        control<QComboBox>(&w, "ComboBoxAgency")->setCurrentIndex(selected);
        // The edit text is only set when nothing is selected, because selecting an item replaces
        // the edit text with that item.
        if (selected < 0)
            control<QComboBox>(&w, "ComboBoxAgency")->setEditText(typed);
        // The delete handler is called directly; the side panel does not need to be open for it to
        // work on the Agency list.
        w.cmuInfo().Delete2Click();
        QStringList entries;
        for (int i = 0; i < control<QComboBox>(&w, "ComboBoxAgency")->count(); ++i)
            entries << control<QComboBox>(&w, "ComboBoxAgency")->itemText(i);
        QCOMPARE(entries, after);
        // After a delete there is no selection; text that matches no entry survives, while
        // deleting a selected entry leaves the edit empty.
        QCOMPARE(control<QComboBox>(&w, "ComboBoxAgency")->currentIndex(), -1);
        QCOMPARE(control<QComboBox>(&w, "ComboBoxAgency")->currentText(), shown);
    }

    // A single space is enough to enable Start, so enabling depends on the text being non-empty,
    // not on it being trimmed; setText with 40 characters keeps only 32, because the line edit's
    // length limit also applies to text set by the program.
    void startFollowsTheSerialNumber()
    {
        TFormMain &w = m_ui->window;
        w.SidePanelOpen();
        w.CMUInfoClick();
        QTest::keyClicks(control<QLineEdit>(&w, "EditSerialNumber"), " ");
        QVERIFY(control<QToolButton>(&w, "SpeedButtonStartTest")->isEnabled());
        control<QLineEdit>(&w, "EditSerialNumber")->clear();
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonStartTest")->isEnabled());
        control<QLineEdit>(&w, "EditSerialNumber")->setText(QString(40, 'x'));
        QCOMPARE(control<QLineEdit>(&w, "EditSerialNumber")->text().size(), 32);
    }

    // Index 1 is Diagnostics and 0 is Certification. Switching the test type enables or disables
    // controls but never changes their check marks: the cabinet memory key stays checked while
    // disabled, and diagnostic checks survive while the list is disabled.
    void enablingRuleKeepsMarks()
    {
        TFormMain &w = m_ui->window;
        w.SidePanelOpen();
        w.TestSettingsClick();
        control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->setChecked(true);
        // The click lands at a fixed point near the radio button's left edge, not at its centre.
        QTest::mouseClick(w.findChild<QWidget *>("RadioButtonDiagnostics"), Qt::LeftButton, {}, QPoint(5, 10));
        QCOMPARE(w.testSettings().testTypeIndex(), 1);
        QVERIFY(!control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->isEnabled());
        QVERIFY(control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->isChecked());
        for (QWidget *on : {static_cast<QWidget *>(control<QLabel>(&w, "StaticTextTests")),
                            static_cast<QWidget *>(control<QListWidget>(&w, "CheckListBoxDiagnosticTests")),
                            static_cast<QWidget *>(control<QToolButton>(&w, "SpeedButtonCheck")),
                            static_cast<QWidget *>(control<QToolButton>(&w, "SpeedButtonUncheck"))})
            QVERIFY(on->isEnabled());
        // The Check button marks all 22 diagnostic items, indexes 0 to 21.
        w.testSettings().SpeedButtonCheckClick();
        for (int i = 0; i < 22; ++i)
            QCOMPARE(control<QListWidget>(&w, "CheckListBoxDiagnosticTests")->item(i)->checkState(), Qt::Checked);
        QTest::mouseClick(w.findChild<QWidget *>("RadioButtonCertification"), Qt::LeftButton, {}, QPoint(5, 10));
        QCOMPARE(w.testSettings().testTypeIndex(), 0);
        QVERIFY(control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->isEnabled() &&
                control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->isChecked());
        QVERIFY(!control<QListWidget>(&w, "CheckListBoxDiagnosticTests")->isEnabled());
        // Item 21, the last one, keeps its mark while the list is disabled under Certification.
        QCOMPARE(control<QListWidget>(&w, "CheckListBoxDiagnosticTests")->item(21)->checkState(), Qt::Checked);
        // The index is set without a click, and Uncheck is then called directly; it still clears
        // all 22 marks.
        w.testSettings().setTestTypeIndex(1);
        w.testSettings().SpeedButtonUncheckClick();
        for (int i = 0; i < 22; ++i)
            QCOMPARE(control<QListWidget>(&w, "CheckListBoxDiagnosticTests")->item(i)->checkState(), Qt::Unchecked);
    }

    // Typing "a12b34" leaves "123": letters are rejected and the edit holds at most three digits,
    // so the fourth digit is dropped. The spin box and edit stay linked: a step down from 123
    // shows 122, a step up at 999 stays at 999, and a step down at 1 stays at 1.
    void lapsEditAndSpinner()
    {
        TFormMain &w = m_ui->window;
        w.SidePanelOpen();
        w.TestSettingsClick();
        control<QLineEdit>(&w, "EditLaps")->clear();
        QTest::keyClicks(control<QLineEdit>(&w, "EditLaps"), "a12b34");
        QCOMPARE(control<QLineEdit>(&w, "EditLaps")->text(), QStringLiteral("123"));
        control<QSpinBox>(&w, "UpDownLaps")->stepDown();
        QCOMPARE(control<QLineEdit>(&w, "EditLaps")->text(), QStringLiteral("122"));
        control<QSpinBox>(&w, "UpDownLaps")->setValue(999);
        control<QSpinBox>(&w, "UpDownLaps")->stepUp();
        QCOMPARE(control<QLineEdit>(&w, "EditLaps")->text(), QStringLiteral("999"));
        control<QSpinBox>(&w, "UpDownLaps")->setValue(1);
        control<QSpinBox>(&w, "UpDownLaps")->stepDown();
        QCOMPARE(control<QLineEdit>(&w, "EditLaps")->text(), QStringLiteral("1"));
    }

    // The check list's scroll bar tells where the list is: at its top when the first check is in sight at the
    // top, at its end when the last one is in sight at the bottom.
    void checkListScrollBarMatchesTheList()
    {
        TFormMain &w = m_ui->window;
        QListWidget *list = control<QListWidget>(&w, "CheckListBoxDiagnosticTests");
        QScrollBar *bar = list->verticalScrollBar();
        w.SidePanelOpen();
        w.TestSettingsClick();
        // Setting the index alone does not apply the Diagnostics enabling, so the radio group
        // handler is called afterwards to show the list.
        w.testSettings().setTestTypeIndex(1);
        w.testSettings().RadioGroupTestTypeClick();
        // Checking a few items, including some far down the list, makes sure check states do not
        // move the list away from its top.
        for (int check : {5, 14, 15})
            list->item(check)->setCheckState(Qt::Checked);
        QCoreApplication::processEvents();
        QVERIFY(list->isVisible());
        // A maximum above zero means the list is taller than its viewport; otherwise the scroll
        // assertions below would hold trivially.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(list->visualItemRect(list->item(0)).top(), 0);
        QCOMPARE(bar->value(), bar->minimum());

        list->scrollToBottom();
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(list->count() - 1))));
        list->scrollToTop();
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), bar->minimum());
        QCOMPARE(list->visualItemRect(list->item(0)).top(), 0);
    }

    // An empty folder answer acts as a cancelled choice and keeps the edit text. A chosen folder
    // always gets one slash appended, even "/" which becomes "//". Use Default gives the canonical
    // path of the test folder plus "testreports/", so symbolic links in the temporary path are
    // resolved before comparing.
    void reportFolderChoices()
    {
        TFormMain &w = m_ui->window;
        // The dialogs recorder returns folderAnswer whenever the folder chooser is asked, so each
        // press below gets the answer set just before it.
        m_ui->dialogs.folderAnswer = QString();
        control<QLineEdit>(&w, "EditTestReportDir")->setText("kept");
        w.reportFormat().SpeedButtonChooseDirClick();
        QCOMPARE(control<QLineEdit>(&w, "EditTestReportDir")->text(), QStringLiteral("kept"));
        m_ui->dialogs.folderAnswer = "/srv/reports";
        w.reportFormat().SpeedButtonChooseDirClick();
        QCOMPARE(control<QLineEdit>(&w, "EditTestReportDir")->text(), QStringLiteral("/srv/reports/"));
        m_ui->dialogs.folderAnswer = "/";
        w.reportFormat().SpeedButtonChooseDirClick();
        QCOMPARE(control<QLineEdit>(&w, "EditTestReportDir")->text(), QStringLiteral("//"));
        w.reportFormat().SpeedButtonUseDefaultClick();
        QCOMPARE(control<QLineEdit>(&w, "EditTestReportDir")->text(),
                 QDir(m_ui->folder.path()).canonicalPath() + QStringLiteral("/testreports/"));
    }

private:
    // Owns the shown window together with its recorder and folder for one test function or data
    // row.
    std::unique_ptr<ShownWindow> m_ui;
};

QTEST_MAIN(TestEntryForms)
#include "tst_entryforms.moc"
