// The firmware panel as an operator uses it, against the in-process simulated tester on the virtual clock.
#include "app/tformmain.h"
#include "core/eventpump.h"
#include "hexfilewriter.h"
#include "sim/simulatedtesterdriver.h"
#include "tests/ui/controlfinder.h"
#include "tests/ui/recordingdialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// Registering IspFaults as a metatype lets it be a column in outcome_data.
Q_DECLARE_METATYPE(IspFaults)

namespace {
// Faults that make the bootloader answer command with code; all other fields keep their IspFaults
// defaults.
IspFaults errorOn(char command, int code)
{
    IspFaults faults;
    faults.errorCommand = command;
    faults.errorCode = code;
    return faults;
}

// A RESEND at block 1 on its first checksum, which outcome expects to end as result -6.
IspFaults resendAtFirstChecksum()
{
    IspFaults faults;
    faults.resendBlock = 1;
    faults.resendChecksum = 1;
    return faults;
}

// The bootloader stays silent from its very first byte, which outcome expects to end as result -4.
IspFaults silentFromStart()
{
    IspFaults faults;
    faults.silenceAfterBytes = 0;
    return faults;
}

// Whether the update, back and file-select buttons are enabled, sampled on each pump call in
// controlsWhileUpdating.
struct ControlStates
{
    bool update;
    bool back;
    bool select;
};
} // namespace

class TestFirmwarePanel : public QObject
{
    Q_OBJECT

private:
    VirtualEventPump m_pump;
    std::unique_ptr<ScopedEventPump> m_scopedPump;
    std::unique_ptr<SimulatedTesterDriver> m_driver;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RecordingDialogs> m_dialogs;
    std::unique_ptr<TFormMain> m_window;

    // Builds the default scenario from empty JSON, replaces only its bootloader faults, and
    // installs a new driver in place of the previous one.
    void startTester(const IspFaults &faults)
    {
        Scenario scenario = *parseScenario("{}", QDate(2024, 6, 1), nullptr);
        scenario.bootloaderFaults = faults;
        m_driver = std::make_unique<SimulatedTesterDriver>(scenario);
        setFtdiDriver(m_driver.get());
    }

    // Goes through the main menu into the firmware panel, as an operator would.
    void openPanel()
    {
        TFormMain &w = *m_window;
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonMainMenu"), Qt::LeftButton);
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButton2"), Qt::LeftButton);
        QVERIFY(control<QFrame>(&w, "PanelFirmwareUpdate")->isVisible());
    }

    // Sets the answer the recording dialog will give, then clicks select; an empty answer leaves
    // the panel as it was, as selectFileOffersHexFilesAndAll shows.
    void selectFile(const QString &path)
    {
        m_dialogs->openAnswer = path;
        QTest::mouseClick(control<QToolButton>(m_window, "SpeedButtonSelectFirmwareFile"), Qt::LeftButton);
    }

    // Gives an empty path when the file cannot be written, so the failure shows up at selection.
    QString writeImage(const QString &name, quint32 base, const QByteArray &bytes)
    {
        const QString path = m_folder->filePath(name);
        return writeHexFile(path, base, bytes) ? path : QString();
    }

    // Gives empty text when the log cannot be opened, so a comparison before and after still
    // works.
    QByteArray logText() const
    {
        QFile log(m_window->logFileName());
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        m_pump = VirtualEventPump();
        m_scopedPump = std::make_unique<ScopedEventPump>(&m_pump);
        startTester(IspFaults());
        m_folder = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<RecordingDialogs>();
        // The window works in the temporary folder, and logText reads its log back from there.
        m_window = std::make_unique<TFormMain>(m_folder->path());
        m_window->show();
        openPanel();
    }

    void cleanup()
    {
        // The pump callback is dropped first, because it may refer to window controls; the window
        // then goes before the driver is detached and freed.
        m_pump.onProcessEvents = nullptr;
        m_window.reset();
        m_dialogs.reset();
        setFtdiDriver(nullptr);
        m_driver.reset();
        m_folder.reset();
        m_scopedPump.reset();
    }

