/*
 * Drives saving a finished run's report through the main window, the way an operator would. Each
 * test function gets a fresh temporary program folder, a RecordingDialogs that answers the save
 * dialog with `saveAnswer` and records `saveRequests` and `messages`, and a TFormMain built on
 * that folder. `init` fills the run document and puts the window in its after-run state. Each test
 * then clicks Save or calls a click handler directly. It checks the saved flag (the view's tag),
 * the status fields and the PDF text read back with PdfText. The folder must exist before the
 * window is built, and the window must be destroyed before the folder.
 */
#include "app/tformmain.h"
#include "pdftext.h"
#include "reports/ui/reportview.h"
#include "testrun/document/rundocument.h"
#include "tests/core/fulldisk.h"
#include "tests/ui/controlfinder.h"
#include "tests/ui/recordingdialogs.h"
#include "uicontrols/controls.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// Save as the operator uses it after a run: the report on screen, the save dialog, the PDF, the flags.
class TestReportSave : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A new temporary folder per test, so files saved or deleted by one test never reach the
        // next.
        m_folder = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<RecordingDialogs>();
        // The window is given this folder as its program folder, so the copied templates are the
        // ones a save reads; missingTemplateFallsBackAndSaysSo and failuresNeverMarkSaved delete
        // or overwrite them here.
        for (const char *name : {"verbose_report_template.fr3", "terse_report_template.fr3"})
            QVERIFY(QFile::copy(qEnvironmentVariable("VEKO_BIN_DIR") + "/" + name, m_folder->filePath(name)));
        m_window = std::make_unique<TFormMain>(m_folder->path());
        m_window->show();
        TFormMain &w = *m_window;
        // The serial number becomes the "SN_123456789_" prefix of every proposed file name.
        control<QLineEdit>(&w, "EditSerialNumber")->setText("123456789");
        // The trailing slash matters: the proposed path is this text with the file name appended
        // directly (savedPdfHoldsTheViewLineForLine checks that prefix).
        control<QLineEdit>(&w, "EditTestReportDir")->setText(m_folder->path() + "/testreports/");
        // Written as a run writes: into the document the views and the save follow.
        RunDocument &document = w.runDocument();
        // Seventy verbose lines are enough to fill two PDF pages, which
        // savedPdfHoldsTheViewLineForLine and missingTemplateFallsBackAndSaysSo expect.
        for (int i = 0; i < 70; ++i)
            document.write(Report::Verbose, ReportLine{QStringLiteral("verbose line %1   [Page#]").arg(i)});
        document.write(Report::Terse, ReportLine{"Lap 1 of 1"});
        // A negative field width left-aligns "Door Test" and pads it on the right to 50
        // characters, and the line is inked red.
        document.write(Report::Terse, ReportLine{QStringLiteral("%1 : Fail**").arg("Door Test", -50), Ink::Red});
        control<ReportView>(&w, "RichEditVerboseReport")->show();
        control<QFrame>(&w, "PanelStatus")->show();
        control<QLineEdit>(&w, "EditVerboseSavedStatus")->setText("Verbose report not saved");
        control<QLineEdit>(&w, "EditTerseSavedStatus")->setText("Terse report not saved");
        // These buttons are enabled by hand, as they would be at the end of a run.
        for (QToolButton *on :
             {control<QToolButton>(&w, "SpeedButtonReportView"), control<QToolButton>(&w, "SpeedButtonCloseReport"),
              control<QToolButton>(&w, "SpeedButtonSaveReport")})
            on->setEnabled(true);
    }
    void cleanup()
    {
        // Reverse order of creation: the window goes before the dialogs and the folder it uses.
        m_window.reset();
        m_dialogs.reset();
        m_folder.reset();
    }

    // The date index picks the layout: 0 gives "15_May_2018" and 1 gives "May_15_2018". The time
    // index 0 gives 12-hour "02_07_pm" and 1 gives 24-hour "14_07" for 14:07. The suffix comes
    // from whichever view is visible.
    void proposedName_data()
    {
        QTest::addColumn<int>("date");
        QTest::addColumn<int>("time");
        QTest::addColumn<bool>("terse");
        QTest::addColumn<QString>("name");
        QTest::newRow("MMM DD YYYY, 24 hour, verbose")
            << 1 << 1 << false << "SN_123456789_May_15_2018_14_07_verbose.pdf";
        QTest::newRow("DD MMM YYYY, 12 hour, terse") << 0 << 0 << true << "SN_123456789_15_May_2018_02_07_pm_terse.pdf";
        QTest::newRow("DD MMM YYYY, 24 hour") << 0 << 1 << false << "SN_123456789_15_May_2018_14_07_verbose.pdf";
        QTest::newRow("MMM DD YYYY, 12 hour") << 1 << 0 << true << "SN_123456789_May_15_2018_02_07_pm_terse.pdf";
        // An unusable date selection empties the whole date-and-time part, so the time is dropped
        // too and two underscores meet.
        QTest::newRow("date index out of range") << 2 << 0 << false << "SN_123456789__verbose.pdf";
        QTest::newRow("nothing selected") << -1 << -1 << true << "SN_123456789__terse.pdf";
    }
    void proposedName()
    {
        QFETCH(int, date);
        QFETCH(int, time);
        QFETCH(bool, terse);
        QFETCH(QString, name);
        TFormMain &w = *m_window;
        control<QComboBox>(&w, "ComboBoxDateFormat")->setCurrentIndex(date);
        control<QComboBox>(&w, "ComboBoxTimeFormat")->setCurrentIndex(time);
        // Which view is visible decides the suffix: the condensed view yields "_terse", the
        // verbose view "_verbose".
        control<ReportView>(&w, "RichEditVerboseReport")->setVisible(!terse);
        control<ReportView>(&w, "RichEditCondensedReport")->setVisible(terse);
        QCOMPARE(w.proposedReportFileName(QDateTime(QDate(2018, 5, 15), QTime(14, 7))), name);
    }

    // An empty report folder field (as at first start) sends both save dialogs to the program folder's
    // testreports/, never to the working directory; a chosen folder is used as it stands. The field stays as it was.
    void dialogsStartInTheReportFolder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("folder");
        QTest::newRow("empty field, Save") << QString() << false << "<program>/testreports/";
        QTest::newRow("empty field, Save Picture") << QString() << true << "<program>/testreports/";
        QTest::newRow("chosen folder, Save") << "/srv/reports/" << false << "/srv/reports/";
        QTest::newRow("chosen folder, Save Picture") << "/srv/reports/" << true << "/srv/reports/";
    }
    // Save Picture is reached through its handler, Save through a real mouse click on its button.
    // Both must make exactly one save request.
    void dialogsStartInTheReportFolder()
    {
        QFETCH(QString, field);
        QFETCH(bool, picture);
        QFETCH(QString, folder);
        folder.replace("<program>", m_folder->path());
        TFormMain &w = *m_window;
        control<QLineEdit>(&w, "EditTestReportDir")->setText(field);
        if (picture)
            w.SpeedButtonSavePictureClick();
        else
            QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonSaveReport"), Qt::LeftButton);
        QCOMPARE(m_dialogs->saveRequests.size(), 1);
        // Element 1 of a recorded request is the proposed path; savedPdfHoldsTheViewLineForLine
        // lists all four elements.
        const QString proposed = m_dialogs->saveRequests.first().at(1);
        // The proposed file must lie directly in the folder: after the folder prefix no further
        // '/' may occur.
        QVERIFY2(proposed.startsWith(folder) && !proposed.mid(folder.size()).contains('/'), qPrintable(proposed));
        // The fallback folder is only used for the dialog and is never written back into the
        // field.
        QCOMPARE(control<QLineEdit>(&w, "EditTestReportDir")->text(), field);
    }

    void savedPdfHoldsTheViewLineForLine()
    {
        TFormMain &w = *m_window;
        const QString path = m_folder->filePath("testreports/out.pdf");
        m_dialogs->saveAnswer = path;
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonSaveReport"), Qt::LeftButton);

        // A request holds, in this order: the title, the proposed path, the filter and the default
        // suffix.
        QCOMPARE(m_dialogs->saveRequests.size(), 1);
        const QStringList request = m_dialogs->saveRequests.constFirst();
        QCOMPARE(request.at(0), QStringLiteral("Save Test Report"));
        QVERIFY(request.at(1).startsWith(control<QLineEdit>(&w, "EditTestReportDir")->text() + "SN_123456789_"));
        QVERIFY(request.at(1).endsWith("_verbose.pdf"));
        QCOMPARE(request.at(2), QStringLiteral("PDF File (*.pdf)"));
        QCOMPARE(request.at(3), QStringLiteral("pdf"));

        // Tag 1 on a view is its saved flag; only the saved report's status changes.
        QCOMPARE(tagOf(control<ReportView>(&w, "RichEditVerboseReport")), 1);
        QCOMPARE(control<QLineEdit>(&w, "EditVerboseSavedStatus")->text(), "Verbose report saved: " + path);
        QCOMPARE(control<QLineEdit>(&w, "EditTerseSavedStatus")->text(), QStringLiteral("Terse report not saved"));
        // The view must show the document exactly as it was written before its lines are compared
        // with the PDF.
        QCOMPARE(w.runDocument().lineTexts(Report::Verbose), control<ReportView>(&w, "RichEditVerboseReport")->lines());
        QStringList printed;
        const QStringList pages = PdfText::pages(path);
        QCOMPARE(pages.size(), 2);
        // Each page's last row is its footer, "Test Report" with "n of 2". With it removed, the
        // rows of both pages joined in order must be the view's lines.
        for (int page = 0; page < pages.size(); ++page) {
            QStringList rows = PdfText::rows(pages.at(page));
            QVERIFY(rows.size() >= 2);
            QVERIFY(rows.last().contains(QStringLiteral("%1 of 2").arg(page + 1)));
            QVERIFY(rows.last().contains("Test Report"));
            rows.removeLast();
            printed << rows;
        }
        QCOMPARE(printed, control<ReportView>(&w, "RichEditVerboseReport")->lines());
        // A successful save shows no message.
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    // A cancelled save (an empty answer) clears the saved flag but leaves the previous status text
    // and the Save button as they were. Close then asks, because the verbose report now counts as
    // unsaved.
    void cancelClearsTheFlagAndCloseAsks()
    {
        TFormMain &w = *m_window;
        m_dialogs->saveAnswer = m_folder->filePath("testreports/first.pdf");
        w.ButtonSaveReportClick();
        QCOMPARE(tagOf(control<ReportView>(&w, "RichEditVerboseReport")), 1);
        const QString status = control<QLineEdit>(&w, "EditVerboseSavedStatus")->text();
        m_dialogs->saveAnswer.clear();
        w.ButtonSaveReportClick();
        QCOMPARE(tagOf(control<ReportView>(&w, "RichEditVerboseReport")), 0);
        QCOMPARE(control<QLineEdit>(&w, "EditVerboseSavedStatus")->text(), status);
        QVERIFY(control<QToolButton>(&w, "SpeedButtonSaveReport")->isEnabled());
        w.CloseReport_Click();
        QVERIFY(control<QFrame>(&w, "PanelSaveReportQuestion")->isVisible());
    }

    void terseViewSavesTheTerseReport()
    {
        TFormMain &w = *m_window;
        // Clicking the report-view button switches to the terse view, so the following save takes
        // the condensed report and its "_terse" name.
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonReportView"), Qt::LeftButton);
        m_dialogs->saveAnswer = m_folder->filePath("testreports/terse.pdf");
        w.ButtonSaveReportClick();
        QCOMPARE(tagOf(control<ReportView>(&w, "RichEditCondensedReport")), 1);
        QCOMPARE(tagOf(control<ReportView>(&w, "RichEditVerboseReport")), 0);
        QVERIFY(control<QLineEdit>(&w, "EditTerseSavedStatus")->text().startsWith("Terse report saved: "));
        QVERIFY(m_dialogs->saveRequests.constFirst().at(1).endsWith("_terse.pdf"));
        // Only the first two rows are compared: they are the two terse lines, and the footer
        // follows them.
        const QStringList rows = PdfText::rows(PdfText::pages(m_dialogs->saveAnswer).constFirst());
        QCOMPARE(rows.mid(0, 2), control<ReportView>(&w, "RichEditCondensedReport")->lines());
        // Only the terse report saved: Close closes at once.
        w.CloseReport_Click();
        QVERIFY(!control<QFrame>(&w, "PanelSaveReportQuestion")->isVisible());
    }

    // Without the verbose template the save still succeeds, on a built-in layout. The status says
    // so, and the layout still gives two pages for seventy lines.
    void missingTemplateFallsBackAndSaysSo()
    {
        QVERIFY(QFile::remove(m_folder->filePath("verbose_report_template.fr3")));
        m_dialogs->saveAnswer = m_folder->filePath("testreports/fallback.pdf");
        m_window->ButtonSaveReportClick();
        QCOMPARE(tagOf(control<ReportView>(m_window, "RichEditVerboseReport")), 1);
        QVERIFY(control<QLineEdit>(m_window, "EditVerboseSavedStatus")->text().contains("built-in layout"));
        QCOMPARE(PdfText::pages(m_dialogs->saveAnswer).size(), 2);
    }

    // Three ways a save can fail: a truncated template, a target in a folder that does not exist,
    // and a target naming a folder. An empty templateText leaves the copied template untouched.
    void failuresNeverMarkSaved_data()
    {
        QTest::addColumn<QByteArray>("templateText");
        QTest::addColumn<QString>("target");
        QTest::newRow("malformed template") << QByteArray("<TfrxReport><TfrxReportPage>") << "testreports/a.pdf";
        QTest::newRow("folder missing") << QByteArray() << "no/such/folder/a.pdf";
        QTest::newRow("target is a folder") << QByteArray() << "testreports";
    }
    void failuresNeverMarkSaved()
    {
        QFETCH(QByteArray, templateText);
        QFETCH(QString, target);
        TFormMain &w = *m_window;
        if (!templateText.isEmpty()) {
            QFile file(m_folder->filePath("verbose_report_template.fr3"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(templateText);
        }
        // The flag is set beforehand, so the test proves that a failure clears it rather than
        // merely never setting it.
        setTag(control<ReportView>(&w, "RichEditVerboseReport"), 1);
        m_dialogs->saveAnswer = m_folder->filePath(target);
        w.ButtonSaveReportClick();
        QCOMPARE(tagOf(control<ReportView>(&w, "RichEditVerboseReport")), 0);
        QCOMPARE(control<QLineEdit>(&w, "EditVerboseSavedStatus")->text(), QStringLiteral("Verbose report not saved"));
        // Each failure reports exactly one message, leaves no file at the target and leaves no
        // stray file in testreports.
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY(!QFileInfo(m_dialogs->saveAnswer).isFile());
        QCOMPARE(QDir(m_folder->filePath("testreports")).entryList(QDir::Files), QStringList());
    }

    // On a full disk the PDF is not saved, the old file of that name stays whole and Close still asks.
    void fullDiskKeepsTheReportUnsaved_data()
    {
        QTest::addColumn<FullDisk::Kind>("kind");
        QTest::newRow("full tmpfs") << FullDisk::Tmpfs;
        QTest::newRow("write limit") << FullDisk::WriteLimit;
    }
    void fullDiskKeepsTheReportUnsaved()
    {
        QFETCH(FullDisk::Kind, kind);
        FullDisk disk(kind);
        // Needs a real full disk. Where FullDisk cannot provide one, the test is skipped rather
        // than failed.
        if (!disk.ready())
            QSKIP("no tmpfs can be mounted here");
        TFormMain &w = *m_window;
        // An existing file of the same name is written first, while there is still room, and only
        // then is the disk filled.
        const QString path = disk.path() + QStringLiteral("report.pdf");
        const QByteArray old(9726, 'p');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
        file.close();
        disk.fill(4096);

        // The flag starts at 0 here; the check is that the failed save does not set it.
        setTag(control<ReportView>(&w, "RichEditVerboseReport"), 0);
        m_dialogs->saveAnswer = path;
        w.ButtonSaveReportClick();
        QCOMPARE(tagOf(control<ReportView>(&w, "RichEditVerboseReport")), 0);
        QCOMPARE(control<QLineEdit>(&w, "EditVerboseSavedStatus")->text(), QStringLiteral("Verbose report not saved"));
        QCOMPARE(m_dialogs->messages.size(), 1);
        // The old bytes must read back unchanged, so a failed save must not truncate or partly
        // overwrite the existing file.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
    }

private:
    // Held by unique_ptr so that init can build fresh instances and cleanup can destroy them in a
    // set order.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RecordingDialogs> m_dialogs;
    std::unique_ptr<TFormMain> m_window;
};

QTEST_MAIN(TestReportSave)
#include "tst_reportsave.moc"
