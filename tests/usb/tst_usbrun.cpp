// Whole operator actions through the real window and the program's own driver (libftdi1 over libusb-1.0),
// reaching the simulated tester behind an emulated FT232R chip under umockdev, in real time. Reports and
// the commands the tester received must equal those of the same run against the in-process tester.
#include "app/tformmain.h"
#include "reports/ui/reportview.h"
#include "tests/firmware/hexfilewriter.h"
#include "tests/testrun/golden.h"
#include "tests/testrun/runfixture.h"
#include "tests/ui/controlfinder.h"
#include "tests/ui/recordingdialogs.h"
#include "usbbench.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {
// The commands the chip's device received, one per entry, without line ends.
QStringList commandsOn(const EmulatedUsbBus &bus, int port)
{
    QStringList lines = QString::fromLatin1(deliveredTo(bus, port)).split(QLatin1Char('\n'));
    lines.removeLast();
    return lines;
}

struct RunSetup
{
    QByteArray scenario;
    bool diagnostics = false;
    QList<int> ticked;
    QString laps;
};

// Puts a finished run away as the operator would, whatever it ended with.
void closeRun(RunFixture &f)
{
    TFormMain &w = f.window();
    if (control<QToolButton>(&w, "SpeedButtonTestCompleted")->isVisible())
        f.click(control<QToolButton>(&w, "SpeedButtonTestCompleted"));
    f.click(control<QToolButton>(&w, "SpeedButtonCloseReport"));
    if (control<QToolButton>(&w, "SpeedButtonReportSavedYes")->isVisible())
        f.click(control<QToolButton>(&w, "SpeedButtonReportSavedYes"));
}

void prepare(RunFixture &f, const RunSetup &setup)
{
    TFormMain &w = f.window();
    control<QComboBox>(&w, "ComboBoxModel")->setCurrentIndex(0);
    if (setup.diagnostics)
        tickDiagnostics(w, setup.ticked);
    control<QLineEdit>(&w, "EditLaps")->setText(setup.laps);
    control<QComboBox>(&w, "ComboBoxDateFormat")->setCurrentIndex(0);
    control<QComboBox>(&w, "ComboBoxTimeFormat")->setCurrentIndex(1);
    f.enterUnit(0, "D-99");
}
} // namespace

Q_DECLARE_METATYPE(RunSetup)

class TestUsbRun : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    std::unique_ptr<EmulatedUsbBus> m_bus;

