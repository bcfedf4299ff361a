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
    VirtualEventPump pump;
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
    marks.append({totalMs, window.RichEditVerboseReport->lineCount()});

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
    std::printf("per verbose line, laps 990-999  %.1f us\n", perLineUs(990, 999));
    std::printf("peak memory                  %ld MiB\n", peakMemoryKiB() / 1024);
    std::printf("Fail** search over the report %lld us (%s)\n", static_cast<long long>(searchUs),
                found.isNull() ? "none found" : "found");
    setFtdiDriver(nullptr);
    return window.StaticTextTestStatus->text() == QLatin1String("Completed") ? 0 : 1;
}
