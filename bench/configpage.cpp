// The configurator's page engine: each shipped page drawn from its page
// description into the page window, on a modular configuration (test pulse,
// alarm, pulsed input and XW modules) read from the project's DB002 with the
// shipped catalogues and message texts.  Once with every text area loaded
// (a redraw, as a page loop does after each key) and once with the areas
// emptied first (the first drawing of a page).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <span>
#include <string>

#include "configbench.h"

namespace {

constexpr uint16_t kPages[] = {kPageBasicData, kPageHardware, kPageTestPulses, kPageAlarms,
                               kPageXw,        kPageSignalGroups, kPageOutputPairs,
                               2 /* basic data info */, 12 /* alarm info */, 7 /* alignment info */};

// The page storage is released too.  The pages must come from the shipped
// texts, not from placeholders.
struct PageSession : ModularConfigSession {
    bool shipped = false;
    PageSession() {
        if (!ready) return;
        showConfigPage(kPageBasicData);
        shipped = g_pageTextAreaTable[2]->messageNumber == 1002;
    }
    ~PageSession() { releasePageStorage(); }
};

void RedrawShippedPages(benchmark::State& state) {
    PageSession s;
    if (!(s.ready && s.shipped)) {
        state.SkipWithError("the configuration or the page texts were not read");
        return;
    }
    for (auto _ : state) {
        for (const uint16_t page : kPages) showConfigPage(page);
        s.trimLogs();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kPages)));
}
BENCHMARK(RedrawShippedPages)->Unit(benchmark::kMicrosecond);

void DrawShippedPagesFirstTime(benchmark::State& state) {
    PageSession s;
    if (!(s.ready && s.shipped)) {
        state.SkipWithError("the configuration or the page texts were not read");
        return;
    }
    for (auto _ : state) {
        releasePageStorage();
        for (const uint16_t page : kPages) showConfigPage(page);
        s.trimLogs();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kPages)));
}
BENCHMARK(DrawShippedPagesFirstTime)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