private slots:
    void initTestCase()
    {
        if (!EmulatedUsbBus::preloaded())
            QFAIL("run under umockdev's preload library (libumockdev-preload.so.0)");
        // No simulator of another test may be found as a virtual device.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void init() { m_bus = std::make_unique<EmulatedUsbBus>(); }
    void cleanup() { m_bus.reset(); }

    void sameReportsAsTheInProcessTester_data()
    {
        QTest::addColumn<RunSetup>("setup");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<bool>("kernelDriverBound");
        QTest::newRow("certification, two laps, failures")
            << RunSetup{R"({"failures": [1004, 1017]})", false, {}, "2"} << QString() << false;
        QTest::newRow("diagnostics, two laps, failures")
            << RunSetup{R"({"failures": [1007, 1022]})", true, {0, 5, 20}, "2"}
            << QStringLiteral("diagnostics-fail-two-laps.txt") << false;
        QTest::newRow("certification, the kernel's serial driver on the chip")
            << RunSetup{R"({"failures": [1004, 1017]})", false, {}, "2"} << QString() << true;
    }
    void sameReportsAsTheInProcessTester()
    {
        QFETCH(RunSetup, setup);
        QFETCH(QString, golden);
        QFETCH(bool, kernelDriverBound);
        const Scenario scenario = quickScenario(setup.scenario);
        QStringList inProcessReports;
        QStringList inProcessCommands;
        QByteArray inProcessVerboseFile;
        QByteArray inProcessTerseFile;
        {
            RunFixture f(scenario);
            prepare(f, setup);
            f.runTest();
            QCOMPARE(f.mistakes.join(", "), QString());
            inProcessReports = f.reports();
            inProcessCommands = f.commands();
            inProcessVerboseFile = f.fileBytes("lastreport_verbose.txt");
            inProcessTerseFile = f.fileBytes("lastreport_terse.txt");
        }
        EmulatedUsbBus::DeviceSpec spec;
        spec.kernelDriverBound = kernelDriverBound;
        const int port = m_bus->plug(spec, testerOnLine(scenario));
        RunFixture f(scenario, RunFixture::Tester::ProgramDriver);
        prepare(f, setup);
        f.runTest();
        // libftdi1 takes the chip from the kernel's driver silently; the log says so.
        QCOMPARE(f.runLog().contains("Kernel serial driver detached from the VEKO USB port\r\n"), kernelDriverBound);
        QCOMPARE(f.mistakes.join(", "), QString());
        QCOMPARE(control<QLabel>(&f.window(), "StaticTextTestStatus")->text(), QStringLiteral("Completed"));
        QVERIFY(f.reports().join('\n').contains("Fail**"));
        QCOMPARE(f.reports(), inProcessReports);
        QCOMPARE(f.fileBytes("lastreport_verbose.txt"), inProcessVerboseFile);
        QCOMPARE(f.fileBytes("lastreport_terse.txt"), inProcessTerseFile);
        QCOMPARE(commandsOn(*m_bus, port), inProcessCommands);
        if (!golden.isEmpty())
            compareWithGolden(f, golden);
        // The port was closed at the end of the run.
        QVERIFY(!m_bus->activity(port).claimed);
    }

    void vekoInformation()
    {
        const Scenario scenario = quickScenario(R"({"serialNumber": "77031", "firmwareVersion": "V3.02"})");
        const int port = m_bus->plug(EmulatedUsbBus::DeviceSpec(), testerOnLine(scenario));
        RunFixture f(scenario, RunFixture::Tester::ProgramDriver);
        TFormMain &w = f.window();
        w.SidePanelOpen();
        w.ImageVEKOInfoClick();
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonCallVEKO"), Qt::LeftButton);
        QCOMPARE(control<QPlainTextEdit>(&w, "MemoVEKOresponse")->toPlainText(), QStringLiteral("VEKO found."));
        QCOMPARE(control<QLineEdit>(&w, "EditVEKOSerialNumber")->text(), QStringLiteral("5000-77031\r\n"));
        QCOMPARE(control<QLineEdit>(&w, "EditVEKOFirmwareVer")->text(), QStringLiteral("V3.02\r\n"));
        QCOMPARE(control<QLineEdit>(&w, "EditVEKOLastCalibration")->text(),
                 QDate::fromString(QString::fromLatin1(scenario.calibrationDate), QStringLiteral("M/d/yyyy"))
                     .toString(QStringLiteral("MM/dd/yy")));
        QVERIFY(!control<QLabel>(&w, "ImageCalibrationWarning")->isVisible());
        QCOMPARE(commandsOn(*m_bus, port), QStringList({"", "", "", ">9000", ">9001", ">9002"}));
        QVERIFY(control<QToolButton>(&w, "SpeedButtonCallVEKO")->isEnabled());
    }

    // Pulled out inside a check: the run ends at once with the tester reported lost, the next Start finds
    // no tester, and once it is plugged in again a run completes.
    void unpluggedMidRunThenReplugged()
    {
        const Scenario leaving = quickScenario(R"({"faults": {"disconnect": {"command": 1005}}})");
        const int port = m_bus->plug(EmulatedUsbBus::DeviceSpec(), testerOnLine(leaving));
        RunFixture f(leaving, RunFixture::Tester::ProgramDriver);
        TFormMain &w = f.window();
        f.enterUnit(0);
        QElapsedTimer timer;
        timer.start();
        f.runTest();
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!m_bus->plugged(port));
        QCOMPARE(commandsOn(*m_bus, port).last(), QStringLiteral(">1005"));
        for (ReportView *view :
             {control<ReportView>(&w, "RichEditVerboseReport"), control<ReportView>(&w, "RichEditCondensedReport")})
            QVERIFY2(RunFixture::dump(view).contains("R VEKO not responding!"), qPrintable(view->objectName()));
        QVERIFY(f.fileBytes("lastreport_verbose.txt").contains("VEKO not responding!\r\n"));
        QVERIFY(f.fileBytes("lastreport_terse.txt").contains("VEKO not responding!\r\n"));
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), QStringLiteral("Canceled"));

        closeRun(f);
        f.enterUnit(0);
        f.runTest();
        QVERIFY(f.runLog().endsWith("Could not open USB port\r\n"));
        QCOMPARE(RunFixture::dump(control<ReportView>(&w, "RichEditVerboseReport")),
                 QStringList({"K Calling the VEKO ...", "K Could not connect to VEKO!"}));

        const int again = m_bus->plug(EmulatedUsbBus::DeviceSpec(), testerOnLine(quickScenario()));
        closeRun(f);
        f.enterUnit(0);
        f.runTest();
        QCOMPARE(f.mistakes.join(", "), QString());
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), QStringLiteral("Completed"));
        QVERIFY(commandsOn(*m_bus, again).contains(">1022"));
    }

    // 64 KiB through the bootloader port: ">9999" on the tester port, then device 0 at 19200 8N1 with
    // XON/XOFF, the reset sequence on RTS and DTR, and the image in flash.
    void firmwareUpdate()
    {
        m_bus->setPaced(false);
        const Scenario scenario = quickScenario();
        const int port = m_bus->plug(EmulatedUsbBus::DeviceSpec(), testerOnLine(scenario));
        QTemporaryDir folder;
        const QByteArray image = randomBytes(0x10000, 11);
        const QString path = folder.filePath(QStringLiteral("raz_idu_v4.hex"));
        QVERIFY(writeHexFile(path, 0, image));
        // The fixed waits of the procedure pass on a virtual clock; the line runs in real time.
        VirtualEventPump pump;
        ScopedEventPump scoped(&pump);
        RunFixture f(scenario, RunFixture::Tester::ProgramDriver);
        TFormMain &w = f.window();
        f.dialogs().openAnswer = path;
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonMainMenu"), Qt::LeftButton);
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButton2"), Qt::LeftButton);
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonSelectFirmwareFile"), Qt::LeftButton);
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonUpdate"), Qt::LeftButton);
        QCOMPARE(control<QLineEdit>(&w, "EditFirmwareUpdate")->text(),
                 QStringLiteral("Update complete. Power cycle the VEKO."));

        const Ft232rChip::Settings s = chipSettings(*m_bus, port);
        QVERIFY2(std::abs(s.baud - 19200) / 19200 < 0.03, qPrintable(QString::number(s.baud)));
        QCOMPARE(s.flow, Ft232rChip::Flow::XonXoff);
        QCOMPARE(s.xon, char(0x11));
        QCOMPARE(s.xoff, char(0x13));
        // RTS set, DTR cleared (reset held), DTR set (bootloader starts), then RTS and DTR cleared and DTR
        // set again to start the new code.
        using Lines = QList<std::pair<bool, bool>>;
        QCOMPARE(s.modemLineHistory,
                 Lines({{true, false}, {true, false}, {true, true}, {false, true}, {false, false}, {false, true}}));
        QByteArray flash;
        m_bus->inspect(port, [&flash](const Ft232rChip &chip) {
            const auto *tester = dynamic_cast<const TesterModel *>(&chip.device());
            const auto *isp = tester ? dynamic_cast<const IspPeer *>(tester->bootloader()) : nullptr;
            if (isp)
                flash = isp->bootloader().flash();
        });
        QByteArray expected = image;
        // The program makes the first eight words sum to zero for the boot ROM.
        QCOMPARE(flash.mid(32, image.size() - 32), expected.mid(32));
        QCOMPARE(flash.mid(0, 20), expected.mid(0, 20));
    }
};

QTEST_MAIN(TestUsbRun)
#include "tst_usbrun.moc"
