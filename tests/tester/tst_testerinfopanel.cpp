/*
 * Drives the main window's tester information screen with a simulated driver and a virtual event
 * pump, so timeouts advance the pump's clock but cost no real time. Each test builds a fresh
 * temporary folder, dialog recorder, pump and window in init. It installs a driver from a JSON
 * scenario through useTester, then clicks the buttons or calls the query. It checks the fields,
 * the warning labels, the commands sent and the new log text. Cleanup tears everything down in
 * reverse order, uninstalling the driver and the pump before they are freed.
 */
#include "app/tformmain.h"
#include "core/datetimeformats.h"
#include "core/eventpump.h"
#include "history/seal/benchkey.h"
#include "sim/scenario.h"
#include "sim/simulatedtesterdriver.h"
#include "tester/ftdidriver.h"
#include "tester/ui/testerinfoscreen.h"
#include "tests/ui/controlfinder.h"
#include "tests/ui/recordingdialogs.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The tester information screen against the in-process simulated tester on the virtual clock.
class TestTesterInfoPanel : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Date formats are shared state, and a successful query changes the short date format;
        // resetting them here and in cleanup keeps that change from leaking into the next test.
        DateTimeFormats::instance().reset();
        m_folder = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<RecordingDialogs>();
        m_pump = std::make_unique<VirtualEventPump>();
        setEventPump(m_pump.get());
        // A bench that has started before: its key is there, so the log holds the query's entries alone.
        BenchKey::open(m_folder->path() + QLatin1Char('/'));
        m_window = std::make_unique<TFormMain>(m_folder->path());
        m_window->show();
    }
    void cleanup()
    {
        m_window.reset();
        // The window goes first, while the driver and pump are still installed; each global is
        // then cleared before the object it points at is freed.
        setFtdiDriver(nullptr);
        m_driver.reset();
        setEventPump(nullptr);
        m_pump.reset();
        m_dialogs.reset();
        m_folder.reset();
        DateTimeFormats::instance().reset();
    }

    void query_data()
    {
        const QDate today = QDate::currentDate();
        // Today minus 365 days is still within the calibration limit, while minus 366 is past it;
        // the scenario takes dates as MM/dd/yyyy and the screen shows MM/dd/yy.
        const QByteArray recent = today.addDays(-365).toString("MM/dd/yyyy").toLatin1();
        const QByteArray old = today.addDays(-366).toString("MM/dd/yyyy").toLatin1();
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("calibration");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QByteArray>("logLine");
        // A scenario without serialNumber reports 10234, so the rows that omit it expect
        // 5000-10234; every row where the tester is found gets the firmware answer V2.14.
        QTest::newRow("calibrated 365 days ago")
            << "{\"serialNumber\": \"12345\", \"calibrationDate\": \"" + recent + "\"}" << true << "VEKO found."
            << "5000-12345\r\n"
            << "V2.14\r\n"
            << today.addDays(-365).toString("MM/dd/yy") << false << QByteArray();
        QTest::newRow("calibrated 366 days ago") << "{\"calibrationDate\": \"" + old + "\"}" << true << "VEKO found."
                                                 << "5000-10234\r\n"
                                                 << "V2.14\r\n"
                                                 << today.addDays(-366).toString("MM/dd/yy") << true << QByteArray();
        // Month 13 cannot be parsed, so the field shows the error text and the warning is on.
        QTest::newRow("not a date") << QByteArray("{\"calibrationDate\": \"13/01/24\"}") << true << "VEKO found."
                                    << "5000-10234\r\n"
                                    << "V2.14\r\n"
                                    << "Error: Invalid date!" << true << QByteArray();
        // With an empty device list nothing opens, every field stays empty and no warning shows;
        // only this row and the silent one append a line to the log.
        QTest::newRow("no tester attached") << QByteArray("{}") << false << "Could not connect to VEKO!"
                                            << ""
                                            << ""
                                            << "" << false << QByteArray("Could not open USB on Call VEKO button\r\n");
        // The tester is listed but never answers, so the memo reports no response and every field
        // stays empty.
        QTest::newRow("silent tester") << QByteArray("{\"faults\": {\"silent\": true}}") << true
                                       << "VEKO not responding!"
                                       << ""
                                       << ""
                                       << "" << false
                                       << QByteArray("VEKO did not respond with %z on Get VEKO Info\r\n");
        // The disconnect at command 9001 leaves the serial number from the earlier exchange but no
        // firmware, and the date is reported as invalid.
        QTest::newRow("pulled away before the date")
            << QByteArray("{\"faults\": {\"disconnect\": {\"command\": 9001}}}") << true << "VEKO found."
            << "5000-10234\r\n"
            << ""
            << "Error: Invalid date!" << true << QByteArray();
    }
    void query()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, attached);
        QFETCH(QString, memo);
        QFETCH(QString, serial);
        QFETCH(QString, firmware);
        QFETCH(QString, calibration);
        QFETCH(bool, warning);
        QFETCH(QByteArray, logLine);
        useTester(json, attached);
        TFormMain &w = *m_window;
        // The log's size before the clicks marks where the query's entries begin.
        const QByteArray logBefore = readLog();
        w.SidePanelOpen();
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonVEKOInfo"), Qt::LeftButton);
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonCallVEKO"), Qt::LeftButton);

        QCOMPARE(control<QPlainTextEdit>(&w, "MemoVEKOresponse")->toPlainText(), memo);
        QCOMPARE(control<QLineEdit>(&w, "EditVEKOSerialNumber")->text(), serial);
        QCOMPARE(control<QLineEdit>(&w, "EditVEKOFirmwareVer")->text(), firmware);
        QCOMPARE(control<QLineEdit>(&w, "EditVEKOLastCalibration")->text(), calibration);
        QCOMPARE(control<QLabel>(&w, "ImageCalibrationWarning")->isVisible(), warning);
        QCOMPARE(control<QLabel>(&w, "StaticTextCalibrationWarning")->isVisible(), warning);
        QVERIFY(control<QToolButton>(&w, "SpeedButtonCallVEKO")->isEnabled());
        // Whatever the outcome, the query leaves no device open.
        QCOMPARE(m_driver->openDevices(), 0);
        QCOMPARE(readLog().mid(logBefore.size()), logLine);
        // Whenever the tester is found, the query sets the app-wide short date format to this
        // pattern.
        if (memo == QLatin1String("VEKO found."))
            QCOMPARE(DateTimeFormats::instance().shortDate(), QStringLiteral("mm'/'dd'/'yy'"));
    }

    void commandsSentInOrder()
    {
        useTester("{}", true);
        m_window->testerInfo().SpeedButtonCallVEKOClick();
        // The three bare newlines, the same ones the presence probe sends in the port tests, come
        // before the three query commands in the order 9000, 9001, 9002.
        QCOMPARE(m_driver->received(), QByteArray("\n\n\n>9000\n>9001\n>9002\n"));
    }

    void silentTesterCostsAboutTenSecondsOfClock()
    {
        useTester("{\"faults\": {\"silent\": true}}", true);
        // Elapsed time is read from the pump, so the wait is counted but not spent; the expected
        // 9600 ms is just under the ten seconds in the test's name.
        const qint64 start = m_pump->elapsedMs();
        m_window->testerInfo().SpeedButtonCallVEKOClick();
        // Six reads of eight empty 200 ms reads each.
        QCOMPARE(m_pump->elapsedMs() - start, 6 * 8 * 200);
    }

    void callIsDisabledWhileTheQueryRuns()
    {
        useTester("{}", true);
        m_window->SidePanelOpen();
        m_window->ImageVEKOInfoClick();
        bool seenDisabled = false;
        // The hook runs on every event pump during the query and records whether the button was
        // ever seen disabled.
        m_pump->onProcessEvents = [&] {
            seenDisabled = seenDisabled || !control<QToolButton>(m_window, "SpeedButtonCallVEKO")->isEnabled();
        };
        m_window->testerInfo().SpeedButtonCallVEKOClick();
        QVERIFY(seenDisabled);
        QVERIFY(control<QToolButton>(m_window, "SpeedButtonCallVEKO")->isEnabled());
    }

    void reopeningThePanelClearsIt()
    {
        // An unparseable date turns the warning on, so its hiding after reopening is a real
        // change.
        useTester("{\"calibrationDate\": \"13/01/24\"}", true);
        TFormMain &w = *m_window;
        w.SidePanelOpen();
        w.ImageVEKOInfoClick();
        w.testerInfo().SpeedButtonCallVEKOClick();
        QVERIFY(control<QLabel>(&w, "ImageCalibrationWarning")->isVisible());
        // Going back and reopening the screen must blank every field and hide both warning labels.
        w.SpeedButtonTestSettingsBackClick();
        w.ImageVEKOInfoClick();
        QVERIFY(control<QPlainTextEdit>(&w, "MemoVEKOresponse")->toPlainText().isEmpty());
        QVERIFY(control<QLineEdit>(&w, "EditVEKOSerialNumber")->text().isEmpty());
        QVERIFY(control<QLineEdit>(&w, "EditVEKOFirmwareVer")->text().isEmpty());
        QVERIFY(control<QLineEdit>(&w, "EditVEKOLastCalibration")->text().isEmpty());
        QVERIFY(!control<QLabel>(&w, "ImageCalibrationWarning")->isVisible() &&
                !control<QLabel>(&w, "StaticTextCalibrationWarning")->isVisible());
    }

private:
    void useTester(const QByteArray &json, bool attached)
    {
        QString error;
        // The scenario is parsed against today's date, and a parse failure stops the test with the
        // parser's message.
        const auto scenario = parseScenario(json, QDate::currentDate(), &error);
        QVERIFY2(scenario, qPrintable(error));
        m_driver = std::make_unique<SimulatedTesterDriver>(*scenario);
        // When attached is false, the driver lists no devices at all.
        if (!attached)
            m_driver->setDevices({});
        setFtdiDriver(m_driver.get());
    }
    QByteArray readLog()
    {
        QFile log(m_window->logFileName());
        // A log that does not exist yet reads as empty, so the comparison in query also works
        // before the first entry.
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // Each member is held by pointer so that init and cleanup can rebuild it for every test.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RecordingDialogs> m_dialogs;
    std::unique_ptr<VirtualEventPump> m_pump;
    std::unique_ptr<SimulatedTesterDriver> m_driver;
    std::unique_ptr<TFormMain> m_window;
};

QTEST_MAIN(TestTesterInfoPanel)
#include "tst_testerinfopanel.moc"
