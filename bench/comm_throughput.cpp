// A long transfer over the serial line: 64 KiB written to the controller
// simulator in blocks of 4096 bytes (request 10) and read back (request 11),
// with the line time of 19200 baud 8E1 modelled by the simulator.  Each
// direction reports the payload bytes per second, their share of the 1745
// bytes per second the line can carry (19200 / 11 bits), their share of
// what the framing leaves of it (512 payload bytes in every 530 bytes on
// the line: a full 521-byte frame one way, a 9-byte frame the other), and
// the mean turnaround of one telegram (from the start of sending it to the
// end of its reply).  A run in which the simulator finds a broken rule of
// the protocol is reported as an error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "comm/vgcomm.h"
#include "online/online.h"
#include "shell/records.h"
#include "sim/simulator.h"

namespace {

constexpr size_t kTotalBytes = 64 * 1024;
constexpr size_t kBlockBytes = 4096;
constexpr size_t kAllBlocks = kTotalBytes / kBlockBytes;

// A smoke run (ZLKVG_BENCH_SMOKE set, as the test suite's run sets it)
// moves one block only.
bool smokeRun() { return std::getenv("ZLKVG_BENCH_SMOKE") != nullptr; }

size_t blocks() { return smokeRun() ? 1 : kAllBlocks; }
constexpr double kLineBytesPerSecond = 19200.0 / 11.0;
// Of every 530 bytes on the line 512 are payload: a telegram of 512 data
// bytes is a 521-byte frame, and the frame going the other way (the reply
// to a written fragment, the fetch of a read one) has none.
constexpr double kFramingBytesPerSecond = kLineBytesPerSecond * 512.0 / 530.0;
constexpr uint8_t kProgramBlock = 0x20;
// Code words: write and read without messages, the exchange result as it is.
constexpr uint16_t kWriteQuiet = 10 | kOptionRawResult | kOptionNoEvaluation;
constexpr uint16_t kReadQuiet = 11 | kOptionRawResult | kOptionNoEvaluation;

// A block image in the controller's byte order: magic 0x5A5A, type and
// number in header word 3, word 9 the length in 4-byte units.
std::vector<uint8_t> blockImage(uint8_t number) {
    std::vector<uint8_t> image(kBlockBytes);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31 + number);
    image[0] = image[1] = 0x5A;
    image[4] = 0;     // no parameters
    image[5] = 0x94;  // flags of a fail-safe program block
    image[6] = kProgramBlock;
    image[7] = number;
    image[18] = static_cast<uint8_t>((kBlockBytes / 4) >> 8);
    image[19] = static_cast<uint8_t>(kBlockBytes / 4);
    return image;
}

// A connection to a simulator that models the line time.
class Line {
public:
    Line() : sim_(config()) {}
    ~Line() {
        ifuCloseCommDevice();
        sim_.stop();
    }

    bool open() {
        if (!sim_.start()) return false;
        ::setenv("ZLKVG_COM1", sim_.devicePath().c_str(), 1);
        if (ifuOpenCommDevice(1) != 0) return false;
        session_.onlineTimeout = 3;
        connection_.sequenceCounter = &g_telegramSequence;
        connection_.session = &session_;
        record_.station = 1;
        record_.connection = &connection_;
        context_.sequenceCounter = &g_telegramSequence;
        context_.request = &record_;
        context_.session = &session_;
        return connectController(connection_, 1, context_) == 0;
    }

    sim::Simulator& simulator() { return sim_; }
    RequestContext& context() { return context_; }
    const RequestRecord& record() const { return record_; }

private:
    static sim::Config config() {
        sim::Config c;
        c.modelLineTime = true;
        return c;
    }
    sim::Simulator sim_;
    SessionRecord session_;
    ConnectionRecord connection_;
    RequestRecord record_;
    RequestContext context_;
};

void report(benchmark::State& state, double seconds, size_t telegrams) {
    const double rate = seconds > 0 ? kTotalBytes / seconds : 0;
    state.counters["payload_bytes_per_s"] = rate;
    state.counters["line_share_pct"] = 100.0 * rate / kLineBytesPerSecond;
    state.counters["framing_share_pct"] = 100.0 * rate / kFramingBytesPerSecond;
    state.counters["telegrams"] = static_cast<double>(telegrams);
    state.counters["turnaround_ms"] = telegrams ? 1000.0 * seconds / static_cast<double>(telegrams) : 0;
}

void BM_WriteBlocks(benchmark::State& state) {
    Line line;
    if (!line.open()) {
        state.SkipWithError("no line to the simulator");
        return;
    }
    std::vector<std::vector<uint8_t>> images;
    for (size_t n = 0; n < blocks(); ++n) images.push_back(blockImage(static_cast<uint8_t>(n)));
    uint8_t reply[1028];
    double seconds = 0;
    size_t telegrams = 0;
    for (auto _ : state) {
        const size_t before = line.simulator().receivedFrames().size();
        const auto start = std::chrono::steady_clock::now();
        for (const auto& image : images) {
            if (onlineRequest(kWriteQuiet, static_cast<int16_t>(image.size()), sizeof reply,
                              image.data(), reply, line.context()) != 0 ||
                line.record().replyCode != 0xCB) {
                state.SkipWithError("a block was not stored");
                return;
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        telegrams = line.simulator().receivedFrames().size() - before;
        state.SetIterationTime(seconds);
    }
    if (!line.simulator().verdicts().empty()) {
        state.SkipWithError(sim::describe(line.simulator().verdicts().front()).c_str());
        return;
    }
    report(state, seconds, telegrams);
}

void BM_ReadBlocks(benchmark::State& state) {
    Line line;
    if (!line.open()) {
        state.SkipWithError("no line to the simulator");
        return;
    }
    std::vector<std::vector<uint8_t>> images;
    for (size_t n = 0; n < blocks(); ++n) {
        images.push_back(blockImage(static_cast<uint8_t>(n)));
        line.simulator().putBlock(kProgramBlock, static_cast<uint8_t>(n), images.back());
    }
    std::vector<uint8_t> reply(4400);
    double seconds = 0;
    size_t telegrams = 0;
    for (auto _ : state) {
        const size_t before = line.simulator().receivedFrames().size();
        const auto start = std::chrono::steady_clock::now();
        for (size_t n = 0; n < blocks(); ++n) {
            const uint8_t name[2] = {kProgramBlock, static_cast<uint8_t>(n)};
            if (onlineRequest(kReadQuiet, sizeof name, static_cast<int16_t>(reply.size()), name,
                              reply.data(), line.context()) != 0 ||
                line.record().replyLength != static_cast<int16_t>(kBlockBytes) ||
                !std::equal(images[n].begin(), images[n].end(), reply.begin())) {
                state.SkipWithError("a block was not read back whole");
                return;
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        telegrams = line.simulator().receivedFrames().size() - before;
        state.SetIterationTime(seconds);
    }
    if (!line.simulator().verdicts().empty()) {
        state.SkipWithError(sim::describe(line.simulator().verdicts().front()).c_str());
        return;
    }
    report(state, seconds, telegrams);
}

// Each run moves 64 KiB at about 1.7 KB/s: one iteration is enough.
BENCHMARK(BM_WriteBlocks)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ReadBlocks)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
