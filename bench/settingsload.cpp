// Loading a settings file with a long manufacturer history into the real main window: the whole window
// construction with 1,000 to 100,000 entries, against the same window without a history and against the
// former one-entry-at-a-time loading at sizes it can still finish.
#include "app/tformmain.h"
#include "app/windowsettings.h"
#include "benchrecorder.h"
#include "core/settingsreader.h"
#include "tablerow.h"
#include "tests/ui/controlfinder.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

namespace {
QByteArray historyFile(int entries)
{
    QByteArray content = "MANUFACTURER START\r\n-1\r\n";
    content.reserve(entries * 30);
    for (int i = 0; i < entries; ++i)
        content += "Manufacturer " + QByteArray::number((i * 7919) % entries) + " Inc.\r\n";
    return content + "MANUFACTURER END\r\n";
}

void writeSettings(const QTemporaryDir &dir, const QByteArray &content)
{
    QFile file(dir.filePath(QStringLiteral("settings.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        std::abort();
}

// The window as it starts: constructor, settings load included.
void WindowStart(benchmark::State &state)
{
    QTemporaryDir dir;
    writeSettings(dir, historyFile(int(state.range(0))));
    for (auto _ : state) {
        TFormMain window(dir.path());
        if (control<QComboBox>(&window, "ComboBoxManufacturer")->count() != state.range(0))
            state.SkipWithError("history not loaded");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(WindowStart)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The former loading: every entry inserted on its own at its sorted place.
class OneByOne : public WindowSettings
{
public:
    using WindowSettings::WindowSettings;
    void addHistoryEntries(HistoryBox box, const QStringList &texts) override
    {
        SettingsTarget::addHistoryEntries(box, texts);
    }
};

// The history loaded into a fresh window through the given target; the window's construction and
// destruction are not timed, so the figure is the load alone. They still take their time, hence the short
// minimum of timed time per benchmark.
template <typename Target> void Load(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray content = historyFile(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<TFormMain>(dir.path());
        state.ResumeTiming();
        {
            Target target(*window);
            applySettings(content, QString(), target);
        }
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(Load<OneByOne>)
    ->Name("OneByOneLoad")
    ->MinTime(0.05)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Load<WindowSettings>)
    ->Name("BatchLoad")
    ->MinTime(0.05)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void printTable(const BenchTable::Recorder &recorder)
{
    using namespace BenchTable;
    for (const char *entries : {"1000", "10000"}) {
        const double ours = recorder.times(std::string("BatchLoad/") + entries).cpuMs;
        const double peer = recorder.times(std::string("OneByOneLoad/") + entries).cpuMs;
        row(std::string("history of ") + entries + " entries loaded into the window, CPU", figure(ours, "ms"),
            "one entry at a time, same window", figure(peer, "ms"), ratio(ours, peer));
    }
    // The peer of the largest load is the 10,000-entry load ten times: a ratio near 1 is a linear load.
    const double ours = recorder.times("BatchLoad/100000").cpuMs;
    const double tenth = recorder.times("BatchLoad/10000").cpuMs;
    row("history of 100000 entries loaded into the window, CPU", figure(ours, "ms"), "10 x the 10000-entry load",
        figure(10 * tenth, "ms"), ratio(ours, 10 * tenth));
    const double start = recorder.times("WindowStart/100000").cpuMs;
    const double bare = recorder.times("WindowStart/0").cpuMs;
    row("window start with a 100000-entry history, CPU", figure(start, "ms"), "window start without a history",
        figure(bare, "ms"), ratio(start, bare));
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return BenchTable::runBenchmarks(argc, argv, printTable);
}
