// Device descriptions: the shipped set of "SYS_KL" compiled from scratch
// (every image removed first) and loaded into the catalogue, and the same
// with every image current, so that only the images are read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "buscfg/descriptions.h"
#include "ui/runstate.h"

namespace fs = std::filesystem;

namespace {

// A program folder under /tmp with a copy of the shipped descriptions.
struct DescriptionFolder {
    DescriptionFolder() {
        std::string pattern = (fs::temp_directory_path() / "zlkvg-kld-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        fs::copy(fs::path(ZLKVG_SOURCE_DIR) / "data" / "SYS_KL", fs::path(path) / "SYS_KL");
        setProgramDirectoryText(path.c_str());
    }
    ~DescriptionFolder() { fs::remove_all(path); }
    void removeImages() const {
        for (const auto& entry : fs::directory_iterator(fs::path(path) / "SYS_KL"))
            if (entry.path().extension() == ".KLC") fs::remove(entry.path());
    }
    std::string path;
};

// The two passes as the session runs them.
uint16_t measureAndLoad(std::vector<uint8_t>& data) {
    DescriptionCatalogue catalogue;
    catalogue.modeWord = 0;
    loadDeviceDescriptions(catalogue);
    data.assign(catalogue.dataCapacity, 0);
    catalogue.dataArea = data.data();
    catalogue.modeWord = 1;
    loadDeviceDescriptions(catalogue);
    return catalogue.descriptionCount;
}

void BM_CompileAndLoad(benchmark::State& state) {
    DescriptionFolder folder;
    std::vector<uint8_t> data;
    uint16_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        folder.removeImages();
        state.ResumeTiming();
        count = measureAndLoad(data);
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["descriptions"] = count;
}
BENCHMARK(BM_CompileAndLoad);

void BM_LoadCurrentImages(benchmark::State& state) {
    DescriptionFolder folder;
    std::vector<uint8_t> data;
    measureAndLoad(data);
    uint16_t count = 0;
    for (auto _ : state) {
        count = measureAndLoad(data);
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["descriptions"] = count;
}
BENCHMARK(BM_LoadCurrentImages);

}  // namespace

BENCHMARK_MAIN();
