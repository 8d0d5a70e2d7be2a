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

constexpr uint16_t kLogicDevice = 0x0420;
constexpr uint16_t kIoDevice = 0x0001;
constexpr uint16_t kFirstLd = 32;
constexpr uint16_t kLds = 8;

// A program directory with the project PLANT whose "KR_LNK.KN0" holds the
// full bus, and a session on it.
struct FullBusProject {
    FullBusProject() : screen(80, 50) {
        setProgramDirectoryText(directory.path().c_str());
        const std::string project = directory.openProject(record);
        session.request.session = &record;
        // The image of the full bus, as saving a model of it writes it.
        if (openBusWork(session) != 0) return;
        BusConfigModel& model = *session.model;
        for (uint16_t address = 32; address <= 95; ++address)
            insertDeviceRecord(0, 0xFF,
                               benchDeviceSource(address, address < kFirstLd + kLds ? kLogicDevice : kIoDevice, 0x0123),
                               {}, model);
        std::vector<uint8_t> image(kWorkingImageLimit);
        const uint16_t length = buildBusConfigImage(image, session);
        releaseBusWork(session);
        plat::replaceFile(project + "/" + kWorkingImageName, std::span<const uint8_t>(image.data(), length));
        g_busRepaint = 1;
    }
    ~FullBusProject() {
        if (session.flags & kBusOpen) closeBusConfig(session);
    }
    BenchScreen screen;
    BenchDirectory directory;
    SessionRecord record;
    BusSession session;
};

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
