// The configuration data blocks: DB002 (888 words) and the selective-
// shutdown DB built with their note lines (written whole through a new
// file each time) and read back, in a fail-safe project of their own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "benchsupport.h"
#include "ctrlcfg/configurator.h"
#include "shell/records.h"

namespace {

constexpr uint8_t kShutdownDb = 11;

struct ConfigProject {
    BenchDirectory dir;
    SessionRecord session{};
    char blockName[16] = {};
    ConfigWorkArea area;
    ConfigProject() {
        dir.openFailSafeProject(session, blockName);
        g_configProject = &session;
        area.params.configFormat = 0x30;
        area.params.shutdownDb = kShutdownDb;
        bindConfigWorkArea(area);
        fillConfigWords(kDb002Defaults, area.ioPointTable, kConfigImageWords);
        fillConfigWords(kShutdownDefaults, area.ioTableB, kConfigImageWords);
        for (int w = 551; w < 839; w += 3) area.ioPointTable[w] = static_cast<uint16_t>(w);
    }
    ~ConfigProject() {
        releaseConfigWorkArea();
        g_configProject = nullptr;
    }
};

void BuildAndReadConfigDbs(benchmark::State& state) {
    ConfigProject project;
    std::vector<uint8_t> data(kDbDataCapacity);
    uint16_t change = 0;
    for (auto _ : state) {
        // A changed image each time, so that both blocks are written.
        project.area.ioPointTable[0] = static_cast<uint16_t>(1 + change % 100);
        project.area.ioTableB[5] = change++;
        g_configFlags = kFlagWrite;
        const uint16_t db002 = buildConfigurationDb(kDb002, 888, project.area.ioPointTable);
        const uint16_t shutdown = buildConfigurationDb(kShutdownDb, 1024, project.area.ioTableB);
        if ((db002 != kDbDiffers && db002 != kDbMissing) || (shutdown != kDbDiffers && shutdown != kDbMissing) ||
            readDbFile(kDb002, data.data(), nullptr, project.session) != 0 ||
            readDbFile(kShutdownDb, data.data(), nullptr, project.session) != 0) {
            state.SkipWithError("the configuration data blocks were not written and read");
            break;
        }
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BuildAndReadConfigDbs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
