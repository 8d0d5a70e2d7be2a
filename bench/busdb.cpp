// The fieldbus DBs: the chain cut from generated bus data of 12 KB (24
// module sections of 250 bytes in section 1, sections 2 and 3 of 3000 and
// 2810 bytes), the previous chain replaced each time, and its time stamps
// given the saved bus configuration's time and checked.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "benchsupport.h"
#include "busdata.h"
#include "ctrlcfg/configurator.h"
#include "platform/files.h"
#include "shell/records.h"

namespace {

constexpr uint8_t kMainDb = 20;

struct BusProject {
    BenchDirectory dir;
    SessionRecord session{};
    char blockName[16] = {};
    ConfigWorkArea area;
    std::string path;
    BusProject() {
        path = dir.openFailSafeProject(session, blockName);
        g_configProject = &session;
        area.params.shutdownDb = 11;
        area.params.busDb = kMainDb;
        area.params.optionBits = 0xFFFC;
        bindConfigWorkArea(area);
        testing_support::BusDataSpec spec;
        spec.mainDb = kMainDb;
        spec.length1 = 6000;
        spec.length2 = 3000;
        spec.length3 = 2810;
        spec.moduleSizes.assign(24, 250);
        const std::string bytes = testing_support::busDataFile(spec);
        plat::replaceFile(path + "/KR_LNK.KN1", std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        const uint8_t saved[] = {'K', 'N', 'F'};
        plat::replaceFile(path + "/KR_LNK.KNF", saved);
    }
    ~BusProject() {
        releaseConfigWorkArea();
        g_configProject = nullptr;
    }
};

void BuildBusDbChain(benchmark::State& state) {
    BusProject project;
    for (auto _ : state) {
        if (buildBusDbs() != 0 || checkBusDbStamps(3) != 0 || checkBusDbStamps(2) != 0) {
            state.SkipWithError("the fieldbus DBs were not built and stamped");
            break;
        }
    }
    uint16_t chain[kBusChainCapacity] = {};
    state.counters["DBs"] = collectBusDbChain(chain, kBusChainCapacity);
}
BENCHMARK(BuildBusDbChain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
