/*
 * Tests how the main window keeps user settings in settings.txt and its event log in log.txt
 * inside a temporary folder. Each test builds TFormMain on that folder, drives its controls
 * through control<T>() by object name, and closes it so it writes both files. A second window
 * built on the same folder then reads them back. Messages the window would show are collected in
 * RecordingDialogs, so tests can check which errors were reported.
 */
#include "app/tformmain.h"
#include "controlfinder.h"
#include "forms/ui/aboutscreen.h"
#include "forms/ui/historybox.h"
#include "forms/ui/historyrule.h"
#include "forms/ui/testsettingsscreen.h"
#include "recordingdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The settings file and the event log as the window writes them at start and close.
class TestWindowSettings : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before every test function, so each test starts with an empty folder and no
    // recorded messages.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<RecordingDialogs>();
    }
    void cleanup()
    {
        m_dialogs.reset();
        m_folder.reset();
    }

    // Values set in one window must come back in a new one, except the serial number, which is not
    // kept. An agency index of -1 must also stay unselected.
    void valuesSurviveACloseAndANewStart()
    {
        {
            // The inner scope destroys this window before the second one is built on the same
            // folder.
            TFormMain w(m_folder->path());
            control<QLineEdit>(&w, "EditSpecialCommand")->setText("#ZAV-748 -n");
            w.aboutScreen().SpeedButtonRunSpecialCommandClick();
            control<QComboBox>(&w, "ComboBoxModel")->setCurrentIndex(2);
            control<QComboBox>(&w, "ComboBoxManufacturer")->addItems({"Acme", "Zeta"});
            control<QComboBox>(&w, "ComboBoxManufacturer")->setCurrentIndex(1);
            control<QComboBox>(&w, "ComboBoxAgency")->addItem("County DOT");
            control<QComboBox>(&w, "ComboBoxAgency")->setCurrentIndex(-1);
            control<QComboBox>(&w, "ComboBoxLocation")->addItem("5th and Main");
            control<QComboBox>(&w, "ComboBoxTestedBy")->addItems({"Kim", "Lee"});
            control<QComboBox>(&w, "ComboBoxTestedBy")->setCurrentIndex(0);
            control<QLineEdit>(&w, "EditNotes1")->setText("first note");
            control<QLineEdit>(&w, "EditNotes2")->setText("");
            w.testSettings().setTestTypeIndex(1);
            control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->setChecked(true);
            // Item 21 is the last of the 22 items checked below, so both an inner item and the end
            // of the list are covered.
            control<QListWidget>(&w, "CheckListBoxDiagnosticTests")->item(3)->setCheckState(Qt::Checked);
            control<QListWidget>(&w, "CheckListBoxDiagnosticTests")->item(21)->setCheckState(Qt::Checked);
            control<QComboBox>(&w, "ComboBoxDateFormat")->setCurrentIndex(0);
            control<QComboBox>(&w, "ComboBoxTimeFormat")->setCurrentIndex(1);
            control<QToolButton>(&w, "SpeedButtonReportView")->setChecked(true);
            control<QLineEdit>(&w, "EditTestReportDir")->setText("/srv/reports/");
            control<QLineEdit>(&w, "EditSerialNumber")->setText("not kept");
            w.close();
        }
        TFormMain w(m_folder->path());
        QVERIFY(m_dialogs->messages.isEmpty());
        QCOMPARE(control<QComboBox>(&w, "ComboBoxModel")->count(), 3);
        QCOMPARE(control<QComboBox>(&w, "ComboBoxModel")->currentText(), QStringLiteral("CMU-212"));
        QCOMPARE(control<QComboBox>(&w, "ComboBoxManufacturer")->count(), 2);
        QCOMPARE(control<QComboBox>(&w, "ComboBoxManufacturer")->currentText(), QStringLiteral("Zeta"));
        QCOMPARE(control<QComboBox>(&w, "ComboBoxAgency")->itemText(0), QStringLiteral("County DOT"));
        QCOMPARE(control<QComboBox>(&w, "ComboBoxAgency")->currentIndex(), -1);
        QCOMPARE(control<QComboBox>(&w, "ComboBoxLocation")->itemText(0), QStringLiteral("5th and Main"));
        QCOMPARE(control<QComboBox>(&w, "ComboBoxTestedBy")->currentText(), QStringLiteral("Kim"));
        QCOMPARE(control<QLineEdit>(&w, "EditNotes1")->text(), QStringLiteral("first note"));
        QCOMPARE(w.testSettings().testTypeIndex(), 1);
        // After a restart with test type 1, the memory key box is disabled within the panel yet
        // keeps its check, while the diagnostic list stays enabled.
        QVERIFY(
            !control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->isEnabledTo(control<QFrame>(&w, "PanelTestSettings")));
        QVERIFY(control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->isChecked());
        QVERIFY(control<QListWidget>(&w, "CheckListBoxDiagnosticTests")
                    ->isEnabledTo(control<QFrame>(&w, "PanelTestSettings")));
        for (int i = 0; i < 22; ++i)
            QCOMPARE(control<QListWidget>(&w, "CheckListBoxDiagnosticTests")->item(i)->checkState() == Qt::Checked,
                     i == 3 || i == 21);
        QCOMPARE(control<QComboBox>(&w, "ComboBoxDateFormat")->currentIndex(), 0);
        QCOMPARE(control<QComboBox>(&w, "ComboBoxTimeFormat")->currentIndex(), 1);
        QVERIFY(control<QToolButton>(&w, "SpeedButtonReportView")->isChecked());
        QCOMPARE(control<QToolButton>(&w, "SpeedButtonReportView")->text(), QStringLiteral("Terse"));
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonReportView")->isEnabled());
        QCOMPARE(control<QLineEdit>(&w, "EditTestReportDir")->text(), QStringLiteral("/srv/reports/"));
        QVERIFY(control<QLineEdit>(&w, "EditSerialNumber")->text().isEmpty());
    }

    // Loaded texts longer than the typing limits (70 and 60 note characters, a 41-character
    // agency) must appear in full and be written back byte for byte. Each section is its name with
    // START, its lines, then its name with END. An agency section's first line is the selected
    // index, here 1, which picks the long name.
    void loadedValuesAreKeptWholeThroughTheSave()
    {
        const QByteArray notes(70, 'n');
        const QByteArray agency = "Department of Transportation, District 12";
        writeFile("settings.txt", "NOTES START\r\n" + notes + "\r\n" + notes.left(60) + "\r\nNOTES END\r\n" +
                                      "AGENCY START\r\n1\r\nCounty\r\n" + agency + "\r\nAGENCY END\r\n");
        {
            TFormMain w(m_folder->path());
            QVERIFY(m_dialogs->messages.isEmpty());
            QCOMPARE(control<QLineEdit>(&w, "EditNotes1")->text(), QString::fromLatin1(notes));
            QCOMPARE(control<QLineEdit>(&w, "EditNotes2")->text(), QString::fromLatin1(notes.left(60)));
            QCOMPARE(control<QComboBox>(&w, "ComboBoxAgency")->currentText(), QString::fromLatin1(agency));
            w.close();
        }
        const QByteArray saved = readFile("settings.txt");
        QVERIFY(saved.contains("NOTES START\r\n" + notes + "\r\n" + notes.left(60) + "\r\nNOTES END\r\n"));
        QVERIFY(saved.contains("AGENCY START\r\n1\r\nCounty\r\n" + agency + "\r\nAGENCY END\r\n"));
    }

    void typingStaysLimited()
    {
        writeFile("settings.txt", "NOTES START\r\n" + QByteArray(70, 'n') + "\r\n\r\nNOTES END\r\n");
        TFormMain w(m_folder->path());
        w.show();
        w.SidePanelOpen();
        w.CMUInfoClick();
        // A loaded text longer than the limit can be shortened but not lengthened.
        control<QLineEdit>(&w, "EditNotes1")->setFocus();
        // The cursor goes to the end so typed keys append. The loaded 70 characters already exceed
        // the limit, so "xyz" is refused and the size stays 70.
        control<QLineEdit>(&w, "EditNotes1")->end(false);
        QTest::keyClicks(control<QLineEdit>(&w, "EditNotes1"), "xyz");
        QCOMPARE(control<QLineEdit>(&w, "EditNotes1")->text().size(), 70);
        // Twenty backspaces leave 50 characters. Of 20 typed x's only 9 fit, which puts the first
        // note's limit at 59.
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(control<QLineEdit>(&w, "EditNotes1"), Qt::Key_Backspace);
        QTest::keyClicks(control<QLineEdit>(&w, "EditNotes1"), QString(20, 'x'));
        QCOMPARE(control<QLineEdit>(&w, "EditNotes1")->text(), QString(50, 'n') + QString(9, 'x'));
        control<QLineEdit>(&w, "EditNotes2")->setFocus();
        // Sixty characters typed into the empty second note keep only 50.
        QTest::keyClicks(control<QLineEdit>(&w, "EditNotes2"), QString(60, 'y'));
        QCOMPARE(control<QLineEdit>(&w, "EditNotes2")->text().size(), 50);
        control<QComboBox>(&w, "ComboBoxAgency")->setFocus();
        // Forty characters typed into the agency field keep only 32.
        QTest::keyClicks(control<QComboBox>(&w, "ComboBoxAgency"), QString(40, 'a'));
        QCOMPARE(control<QComboBox>(&w, "ComboBoxAgency")->currentText().size(), 32);
    }

    // With no settings file, the first close writes 64 CRLF-ended lines, ending with an empty
    // report folder section. The log holds a start and a close entry, each followed by a blank
    // line, which makes 4 CRLFs.
    void firstCloseWritesSixtyFourLinesAndTheLogEntries()
    {
        {
            TFormMain w(m_folder->path());
            QVERIFY(control<QLineEdit>(&w, "EditTestReportDir")->text().isEmpty());
            w.close();
        }
        const QByteArray settings = readFile("settings.txt");
        QCOMPARE(settings.count("\r\n"), 64);
        QVERIFY(settings.endsWith("TESTREPORTDIR START\r\n\r\nTESTREPORTDIR END\r\n"));
        const QByteArray log = readFile("log.txt");
        QVERIFY(log.startsWith("Software started "));
        QVERIFY(log.contains("\r\n\r\nSoftware closed "));
        QVERIFY(log.endsWith("\r\n\r\n"));
        QCOMPARE(log.count("\r\n"), 4);

        // An empty saved report folder is replaced on load by the folder's canonical path plus
        // /testreports/.
        TFormMain again(m_folder->path());
        QCOMPARE(control<QLineEdit>(&again, "EditTestReportDir")->text(),
                 QDir(m_folder->path()).canonicalPath() + "/testreports/");
    }

    // A running TimerTesting counts as a test in progress. Closing then writes no settings and
    // adds nothing to the log.
    void closeDuringARunWritesNothing()
    {
        TFormMain w(m_folder->path());
        const QByteArray logBefore = readFile("log.txt");
        control<QTimer>(&w, "TimerTesting")->start();
        w.close();
        // Stopped so the timer does not keep firing for the rest of the test.
        control<QTimer>(&w, "TimerTesting")->stop();
        QVERIFY(!QFile::exists(m_folder->filePath("settings.txt")));
        QCOMPARE(readFile("log.txt"), logBefore);
    }

    // The agency section lacks its index line, so one read error is reported, yet the model index
    // read before it stays applied.
    void damagedSettingsAreReported()
    {
        writeFile("settings.txt", "MODEL START\r\n1\r\nMODEL END\r\nAGENCY START\r\nAGENCY END\r\n");
        TFormMain w(m_folder->path());
        QCOMPARE(m_dialogs->messages, QStringList{"Can't read user settings"});
        QCOMPARE(control<QComboBox>(&w, "ComboBoxModel")->currentIndex(), 1);
    }

    // A non-numeric model index makes the file damaged. At close the old bytes are copied to
    // settings_damaged.txt, the log names the copy, and a fresh settings.txt is written.
    void damagedSettingsAreKeptAtClose()
    {
        const QByteArray damaged = "MODEL START\r\nx\r\nMODEL END\r\nMANUFACTURER START\r\n-1\r\nAcme\r\n"
                                   "MANUFACTURER END\r\n";
        writeFile("settings.txt", damaged);
        TFormMain w(m_folder->path());
        w.close();
        QCOMPARE(readFile("settings_damaged.txt"), damaged);
        QVERIFY(readFile("log.txt").contains("Damaged user settings kept as "));
        QVERIFY(readFile("settings.txt").startsWith("MODEL START\r\n"));
    }

    // Row "selection outside the list" uses index 5 with two entries, which must load as no
    // selection.
    void historiesLoadInOneByOneOrder_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("selected");
        QTest::newRow("unsorted") << QStringList{"Zeta", "acme", "Mid", "Acme", "beta", "ACME"} << 2;
        QTest::newRow("already sorted") << QStringList{"a", "b", "c"} << 0;
        QTest::newRow("one entry, none selected") << QStringList{"Only"} << -1;
        QTest::newRow("selection outside the list") << QStringList{"x", "y"} << 5;
    }
    // The same entries and index are written to both histories. Manufacturers must come out in the
    // order built by inserting each entry at sortedInsertPosition in turn, while agencies keep the
    // stored order.
    void historiesLoadInOneByOneOrder()
    {
        QFETCH(QStringList, stored);
        QFETCH(int, selected);
        QByteArray content;
        for (const char *key : {"MANUFACTURER", "AGENCY"}) {
            content += QByteArray(key) + " START\r\n" + QByteArray::number(selected) + "\r\n";
            for (const QString &entry : stored)
                content += entry.toLatin1() + "\r\n";
            content += QByteArray(key) + " END\r\n";
        }
        writeFile("settings.txt", content);
        TFormMain w(m_folder->path());
        QStringList sorted;
        for (const QString &entry : stored)
            sorted.insert(sortedInsertPosition(sorted, entry), entry);

        QCOMPARE(historyEntries(control<QComboBox>(&w, "ComboBoxManufacturer")), sorted);
        QCOMPARE(historyEntries(control<QComboBox>(&w, "ComboBoxAgency")), stored);
        // An index at or past the end becomes -1. A stored -1 stays -1 because it is below the
        // size.
        const int expected = selected < stored.size() ? selected : -1;
        for (QComboBox *box :
             {control<QComboBox>(&w, "ComboBoxManufacturer"), control<QComboBox>(&w, "ComboBoxAgency")}) {
            QCOMPARE(box->currentIndex(), expected);
            QCOMPARE(box->currentText(), expected < 0 ? QString() : box->itemText(expected));
        }
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    // Directories with the file names make both files impossible to open as files.
    void unwritableFilesAreHandled()
    {
        QVERIFY(QDir(m_folder->path()).mkdir("log.txt"));
        QVERIFY(QDir(m_folder->path()).mkdir("settings.txt"));
        TFormMain w(m_folder->path());
        // The start entry is dropped silently; a settings file that is no file cannot be read.
        QCOMPARE(m_dialogs->messages, QStringList{"Can't read user settings"});
        // Closing tries to save and adds a second message. The failed log write adds none.
        w.close();
        QCOMPARE(m_dialogs->messages, (QStringList{"Can't read user settings", "Can't save user settings"}));
    }

private:
    // Returns an empty array when the file is missing or cannot be opened, so checks on absent
    // files compare against empty.
    QByteArray readFile(const QString &name)
    {
        QFile file(m_folder->filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Bytes are written as given, with no line-end conversion. The file is closed when the QFile
    // goes out of scope, before any window reads it.
    void writeFile(const QString &name, const QByteArray &content)
    {
        QFile file(m_folder->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Recreated per test; its path is the only folder handed to each window.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Its messages list holds, in order, the text of each message the window reported.
    std::unique_ptr<RecordingDialogs> m_dialogs;
};

// QTEST_MAIN creates a full QApplication, which the widgets need.
QTEST_MAIN(TestWindowSettings)
#include "tst_windowsettings.moc"
