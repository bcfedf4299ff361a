// Times a long certification through the real main window: the program's own time per check and per lap,
// the cost of an appended report line early and late in the run, the longest time the window went without
// handling its events, peak memory, and the Failures button over the final verbose report beside a search of
// the report in a text document (what the button did before). The tester answers at once on the virtual clock, so every
// millisecond measured is the program's.
#include "app/tformmain.h"
#include "core/eventpump.h"
#include "reports/ui/reportview.h"
#include "sim/checknames.h"
#include "sim/simulatedtesterdriver.h"
#include "testrun/document/rundocument.h"
#include "tests/ui/controlfinder.h"
#include "tests/ui/recordingdialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int Laps = 999;

// Three result lines per check, all passing, so the failure search reads the whole report.
Scenario instantScenario()
{
    Scenario scenario;
    for (int check = 2; check <= 22; ++check) {
        const QByteArray name = simulatedCheckName(check);
        scenario.checks.insert(1000 + check, CheckScript{{"%r" + name + " Test", "%r   measured 12.0 V   Pass",
                                                          "%r   " + name + ": response within limits   Pass"},
                                                         0});
    }
    return scenario;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Pumps window messages as the program's own pump does (at most once per millisecond of real time), while
// every sleep of the run only advances a virtual clock: what is measured is the program's work, not the
// 1 ms pauses the run takes between reply lines.
class ProgramTimePump : public EventPump
{
public:
    ProgramTimePump() { m_real.start(); }
    void processEvents() override
    {
        const qint64 now = m_real.elapsed();
        if (now == m_lastProcessed)
            return;
        m_lastProcessed = now;
        noteGap();
        QCoreApplication::processEvents();
        if (onProcessEvents)
            onProcessEvents();
    }
    // The time since the window last handled its events, kept when it is the longest so far.
    void noteGap()
    {
        const qint64 now = m_real.nsecsElapsed();
        if (m_lastPumpNs >= 0 && now - m_lastPumpNs > m_longestGapNs) {
            m_longestGapNs = now - m_lastPumpNs;
            longestGapLap = lap;
        }
        if (m_lastPumpNs >= 0 && lap <= Laps)
            m_longestLapGapNs = std::max(m_longestLapGapNs, now - m_lastPumpNs);
        m_lastPumpNs = now;
    }
    double longestGapMs() const { return double(m_longestGapNs) / 1e6; }
    // The same over the laps alone, without what the run does after its last lap.
    double longestLapGapMs() const { return double(m_longestLapGapNs) / 1e6; }
    void sleep(int ms) override { m_virtual += ms; }
    qint64 elapsedMs() const override { return m_virtual; }

    std::function<void()> onProcessEvents;
    int lap = 0;
    int longestGapLap = 0;

private:
    QElapsedTimer m_real;
    qint64 m_lastProcessed = -1;
    qint64 m_lastPumpNs = -1;
    qint64 m_longestGapNs = 0;
    qint64 m_longestLapGapNs = 0;
    qint64 m_virtual = 0;
};

struct LapMark
{
    qint64 ns;
    int verboseLines;
};

// The last field of a table row with an aim.
const char *aimVerdict(bool met)
{
    return met ? "met" : "missed";
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    RecordingDialogs dialogs;
    ProgramTimePump pump;
    const ScopedEventPump scopedPump(&pump);
    SimulatedTesterDriver driver(instantScenario());
    setFtdiDriver(&driver);

    TFormMain window(folder.path());
    window.show();
    control<QComboBox>(&window, "ComboBoxModel")->setCurrentIndex(0);
    control<QLineEdit>(&window, "EditSerialNumber")->setText(QStringLiteral("BENCH-1"));
    control<QLineEdit>(&window, "EditLaps")->setText(QString::number(Laps));

    QElapsedTimer clock;
    // marks[i]: the end of lap i (its last check's result written); marks[0]: the start.
    QVector<LapMark> marks{{0, 0}};
    long peakBeforeEndKiB = 0;
    int checksDone = 0;
    QObject::connect(&window.runDocument(), &RunDocument::checkFinished, [&] {
        if (++checksDone % 21 != 0)
            return;
        marks.append({clock.nsecsElapsed(), control<ReportView>(&window, "RichEditVerboseReport")->lineCount()});
        pump.lap = int(marks.size());
        if (marks.size() == Laps + 1)
            peakBeforeEndKiB = peakMemoryKiB();
    });

    const double cpuBefore = cpuSeconds();
    clock.start();
    control<QToolButton>(&window, "SpeedButtonStartTest")->click();
    control<QToolButton>(&window, "SpeedButtonCMUInfoYes")->click();
    control<QToolButton>(&window, "SpeedButtonTestSettingsYes")->click();
    pump.noteGap();
    const qint64 totalMs = clock.elapsed();
    const double runCpu = cpuSeconds() - cpuBefore;

    const int verboseLines = control<ReportView>(&window, "RichEditVerboseReport")->lineCount();
    const int checks = Laps * 21;
    // One failure at the very end: each press reads the whole report to find it (the second wraps round).
    ReportView *verbose = control<ReportView>(&window, "RichEditVerboseReport");
    verbose->addLine(QStringLiteral("   Check 22: response out of limits   Fail**"));
    verbose->show();
    control<QFrame>(&window, "PanelTop")->setEnabled(true);
    control<QToolButton>(&window, "SpeedButtonFailures")->setEnabled(true);
    QElapsedTimer searchClock;
    searchClock.start();
    control<QToolButton>(&window, "SpeedButtonFailures")->click();
    const qint64 firstPressUs = searchClock.nsecsElapsed() / 1000;
    searchClock.restart();
    control<QToolButton>(&window, "SpeedButtonFailures")->click();
    const qint64 nextPressUs = searchClock.nsecsElapsed() / 1000;
    searchClock.restart();
    // Before the peer's document exists, which would count in the peak.
    const long peakKiB = peakMemoryKiB();

    // The peer: the report as a text document with a block per line, as the view held it before.
    QTextDocument document;
    QTextCursor writer(&document);
    for (int i = 0; i < verbose->lineCount(); ++i) {
        if (i > 0)
            writer.insertBlock();
        writer.insertText(verbose->lineText(i));
    }
    searchClock.restart();
    const QTextCursor found = document.find(QStringLiteral("Fail**"), 0, QTextDocument::FindWholeWords);
    const qint64 documentSearchUs = searchClock.nsecsElapsed() / 1000;

    if (marks.size() != Laps + 1) {
        std::fprintf(stderr, "saw %d laps\n", int(marks.size()) - 1);
        return 1;
    }
    auto perLineUs = [&](int fromLap, int toLap) {
        const LapMark &from = marks.at(fromLap - 1);
        const LapMark &to = marks.at(toLap);
        return double(to.ns - from.ns) / 1000.0 / double(to.verboseLines - from.verboseLines);
    };
    auto perLapMs = [&](int fromLap, int toLap) {
        return double(marks.at(toLap).ns - marks.at(fromLap - 1).ns) / 1e6 / (toLap - fromLap + 1);
    };

    std::printf("laps                         %d\n", Laps);
    std::printf("state                        %s\n",
                qPrintable(control<QLabel>(&window, "StaticTextTestStatus")->text()));
    std::printf("verbose lines                %d\n", verboseLines);
    std::printf("terse lines                  %d\n",
                control<ReportView>(&window, "RichEditCondensedReport")->lineCount());
    std::printf("total program time           %lld ms\n", static_cast<long long>(totalMs));
    std::printf("CPU time of the run           %.2f s\n", runCpu);
    std::printf("program time per check       %.1f us\n", 1000.0 * double(totalMs) / checks);
    // Lines reach the screen in batches a few times a second, so the figures are taken over 100 laps.
    std::printf("per lap and per verbose line, by 100 laps:\n");
    for (int first = 1; first <= Laps; first += 100) {
        const int last = std::min(Laps, first + 99);
        std::printf("  laps %3d-%3d  %.2f ms per lap  %.1f us per line\n", first, last, perLapMs(first, last),
                    perLineUs(first, last));
    }
    std::printf("longest UI gap               %.1f ms (lap %d)\n", pump.longestGapMs(), pump.longestGapLap);
    std::printf("longest UI gap in the laps   %.1f ms\n", pump.longestLapGapMs());
    std::printf("peak memory                  %ld MiB (%ld MiB before the run's end)\n", peakKiB / 1024,
                peakBeforeEndKiB / 1024);
    std::printf("Failures press, first / next %lld / %lld us (one marker, at the end)\n",
                static_cast<long long>(firstPressUs), static_cast<long long>(nextPressUs));
    std::printf("peer: QTextDocument::find    %lld us (%s), ratio %.3f\n", static_cast<long long>(documentSearchUs),
                found.isNull() ? "none found" : "found",
                double(firstPressUs) / double(std::max<qint64>(1, documentSearchUs)));
    const double early = perLineUs(1, 100);
    const double late = perLineUs(900, 999);
    std::printf("TABLE|999-lap run, program time|%.2f s|-|-|-|under 2 s|%s\n", double(totalMs) / 1000,
                aimVerdict(totalMs < 2000));
    std::printf("TABLE|999-lap run, CPU time|%.2f s|-|-|-\n", runCpu);
    std::printf(
        "TABLE|999-lap run, cost per verbose line, laps 900-999|%.1f us|laps 1-100 of the same run|%.1f us|%.2f\n",
        late, early, late / early);
    std::printf("TABLE|999-lap run, longest UI gap|%.1f ms|-|-|-|under 100 ms|%s\n", pump.longestGapMs(),
                aimVerdict(pump.longestGapMs() < 100));
    const double peakMB = double(peakKiB) * 1024 / 1e6;
    std::printf("TABLE|999-lap run, peak memory|%.1f MB|-|-|-|under 60 MB|%s\n", peakMB, aimVerdict(peakMB < 60));
    std::printf("TABLE|Failures press over the %d-line report, marker at its end|%.2f ms|QTextDocument::find, whole "
                "words|%.2f ms|%.3f|under 5 ms|%s\n",
                verboseLines, double(firstPressUs) / 1000, double(documentSearchUs) / 1000,
                double(firstPressUs) / double(std::max<qint64>(1, documentSearchUs)), aimVerdict(firstPressUs < 5000));
    setFtdiDriver(nullptr);
    return control<QLabel>(&window, "StaticTextTestStatus")->text() == QLatin1String("Completed") ? 0 : 1;
}
