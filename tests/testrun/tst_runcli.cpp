// veko5000-run against the simulated tester: the same files, log entries and history record as the window's
// run of the same scenario, an exit code for each way a run ends, and SIGINT as the window's Cancel.
#include "app/tformmain.h"
#include "core/datetimeformats.h"
#include "core/programfolder.h"
#include "core/settingsfile.h"
#include "history/record/runrecord.h"
#include "history/record/runrecordjson.h"
#include "history/seal/benchkey.h"
#include "history/seal/recordseal.h"
#include "history/store/historyrecorder.h"
#include "history/store/historystore.h"
#include "runfixture.h"
#include "tester/combinedftdidriver.h"
#include "testrun/cli/consolerun.h"
#include "testrun/cli/runoptions.h"
#include "testrun/document/rundocument.h"
#include "testrun/runclock.h"
#include "tests/reports/pdftext.h"
#include "tests/ui/controlfinder.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <csignal>

Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(RunOutcome)

namespace {
// A bench that has run before: its key is made and its settings name the unit's other fields and the formats.
void prepareFolder(const QString &folder)
{
    BenchKey::open(folder);
    SettingsSnapshot settings;
    // Out of order on purpose: the manufacturer list sorts as the box inserts, so position 1 is "Eberle".
    settings.history(HistoryBox::Manufacturer) = HistoryList{1, {"Zeta Controls", "Eberle", "Acme"}};
    settings.history(HistoryBox::Agency) = HistoryList{0, {"City of Springfield"}};
    settings.history(HistoryBox::Location) = HistoryList{1, {"Depot", "5th & Main"}};
    settings.history(HistoryBox::TestedBy) = HistoryList{0, {"J. Doe"}};
    settings.notes1 = "Cabinet 12";
    settings.cmu212Entry = true;
    settings.dateFormat = 0;
    settings.timeFormat = 1;
    QVERIFY(SettingsFile(folder + "settings.txt", folder + "testreports/").save(settings));
}

QList<RunRecord> records(const QString &folder)
{
    HistoryConnection connection;
    connection.sqliteFile = folder + "history.sqlite";
    HistoryStore store(connection);
    QList<RunRecord> found;
    const auto runs = store.search(HistoryFilter());
    for (const RunSummary &run : runs.value_or(QList<RunSummary>()))
        found << *store.load(run.runId);
    return found;
}

QByteArray fileIn(const QString &folder, const QString &name)
{
    QFile file(folder + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The entries between the window's own start and close entries: what its run appended.
QByteArray runEntries(const QByteArray &log)
{
    const int end = log.indexOf("\r\n\r\n");
    const QByteArray entries = end < 0 ? log : log.mid(end + 4);
    const int closed = entries.lastIndexOf("Software closed ");
    return closed < 0 ? entries : entries.left(closed);
}

// veko5000-run in this process, on the virtual clock the window's runs use, against `driver`.
RunExitCode runConsole(const QString &folder, FtdiDriver &driver, const QStringList &arguments)
{
    DateTimeFormats::instance().reset();
    DateTimeFormats::instance().setLocale(QLocale::c());
    VirtualEventPump pump;
    const ScopedEventPump scoped(&pump);
    setFtdiDriver(&driver);
    setRunClock([&pump] { return RunFixture::startMoment().addMSecs(pump.elapsedMs()); });
    RunOptions options;
    const std::optional<int> answered =
        readRunOptions(QStringList{"veko5000-run", "--folder", folder} + arguments, &options);
    RunExitCode code = UsageError;
    std::FILE *progress = std::fopen("/dev/null", "w");
    if (!answered)
        code = runOnConsole(options, progress);
    std::fclose(progress);
    setRunClock(nullptr);
    setFtdiDriver(nullptr);
    DateTimeFormats::instance().reset();
    return code;
}

// The text of a saved report, its verification code (which names the record, so differs between two runs)
// put aside.
QStringList pdfPages(const QString &path, const QString &verificationCode)
{
    QStringList pages = PdfText::plainPages(path);
    for (QString &page : pages)
        page.replace(verificationCode, "<code>");
    return pages;
}

// "SN_<serial>_<time>_<report>.pdf" with the time put aside: the window's Save reads the system's clock.
QString withoutTime(QString name)
{
    const qsizetype first = name.indexOf('_', 3);
    const qsizetype last = name.lastIndexOf('_');
    return name.replace(first + 1, last - first - 1, "<time>");
}

// The built simulator serving a scenario in a runtime folder of its own, where veko5000-run children find it,
// and a program folder with its bench key.
struct SimulatedBench
{
    QTemporaryDir runtime;
    QTemporaryDir programFolder;
    QString folder = programFolder.path() + '/';
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess simulator;

    bool start(const QByteArray &scenarioJson)
    {
        BenchKey::open(folder);
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        QFile scenario(runtime.path() + "/scenario.json");
        if (!scenario.open(QIODevice::WriteOnly) || scenario.write(scenarioJson) != scenarioJson.size())
            return false;
        scenario.close();
        simulator.setProcessEnvironment(environment);
        simulator.start(qEnvironmentVariable("VEKO_BIN_DIR") + "/veko5000-sim", {"--scenario", scenario.fileName()});
        return simulator.waitForStarted(30000) && simulator.waitForReadyRead(30000);
    }
    // Its progress is read from stderr.
    void startRun(QProcess &run, const QStringList &arguments)
    {
        run.setProcessEnvironment(environment);
        run.setReadChannel(QProcess::StandardError);
        run.start(qEnvironmentVariable("VEKO_BIN_DIR") + "/veko5000-run", QStringList{"--folder", folder} + arguments);
        QVERIFY(run.waitForStarted(30000));
    }
    ~SimulatedBench()
    {
        simulator.terminate();
        simulator.waitForFinished(30000);
    }
};

Scenario unit(const QByteArray &kind)
{
    Scenario scenario;
    scenario.unit = kind;
    return scenario;
}
} // namespace

class TestRunCli : public QObject
{
    Q_OBJECT

private slots:
    void sameAsTheWindow_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("laps");
        QTest::addColumn<QList<int>>("checks"); // Diagnostics with these checks; none: Certification

        QTest::newRow("certification, passed") << unit("LV") << 0 << "1" << QList<int>();
        QTest::newRow("diagnostics, two failures in two laps")
            << failingSevenAndTwentyTwo() << 0 << "2" << QList<int>{2, 7, 22};
        QTest::newRow("CMU-212, three laps") << unit("CMU-212") << 2 << "3" << QList<int>();
        QTest::newRow("model mismatch") << unit("LV") << 1 << "1" << QList<int>();
        Scenario noKey;
        noKey.testKey = "EMPTY";
        QTest::newRow("test key missing") << noKey << 0 << "1" << QList<int>();
    }

    // The same scenario through the window and through veko5000-run: last-report files and log entries byte
    // for byte; the history records field for field, the run id, the bench's name and folder and the seal
    // (which names the run id) set aside, as they differ between any two runs.
    void sameAsTheWindow()
    {
        QFETCH(Scenario, scenario);
        QFETCH(int, model);
        QFETCH(QString, laps);
        QFETCH(QList<int>, checks);
        QString windowCode;
        QStringList proposed;
        const QStringList models = {"CMU2212-LV", "CMU2212-HV", "CMU-212"};

        QTemporaryDir consoleDir;
        const QString consoleFolder = consoleDir.path() + '/';
        prepareFolder(consoleFolder);
        QStringList arguments{"--model", models.at(model), "--serial", "SN-4711", "--laps", laps, "--pdf"};
        if (!checks.isEmpty()) {
            QStringList numbers;
            for (int check : checks)
                numbers << QString::number(check);
            arguments << "--diagnostics" << numbers.join(',');
        }
        SimulatedTesterDriver driver(scenario);
        runConsole(consoleFolder, driver, arguments);
        const QStringList saved = QDir(consoleFolder + "testreports").entryList({"*.pdf"}, QDir::Files, QDir::Name);
        QCOMPARE(saved.size(), 2); // terse, verbose

        QTemporaryDir windowDir;
        const QString windowFolder = windowDir.path() + '/';
        prepareFolder(windowFolder);
        {
            RunFixture f(scenario, RunFixture::Tester::InProcess, windowFolder);
            TFormMain &w = f.window();
            if (!checks.isEmpty()) {
                QList<int> items;
                for (int check : checks)
                    items << check - 2;
                tickDiagnostics(w, items);
            }
            control<QLineEdit>(&w, "EditLaps")->setText(laps);
            f.enterUnit(model, "SN-4711");
            f.runTest();
            // Both reports saved as the operator would, the verbose one first.
            if (control<QToolButton>(&w, "SpeedButtonTestCompleted")->isVisible())
                f.click(control<QToolButton>(&w, "SpeedButtonTestCompleted"));
            windowCode = w.runDocument().verificationCode();
            QDir().mkpath(windowFolder + "saved");
            // Under the console's names, so that the title printed from the name is the same.
            for (const QString &name : {saved.at(1), saved.at(0)}) {
                f.dialogs().saveAnswer = windowFolder + "saved/" + name;
                f.click(control<QToolButton>(&w, "SpeedButtonSaveReport"));
                if (name == saved.at(1))
                    f.click(control<QToolButton>(&w, "SpeedButtonReportView"));
            }
            QCOMPARE(f.mistakes.join(", "), QString());
            QCOMPARE(f.dialogs().saveRequests.size(), 2);
            for (const QStringList &request : f.dialogs().saveRequests)
                proposed << withoutTime(QFileInfo(request.at(1)).fileName());
        }

        for (const char *name : {"lastreport_verbose.txt", "lastreport_terse.txt"})
            QCOMPARE(fileIn(consoleFolder, name), fileIn(windowFolder, name));
        QCOMPARE(fileIn(consoleFolder, "log.txt"), runEntries(fileIn(windowFolder, "log.txt")));
        QVERIFY(fileIn(consoleFolder, "lastreport_terse.txt").contains("Manufacturer  : Eberle\r\n"));

        const QList<RunRecord> byWindow = records(windowFolder);
        const QList<RunRecord> byConsole = records(consoleFolder);
        QCOMPARE(byWindow.size(), 1);
        QCOMPARE(byConsole.size(), 1);
        RunRecord console = byConsole.first();
        const RunRecord &window = byWindow.first();
        QVERIFY(console.seal.isSealed());
        QVERIFY(console.seal.hash != window.seal.hash);
        console.runId = window.runId;
        console.bench = window.bench;
        console.benchFolder = window.benchFolder;
        console.seal = window.seal;
        QCOMPARE(console.startedAt, window.startedAt);
        QCOMPARE(console.endedAt, window.endedAt);
        QCOMPARE(console.outcome, window.outcome);
        QCOMPARE(console.failures, window.failures);
        QCOMPARE(console.checks, window.checks);
        QCOMPARE(console.verboseReport, window.verboseReport);
        QCOMPARE(console.terseReport, window.terseReport);
        QCOMPARE(recordToJson(console), recordToJson(window));

        // The PDFs under the names the window proposes, in the settings' report folder, with the same text.
        QVERIFY(!windowCode.isEmpty());
        QCOMPARE(verificationCode(byConsole.first()).isEmpty(), false);
        QCOMPARE(withoutTime(saved.at(1)), proposed.at(0));
        QCOMPARE(withoutTime(saved.at(0)), proposed.at(1));
        QCOMPARE(pdfPages(consoleFolder + "testreports/" + saved.at(1), verificationCode(byConsole.first())),
                 pdfPages(windowFolder + "saved/" + saved.at(1), windowCode));
        QCOMPARE(pdfPages(consoleFolder + "testreports/" + saved.at(0), verificationCode(byConsole.first())),
                 pdfPages(windowFolder + "saved/" + saved.at(0), windowCode));
    }

    void exitCodes_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("tester");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("terseLine"); // a line of the terse report that says how it ended

        const QStringList lv{"--model", "CMU2212-LV", "--serial", "SN-1"};
        Scenario failing;
        failing.failures = {1009};
        Scenario noKey;
        noKey.testKey = "EMPTY";
        Scenario silent;
        silent.silent = true;
        QTest::newRow("pass") << Scenario() << lv << true << 0 << QByteArray("No failures");
        QTest::newRow("failure") << failing << lv << true << 1 << QByteArray("Failures were found");
        QTest::newRow("no tester") << Scenario() << lv << false << 3 << QByteArray("<missing>");
        QTest::newRow("silent tester") << silent << lv << true << 3 << QByteArray("<missing>");
        QTest::newRow("model mismatch") << Scenario() << QStringList{"--model", "CMU2212-HV", "--serial", "SN-1"}
                                        << true << 3 << QByteArray("CMU responds as CMU-2212-LV");
        QTest::newRow("key missing") << noKey << lv << true << 3
                                     << QByteArray("Did not find the NILO test key in the CMU");
        QTest::newRow("memory key answered beforehand")
            << Scenario() << lv + QStringList{"--cabinet-key", "--key-inserted"} << true << 0
            << QByteArray("Cabinet Memory Key");
        QTest::newRow("usage: no laps, no check run")
            << Scenario() << lv + QStringList{"--laps", "0"} << true << 2 << QByteArray("<missing>");
        QTest::newRow("usage: no serial")
            << Scenario() << QStringList{"--model", "CMU2212-LV"} << true << 2 << QByteArray("<missing>");
        QTest::newRow("usage: check out of range")
            << Scenario() << lv + QStringList{"--diagnostics", "2,24"} << true << 2 << QByteArray("<missing>");
        QTest::newRow("usage: laps") << Scenario() << lv + QStringList{"--laps", "1000"} << true << 2
                                     << QByteArray("<missing>");
    }

