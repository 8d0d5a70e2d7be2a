// The controller's directory with every option ("with ABS *", names, dates
// and name order) for 255 blocks, read from the controller simulator with
// the line time of 19200 baud 8E1 modelled: the directory request, one
// header request per block and the screen, left at once with Esc.
// Reported: the requests sent, the bytes on the line both ways, and the line
// time per block.  A run in which the simulator finds a broken rule of the
// protocol is reported as an error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "benchsupport.h"
#include "comm/vgcomm.h"
#include "online/online.h"
#include "shell/records.h"
#include "sim/simulator.h"
#include "ui/ui.h"

namespace {

constexpr int kAllBlocksPerType = 51;
constexpr uint8_t kTypes[] = {0x80, 0x40, 0x20, 0x10, 0x08};
constexpr size_t kImageBytes = 100;
constexpr uint16_t kEveryOption = 0xF0;

// A block image with a name and a time stamp in its header.
std::vector<uint8_t> blockImage(uint8_t type, uint8_t number) {
    std::vector<uint8_t> image(kImageBytes, 0);
    image[0] = image[1] = 0x5A;
    image[5] = static_cast<uint8_t>(number % 3 == 0 ? 0x08 : 0);
    image[6] = type;
    image[7] = number;
    image[12] = 0xFD;  // 2024, March
    image[13] = 0x03;
    image[14] = static_cast<uint8_t>((number % 28 + 1) << 3);
    image[19] = static_cast<uint8_t>(kImageBytes / 4);
    const char name[] = "BLOCK   ";
    for (int i = 0; i < 8; ++i) image[static_cast<size_t>(20 + i)] = static_cast<uint8_t>(name[i]);
    image[25] = static_cast<uint8_t>('A' + number % 26);
    return image;
}

sim::Config controller() {
    sim::Config config;
    config.failSafe = false;
    config.modelLineTime = true;
    return config;
}

// A smoke run (ZLKVG_BENCH_SMOKE set, as the test suite's run sets it)
// reads two blocks of each type only.
bool smokeRun() { return std::getenv("ZLKVG_BENCH_SMOKE") != nullptr; }

void BM_DirectoryWithEveryOption(benchmark::State& state) {
    const int blocksPerType = smokeRun() ? 2 : kAllBlocksPerType;
    const int blocks = blocksPerType * 5;
    BenchScreen screen(80, 25);
    g_waitBarState = kWaitBarNotEnabled;
    sim::Simulator sim(controller());
    for (uint8_t type : kTypes)
        for (int n = 1; n <= blocksPerType; ++n)
            sim.putBlock(type, static_cast<uint8_t>(n), blockImage(type, static_cast<uint8_t>(n)));
    if (!sim.start()) {
        state.SkipWithError("no simulator");
        return;
    }
    ::setenv("ZLKVG_COM1", sim.devicePath().c_str(), 1);
    SessionRecord session;
    ConnectionRecord connection;
    RequestRecord record;
    RequestContext context;
    session.onlineTimeout = 3;
    session.directoryOptions = kEveryOption;
    connection.sequenceCounter = &g_telegramSequence;
    connection.session = &session;
    connection.flagsB = kConnInteractive;
    record.station = 1;
    record.connection = &connection;
    context.sequenceCounter = &g_telegramSequence;
    context.request = &record;
    context.session = &session;
    ProgramKindScope kind(3);
    if (ifuOpenCommDevice(1) != 0 || connectController(connection, 1, context) != 0) {
        state.SkipWithError("no line to the simulator");
        return;
    }
    std::vector<uint8_t> reply(kStateBufferBytes);
    double seconds = 0;
    size_t requests = 0;
    size_t lineBytes = 0;
    for (auto _ : state) {
        const auto before = sim.log().size();
        screen.console().scriptKey(27, 1);
        const auto start = std::chrono::steady_clock::now();
        showControllerInfo(108, reply.data(), context);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        const auto log = sim.log();
        requests = lineBytes = 0;
        for (size_t i = before; i < log.size(); ++i) {
            if (log[i].kind == sim::Event::Kind::Received) ++requests;
            if (log[i].kind == sim::Event::Kind::Received || log[i].kind == sim::Event::Kind::Sent)
                lineBytes += log[i].bytes.size();
        }
    }
    ifuCloseCommDevice();
    sim.stop();
    if (sim.handledCount(11) < blocks) {
        state.SkipWithError("not every header was read");
        return;
    }
    if (!sim.verdicts().empty()) {
        state.SkipWithError(sim::describe(sim.verdicts().front()).c_str());
        return;
    }
    state.counters["blocks"] = blocks;
    state.counters["requests"] = static_cast<double>(requests);
    state.counters["line_bytes"] = static_cast<double>(lineBytes);
    state.counters["ms_per_block"] = 1000.0 * seconds / blocks;
}

// One run reads 255 headers at line speed: one iteration is enough.
BENCHMARK(BM_DirectoryWithEveryOption)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
