// The run's rules on the document alone: TestRun against the in-process simulated tester, with a window that
// only answers what the run asks and records the control states it is told, and no widget anywhere.
#include "core/eventlog.h"
#include "core/eventpump.h"
#include "core/programfolder.h"
#include "sim/simulatedtesterdriver.h"
#include "tester/ftdidriver.h"
#include "testrun/document/rundocument.h"
#include "testrun/reporttext.h"
#include "testrun/runclock.h"
#include "testrun/runwindow.h"
#include "testrun/testrun.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <utility>

// Drives complete TestRun calls against the simulated tester and a scripted window, then checks
// how the RunDocument ended, what it signalled, what both reports hold and which control states
// the window was asked for. init gives every test a fresh temporary program folder with a started
// event log, a virtual event pump and a run clock tied to that pump, so report times depend only
// on virtual elapsed time; cleanup undoes driver, clock and pump. The table-driven test uses the
// pump's processEvents hook to act as the operator once a given command has reached the tester. A
// second test runs two laps and checks that each verdict points at verbose lines that are red
// exactly when it failed. The metatype declarations let Scenario and RunEnd::How serve as QTest
// data columns.
Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(RunEnd::How)

namespace {
// What the operator does once the tester has received a command.
enum class Act { Nothing, Cancel, Close, Unplug };

// The window as a run sees it: the inputs of an LV certification run, the flags the operator sets, and the
// control states the run asks for, in order.
class ScriptedRunWindow : public RunWindow
{
public:
    RunInputs runInputs;
    QString laps = QStringLiteral("1");
    // Nonzero means cancelled; the run can reset it through setCancelFlag, so the test reads the
    // field rather than a copy.
    int cancel = 0;
    bool close = false;
    // Each control-state request appends a label here, so a test can compare the tail of the
    // sequence with its expected list.
    QStringList steps;

    RunInputs inputs() const override { return runInputs; }
    QString lapsText() const override { return laps; }
    int cancelFlag() const override { return cancel; }
    void setCancelFlag(int value) override { cancel = value; }
    bool closeRequested() const override { return close; }
    void showRunScreen() override { steps << QStringLiteral("run screen"); }
    void showConnectionFailure() override { steps << QStringLiteral("connection failure"); }
    void startProgress() override { steps << QStringLiteral("progress"); }
    void showKeyPrompt() override { steps << QStringLiteral("key prompt"); }
    // Always answers that the key is in; showKeyPrompt is still recorded, but hiding the prompt is
    // not.
    bool keyInserted() const override { return true; }
    void hideKeyPrompt() override {}
    // The state text comes from the run, for example "Completed" or "Canceled" as the expected
    // lists show.
    void stopProgress(const QString &stateText) override { steps << QStringLiteral("stopped ") + stateText; }
    void setFailuresAvailable(bool available) override
    {
        steps << (available ? QStringLiteral("failures available") : QStringLiteral("no failures"));
    }
    void showCompletion(bool passed) override
    {
        steps << (passed ? QStringLiteral("passed") : QStringLiteral("failed"));
    }
    void handBackAfterCancel() override { steps << QStringLiteral("hand back"); }
    void askPowerDown() override { steps << QStringLiteral("power-down question"); }
    void focusReport() override {}
    void showMessage(const QString &text) override { steps << QStringLiteral("message ") + text; }
};

// Fixed origin for the run clock, so every timestamp the run writes is this moment plus the pump's
// virtual elapsed milliseconds.
QDateTime startMoment()
{
    return QDateTime(QDate(2021, 3, 5), QTime(14, 7, 0));
}

// Counts checks whose passed flag is false, for comparison with the failedVerdicts column.
int failedVerdicts(const QList<CheckResult> &checks)
{
    return int(std::count_if(checks.begin(), checks.end(), [](const CheckResult &c) { return !c.passed; }));
}
} // namespace

