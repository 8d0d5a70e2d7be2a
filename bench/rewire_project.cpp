// The rewiring of a 20-entry table (E n.0 to M n.0) executed over 255
// generated program blocks, each using ten of the operands: every block
// loaded, rewritten and saved, with the copies of the replaced files that
// the execution keeps.  The uses are served from memory as the
// cross-reference service would serve them.  Reported per block.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "link/rewiring.h"
#include "platform/files.h"
#include "shell/checkwords.h"
#include "shell/records.h"
#include "shell/shell.h"
#include "ui/runstate.h"

namespace {

constexpr int kBlocks = 255;
// With at most 255 blocks the number fits the low byte of 0x2000 | b and the three digits of the
// file name.
constexpr int kEntries = 20;
constexpr uint16_t kFailSafeFlags = 0x94;
// Units count from 0 and are two words each, so the 18 header words put the first statement at
// unit 9.
constexpr uint16_t kFirstUnit = 9;
constexpr uint16_t kInputBit = 0x20;
constexpr uint16_t kFlagBit = 0x40;

std::vector<CrossRefItem> g_uses;
std::vector<CrossRefItem> g_collected;

// Odd blocks use the odd entries and even blocks the even ones: ten per block, and 128 or 127
// blocks per entry.
bool usedIn(int block, int n) { return (block + n) % 2 == 0; }

// The service's part: a collect appends the uses of the bit, a reload
// fills the window from the range start.
void fillWindow(CrossRefRequest& r) {
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(g_collected.size()) - r.rangeStart, r.capacity);
    // Items go in from index 1; slot 0 is left untouched.
    for (int32_t i = 0; i < n; ++i) r.windowStorage[i + 1] = g_collected[static_cast<size_t>(r.rangeStart + i)];
    r.windowFirst = r.rangeStart;
    // The end is exclusive: a range start of 128 with 127 items copied gives 255.
    r.windowEnd = r.rangeStart + n;
}
uint16_t serveUses(CrossRefRequest& r) {
    if (r.operandKind == kCrossRefFinished || r.operandKind == kCrossRefOpenOnly) return 1;
    if ((r.requestFlags & kCrossRefCollect) != 0) {
        // Each collect gets its own stretch of g_collected: entry 1 takes 0 to 128, entry 2 then
        // 128 to 255. A later reload finds its items by rangeStart alone, so nothing may be
        // removed in between.
        r.rangeStart = static_cast<int32_t>(g_collected.size());
        for (const CrossRefItem& u : g_uses)
            if (u.operand == r.firstOperand) g_collected.push_back(u);
        r.rangeEnd = static_cast<int32_t>(g_collected.size());
    }
    fillWindow(r);
    return 1;
}

void appendWord(std::vector<uint8_t>& out, uint16_t word) {
    out.push_back(static_cast<uint8_t>(word & 0xFF));
    out.push_back(static_cast<uint8_t>(word >> 8));
}

std::vector<uint8_t> blockFileBytes(std::vector<uint16_t> words) {
    words[9] = static_cast<uint16_t>(words.size() / 2);
    // The checksum covers its own word, which therefore has to be 0 while it is computed; the unit
    // count must already be in place.
    words[5] = 0;
    words[5] = crcBlock(words.data(), words.size());
    const char* header = "04A0    FS                      ";
    std::vector<uint8_t> bytes(header, header + 32);
    for (uint16_t w : words) appendWord(bytes, w);
    // 16 zero bytes follow for each unit but two: block 1 has 40 words, or 20 units, giving 32 +
    // 80 + 288 = 400 bytes.
    bytes.resize(bytes.size() + 16 * (words.size() / 2 - 2), 0);
    return bytes;
}

class RewiringProject {
public:
    RewiringProject() {
        project_ = directory_.openFailSafeProject(session, blockName_);
        session.allocationTableOpen = 1;
        buffers_.attach(context);
        g_uses.clear();
        for (int b = 1; b <= kBlocks; ++b) {
            std::vector<uint16_t> words(18, 0);
            words[0] = 0x5A5A;
            words[1] = 0xA5A5;
            words[2] = kFailSafeFlags;
            words[3] = static_cast<uint16_t>(0x2000 | b);
            uint16_t unit = kFirstUnit;
            for (int n = 1; n <= kEntries; ++n) {
                if (!usedIn(b, n)) continue;
                words.insert(words.end(), {static_cast<uint16_t>(0x1000 | kInputBit), static_cast<uint16_t>(n * 32)});
                // The unit recorded here must be the position of the statement just appended, so
                // it advances only for entries the block uses.
                g_uses.push_back({kInputBit, static_cast<uint16_t>(n * 32), static_cast<uint16_t>(0x2000 | b),
                                  0x0101, unit++, 0x0001});
            }
            words.insert(words.end(), {0xF400, 0});
            char name[16];
            std::snprintf(name, sizeof name, "/PB%03d.BIN", b);
            files_.emplace_back(project_ + name, blockFileBytes(words));
        }
        g_crossRefStandIn = serveUses;
    }
    ~RewiringProject() { g_crossRefStandIn = saved_; }

    // The blocks as generated, and a table tested and set to rewire them.
    bool prepare(rewire::RewiringState& state) {
        // The previous run left rewired blocks on disk, so all files are written again from
        // memory.
        for (const auto& [path, bytes] : files_)
            if (plat::replaceFile(path, std::span<const uint8_t>(bytes)) != 0) return false;
        g_collected.clear();
        state.request.context = &context;
        state.request.session = &session;
        if (rewire::openCrossReferences(state) == 0) return false;
        for (int n = 1; n <= kEntries; ++n) {
            rewire::Entry& e = state.uwUmvTab[n];
            // Slot 0 holds the operand to be replaced, slot 1 its replacement; uses are collected
            // for the former only.
            e.slot[0] = {kInputBit, static_cast<uint16_t>(n * 32), 0};
            if (rewire::collectSlot(state, e.slot[0], 7) == 0) return false;
            e.slot[1] = {kFlagBit, static_cast<uint16_t>(n * 32), 0};
        }
        if (rewire::rewiringTest(state) != 1 || state.testErrors != 0) return false;
        state.mode = 'S';
        return true;
    }

    BlockContext context;
    SessionRecord session;

private:
    BenchScreen screen_{80, 25};
    BenchDirectory directory_;
    std::string project_;
    char blockName_[kLastBlockNameSize] = {};
    BenchBlockBuffers buffers_;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files_;
    // Initialised before the constructor body installs serveUses, so it holds the earlier handler
    // for the destructor to restore.
    uint16_t (*saved_)(CrossRefRequest&) = g_crossRefStandIn;
};

void RewireProject(benchmark::State& state) {
    RewiringProject project;
    for (auto _ : state) {
        // Writing the files, collecting and testing stay outside the measured time; only the
        // execution counts.
        state.PauseTiming();
        rewire::RewiringState rewiring;
        const bool ready = project.prepare(rewiring);
        state.ResumeTiming();
        if (!ready || rewire::rewiringExecute(rewiring) != 1) {
            state.SkipWithError("the rewiring was not carried out");
            break;
        }
        state.PauseTiming();
        rewire::closeCrossReferences(rewiring);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
    // Rate and invert together give seconds per block: 10 iterations in 5.1 s are 2550 blocks, or
    // 0.002 s each.
    state.counters["per_block"] = benchmark::Counter(static_cast<double>(state.iterations() * kBlocks),
                                                     benchmark::Counter::kIsRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(RewireProject)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