    void selectFileOffersHexFilesAndAll()
    {
        TFormMain &w = *m_window;
        control<QLineEdit>(&w, "EditFirmwareFile")->setText(QStringLiteral("/old/raz_idu.hex"));
        control<QLineEdit>(&w, "EditFirmwareUpdate")->setText(QStringLiteral("Error: Corrupt firmware file."));
        control<QLabel>(&w, "ImageUpdateFailed")->show();

        // The dialog offers hex files and all files; an empty answer keeps the old file, status,
        // failure mark and disabled update button.
        selectFile(QString());
        QCOMPARE(m_dialogs->openFilters, QStringList{QStringLiteral("*.hex (*.hex);;*.* (All) (*)")});
        QCOMPARE(control<QLineEdit>(&w, "EditFirmwareFile")->text(), QStringLiteral("/old/raz_idu.hex"));
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonUpdate")->isEnabled());
        QVERIFY(control<QLabel>(&w, "ImageUpdateFailed")->isVisible());
        QCOMPARE(control<QLineEdit>(&w, "EditFirmwareUpdate")->text(), QStringLiteral("Error: Corrupt firmware file."));

        // The chosen file need not exist: selecting it enables update, hides the failure mark and
        // blanks the status to a single space.
        const QString path = m_folder->filePath(QStringLiteral("raz_idu_v3.hex"));
        selectFile(path);
        QCOMPARE(control<QLineEdit>(&w, "EditFirmwareFile")->text(), path);
        QVERIFY(control<QToolButton>(&w, "SpeedButtonUpdate")->isEnabled());
        QVERIFY(!control<QLabel>(&w, "ImageUpdateFailed")->isVisible());
        QCOMPARE(control<QLineEdit>(&w, "EditFirmwareUpdate")->text(), QStringLiteral(" "));
    }

    void fileNameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");

