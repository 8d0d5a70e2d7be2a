// The bus data for the controller of a full bus: 8 logic devices (the
// first also management device and Project LD) and 56 I/O devices, 64
// devices in all, in 32 groups with a master and slaves each; "KR_LNK.KN1"
// generated with its listing into a project directory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "benchsupport.h"
#include "busbench.h"
#include "buscfg/buscfg.h"
#include "buscfg/model.h"

namespace {

constexpr uint16_t kLogicDevice = 0x0420;
constexpr uint16_t kControllerDevice = 0x0C20;
constexpr uint16_t kIoDevice = 0x0001;
constexpr uint16_t kFirstLd = 32;
constexpr uint16_t kLds = 8;
constexpr uint16_t kGroups = 32;

struct FullBus {
    FullBus() : area(65000, 0), model(area), text(kCursorTextBufferBytes, 0) {
        initBusModel(model);
        for (uint16_t address = 32; address <= 95; ++address) {
            const uint16_t kind = address == kFirstLd ? kControllerDevice
                                  : address < kFirstLd + kLds ? kLogicDevice
                                                              : kIoDevice;
            insertDeviceRecord(0, 0xFF, benchDeviceSource(address, kind), {}, model);
        }
        std::vector<uint8_t> room(400);
        // Group g: the I/O devices 40 + g and, for g < 24, 72 + g.
        for (uint16_t g = 0; g < kGroups; ++g) {
            BusList list(room);
            list.start(g);
            list.append(static_cast<uint16_t>((40 + g) | kFirstSide));
            if (g < 24) list.append(static_cast<uint16_t>((72 + g) | kFirstSide));
            storeGroup(list, model);
        }
        // LD l is master of the groups g with g % 8 == l and slave of those
        // with g % 8 == (l + 1) % 8.
        for (uint16_t l = 0; l < kLds; ++l) {
            BusList list(room);
            list.start(static_cast<uint16_t>(kFirstLd + l));
            for (uint16_t g = 0; g < kGroups; ++g) {
                if (g % kLds == l) list.append(g);
                if (g % kLds == (l + 1) % kLds) list.append(static_cast<uint16_t>(g | kSlaveAccess));
            }
            storeLdRecord(list, model);
        }
        model.setHeader(ModelWord::ManagementDevice, kFirstLd);
        model.setHeader(ModelWord::ProjectLd, kFirstLd);
        cursor.textBuffer = text;
        cursor.session = &session;
        session.model = &model;
        session.cursor = &cursor;
        directory.openProject(record);
        session.request.session = &record;
    }
    std::vector<uint8_t> area;
    BusConfigModel model;
    std::vector<uint8_t> text;
    DeviceCursor cursor;
    BusSession session;
    SessionRecord record;
    BenchDirectory directory;
};

void BM_GenerateBusData(benchmark::State& state) {
    BenchScreen screen(80, 25);
    FullBus bus;
    uint16_t result = 0;
    for (auto _ : state) {
        result = generateConfigData(bus.session);
        if (result != 0) break;
    }
    if (result != 0) {
        state.SkipWithError("the bus data were not generated");
        return;
    }
    plat::FileEntry entry;
    plat::fileStatus(bus.directory.path() + "/PLANT/" + kBusDataFileName, entry);
    state.counters["file bytes"] = static_cast<double>(entry.size);
}
BENCHMARK(BM_GenerateBusData);

}  // namespace

BENCHMARK_MAIN();