class TestRunDocument : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        // The last-report files are read back from this folder at the end of runEndsAsItsRulesSay.
        setProgramFolderOverride(m_folder->path() + QLatin1Char('/'));
        // As the program's start leaves it: a run rotates the log it finds.
        EventLog(logFile()).appendStarted();
        m_pump = std::make_unique<VirtualEventPump>();
        // The scoped pump refers to the virtual pump, so it is created after it and reset before
        // it in cleanup.
        m_scopedPump = std::make_unique<ScopedEventPump>(m_pump.get());
        setRunClock([this] { return startMoment().addMSecs(m_pump->elapsedMs()); });
    }

    void cleanup()
    {
        // Unhooks the driver and clock a test installed so the next test starts without them.
        setFtdiDriver(nullptr);
        setRunClock(nullptr);
        m_scopedPump.reset();
        m_pump.reset();
    }

    void runEndsAsItsRulesSay_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("act");
        QTest::addColumn<QString>("actAt");
        QTest::addColumn<RunEnd::How>("how");
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("verdicts");
        QTest::addColumn<int>("failedVerdicts");
        // failures counts what the document reports, verdicts and failedVerdicts count CheckResult
        // entries; the two differ when a run stops before any check.
        QTest::addColumn<QString>("marker"); // a line both reports hold
        QTest::addColumn<QStringList>("lastSteps");

        const QString lv = QStringLiteral("CMU2212-LV");
        // The cancel line opens with a blank line of its own.
        const QString cancelled = ReportText::cancelLine().text.trimmed();
        const QString keyLine = ReportText::keyLine(QStringLiteral("Test key: NILO-0042")).constFirst().text;
        // Tail shared by runs that stop early: progress stops as Canceled even for key or model
        // refusals, failures become viewable, control is handed back and the power-down question
        // follows.
        const QStringList handBack = {QStringLiteral("stopped Canceled"), QStringLiteral("failures available"),
                                      QStringLiteral("hand back"), QStringLiteral("power-down question")};
        Scenario failing;
        // Two failing commands give failures 2 and failedVerdicts 2 in the "failures" row.
        failing.failures = {1007, 1022};
        Scenario noKey;
        noKey.testKey = "BLANK";
        Scenario lowVoltageUnit;
        // The unit is LV while the row's model is CMU2212-HV, which is what produces the model
        // mismatch.
        lowVoltageUnit.unit = "LV";

        // One lap gives 21 verdicts, none failed.
        QTest::newRow("pass") << Scenario() << lv << int(Act::Nothing) << QString() << RunEnd::How::Completed << 0 << 21
                              << 0 << keyLine
                              << QStringList{QStringLiteral("stopped Completed"), QStringLiteral("no failures"),
                                             QStringLiteral("passed"), QStringLiteral("power-down question")};
        QTest::newRow("failures") << failing << lv << int(Act::Nothing) << QString() << RunEnd::How::Completed << 2
                                  << 21 << 2 << keyLine
                                  << QStringList{QStringLiteral("stopped Completed"),
                                                 QStringLiteral("failures available"), QStringLiteral("failed"),
                                                 QStringLiteral("power-down question")};
        // The run stops before any check yet counts one failure, so failures is 1 while verdicts
        // and failedVerdicts are 0.
        QTest::newRow("key missing") << noKey << lv << int(Act::Nothing) << QString() << RunEnd::How::Stopped << 1 << 0
                                     << 0 << ReportText::keyMissing().constFirst().text << handBack;
        QTest::newRow("model mismatch") << lowVoltageUnit << QStringLiteral("CMU2212-HV") << int(Act::Nothing)
                                        << QString() << RunEnd::How::Stopped << 1 << 0 << 0
                                        << ReportText::modelMismatch().constFirst().text << handBack;
        // Acting once the tester has received the command text in actAt leaves 3 finished
        // verdicts, and the early end counts 1 failure.
        QTest::newRow("cancel") << Scenario() << lv << int(Act::Cancel) << QStringLiteral(">1005\n")
                                << RunEnd::How::Cancelled << 1 << 3 << 0 << cancelled << handBack;
        // Nobody is left to answer the power-down question of a closed window.
        QTest::newRow("close") << Scenario() << lv << int(Act::Close) << QStringLiteral(">1005\n")
                               << RunEnd::How::Closed << 1 << 3 << 0 << cancelled
                               << QStringList{QStringLiteral("stopped Canceled"), QStringLiteral("failures available"),
                                              QStringLiteral("hand back")};
        QTest::newRow("tester lost") << Scenario() << lv << int(Act::Unplug) << QStringLiteral(">1005\n")
                                     << RunEnd::How::TesterLost << 1 << 3 << 0 << ReportText::testerLost().text
                                     << handBack;
    }

    void runEndsAsItsRulesSay()
    {
        QFETCH(Scenario, scenario);
        QFETCH(QString, model);
        QFETCH(int, act);
        QFETCH(QString, actAt);
        QFETCH(RunEnd::How, how);
        QFETCH(int, failures);
        QFETCH(int, verdicts);
        QFETCH(int, failedVerdicts);
        QFETCH(QString, marker);
        QFETCH(QStringList, lastSteps);

        SimulatedTesterDriver driver(scenario);
        setFtdiDriver(&driver);
        ScriptedRunWindow window;
        window.runInputs.model = model;
        window.runInputs.header.model = model;
        window.runInputs.header.serialNumber = QStringLiteral("SN-4711");
        window.runInputs.logFileName = logFile();
        bool acted = false;
        // Called on each event pump during the run; fires at most once, only for rows with an
        // actAt, and only after the driver's received bytes contain it.
        m_pump->onProcessEvents = [&] {
            if (acted || actAt.isEmpty() || !driver.received().contains(actAt.toLatin1()))
                return;
            acted = true;
            if (Act(act) == Act::Cancel)
                window.cancel = 1;
            else if (Act(act) == Act::Close)
                window.close = true;
            else
                driver.unplug();
        };

        RunDocument document;
        QStringList events;
        int failureSignals = 0;
        QList<CheckResult> announced;
        RunEnd finishedWith;
        // The document and the test share a thread, so these connections are direct and every
        // captured value is filled in by the time run() returns.
        connect(&document, &RunDocument::started, this, [&] { events << QStringLiteral("started"); });
        connect(&document, &RunDocument::opened, this, [&] { events << QStringLiteral("opened"); });
        connect(&document, &RunDocument::finished, this, [&](const RunEnd &end) {
            events << QStringLiteral("finished");
            finishedWith = end;
        });
        connect(&document, &RunDocument::ended, this, [&] { events << QStringLiteral("ended"); });
        connect(&document, &RunDocument::failuresChanged, this, [&](int count) { failureSignals = count; });
        connect(&document, &RunDocument::checkFinished, this, [&](const CheckResult &r) { announced << r; });

        TestRun(window, document).run();

        // Proves the act actually happened, so a row cannot pass by ending on its own before its
        // trigger.
        QCOMPARE(acted, !actAt.isEmpty());
        // Each run must signal exactly these four events in this order, whatever its end.
        QCOMPARE(events, (QStringList{"started", "opened", "finished", "ended"}));
        QCOMPARE(document.outcome(), how);
        QCOMPARE(finishedWith.how, how);
        QCOMPARE(document.failures(), failures);
        QCOMPARE(failureSignals, failures);
        QCOMPARE(document.end().failures, failures);
        QCOMPARE(document.checks().size(), verdicts);
        QCOMPARE(::failedVerdicts(document.checks()), failedVerdicts);
        QCOMPARE(announced.size(), verdicts);
        // The marker must be in both reports; on failure the full report text is printed.
        for (Report report : {Report::Verbose, Report::Terse})
            QVERIFY2(document.lineTexts(report).contains(marker), document.reportText(report).constData());
        QCOMPARE(document.header(Report::Terse).serialNumber, QStringLiteral("SN-4711"));
        QCOMPARE(document.header(Report::Terse).testerSerialNumber, QStringLiteral("5000-10234"));
        // Only the last lastSteps.size() entries are compared, for example the last 4 of a passing
        // run, while the first step is checked separately.
        QCOMPARE(window.steps.mid(window.steps.size() - lastSteps.size()), lastSteps);
        QCOMPARE(window.steps.value(0), QStringLiteral("run screen"));
        // The last-report files hold the document's reports byte for byte.
        for (const auto &[report, name] :
             {std::pair{Report::Verbose, "lastreport_verbose.txt"}, std::pair{Report::Terse, "lastreport_terse.txt"}}) {
            // The files are named in the program folder set in init, and must hold the document's
            // report bytes unchanged.
            QFile file(m_folder->filePath(QString::fromLatin1(name)));
            QVERIFY2(file.open(QIODevice::ReadOnly), name);
            QCOMPARE(file.readAll(), document.reportText(report));
        }
    }

    void verdictsPointAtTheirVerboseLines()
    {
        // Two laps with command 1007 failing give 42 verdicts, 21 per lap, each checked for its
        // red verbose lines.
        Scenario scenario;
        scenario.failures = {1007};
        SimulatedTesterDriver driver(scenario);
        setFtdiDriver(&driver);
        ScriptedRunWindow window;
        window.runInputs.model = QStringLiteral("CMU2212-LV");
        window.runInputs.logFileName = logFile();
        window.laps = QStringLiteral("2");
        RunDocument document;
        QStringList lapStatuses;
        connect(&document, &RunDocument::lapStatusChanged, this, [&](const QString &text) { lapStatuses << text; });

        TestRun(window, document).run();

        // One status per lap, emitted in order, with the last one kept as the document's current
        // status.
        QCOMPARE(lapStatuses, (QStringList{"Lap 1 of 2", "Lap 2 of 2"}));
        QCOMPARE(document.lapStatus(), QStringLiteral("Lap 2 of 2"));
        // Black again after the failure summary, for whatever is written next.
        QCOMPARE(document.writingColour(Report::Terse), Ink::Black);
        QCOMPARE(document.writingColour(Report::Verbose), Ink::Black);
        QCOMPARE(document.checks().size(), 42);
        const QList<RunDocument::Line> &verbose = document.lines(Report::Verbose);
        for (const CheckResult &check : document.checks()) {
            QVERIFY(check.verboseLineCount > 0);
            // firstVerboseLine and verboseLineCount give the slice of the verbose report belonging
            // to one verdict; a count above zero keeps the slice from being empty.
            const QList<RunDocument::Line> lines = verbose.mid(check.firstVerboseLine, check.verboseLineCount);
            const bool red =
                std::any_of(lines.begin(), lines.end(), [](const RunDocument::Line &l) { return l.ink == Ink::Red; });
            QCOMPARE(red, !check.passed);
            // Only command 1007 fails, in both laps, since every other command's verdict must
            // pass.
            QCOMPARE(check.passed, check.command != 1007);
        }
    }

private:
    // init writes a start entry to this log so the run has an existing log to rotate.
    QString logFile() const { return m_folder->filePath(QStringLiteral("log.txt")); }

    // Held by pointer so init can replace the folder with a new one for every test.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<VirtualEventPump> m_pump;
    std::unique_ptr<ScopedEventPump> m_scopedPump;
};

// A core application suffices because the test creates no widget.
QTEST_GUILESS_MAIN(TestRunDocument)
#include "tst_rundocument.moc"
