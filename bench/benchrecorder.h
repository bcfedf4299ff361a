// Google Benchmark's console output as usual, with each benchmark's time per iteration kept by name, so that
// the program can set a measure beside its peer from the same run in the table `make bench` prints.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace BenchTable {
struct Times
{
    double wallMs = 0;
    double cpuMs = 0;
};

class Recorder : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal: the table's rows are found by the start of their line.
    Recorder() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred) {
                m_failed = true;
                continue;
            }
            if (run.run_type != Run::RT_Iteration)
                continue;
            const double toMs = 1000.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // By function and arguments alone, as "BatchLoad/1000", whatever run options the name carries.
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            m_times[name] = {run.GetAdjustedRealTime() * toMs, run.GetAdjustedCPUTime() * toMs};
        }
    }

    Times times(const std::string &name) const
    {
        const auto found = m_times.find(name);
        if (found != m_times.end())
            return found->second;
        m_failed = true;
        return {};
    }
    // A benchmark that stopped with an error, or one the table needs that did not run, fails the program.
    bool failed() const { return m_failed; }

private:
    std::map<std::string, Times> m_times;
    mutable bool m_failed = false;
};

// The whole run of a table-printing benchmark program, after its QApplication: the benchmarks the command line
// selects, then printTable with their times. 1 when one failed or one the table needs did not run.
inline int runBenchmarks(int argc, char **argv, void (*printTable)(const Recorder &))
{
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    printTable(recorder);
    return recorder.failed() ? 1 : 0;
}
} // namespace BenchTable
