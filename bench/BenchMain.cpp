/*
 * Runs the registered benchmarks and then prints how each chosen one compares with its floor. The
 * pairs are collected by addRatio(), the times by the reporter during the run; main() joins the
 * two by benchmark name afterwards.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "tests/support/TestEnv.h"

namespace bench {
namespace {

struct RatioPair {
    std::string name;
    std::string floor;
    double target;
};

// A static inside the function, because addRatio() is called from initialisers of other source
// files before main(), when a global list might not be constructed yet.
std::vector<RatioPair>& ratios()
{
    static std::vector<RatioPair> list;
    return list;
}

// Keeps the CPU time per iteration (ns) of every benchmark while printing as
// usual; CPU time, because other work on the machine shifts wall time.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // With repetitions, each run overwrites the one before under the same name, and the
            // median, reported after them, is what stays.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median)
                times[run.run_name.function_name] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

// The return value only gives BENCH_RATIO something to initialise its constant with, which is what
// makes the call happen.
int addRatio(const char* name, const char* floor, double target)
{
    ratios().push_back({name, floor, target});
    return 0;
}

}  // namespace bench

int main(int argc, char** argv)
{
    // Benchmarks open content databases, which open a user database too.
    normaris::test::isolateHome();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    bool printed = false;
    for (const bench::RatioPair& pair : bench::ratios()) {
        const auto name = reporter.times.find(pair.name);
        const auto floor = reporter.times.find(pair.floor);
        // A filter on the command line may have left out either side. The test for zero guards the
        // division below.
        if (name == reporter.times.end() || floor == reporter.times.end() || floor->second <= 0)
            continue;
        if (!printed) {
            std::printf("\n%-32s %-32s %10s %10s %7s %7s\n", "benchmark", "floor", "cpu ns", "floor ns", "ratio",
                        "target");
            printed = true;
        }
        // 1200 ns over a floor of 1000 ns is 1.20, "ok" for a target of 1.3; 1400 ns would be
        // "OVER". The exit code stays 0 either way.
        const double ratio = name->second / floor->second;
        if (pair.target > 0)
            std::printf("%-32s %-32s %10.0f %10.0f %7.2f %7.2f %s\n", pair.name.c_str(), pair.floor.c_str(),
                        name->second, floor->second, ratio, pair.target, ratio <= pair.target ? "ok" : "OVER");
        else
            std::printf("%-32s %-32s %10.0f %10.0f %7.2f %7s\n", pair.name.c_str(), pair.floor.c_str(),
                        name->second, floor->second, ratio, "-");
    }
    benchmark::Shutdown();
    return 0;
}
