// The fieldbus DBs: the chain cut from generated bus data of 12 KB (24
// module sections of 250 bytes in section 1, sections 2 and 3 of 3000 and
// 2810 bytes), the previous chain replaced each time, and its time stamps
// given the saved bus configuration's time and checked.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "ctrlcfg/configurator.h"
#include "platform/files.h"
#include "shell/records.h"

namespace {

constexpr uint8_t kMainDb = 20;

// "KR_LNK.KN1" from its layout: the header (marks, F, A, B, C, D), the data
// and one 45-character listing line per data word.
std::string generatedBusData() {
    constexpr uint32_t a = 478, len1 = 6000, len2 = 3000, len3 = 2810;
    constexpr uint32_t b = a + len1, c = b + len2, d = c + len3;
    std::string data(d, '\0');
    for (uint32_t k = 0; k < d; ++k) data[k] = static_cast<char>(k * 7 + 1);
    const auto put = [&](uint32_t at, uint16_t value) {
        data[at] = static_cast<char>(value & 0xFF);
        data[at + 1] = static_cast<char>(value >> 8);
    };
    put(0, 0x4C5A);
    put(2, 0x204B);
    put(4, 0xFFFD);
    put(6, 0);
    put(52, static_cast<uint16_t>(0x8000 | c / 2));
    put(54, static_cast<uint16_t>(0x8000 | b / 2));
    for (uint32_t entry = 0; entry < 64; ++entry) {
        const bool used = entry < 24;
        put(60 + 4 * entry, used ? static_cast<uint16_t>(250 << 8 | kMainDb) : 0);
        put(62 + 4 * entry, used ? static_cast<uint16_t>((b - 250 * (24 - entry)) / 2) : 0);
    }
    put(476, kMainDb + 1);
    std::string file(56, '\0');
    const auto head = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
    };
    head(0, 0x7070, 2);
    head(2, 0x0170, 2);
    head(16, kMainDb, 2);
    head(28, a, 2);
    head(32, b, 4);
    head(36, c, 4);
    head(40, d, 4);
    file += data;
    char line[46];
    for (uint32_t w = 0; w < d / 2; ++w) {
        std::snprintf(line, sizeof line, "  data word %-33u", static_cast<unsigned>(w));
        file.append(line, 45);
    }
    return file;
}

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
        const std::string bytes = generatedBusData();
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