        // A file is accepted only when its path contains raz_idu with that exact case; a folder
        // name counts.
        QTest::newRow("image.hex") << "image.hex" << false;
        QTest::newRow("case differs") << "Raz_Idu.hex" << false;
        QTest::newRow("raz_idu_v2.hex") << "raz_idu_v2.hex" << true;
        QTest::newRow("inside a raz_idu folder") << "raz_idu/firmware.hex" << true;
        // The full path is kept in the field even beyond 128 characters, as the accepted branch
        // compares it.
        QTest::newRow("path longer than the field's 128 characters")
            << QString(150, QLatin1Char('f')) + "_raz_idu.hex" << true;
    }

    void fileNameRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        TFormMain &w = *m_window;
        QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("raz_idu")));
        const QByteArray logBefore = logText();
        // 256 seeded bytes at address 0 make a small, valid image, so acceptance depends only on
        // the name.
        selectFile(writeImage(name, 0, randomBytes(256, 1)));
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonUpdate"), Qt::LeftButton);

        QVERIFY(control<QToolButton>(&w, "SpeedButtonFirmwarePanelBack")->isEnabled());
        QVERIFY(control<QToolButton>(&w, "SpeedButtonSelectFirmwareFile")->isEnabled());
        if (accepted) {
            QCOMPARE(control<QLineEdit>(&w, "EditFirmwareFile")->text(), m_folder->filePath(name));
            // An accepted name reaches the tester and then the bootloader, and the update
            // completes.
            QVERIFY(m_driver->received().startsWith(">9999\n?Synchronized\r\n"));
            QCOMPARE(control<QLineEdit>(&w, "EditFirmwareUpdate")->text(),
                     QStringLiteral("Update complete. Power cycle the VEKO."));
            return;
        }
        // A refused name stops before any device is opened, any byte is sent, any log line is
        // written or any virtual time passes.
        QCOMPARE(control<QLineEdit>(&w, "EditFirmwareUpdate")->text(), QStringLiteral("Invalid file name!"));
        QVERIFY(control<QLabel>(&w, "ImageUpdateFailed")->isVisible());
        QVERIFY(control<QToolButton>(&w, "SpeedButtonUpdate")->isEnabled());
        QVERIFY(m_driver->openRequests().isEmpty());
        QVERIFY(m_driver->received().isEmpty());
        QCOMPARE(logText(), logBefore);
        QCOMPARE(m_pump.elapsedMs(), qint64(0));
    }

    void outcome_data()
    {
        QTest::addColumn<IspFaults>("faults");
        QTest::addColumn<QByteArray>("file"); // "image", "missing" or the text of the file
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("updateEnabled");

        const QByteArray image("image");
        // Row names are the update's result codes; the file errors -1 and -2 leave update
        // disabled, while the connection and bootloader errors -3 to -7 leave it enabled.
        QTest::newRow("0") << IspFaults() << image << false << "Update complete. Power cycle the VEKO." << false;
        QTest::newRow("-1") << IspFaults() << QByteArray("missing") << false << "Error: Failed to open firmware file"
                            << false;
        // A data record with a correct checksum but no end record after it reads as corrupt.
        QTest::newRow("-2") << IspFaults() << QByteArray(":0400000001020304F2\r\n") << false
                            << "Error: Corrupt firmware file." << false;
        // Failing the open leaves the tester unreachable, and the log must record that USB could
        // not be opened.
        QTest::newRow("-3") << IspFaults() << image << true << "Error: Cannot connect to VEKO." << true;
        QTest::newRow("-4") << silentFromStart() << image << false << "Error: Cannot initialize for programming."
                            << true;
        QTest::newRow("-5") << errorOn('E', 9) << image << false << "Error: Failed to erase FLASH." << true;
        QTest::newRow("-6") << resendAtFirstChecksum() << image << false << "Error: Failed to write data to RAM."
                            << true;
        QTest::newRow("-7") << errorOn('C', 9) << image << false << "Error: Failed to copy data to FLASH." << true;
    }

    void outcome()
    {
        QFETCH(IspFaults, faults);
        QFETCH(QByteArray, file);
        QFETCH(bool, unplugged);
        QFETCH(QString, status);
        QFETCH(bool, updateEnabled);
        TFormMain &w = *m_window;

        startTester(faults);
        if (unplugged)
            m_driver->injectFailure(SimulatedTesterDriver::Failure::Open);
        // 0x3000 bytes are three 4 KiB blocks, as the progress bar checks below.
        const QByteArray bytes = randomBytes(0x3000, 21);
        QString path = m_folder->filePath(QStringLiteral("raz_idu.hex"));
        if (file == "image") {
            path = writeImage(QStringLiteral("raz_idu.hex"), 0x1000, bytes);
        } else if (file != "missing") {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write(file);
        }
        selectFile(path);
        // The failure mark is shown beforehand, so a success must actively hide it.
        control<QLabel>(&w, "ImageUpdateFailed")->show();
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonUpdate"), Qt::LeftButton);

        QCOMPARE(control<QLineEdit>(&w, "EditFirmwareUpdate")->text(), status);
        QCOMPARE(control<QLabel>(&w, "ImageUpdateFailed")->isVisible(), status.startsWith(QStringLiteral("Error")));
        QCOMPARE(control<QToolButton>(&w, "SpeedButtonUpdate")->isEnabled(), updateEnabled);
        QVERIFY(control<QToolButton>(&w, "SpeedButtonFirmwarePanelBack")->isEnabled());
        QVERIFY(control<QToolButton>(&w, "SpeedButtonSelectFirmwareFile")->isEnabled());
        // Whatever the outcome, no device may be left open.
        QCOMPARE(m_driver->openDevices(), 0);
        QCOMPARE(logText().contains("Could not open USB on firmware update\r\n"), unplugged);
        if (status.startsWith(QStringLiteral("Update complete"))) {
            // The simulated flash must equal an erased image with the bytes at 0x1000.
            QCOMPARE(m_driver->bootloader()->bootloader().flash(), flashImage(0x1000, bytes));
            QCOMPARE(control<QProgressBar>(&w, "ProgressBarFirmware")->maximum(), 3);
            QCOMPARE(control<QProgressBar>(&w, "ProgressBarFirmware")->value(), 3);
            QCOMPARE(control<QProgressBar>(&w, "ProgressBarFirmware")->format(), QStringLiteral("3 of 3 blocks"));
            // The tester answers at once: only the fixed waits pass, 2000 ms for the tester to enter its
            // bootloader, then 300, 500, 2000 (erase) and 100.
            QCOMPARE(m_pump.elapsedMs(), qint64(2000 + 300 + 500 + 2000 + 100));
        }
    }

    void controlsWhileUpdating()
    {
        TFormMain &w = *m_window;
        selectFile(writeImage(QStringLiteral("raz_idu.hex"), 0, randomBytes(0x4000, 5)));
        QList<ControlStates> states;
        QStringList statuses;
        QList<int> bars;
        int mostOpen = 0;
        // Runs on every pump call during the update; button states are kept on each call, while
        // statuses and bar values are kept only when they change.
        m_pump.onProcessEvents = [&] {
            states.append({control<QToolButton>(&w, "SpeedButtonUpdate")->isEnabled(),
                           control<QToolButton>(&w, "SpeedButtonFirmwarePanelBack")->isEnabled(),
                           control<QToolButton>(&w, "SpeedButtonSelectFirmwareFile")->isEnabled()});
            if (statuses.isEmpty() || statuses.last() != control<QLineEdit>(&w, "EditFirmwareUpdate")->text())
                statuses.append(control<QLineEdit>(&w, "EditFirmwareUpdate")->text());
            if (bars.isEmpty() || bars.last() != control<QProgressBar>(&w, "ProgressBarFirmware")->value())
                bars.append(control<QProgressBar>(&w, "ProgressBarFirmware")->value());
            mostOpen = std::max(mostOpen, m_driver->openDevices());
        };
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonUpdate"), Qt::LeftButton);
        m_pump.onProcessEvents = nullptr;

        QCOMPARE(control<QLineEdit>(&w, "EditFirmwareUpdate")->text(),
                 QStringLiteral("Update complete. Power cycle the VEKO."));
        QVERIFY(!states.isEmpty());
        for (const ControlStates &s : states)
            QVERIFY(!s.update && !s.back && !s.select);
        QCOMPARE(statuses.first(), QStringLiteral("Calling the VEKO ....."));
        QVERIFY(statuses.contains(QStringLiteral("Erasing FLASH ...")));
        QCOMPARE(statuses.last(), QStringLiteral("Programming FLASH 16384 of 16383"));
        // 0x4000 bytes at 0 are four 4 KiB blocks, so the bar steps from 0 through 4.
        QCOMPARE(bars, QList<int>({0, 1, 2, 3, 4}));
        // The tester port is closed before the bootloader port opens.
        QCOMPARE(mostOpen, 1);
    }

    void backAfterAnUpdateClearsThePanel()
    {
        TFormMain &w = *m_window;
        // A missing file makes the update fail; back must then hide the panel and reset the
        // fields, the failure mark and the update button.
        selectFile(m_folder->filePath(QStringLiteral("raz_idu_missing.hex")));
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonUpdate"), Qt::LeftButton);
        QVERIFY(control<QLabel>(&w, "ImageUpdateFailed")->isVisible());
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonFirmwarePanelBack"), Qt::LeftButton);
        QVERIFY(!control<QFrame>(&w, "PanelFirmwareUpdate")->isVisible());
        QCOMPARE(control<QLineEdit>(&w, "EditFirmwareUpdate")->text(), QStringLiteral(" "));
        QCOMPARE(control<QLineEdit>(&w, "EditFirmwareFile")->text(), QStringLiteral(" "));
        // The panel itself is hidden by now, so the mark is checked relative to the panel and not
        // on screen.
        QVERIFY(!control<QLabel>(&w, "ImageUpdateFailed")->isVisibleTo(control<QFrame>(&w, "PanelFirmwareUpdate")));
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonUpdate")->isEnabled());
    }
};

QTEST_MAIN(TestFirmwarePanel)
#include "tst_firmwarepanel.moc"
