#include "eventpump.h"
#include "reportview.h"
#include "shownwindow.h"
#include "sidemodifiertracker.h"
#include "tformmain.h"
#include "tformtestcomplete.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

namespace {
void sendNativeKey(QWidget *target, QEvent::Type type, Qt::Key key, quint32 keysym)
{
    QKeyEvent event(type, key, Qt::NoModifier, 0, keysym, 0);
    QApplication::sendEvent(target, &event);
}

const QStringList screens = {"PanelCMUInfo", "PanelTestSettings",   "PanelReportFormat",  "PanelVEKOInfo",
                             "PanelAbout",   "PanelSubmitLogFiles", "PanelFirmwareUpdate"};
} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_ui = std::make_unique<ShownWindow>(); }
    void cleanup() { m_ui.reset(); }

    void firstStartInAnEmptyFolder()
    {
        TFormMain &w = m_ui->window;
        QCOMPARE(w.size(), QSize(670, 612));
        QCOMPARE(w.minimumSize(), QSize(670, 612));
        QCOMPARE(w.windowTitle(), QStringLiteral("VEKO-5000 Test Manager"));
        QVERIFY(QDir(m_ui->folder.path() + "/testreports").exists());
        QVERIFY(m_ui->dialogs.messages.isEmpty());
        QVERIFY(w.LogFileName.endsWith(QDir::separator() + QStringLiteral("log.txt")));

        QVERIFY(w.PanelTop->isEnabled());
        QVERIFY(w.SpeedButtonMainMenu->isEnabled());
        for (QToolButton *off : {w.SpeedButtonReportView, w.SpeedButtonCloseReport, w.SpeedButtonSaveReport,
                                 w.SpeedButtonStartTest, w.SpeedButtonCancelTest, w.SpeedButtonFailures})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        QCOMPARE(w.SpeedButtonReportView->text(), QStringLiteral("Verbose"));
        QVERIFY(w.ImageNILOLogo->isVisible());
        QVERIFY(!w.PanelMainMenu->isVisible());
        for (const QString &name : screens) {
            auto *panel = w.findChild<QFrame *>(name);
            QVERIFY2(panel && !panel->isVisible() && !panel->isEnabled(), qPrintable(name));
            QCOMPARE(panel->pos(), QPoint(0, 40));
        }
        QVERIFY(!w.PanelStatus->isVisible());
        QVERIFY(!w.RichEditVerboseReport->isVisible() && !w.RichEditCondensedReport->isVisible());

        QCOMPARE(w.ComboBoxModel->currentIndex(), -1);
        QCOMPARE(w.ComboBoxModel->count(), 2);
        QCOMPARE(w.testTypeIndex(), 0);
        QVERIFY(w.CheckBoxCabinetMemoryKey->isEnabledTo(w.PanelTestSettings));
        QVERIFY(!w.CheckBoxCabinetMemoryKey->isChecked());
        QVERIFY(!w.CheckListBoxDiagnosticTests->isEnabledTo(w.PanelTestSettings));
        QCOMPARE(w.CheckListBoxDiagnosticTests->count(), 22);
        QCOMPARE(w.CheckListBoxDiagnosticTests->item(16)->text(), QStringLiteral("Multiple Indication  Detect"));
        QCOMPARE(w.EditLaps->text(), QStringLiteral("1"));
        QCOMPARE(w.ComboBoxDateFormat->currentIndex(), 1);
        QCOMPARE(w.ComboBoxTimeFormat->currentIndex(), 0);
        QVERIFY(w.EditTestReportDir->text().isEmpty());
        QVERIFY(!w.formTestComplete()->isVisible());
    }

    void resizeRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("savedWidth");
        QTest::addColumn<int>("verboseLeft");
        QTest::newRow("designed size") << 670 << 612 << 170 << 480;
        QTest::newRow("wider and taller") << 1001 << 700 << 335 << 645;
    }
    void resizeRule()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, savedWidth);
        QFETCH(int, verboseLeft);
        TFormMain &w = m_ui->window;
        w.resize(width, height);
        QCOMPARE(w.EditTerseSavedStatus->x(), 306);
        QCOMPARE(w.EditTerseSavedStatus->width(), savedWidth);
        QCOMPARE(w.EditVerboseSavedStatus->width(), savedWidth);
        QCOMPARE(w.EditVerboseSavedStatus->x(), verboseLeft);
        QCOMPARE(w.PanelTop->width(), width);
        // The status strip ends at the window's bottom; the report views reach its right edge.
        QCOMPARE(w.PanelStatus->geometry(), QRect(0, height - 32, width, 32));
        QCOMPARE(w.RichEditVerboseReport->geometry(), QRect(0, 40, width, height - 32 - 40));
        QCOMPARE(w.RichEditCondensedReport->geometry(), QRect(0, 40, width, height - 32 - 40));
        QCOMPARE(w.PanelCMUInfoQuestion->x(), (width - 264) / 2 + 264 - w.PanelCMUInfoQuestion->width() / 2);
        QCOMPARE(w.PanelTestSettingsQuestion->x(), (width - 264) / 2 + 264 - w.PanelTestSettingsQuestion->width() / 2);
        QCOMPARE(w.ImageNILOLogo->x(), (width - 201) / 2);
        QCOMPARE(w.ImageNILOLogo->y(), (height - 73) / 2);
        QCOMPARE(w.PanelCMUInfo->height(), height - 40);
    }

    void windowCannotShrinkBelowItsDesignedSize()
    {
        m_ui->window.resize(300, 200);
        QCOMPARE(m_ui->window.size(), QSize(670, 612));
    }

    void menuThenCloseReturnsToIdle()
    {
        TFormMain &w = m_ui->window;
        QTest::mouseClick(w.SpeedButtonMainMenu, Qt::LeftButton);
        QVERIFY(w.PanelMainMenu->isVisible() && w.PanelMainMenu->isEnabled());
        QVERIFY(!w.SpeedButtonMainMenu->isEnabled());
        QVERIFY(!w.ImageNILOLogo->isVisible());
        QTest::mouseClick(w.SpeedButtonMainMenuClose, Qt::LeftButton);
        QVERIFY(!w.PanelMainMenu->isVisible() && !w.PanelMainMenu->isEnabled());
        QVERIFY(w.SpeedButtonMainMenu->isEnabled());
        QVERIFY(w.ImageNILOLogo->isVisible());
    }

    void openerAndBack_data()
    {
        QTest::addColumn<QString>("menuButton");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("back");
        QTest::newRow("CMU information") << "SpeedButtonCMUInfo"
                                         << "PanelCMUInfo"
                                         << "SpeedButtonCMUInfoBack";
        QTest::newRow("test settings") << "SpeedButtonTestSettings"
                                       << "PanelTestSettings"
                                       << "SpeedButtonTestSettingsBack";
        QTest::newRow("report format") << "SpeedButtonReportFormat"
                                       << "PanelReportFormat"
                                       << "SpeedButtonReportFormatBack";
        QTest::newRow("tester information") << "SpeedButtonVEKOInfo"
                                            << "PanelVEKOInfo"
                                            << "SpeedButton3";
        QTest::newRow("log submission") << "SpeedButtonSubmitLogFiles"
                                        << "PanelSubmitLogFiles"
                                        << "SpeedButton1";
        QTest::newRow("about") << "SpeedButtonAbout"
                               << "PanelAbout"
                               << "SpeedButtonAboutBack";
        QTest::newRow("firmware update") << "SpeedButton2"
                                         << "PanelFirmwareUpdate"
                                         << "SpeedButtonFirmwarePanelBack";
    }
    void openerAndBack()
    {
        QFETCH(QString, menuButton);
        QFETCH(QString, screen);
        QFETCH(QString, back);
        TFormMain &w = m_ui->window;
        QTest::mouseClick(w.SpeedButtonMainMenu, Qt::LeftButton);
        QTest::mouseClick(w.findChild<QToolButton *>(menuButton), Qt::LeftButton);
        auto *panel = w.findChild<QFrame *>(screen);
        QVERIFY(panel->isVisible() && panel->isEnabled());
        QVERIFY(!w.PanelMainMenu->isVisible() && !w.PanelMainMenu->isEnabled());
        QVERIFY(!w.SpeedButtonMainMenu->isEnabled());
        for (const QString &other : screens)
            QCOMPARE(w.findChild<QFrame *>(other)->isVisible(), other == screen);

        QTest::mouseClick(w.findChild<QToolButton *>(back), Qt::LeftButton);
        QVERIFY(!panel->isVisible() && !panel->isEnabled());
        QVERIFY(w.PanelMainMenu->isVisible() && w.PanelMainMenu->isEnabled());
        QVERIFY(!w.SpeedButtonMainMenu->isEnabled());
        QVERIFY(!w.ImageNILOLogo->isVisible());
        QTest::mouseClick(w.SpeedButtonMainMenuClose, Qt::LeftButton);
        QVERIFY(w.SpeedButtonMainMenu->isEnabled());
    }

    void firmwareBackClearsItsFields()
    {
        TFormMain &w = m_ui->window;
        w.SidePanelOpen();
        w.SpeedButton2Click();
        w.EditFirmwareFile->setText("/tmp/raz_idu.hex");
        w.SpeedButtonUpdate->setEnabled(true);
        w.SpeedButtonFirmwarePanelBackClick();
        QCOMPARE(w.EditFirmwareFile->text(), QStringLiteral(" "));
        QCOMPARE(w.EditFirmwareUpdate->text(), QStringLiteral(" "));
        QVERIFY(!w.SpeedButtonUpdate->isEnabled());
        QVERIFY(w.PanelMainMenu->isVisible());
    }

    void serviceCommandRowChord_data()
    {
        QTest::addColumn<quint32>("shift");
        QTest::addColumn<quint32>("control");
        QTest::addColumn<bool>("revealed");
        QTest::newRow("right Shift + right Ctrl")
            << SideModifierTracker::ShiftRight << SideModifierTracker::ControlRight << true;
        QTest::newRow("left Shift + left Ctrl")
            << SideModifierTracker::ShiftLeft << SideModifierTracker::ControlLeft << true;
        QTest::newRow("left Shift + right Ctrl")
            << SideModifierTracker::ShiftLeft << SideModifierTracker::ControlRight << false;
        QTest::newRow("right Shift + left Ctrl")
            << SideModifierTracker::ShiftRight << SideModifierTracker::ControlLeft << false;
    }
    void serviceCommandRowChord()
    {
        QFETCH(quint32, shift);
        QFETCH(quint32, control);
        QFETCH(bool, revealed);
        TFormMain &w = m_ui->window;
        w.SidePanelOpen();
        w.EditSpecialCommand->setText("left over");
        sendNativeKey(&w, QEvent::KeyPress, Qt::Key_Shift, shift);
        sendNativeKey(&w, QEvent::KeyPress, Qt::Key_Control, control);
        QTest::mouseClick(w.SpeedButtonAbout, Qt::LeftButton);
        sendNativeKey(&w, QEvent::KeyRelease, Qt::Key_Control, control);
        sendNativeKey(&w, QEvent::KeyRelease, Qt::Key_Shift, shift);
        QCOMPARE(w.StaticTextSpecialCommand->isVisible(), revealed);
        QCOMPARE(w.EditSpecialCommand->isVisible(), revealed);
        QCOMPARE(w.SpeedButtonRunSpecialCommand->isVisible(), revealed);
        if (revealed)
            QVERIFY(w.EditSpecialCommand->text().isEmpty());

        QTest::mouseClick(w.SpeedButtonAboutBack, Qt::LeftButton);
        QVERIFY(!w.EditSpecialCommand->isVisible());
        QTest::mouseClick(w.SpeedButtonAbout, Qt::LeftButton);
        QVERIFY(!w.EditSpecialCommand->isVisible());
    }

    void specialCommands()
    {
        TFormMain &w = m_ui->window;
        auto run = [&w](const QString &command) {
            w.EditSpecialCommand->setText(command);
            w.SpeedButtonRunSpecialCommandClick();
            return w.EditSpecialCommand->text();
        };
        struct Step
        {
            QString command;
            QString answer;
            int models;
        };
        const Step steps[] = {
            {"#ZAV-748 -d", "Command executed", 2}, {"#ZAV-748 -n", "Command executed", 3},
            {"#ZAV-748 -n", "Command executed", 3}, {" #ZAV-748 -n", "Invalid command", 3},
            {"#zav-748 -d", "Invalid command", 3},  {"#ZAV-748 -d ", "Invalid command", 3},
            {"#ZAV-748 -d", "Command executed", 2},
        };
        for (const Step &step : steps) {
            QCOMPARE(run(step.command), step.answer);
            QCOMPARE(w.ComboBoxModel->count(), step.models);
        }
        w.EditSpecialCommand->setText("#ZAV-748 -n");
        w.SpeedButtonRunSpecialCommandClick();
        QCOMPARE(w.ComboBoxModel->itemText(2), QStringLiteral("CMU-212"));
        // A second press runs the answer, which is no command.
        w.SpeedButtonRunSpecialCommandClick();
        QCOMPARE(w.EditSpecialCommand->text(), QStringLiteral("Invalid command"));
    }

    void manual_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("shellOpens");
        QTest::addColumn<QStringList>("messages");
        // The box names the manual's full path, so the operator can open it by hand.
        QTest::newRow("missing") << false << true << QStringList{"File not found!\n\n%1"};
        QTest::newRow("present") << true << true << QStringList{};
        QTest::newRow("cannot be opened")
            << true << false << QStringList{"There was a problem opening the file!\n\n%1"};
    }
    void manual()
    {
        QFETCH(bool, present);
        QFETCH(bool, shellOpens);
        QFETCH(QStringList, messages);
        const QString path = m_ui->folder.path() + "/veko5000_users_manual.pdf";
        if (present) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4\n");
        }
        m_ui->dialogs.shellAnswer = shellOpens;
        VirtualEventPump pump;
        ScopedEventPump scoped(&pump);
        m_ui->window.SidePanelOpen();
        QTest::mouseClick(m_ui->window.SpeedButtonManual, Qt::LeftButton);
        for (QString &message : messages)
            message = message.arg(QDir::toNativeSeparators(path));
        QCOMPARE(m_ui->dialogs.messages, messages);
        QCOMPARE(m_ui->dialogs.opened.isEmpty(), !present);
        QCOMPARE(pump.elapsedMs(), 3000);
        QVERIFY(m_ui->window.PanelMainMenu->isVisible());
    }

    void websiteOpensTheConfiguredAddress()
    {
        m_ui->window.SidePanelOpen();
        m_ui->window.About_HLClick();
        QTest::mouseClick(m_ui->window.StaticTextWebsite, Qt::LeftButton);
        QCOMPARE(m_ui->dialogs.opened, QStringList{m_ui->window.StaticTextWebsite->text()});
        QVERIFY(m_ui->dialogs.opened.constFirst().startsWith("http"));
    }

private:
    std::unique_ptr<ShownWindow> m_ui;
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
