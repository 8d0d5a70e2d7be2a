// "All blocks in the project => ZLK" over the serial line: 60 program
// blocks of about 2 KiB each, written as block files of a standard project,
// sent to the controller simulator with the line time of 19200 baud 8E1
// modelled.  Reports the payload bytes (the block images) per second and
// their share of the 1745 bytes per second the line can carry (19200 / 11
// bits), and the telegrams it took.  A run in which a block is not stored
// or the simulator finds a broken rule of the protocol is an error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "comm/vgcomm.h"
#include "online/online.h"
#include "online/transfer.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "sim/simulator.h"

namespace {

constexpr int kAllBlocks = 60;
constexpr uint16_t kUnits = 512;  // 2048 bytes, header included
constexpr double kLineBytesPerSecond = 19200.0 / 11.0;
constexpr uint16_t kStandardProgram = 3;

// The block file of PB<number>: the program file header, a standard
// program block of kUnits units (NOP statements ended by BE) with its
// length and check words, low byte first.
std::string blockFile(const SessionRecord& session, uint8_t number) {
    std::vector<uint16_t> words(2u * kUnits, 0);
    words[0] = 0x5A5A;
    words[1] = 0xA5A5;
    words[2] = 0x0050;  // a standard program block
    words[3] = static_cast<uint16_t>(0x2000 | number);
    words[9] = kUnits;
    for (size_t w = 2u * g_headerUnits; w + 2 < words.size(); w += 2) words[w + 1] = static_cast<uint16_t>(w);
    words[words.size() - 2] = 0xF400;  // BE
    words[5] = wordSumBlock(words.data(), words.size());
    const auto header = fileHeaderBytes(session);
    std::string file(header.begin(), header.end());
    for (uint16_t w : words) {
        file += static_cast<char>(w & 0xFF);
        file += static_cast<char>(w >> 8);
    }
    return file;
}

// A smoke run (ZLKVG_BENCH_SMOKE set, as the test suite's run sets it)
// sends two blocks only.
bool smokeRun() { return std::getenv("ZLKVG_BENCH_SMOKE") != nullptr; }

void BM_SendAllProjectBlocks(benchmark::State& state) {
    const int blocks = smokeRun() ? 2 : kAllBlocks;
    ProgramKindScope kind(kStandardProgram);
    BenchScreen screen(80, 25);
    BenchDirectory directory;
    SessionRecord session;
    const std::string project = directory.openProject(session);
    size_t payload = 0;
    for (int n = 0; n < blocks; ++n) {
        char name[24];
        std::snprintf(name, sizeof name, "/PB%03d.BIN", n);
        const std::string file = blockFile(session, static_cast<uint8_t>(n));
        payload += file.size() - 32;
        std::FILE* out = std::fopen((project + name).c_str(), "wb");
        if (out == nullptr) {
            state.SkipWithError("no project directory");
            return;
        }
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }

    sim::Config config;
    config.failSafe = false;
    config.modelLineTime = true;
    sim::Simulator simulator(config);
    if (!simulator.start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    ::setenv("ZLKVG_COM1", simulator.devicePath().c_str(), 1);
    ConnectionRecord connection;
    RequestRecord record;
    RequestContext context;
    session.onlineTimeout = 3;
    connection.sequenceCounter = &g_telegramSequence;
    connection.session = &session;
    record.station = 1;
    record.connection = &connection;
    context.sequenceCounter = &g_telegramSequence;
    context.request = &record;
    context.session = &session;
    if (ifuOpenCommDevice(1) != 0 || connectController(connection, 1, context) != 0) {
        state.SkipWithError("no line to the simulator");
        return;
    }
    alignas(uint16_t) uint8_t stateBuffer[kStateBufferBytes] = {};

    double seconds = 0;
    size_t telegrams = 0;
    for (auto _ : state) {
        const size_t before = simulator.receivedFrames().size();
        const auto start = std::chrono::steady_clock::now();
        sendAllProjectBlocks(stateBuffer, context);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        telegrams = simulator.receivedFrames().size() - before;
        state.SetIterationTime(seconds);
    }
    ifuCloseCommDevice();
    if (simulator.blockCount() != static_cast<size_t>(blocks)) {
        state.SkipWithError("a block was not stored");
        return;
    }
    if (!simulator.verdicts().empty()) {
        state.SkipWithError(sim::describe(simulator.verdicts().front()).c_str());
        return;
    }
    const double rate = seconds > 0 ? static_cast<double>(payload) / seconds : 0;
    state.counters["payload_bytes_per_s"] = rate;
    state.counters["line_share_pct"] = 100.0 * rate / kLineBytesPerSecond;
    state.counters["telegrams"] = static_cast<double>(telegrams);
    state.counters["blocks"] = blocks;
}

// 120 KiB at about 1.7 KB/s: one iteration is enough.
BENCHMARK(BM_SendAllProjectBlocks)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
