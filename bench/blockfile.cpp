// A full fail-safe program block, 521 units with 50 calls of ten function
// blocks (four parameters each) and ten segments, read through
// transferBlockFile (block file, comment files, the call lists filled from
// the called blocks, the labels) against its floor, a plain read of the 11
// block files in the same run, and saved through it (the segment labels
// stored, the block file and its comment files replaced whole).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "benchrun.h"
#include "benchsupport.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory_console.h"
#include "shell/checkwords.h"
#include "shell/records.h"
#include "shell/shell.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

constexpr int kCalledBlocks = 10;
constexpr int kCalls = 50;
constexpr int kParameters = 4;
constexpr int kSegments = 10;
constexpr uint16_t kFailSafeFlags = 0x94;

void appendWord(std::vector<uint8_t>& out, uint16_t word) {
    out.push_back(static_cast<uint8_t>(word & 0xFF));
    out.push_back(static_cast<uint8_t>(word >> 8));
}

// A fail-safe block file: the file header, the image with its length and
// check word set, then 16 bytes of text per unit from unit 2 on.
std::vector<uint8_t> blockFileBytes(std::vector<uint16_t> words) {
    words[9] = static_cast<uint16_t>(words.size() / 2);
    words[5] = 0;
    words[5] = crcBlock(words.data(), words.size());
    const char* header = "04A0    FS                      ";
    std::vector<uint8_t> bytes(header, header + 32);
    for (uint16_t w : words) appendWord(bytes, w);
    for (size_t unit = 2; unit < words.size() / 2; ++unit) {
        char text[16] = {};
        std::snprintf(text, sizeof text, "text %u", static_cast<unsigned>(unit % 1000));
        bytes.insert(bytes.end(), text, text + sizeof text);
    }
    return bytes;
}

// The header words of a fail-safe program block.
std::vector<uint16_t> headerWords(uint16_t identity, uint8_t parameters, uint16_t checkSum) {
    std::vector<uint16_t> words(18, 0);
    words[0] = 0x5A5A;
    words[1] = 0xA5A5;
    words[2] = static_cast<uint16_t>(kFailSafeFlags | parameters << 8);
    words[3] = identity;
    words[4] = checkSum;
    words[6] = 0x3F21;
    words[7] = 0x4A8C;
    words[10] = 0x4D49;  // "MIXER   " in controller order
    words[11] = 0x5845;
    words[12] = 0x5220;
    words[13] = 0x2020;
    return words;
}

uint16_t checkSumOf(int block) { return static_cast<uint16_t>(0x1100 + block); }

// A program directory under /tmp with a project PLANT holding PB001 and
// the ten FBs it calls, the records of a started program, and the window
// library on an in-memory screen for the prompts.
class ProgramWithBlock {
public:
    ProgramWithBlock() {
        std::snprintf(blockName_, sizeof blockName_, "PB001");
        const std::string project = directory_.openFailSafeProject(session, blockName_);
        session.allocationTableOpen = 1;

        buffers_.attach(context);

        for (int b = 1; b <= kCalledBlocks; ++b) {
            std::vector<uint16_t> words =
                headerWords(static_cast<uint16_t>(0x4000 | b), kParameters, checkSumOf(b));
            for (int p = 0; p < kParameters; ++p)
                words.insert(words.end(), {static_cast<uint16_t>(0x0102 + (p & 1) * 0x0100), 0,
                                           static_cast<uint16_t>(0x5030 + p), 0x2020});
            words.insert(words.end(), {0xF400, 0});
            write(project + "/FB" + number(b) + ".BIN", blockFileBytes(words));
        }
        // The calls of FB 1 to 10 in turn, a segment statement in front of
        // every fifth, the rest of the 521 units plain statements.
        std::vector<uint16_t> words = headerWords(0x2001, 0, 0);
        int segment = 0;
        for (int call = 0; call < kCalls; ++call) {
            if (call % (kCalls / kSegments) == 0)
                words.insert(words.end(), {static_cast<uint16_t>(0xFA00 | segment++), 0});
            const int b = call % kCalledBlocks + 1;
            words.insert(words.end(), {0xEC40, static_cast<uint16_t>(b), checkSumOf(b), kParameters});
            for (int p = 0; p < kParameters; ++p)
                words.insert(words.end(), {0x1000, static_cast<uint16_t>(call * kParameters + p)});
        }
        while (words.size() < 2 * static_cast<size_t>(kMaxStatements) - 2)
            words.insert(words.end(), {0x1000, static_cast<uint16_t>(words.size())});
        words.insert(words.end(), {0xF400, 0});
        write(project + "/PB001.BIN", blockFileBytes(words));
    }
    // The block file and the ten called ones read once, plainly.
    void plainRead() const {
        readFilesPlainly(files_);
    }

    BlockContext context;
    SessionRecord session;

private:
    static std::string number(int n) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03d", n);
        return digits;
    }
    void write(const std::string& path, const std::vector<uint8_t>& bytes) {
        plat::replaceFile(path, std::span<const uint8_t>(bytes));
        files_.push_back(path);
    }

    BenchScreen screen_{80, 25};
    BenchDirectory directory_;
    char blockName_[kLastBlockNameSize] = {};
    BenchBlockBuffers buffers_;
    std::vector<std::string> files_;
};

// The read is whole when every call's count statement was filled.
bool callListsFilled(const BlockContext& context) {
    int filled = 0;
    for (int i = 0; i < context.statementCount; ++i)
        if (context.statementKinds[i][0] == 3 && context.statementFields[i][1] == 'R') ++filled;
    return filled == kCalls;
}

void ReadBlockWithCalls(benchmark::State& state) {
    ProgramWithBlock program;
    benchrun::runAgainstFloor(
        state,
        [&] {
            return transferBlockFile(0x802, program.context, program.session, "PB001") == 1 &&
                   program.context.statementCount == kMaxStatements && callListsFilled(program.context);
        },
        [&] { program.plainRead(); }, "the block was not read");
}

void SaveBlockWithCalls(benchmark::State& state) {
    ProgramWithBlock program;
    if (transferBlockFile(0x802, program.context, program.session, "PB001") != 1) {
        state.SkipWithError("the block was not read");
        return;
    }
    for (auto _ : state) {
        markBlockModified();
        if (transferBlockFile(0x803, program.context, program.session, "PB001") != 1) {
            state.SkipWithError("the block was not saved");
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    return benchrun::main(argc, argv, [] {
        benchrun::sized(benchmark::RegisterBenchmark("ReadBlockWithCalls", ReadBlockWithCalls))
            ->Unit(benchmark::kMillisecond);
        benchrun::sized(benchmark::RegisterBenchmark("SaveBlockWithCalls", SaveBlockWithCalls))
            ->Unit(benchmark::kMillisecond);
    });
}
