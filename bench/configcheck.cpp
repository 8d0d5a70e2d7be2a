// The configuration check on a full modular configuration (test pulse,
// alarm, pulsed input and XW modules in four slots, the tables as the
// pages store them, every XW channel with its overwrite value) read from
// the project's DB002 with the shipped catalogues and message texts: once
// without a fault (the check alone, as every leaving runs it) and once
// with a fault in every signal group, the list built, shown and left with
// Esc.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "configbench.h"

namespace {

struct CheckSession : ModularConfigSession {
    uint16_t journal[kUndoJournalWords] = {};

    CheckSession() {
        if (!ready) return;
        prepareConfigData(0x400);
        // Every XW channel given its overwrite value.
        for (int w = 405; w < 789; ++w) area.ioTableB[w] = 0;
        g_undoJournal = journal;
    }
    ~CheckSession() { g_undoJournal = nullptr; }
    void setShutdownByte(int k, uint8_t value) {
        uint16_t& w = area.ioTableB[k / 2];
        w = k % 2 == 0 ? static_cast<uint16_t>((w & 0xFF00) | value) : static_cast<uint16_t>((w & 0x00FF) | value << 8);
    }
};

void CheckFaultlessConfiguration(benchmark::State& state) {
    CheckSession s;
    if (!s.ready || checkConfiguration() != 0 || g_checkListWords != kCheckListFirstEntry) {
        state.SkipWithError("the configuration was not read, or the check found faults");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(checkConfiguration());
        s.trimLogs();
    }
}
BENCHMARK(CheckFaultlessConfiguration)->Unit(benchmark::kMicrosecond);

void CheckAndListFaults(benchmark::State& state) {
    CheckSession s;
    if (!s.ready) {
        state.SkipWithError("the configuration was not read");
        return;
    }
    // Every group given a reaction that is not allowed, in turn with one no
    // controller knows.
    for (int g = 0; g < 32; ++g) s.setShutdownByte(10 + g, g % 2 == 0 ? 7 : 20);
    for (auto _ : state) {
        s.screen.console().scriptKey(27);
        benchmark::DoNotOptimize(checkConfiguration());
        if (g_checkListWords == kCheckListFirstEntry) {
            state.SkipWithError("the check found nothing");
            break;
        }
        s.trimLogs();
    }
}
BENCHMARK(CheckAndListFaults)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
