// veko5000-screens SCENARIO_FOLDER OUT_FOLDER: builds the real main window offscreen against the in-process
// simulated tester, brings it to each state the manual shows and grabs each state as OUT_FOLDER/<name>.png.
// Everything runs on the virtual clock, so a full run with its waits takes a few seconds.
#include "app/tformmain.h"
#include "app/tformtestcomplete.h"
#include "app/vekoapplication.h"
#include "core/datetimeformats.h"
#include "core/eventpump.h"
#include "forms/ui/testsettingsscreen.h"
#include "history/ui/shopview.h"
#include "history/ui/testhistoryscreen.h"
#include "reports/ui/reportview.h"
#include "sim/scenario.h"
#include "sim/simulatedtesterdriver.h"
#include "submit/httpuploader.h"
#include "submit/ui/submitscreen.h"
#include "testrun/runclock.h"
#include "tests/ui/controlfinder.h"
#include "uicontrols/dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <memory>

namespace {
// Set by main before any grab; each picture is written as g_outFolder/name.png.
QString g_outFolder;
QString g_scenarioFolder;
// Counts grabs that could not be written, buttons that could not be clicked and scenarios that
// would not load. The run goes on after each one so that every picture is attempted, and main
// exits 1 when any occurred.
int g_failures = 0;

void save(QWidget *widget, const QString &name)
{
    const QString path = g_outFolder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "veko5000-screens: cannot write %s\n", qPrintable(path));
        ++g_failures;
    }
}