    void exitCodes()
    {
        QFETCH(Scenario, scenario);
        QFETCH(QStringList, arguments);
        QFETCH(bool, tester);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, terseLine);
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        BenchKey::open(folder);
        SimulatedTesterDriver simulated(scenario);
        CombinedFtdiDriver nothingAttached({});
        FtdiDriver &driver = tester ? static_cast<FtdiDriver &>(simulated) : nothingAttached;

        QCOMPARE(int(runConsole(folder, driver, arguments)), exitCode);
        const QByteArray terse = fileIn(folder, "lastreport_terse.txt");
        QVERIFY2(terse.contains(terseLine), terse.constData());
        // Every run that wrote its headers is recorded, with how it ended.
        const QList<RunRecord> recorded = records(folder);
        QCOMPARE(recorded.size(), terse == "<missing>" ? 0 : 1);
        if (!recorded.isEmpty())
            QCOMPARE(recorded.first().outcome == RunOutcome::Passed, exitCode == 0);
    }

    // A full disk and no database at the run's end: the record is not lost with the process but kept out of the
    // program folder, where the next start takes it back.
    void recordNeitherSpooledNorStoredIsKeptForTheNextStart()
    {
        QTemporaryDir dir;
        QTemporaryDir state;
        const QString folder = dir.path() + '/';
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("XDG_STATE_HOME"); });
        BenchKey::open(folder);
        // Files that cannot be opened as databases stand for a disk that takes nothing more.
        QVERIFY(QDir(folder).mkdir("history_spool.sqlite") && QDir(folder).mkdir("history.sqlite"));
        SimulatedTesterDriver simulated{Scenario()};

        QCOMPARE(int(runConsole(folder, simulated, {"--model", "CMU2212-LV", "--serial", "SN-7"})), 0);
        QVERIFY(QFile::exists(historyOverflowFile(folder)));
        const QByteArray log = fileIn(folder, "log.txt");
        QVERIFY2(log.contains("Test history: run of SN SN-7 is kept in "), log.constData());
    }

    // SIGINT to a veko5000-run child that tests a unit through the simulator: the run ends as the Cancel
    // question's Yes ends it, the tester gets its abort and the power-down, and the record says cancelled.
    void interruptCancels()
    {
        // Every check takes two seconds, so the interrupt reaches the run inside the first one.
        SimulatedBench bench;
        QVERIFY(bench.start(R"({"unit": "LV", "testKey": "NILO-0042", "delays": {"checkMs": 2000}})"));
        QProcess run;
        bench.startRun(run, {"--model", "CMU2212-LV", "--serial", "SN-9"});
        QByteArray progress;
        while (!progress.contains("Lap 1 of 1\n") && run.waitForReadyRead(30000))
            progress += run.readAllStandardError();
        QVERIFY2(progress.contains("Lap 1 of 1\n"), progress.constData());
        QCOMPARE(::kill(pid_t(run.processId()), SIGINT), 0);
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 3);

        const QByteArray terse = fileIn(bench.folder, "lastreport_terse.txt");
        QVERIFY2(terse.contains(" \r\n\r\nTest Canceled: Fail**\r\n\r\nTesting not completed: "), terse.constData());
        QVERIFY(!terse.contains("Lack of Signal"));
        const QByteArray log = fileIn(bench.folder, "log.txt");
        QVERIFY2(log.contains("Test Canceled\r\nTesting not completed: , Error Count = 1, "), log.constData());
        const QList<RunRecord> recorded = records(bench.folder);
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded.first().outcome, RunOutcome::Cancelled);
        QCOMPARE(recorded.first().checks.size(), 0);
    }

    void keyPromptOnStandardInput_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<RunOutcome>("outcome");
        QTest::addColumn<int>("verdicts");

        QTest::newRow("Enter") << QByteArray("\n") << 0 << RunOutcome::Passed << 22;
        // Nobody is left to insert the key: stopped before the key check, as a window closed at the prompt.
        QTest::newRow("input ended") << QByteArray() << 3 << RunOutcome::Closed << 21;
    }

    // The cabinet memory key prompt of a veko5000-run child, answered on its standard input or left unanswered.
    void keyPromptOnStandardInput()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(RunOutcome, outcome);
        QFETCH(int, verdicts);
        SimulatedBench bench;
        QVERIFY(bench.start(R"({"unit": "LV", "testKey": "NILO-0042"})"));
        QProcess run;
        bench.startRun(run, {"--model", "CMU2212-LV", "--serial", "SN-10", "--cabinet-key"});
        QByteArray progress;
        while (!progress.contains("Insert Cabinet Memory Key, then press Enter\n") && run.waitForReadyRead(30000))
            progress += run.readAllStandardError();
        QVERIFY2(progress.contains("Insert Cabinet Memory Key"), progress.constData());
        run.write(input);
        run.closeWriteChannel();
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitCode(), exitCode);
        const QList<RunRecord> recorded = records(bench.folder);
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded.first().outcome, outcome);
        QCOMPARE(recorded.first().checks.size(), verdicts);
    }
};

QTEST_MAIN(TestRunCli)
#include "tst_runcli.moc"
