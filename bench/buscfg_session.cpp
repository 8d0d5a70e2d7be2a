// The bus configurator session on a full bus of 64 devices (8 logic
// devices, 56 I/O devices): opening the interactive session (records
// allocated, views laid out, "KR_LNK.KN0" read and parsed, foot line) and
// closing it again; compacting the model as adding a device does (the
// image built and parsed back); saving (derived data, the three side
// files, then "KR_LNK.KN0" replaced whole).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "busbench.h"
#include "buscfg/buscfg.h"
#include "buscfg/image.h"
#include "buscfg/model.h"
#include "buscfg/session.h"
#include "platform/files.h"

namespace {

void BM_OpenAndCloseSession(benchmark::State& state) {
    FullBusProject project;
    for (auto _ : state) {
        if (openBusConfig(project.session) != 0) {
            state.SkipWithError("the session did not open");
            break;
        }
        closeBusConfig(project.session);
    }
}
BENCHMARK(BM_OpenAndCloseSession);

void BM_CompactModel(benchmark::State& state) {
    FullBusProject project;
    if (openBusConfig(project.session) != 0) {
        state.SkipWithError("the session did not open");
        return;
    }
    state.counters["devices"] = displayCount(*project.session.model);
    std::vector<uint8_t> image(kWorkingImageLimit);
    for (auto _ : state) {
        const uint16_t length = buildBusConfigImage(image, project.session);
        parseBusConfigImage(std::span<const uint8_t>(image.data(), length), *project.session.model, &project.session);
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_CompactModel);

void BM_SaveConfiguration(benchmark::State& state) {
    FullBusProject project;
    if (openBusConfig(project.session) != 0) {
        state.SkipWithError("the session did not open");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(saveBusConfig(project.session));
}
BENCHMARK(BM_SaveConfiguration);

}  // namespace

BENCHMARK_MAIN();
