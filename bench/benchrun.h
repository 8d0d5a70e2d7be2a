// How the benchmarks that stand against a floor are run: five repetitions
// with their minimum, median and maximum, the floor measured in the same
// process and run, and a smoke run (--smoke) of one iteration of the
// smallest size for the test suite.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

namespace benchrun {

// True for a smoke run: one iteration of the smallest size of each
// benchmark, to show that it still runs.
inline bool& smoke() {
    static bool value = false;
    return value;
}

// The CPU time of the calling thread in seconds.
inline double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The median CPU time of five runs of `floor` (a plain read of the same
// files, a plain write of the same bytes); one run in a smoke run.
inline double floorSeconds(const std::function<void()>& floor) {
    const int runs = smoke() ? 1 : 5;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = threadCpuSeconds();
        floor();
        times.push_back(threadCpuSeconds() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Runs `body` per iteration (false: it failed, with `error`) and sets the
// counters "floor_ms" (the floor's CPU time) and "x_floor" (the body's
// CPU time per iteration over the floor's).
inline void runAgainstFloor(benchmark::State& state, const std::function<bool()>& body,
                            const std::function<void()>& floor, const char* error) {
    const double floorTime = floorSeconds(floor);
    const double start = threadCpuSeconds();
    for (auto _ : state) {
        if (!body()) {
            state.SkipWithError(error);
            return;
        }
    }
    const double each = (threadCpuSeconds() - start) / static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorTime * 1e3;
    state.counters["x_floor"] = floorTime > 0 ? each / floorTime : 0;
}

// A benchmark run at each size (the first the smallest), five times with
// the minimum, median and maximum reported; in a smoke run once at the
// smallest size.  No sizes: one run without an argument.
inline benchmark::internal::Benchmark* sized(benchmark::internal::Benchmark* b,
                                             std::initializer_list<int64_t> sizes = {}) {
    if (smoke()) {
        if (sizes.size() > 0) b->Arg(*sizes.begin());
        return b->Iterations(1);
    }
    for (int64_t size : sizes) b->Arg(size);
    return b->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// Takes --smoke out of the arguments and starts the benchmark library.
inline void initialize(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke() = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    benchmark::Initialize(&argc, argv);
}

// The main of a benchmark that registers its runs in `registerAll` (after
// the arguments are read, so that a smoke run registers only its own).
// The console's report, noting whether a run ended with an error.
class NotingReporter : public benchmark::ConsoleReporter {
public:
    // In colour on a terminal only.
    NotingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.error_occurred) failed = true;
        ConsoleReporter::ReportRuns(runs);
    }
    bool failed = false;
};

// The main of a benchmark that registers its runs in `registerAll` (after
// the arguments are read, so that a smoke run registers only its own).
// Exits with 1 when a run failed or none ran.
inline int main(int argc, char** argv, const std::function<void()>& registerAll) {
    initialize(argc, argv);
    registerAll();
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    NotingReporter reporter;
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed || ran == 0 ? 1 : 0;
}

}  // namespace benchrun