// A hidden or disabled button means the program did not reach the expected state. It is reported
// and counted instead of clicked, and the script carries on.
void click(QAbstractButton *button)
{
    if (!button->isVisible() || !button->isEnabled()) {
        std::fprintf(stderr, "veko5000-screens: %s is not available\n", qPrintable(button->objectName()));
        ++g_failures;
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

// Reads fileName from the scenario folder against today's date. A failed load is counted and an
// empty Scenario is returned, so the bench still starts.
Scenario scenario(const QString &fileName)
{
    QString error;
    const std::optional<Scenario> loaded =
        loadScenario(g_scenarioFolder + QLatin1Char('/') + fileName, QDate::currentDate(), &error);
    if (loaded)
        return *loaded;
    std::fprintf(stderr, "veko5000-screens: %s\n", qPrintable(error));
    ++g_failures;
    return Scenario();
}

// Answers the program's dialogs without a modal loop; the power-down dialog is grabbed on its way.
class ScreenDialogs : public Dialogs
{
public:
    // Installs itself as the program's dialog handler for its lifetime; the destructor removes it
    // so that no later code reaches a destroyed handler.
    ScreenDialogs() { setDialogs(this); }
    ~ScreenDialogs() override { setDialogs(nullptr); }

    void message(QWidget *, const QString &) override {}
    void error(QWidget *, const QString &) override {}
    // onExec sees the dialog before it is answered, while it can still be grabbed. Every dialog is
    // answered Accepted.
    int exec(QDialog *dialog) override
    {
        if (onExec)
            onExec(dialog);
        return QDialog::Accepted;
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return QString();
    }
    // Set by firmwareUpdate, so choosing a file returns the image it wrote.
    QString openFileName(QWidget *, const QString &) override { return openAnswer; }
    QString existingFolder(QWidget *) override { return QString(); }
    bool openWithShell(const QString &) override { return true; }

    std::function<void(QDialog *)> onExec;
    QString openAnswer;
};

// One main window in a fresh program folder, talking to one simulated tester on the virtual clock.
class Bench
{
public:
    // Members are built in declaration order, so the temporary folder, pump and driver exist
    // before the body installs the driver and clock and builds the window on them. The clock
    // starts at a fixed moment and advances only with the pump's virtual milliseconds, so times in
    // the pictures are the same on every run.
    explicit Bench(const Scenario &tester) : m_scopedPump(&m_pump), m_driver(tester)
    {
        setFtdiDriver(&m_driver);
        setRunClock([this] { return QDateTime(QDate(2026, 3, 5), QTime(9, 41)).addMSecs(m_pump.elapsedMs()); });
        window = std::make_unique<TFormMain>(m_folder.path());
        window->show();
        // Runs on every pass of the pump's event processing, so the scripted operator can react
        // while the program waits inside a click.
        m_pump.onProcessEvents = [this] {
            if (operatorAction)
                operatorAction();
        };
    }
    // The hook is removed first so that no script runs during teardown. The window is then
    // destroyed explicitly, because in member order it would be destroyed last, after the driver,
    // pump and folder it uses.
    ~Bench()
    {
        m_pump.onProcessEvents = nullptr;
        window.reset();
        setRunClock(nullptr);
        setFtdiDriver(nullptr);
    }

    QString folder() const { return m_folder.path(); }
    VirtualEventPump &pump() { return m_pump; }

    // Opens one screen of the main menu, leaving an open screen through its Back as the operator would.
    void open(QAbstractButton *menuEntry)
    {
        TFormMain &w = *window;
        // Each visible Back in the list is clicked in turn, then the main menu is opened if it is
        // hidden. This way the entry can be reached from whatever screen was left open.
        for (QAbstractButton *back :
             {control<QToolButton>(&w, "SpeedButtonCMUInfoBack"),
              control<QToolButton>(&w, "SpeedButtonTestSettingsBack"),
              control<QToolButton>(&w, "SpeedButtonReportFormatBack"), control<QToolButton>(&w, "SpeedButton3"),
              control<QToolButton>(&w, "SpeedButtonAboutBack"), control<QToolButton>(&w, "SpeedButton1"),
              control<QToolButton>(&w, "SpeedButtonFirmwarePanelBack")}) {
            if (back->isVisible())
                click(back);
        }
        if (!control<QFrame>(&w, "PanelMainMenu")->isVisible())
            click(control<QToolButton>(&w, "SpeedButtonMainMenu"));
        click(menuEntry);
    }

    // model is an index into the model list, and the other fields get fixed sample values. The
    // serial number is typed key by key, while the others are set directly.
    void enterUnit(int model)
    {
        TFormMain &w = *window;
        open(control<QToolButton>(&w, "SpeedButtonCMUInfo"));
        control<QComboBox>(&w, "ComboBoxModel")->setCurrentIndex(model);
        control<QComboBox>(&w, "ComboBoxManufacturer")->setEditText(QStringLiteral("ZAD Systems"));
        QTest::keyClicks(control<QLineEdit>(&w, "EditSerialNumber"), QStringLiteral("CMU-20417"));
        control<QComboBox>(&w, "ComboBoxAgency")->setEditText(QStringLiteral("City Traffic Department"));
        control<QComboBox>(&w, "ComboBoxLocation")->setEditText(QStringLiteral("Main St / 5th Ave"));
        control<QComboBox>(&w, "ComboBoxTestedBy")->setEditText(QStringLiteral("J. Miller"));
        control<QLineEdit>(&w, "EditNotes1")->setText(QStringLiteral("Returned from field, intermittent"));
    }

    std::unique_ptr<TFormMain> window;
    ScreenDialogs dialogs;
    std::function<void()> operatorAction;

private:
    QTemporaryDir m_folder;
    VirtualEventPump m_pump;
    ScopedEventPump m_scopedPump;
    SimulatedTesterDriver m_driver;
};

// Ends at the test settings confirmation, answered No, so no test runs on this bench.
void screens()
{
    Bench bench(scenario(QStringLiteral("pass-lv.json")));
    TFormMain &w = *bench.window;
    save(&w, QStringLiteral("main-window"));
    click(control<QToolButton>(&w, "SpeedButtonMainMenu"));
    save(&w, QStringLiteral("main-menu"));
    click(control<QToolButton>(&w, "SpeedButtonMainMenuClose"));

    bench.enterUnit(1);
    save(&w, QStringLiteral("cmu-information"));
    bench.open(control<QToolButton>(&w, "SpeedButtonTestSettings"));
    w.testSettings().setTestTypeIndex(1);
    // The click handler is called after the index is set, as an operator's click would run it, so
    // the screen follows the chosen test type.
    w.testSettings().RadioGroupTestTypeClick();
    for (int check : {5, 14, 15})
        control<QListWidget>(&w, "CheckListBoxDiagnosticTests")->item(check)->setCheckState(Qt::Checked);
    save(&w, QStringLiteral("test-settings-diagnostics"));
    w.testSettings().setTestTypeIndex(0);
    w.testSettings().RadioGroupTestTypeClick();
    control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->setChecked(true);
    save(&w, QStringLiteral("test-settings"));
    bench.open(control<QToolButton>(&w, "SpeedButtonReportFormat"));
    save(&w, QStringLiteral("report-format"));
    bench.open(control<QToolButton>(&w, "SpeedButtonAbout"));
    save(&w, QStringLiteral("about"));
    click(control<QToolButton>(&w, "SpeedButtonAboutBack"));

    click(control<QToolButton>(&w, "SpeedButtonMainMenuClose"));
    click(control<QToolButton>(&w, "SpeedButtonStartTest"));
    save(&w, QStringLiteral("confirm-cmu-information"));
    click(control<QToolButton>(&w, "SpeedButtonCMUInfoYes"));
    save(&w, QStringLiteral("confirm-test-settings"));
    click(control<QToolButton>(&w, "SpeedButtonTestSettingsNo"));
}

// A two-lap certification of a unit that fails two checks, with the key prompt, a Cancel answered No,
// the completion panel, the power-down dialog, the finished reports, their overview and the run in Test History.
void failingRun()
{
    Bench bench(scenario(QStringLiteral("fail-lv.json")));
    TFormMain &w = *bench.window;
    bench.enterUnit(0);
    bench.open(control<QToolButton>(&w, "SpeedButtonTestSettings"));
    control<QCheckBox>(&w, "CheckBoxCabinetMemoryKey")->setChecked(true);
    control<QLineEdit>(&w, "EditLaps")->setText(QStringLiteral("2"));

    bool keyShown = false;
    bool liveShown = false;
    // Runs from the pump during the test. Only the first key prompt is grabbed; any later prompt
    // is simply answered. Once the condensed report holds 40 lines, the live run is grabbed,
    // Cancel is pressed and its question is answered No so the run goes on. liveShown keeps this
    // to one time.
    bench.operatorAction = [&] {
        if (!keyShown && control<QFrame>(&w, "PanelCabinetMemoryKeyPrompt")->isVisible()) {
            keyShown = true;
            save(&w, QStringLiteral("memory-key-prompt"));
            click(control<QToolButton>(&w, "SpeedButtonCabinetMemoryKeyInserted"));
            return;
        }
        if (control<QFrame>(&w, "PanelCabinetMemoryKeyPrompt")->isVisible()) {
            click(control<QToolButton>(&w, "SpeedButtonCabinetMemoryKeyInserted"));
            return;
        }
        if (liveShown || control<ReportView>(&w, "RichEditCondensedReport")->lineCount() < 40)
            return;
        liveShown = true;
        // The views catch up with the lines pouring in a few times a second; the picture shows them as they stand.
        control<ReportView>(&w, "RichEditVerboseReport")->showAddedLines();
        control<ReportView>(&w, "RichEditCondensedReport")->showAddedLines();
        save(&w, QStringLiteral("live-run"));
        click(control<QToolButton>(&w, "SpeedButtonCancelTest"));
        save(&w, QStringLiteral("cancel-question"));
        click(control<QToolButton>(&w, "SpeedButtonAbortTestNo"));
    };
    // The dialog comes up while the completion panel shows, so both pictures are taken inside
    // exec.
    bench.dialogs.onExec = [&](QDialog *dialog) {
        save(&w, QStringLiteral("test-complete"));
        save(dialog, QStringLiteral("power-down-dialog"));
    };
    click(control<QToolButton>(&w, "SpeedButtonStartTest"));
    click(control<QToolButton>(&w, "SpeedButtonCMUInfoYes"));
    click(control<QToolButton>(&w, "SpeedButtonTestSettingsYes"));
    // The run happens within the clicks above. The script is cleared here because it captures
    // locals that are destroyed before the bench.
    bench.operatorAction = nullptr;
    // Dismissed only if it is still showing.
    if (control<QFrame>(&w, "PanelTestComplete")->isVisible())
        click(control<QToolButton>(&w, "SpeedButtonTestCompleted"));

    click(control<QToolButton>(&w, "SpeedButtonFailures"));
    save(&w, QStringLiteral("verbose-report"));
    click(control<QToolButton>(&w, "SpeedButtonReportView"));
    save(&w, QStringLiteral("terse-report"));
    click(control<QToolButton>(&w, "SpeedButtonOverview"));
    save(&w, QStringLiteral("run-overview"));
    // A second Overview click leaves the overview again.
    click(control<QToolButton>(&w, "SpeedButtonOverview"));
    click(control<QToolButton>(&w, "SpeedButtonCloseReport"));
    save(&w, QStringLiteral("close-unsaved-question"));
    // The question is grabbed and answered No; the Close below is answered Yes before Test History
    // is opened.
    click(control<QToolButton>(&w, "SpeedButtonReportSavedNo"));

    // The finished run was recorded in the bench's own history; the screen lists it when opened.
    click(control<QToolButton>(&w, "SpeedButtonCloseReport"));
    click(control<QToolButton>(&w, "SpeedButtonReportSavedYes"));
    bench.open(control<QToolButton>(&w, "SpeedButtonTestHistory"));
    save(&w, QStringLiteral("test-history"));
    // The shop's view of the same history: the Pareto of the run's failed checks.
    click(control<QToolButton>(&w, "SpeedButtonHistoryShop"));
    control<QTabWidget>(&w, "TabWidgetShop")->setCurrentIndex(1);
    save(&w, QStringLiteral("shop-view"));
    click(control<QToolButton>(&w, "SpeedButtonHistoryShop"));
    click(control<QToolButton>(&w, "SpeedButtonTestHistoryBack"));
}

// Needs only the tester, so no unit is entered.
void testerInformation()
{
    Bench bench(scenario(QStringLiteral("overdue-calibration.json")));
    TFormMain &w = *bench.window;
    bench.open(control<QToolButton>(&w, "SpeedButtonVEKOInfo"));
    click(control<QToolButton>(&w, "SpeedButtonCallVEKO"));
    save(&w, QStringLiteral("tester-information"));
}

// Virtual milliseconds added on each event pass during flashing.
constexpr int LinePumpMs = 6;
// Real milliseconds the uploader may wait for an answer.
constexpr int SubmitLimitMs = 5000;

// A three-block image: enough to catch the panel between two blocks.
bool writeFirmwareFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Writes Intel HEX. Each record is ':' followed, in hex, by a count of 16, a two-byte address,
    // type 0, sixteen data bytes and a checksum, and the file ends with the end-of-file record.
    // 12288 bytes give 768 records, at addresses 0x0000 to 0x2FF0.
    constexpr int Bytes = 3 * 4096;
    constexpr int RecordBytes = 16;
    for (int address = 0; address < Bytes; address += RecordBytes) {
        QByteArray record;
        record.append(char(RecordBytes)).append(char(address >> 8)).append(char(address & 0xFF)).append('\0');
        for (int i = 0; i < RecordBytes; ++i)
            record.append(char((address + i) * 7));
        quint8 sum = 0;
        for (const char byte : record)
            sum += quint8(byte);
        // The checksum is the two's complement of the byte sum, so the record's bytes, including
        // it, add up to 0 modulo 256.
        record.append(char(quint8(-sum)));
        file.write(':' + record.toHex().toUpper() + "\r\n");
    }
    file.write(":00000001FF\r\n");
    return true;
}

void firmwareUpdate()
{
    // Braces are used because Bench bench(Scenario()) would declare a function.
    Bench bench{Scenario()};
    TFormMain &w = *bench.window;
    // Written into the bench's temporary folder, so it is removed with the bench.
    const QString path = bench.folder() + QStringLiteral("/raz_idu_v2_15.hex");
    if (!writeFirmwareFile(path)) {
        ++g_failures;
        return;
    }
    bench.open(control<QToolButton>(&w, "SpeedButton2"));
    // Set before the click, so the file choice returns this path.
    bench.dialogs.openAnswer = path;
    click(control<QToolButton>(&w, "SpeedButtonSelectFirmwareFile"));
    bool shown = false;
    bench.operatorAction = [&] {
        // The in-process bootloader answers at once; this paces it like the 19200-baud line, so the
        // panel's estimate of the time left reads as on the bench.
        bench.pump().advance(LinePumpMs);
        // The panel is grabbed once, as soon as the progress bar shows at least 1.
        if (shown || control<QProgressBar>(&w, "ProgressBarFirmware")->value() < 1)
            return;
        shown = true;
        save(&w, QStringLiteral("firmware-update"));
    };
    click(control<QToolButton>(&w, "SpeedButtonUpdate"));
    // Flashing ran inside the Update click and has finished, so the next picture shows the end
    // state.
    bench.operatorAction = nullptr;
    save(&w, QStringLiteral("firmware-update-complete"));
}

// Submits to a port nobody listens on, in real time: the refused connection answers at once.
void submission()
{
    // Listens on a free local port only to learn its number, then closes it, leaving a port with
    // no listener.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();

    Bench bench{Scenario()};
    // Removes the virtual pump the bench installed, so the network waits run on real events.
    setEventPump(nullptr);
    TFormMain &w = *bench.window;
    // The uploader points at the closed port; the submit screen takes ownership of it.
    auto uploader = std::make_unique<HttpUploader>(UploadEndpoint{QStringLiteral("127.0.0.1"), port});
    // Bounds the build's wait should the refusal not come at once.
    uploader->setTimeLimitMs(SubmitLimitMs);
    w.submitScreen().setHttpUploader(std::move(uploader));
    bench.open(control<QToolButton>(&w, "SpeedButtonSubmitLogFiles"));
    QTest::keyClicks(control<QLineEdit>(&w, "EditLogFileMessage"), QStringLiteral("Bench 3, run ends early"));
    click(control<QToolButton>(&w, "SpeedButtonSubmit"));
    save(&w, QStringLiteral("submit-log-files"));
}
} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform is used unless one is named, so a run can be watched on a real
    // display by setting QT_QPA_PLATFORM.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VekoApplication application(argc, argv);
    // Usage errors exit 2; other failures exit 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: veko5000-screens SCENARIO_FOLDER OUT_FOLDER\n");
        return 2;
    }
    g_scenarioFolder = QString::fromLocal8Bit(argv[1]);
    g_outFolder = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(g_outFolder)) {
        std::fprintf(stderr, "veko5000-screens: cannot create %s\n", argv[2]);
        return 1;
    }
    // The C locale keeps dates and times formatted the same on every machine.
    DateTimeFormats::instance().setLocale(QLocale::c());
    // Each scene builds and destroys its own Bench in turn. The driver, clock and dialog handler
    // are installed through global setters, so two benches must never be alive at the same time.
    screens();
    failingRun();
    testerInformation();
    firmwareUpdate();
    submission();
    return g_failures == 0 ? 0 : 1;
}
