// Times a long certification through the real main window: the program's own time per check and per lap,
// the cost of an appended report line early and late in the run, peak memory, and one search for the
// failure marker over the final verbose report. The tester answers at once on the virtual clock, so every
// millisecond measured is the program's.
#include "checknames.h"
#include "eventpump.h"
#include "recordingdialogs.h"
#include "reportview.h"
#include "simulatedtesterdriver.h"
#include "tformmain.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>

#include <sys/resource.h>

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
        QCoreApplication::processEvents();
        if (onProcessEvents)
            onProcessEvents();
    }
    void sleep(int ms) override { m_virtual += ms; }
    qint64 elapsedMs() const override { return m_virtual; }

    std::function<void()> onProcessEvents;

private:
    QElapsedTimer m_real;
    qint64 m_lastProcessed = -1;
    qint64 m_virtual = 0;
};

struct LapMark
{
    qint64 ms;
    int verboseLines;
};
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
    window.ComboBoxModel->setCurrentIndex(0);
    window.EditSerialNumber->setText(QStringLiteral("BENCH-1"));
    window.EditLaps->setText(QString::number(Laps));

    QElapsedTimer clock;
    QVector<LapMark> marks;
    QString lastLap;
    pump.onProcessEvents = [&] {
        // The end of the last lap: the run has written its completion lines.
        if (window.StaticTextTestStatus->text() == QLatin1String("Completed") && marks.size() == Laps) {
            marks.append({clock.elapsed(), window.RichEditVerboseReport->lineCount()});
            return;
        }
        const QString lap = window.StaticTextLapStatus->text();
        if (lap == lastLap || !lap.startsWith(QLatin1String("Lap ")))
            return;
        lastLap = lap;
        marks.append({clock.elapsed(), window.RichEditVerboseReport->lineCount()});
    };

    clock.start();
    window.SpeedButtonStartTest->click();
    window.SpeedButtonCMUInfoYes->click();
    window.SpeedButtonTestSettingsYes->click();
    const qint64 totalMs = clock.elapsed();

    const int verboseLines = window.RichEditVerboseReport->lineCount();
    const int checks = Laps * 21;
    QElapsedTimer searchClock;
    searchClock.start();
    const QTextCursor found = window.RichEditVerboseReport->document()->find(QStringLiteral("Fail**"));
    const qint64 searchUs = searchClock.nsecsElapsed() / 1000;

    auto perLineUs = [&](int fromLap, int toLap) {
        const LapMark &from = marks.at(fromLap - 1);
        const LapMark &to = marks.at(toLap);
        return 1000.0 * double(to.ms - from.ms) / double(to.verboseLines - from.verboseLines);
    };

    std::printf("laps                         %d\n", Laps);
    std::printf("state                        %s\n", qPrintable(window.StaticTextTestStatus->text()));
    std::printf("verbose lines                %d\n", verboseLines);
    std::printf("terse lines                  %d\n", window.RichEditCondensedReport->lineCount());
    std::printf("total program time           %lld ms\n", static_cast<long long>(totalMs));
    std::printf("program time per check       %.1f us\n", 1000.0 * double(totalMs) / checks);
    std::printf("per verbose line, laps 1-10     %.1f us\n", perLineUs(1, 10));
    for (int first = 100; first < 990; first += 100)
        std::printf("per verbose line, laps %d-%d  %.1f us\n", first, first + 9, perLineUs(first, first + 9));
    std::printf("per verbose line, laps 990-999  %.1f us\n", perLineUs(990, 999));
    std::printf("peak memory                  %ld MiB\n", peakMemoryKiB() / 1024);
    std::printf("Fail** search over the report %lld us (%s)\n", static_cast<long long>(searchUs),
                found.isNull() ? "none found" : "found");
    setFtdiDriver(nullptr);
    return window.StaticTextTestStatus->text() == QLatin1String("Completed") ? 0 : 1;
}
