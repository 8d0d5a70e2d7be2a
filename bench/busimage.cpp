// The bus configuration image of a full bus: 64 devices of four items,
// each with all its texts (name, second text and the two texts of every
// item), written from the model and parsed back into a fresh model.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "buscfg/image.h"
#include "buscfg/model.h"

namespace {

constexpr uint16_t kFourItemDevice = 0x0004;

void putWord(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    if (bytes.size() < offset + 2) bytes.resize(offset + 2, 0);
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// A device record as an editor hands it in, its text area behind it.
std::vector<uint8_t> deviceSource(uint16_t address) {
    std::vector<uint8_t> bytes(deviceRecordSize(kFourItemDevice), 0);
    putWord(bytes, 0, address);
    putWord(bytes, 2, kFourItemDevice);
    putWord(bytes, 6, 2);
    std::vector<uint8_t> items;
    for (uint8_t code : {2, 4, 16, 17, 18, 19, 20, 21, 22, 23}) {
        const std::string text = "Device " + std::to_string(address) + " text " + std::to_string(code);
        items.push_back(code);
        items.insert(items.end(), text.begin(), text.end());
        items.push_back(0);
    }
    putWord(bytes, bytes.size(), static_cast<uint16_t>(items.size()));
    bytes.insert(bytes.end(), items.begin(), items.end());
    return bytes;
}

struct FullBus {
    FullBus() : area(65000, 0), model(area) {
        initBusModel(model);
        for (uint16_t address = 32; address <= 95; ++address)
            insertDeviceRecord(0, 0xFF, deviceSource(address), {}, model);
        session.model = &model;
    }
    std::vector<uint8_t> area;
    BusConfigModel model;
    BusSession session;
};

void BM_WriteImage(benchmark::State& state) {
    FullBus bus;
    std::vector<uint8_t> out(30000);
    size_t length = 0;
    for (auto _ : state) {
        length = buildBusConfigImage(out, bus.session);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["image bytes"] = static_cast<double>(length);
    if (length == 0) state.SkipWithError("the image was not written");
}
BENCHMARK(BM_WriteImage);

void BM_ParseImage(benchmark::State& state) {
    FullBus bus;
    std::vector<uint8_t> image(30000);
    image.resize(buildBusConfigImage(image, bus.session));
    std::vector<uint8_t> area(65000, 0);
    BusConfigModel model(area);
    initBusModel(model);
    for (auto _ : state) {
        parseBusConfigImage(image, model, nullptr);
        benchmark::DoNotOptimize(area.data());
    }
    state.counters["devices"] = static_cast<double>(model.header(ModelWord::DeviceCount));
}
BENCHMARK(BM_ParseImage);

}  // namespace

BENCHMARK_MAIN();
