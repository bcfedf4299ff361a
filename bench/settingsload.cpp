// Loading a settings file with a long manufacturer history into the real main window: the whole window
// construction with 1,000 to 100,000 entries, against the same window without a history and against the
// former one-entry-at-a-time loading at sizes it can still finish.
#include "settingsreader.h"
#include "tformmain.h"
#include "windowsettings.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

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
        if (window.ComboBoxManufacturer->count() != state.range(0))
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

void OneByOneLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray content = historyFile(int(state.range(0)));
    for (auto _ : state) {
        TFormMain window(dir.path());
        OneByOne target(window);
        applySettings(content, QString(), target);
    }
}
BENCHMARK(OneByOneLoad)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BatchLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray content = historyFile(int(state.range(0)));
    for (auto _ : state) {
        TFormMain window(dir.path());
        WindowSettings target(window);
        applySettings(content, QString(), target);
    }
}
BENCHMARK(BatchLoad)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
