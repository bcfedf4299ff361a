// The program's own cost per reply line through the port functions, against the in-process simulated
// tester answering at once, so that only our side of the exchange is measured.

#include "core/eventpump.h"
#include "sim/simulatedtesterdriver.h"
#include "tester/testerport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {
const QByteArray ReplyLine = QByteArrayLiteral("%r   SB#1 Valid Response: response within limits   Pass\r\n");

class SilentPeer : public BytePeer
{
public:
    void receive(const QByteArray &, qint64) override {}
    QByteArray take(qint64) override { return QByteArray(); }
    qint64 nextDueMs() const override { return -1; }
};

// Port functions and simulated device alone: pumping costs nothing.
class NullPump : public EventPump
{
public:
    void processEvents() override {}
    void sleep(int) override {}
    qint64 elapsedMs() const override { return 0; }
};

// A pump that hands events to Qt at most once per millisecond: a window still repaints in time, and an
// idle event queue is not polled once per byte.
class ThrottledPump : public RealEventPump
{
public:
    ThrottledPump() { m_sinceLast.start(); }
    void processEvents() override
    {
        if (m_sinceLast.nsecsElapsed() < 1000000)
            return;
        m_sinceLast.restart();
        RealEventPump::processEvents();
    }

private:
    QElapsedTimer m_sinceLast;
};

void readLines(benchmark::State &state, EventPump *pump)
{
    ScopedEventPump scoped(pump);
    SimulatedTesterDriver driver;
    driver.setPeer(std::make_unique<SilentPeer>());
    setFtdiDriver(&driver);
    if (OpenTesterPort() != 0) {
        state.SkipWithError("cannot open the simulated tester");
        return;
    }
    char buffer[128];
    for (auto _ : state) {
        driver.injectBytes(ReplyLine);
        benchmark::DoNotOptimize(ReadTesterLine(buffer, sizeof buffer, 8));
    }
    CloseTesterPort();
    setFtdiDriver(nullptr);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * ReplyLine.size());
}

// As in the program: the real pump, which hands pending events to Qt after every byte.
void BM_ReadTesterLine_RealPump(benchmark::State &state)
{
    RealEventPump pump;
    readLines(state, &pump);
}

// The tests' pump: still hands pending events to Qt after every byte.
void BM_ReadTesterLine_VirtualPump(benchmark::State &state)
{
    VirtualEventPump pump;
    readLines(state, &pump);
}

void BM_ReadTesterLine_NoPump(benchmark::State &state)
{
    NullPump pump;
    readLines(state, &pump);
}

void BM_ReadTesterLine_ThrottledPump(benchmark::State &state)
{
    ThrottledPump pump;
    readLines(state, &pump);
}
} // namespace

BENCHMARK(BM_ReadTesterLine_RealPump);
BENCHMARK(BM_ReadTesterLine_VirtualPump);
BENCHMARK(BM_ReadTesterLine_NoPump);
BENCHMARK(BM_ReadTesterLine_ThrottledPump);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
