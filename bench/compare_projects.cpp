// The comparison of two projects, all blocks: two projects of 1, 10, 100
// and 255 program blocks each, every tenth block changed in the second,
// listed, read, classified and compared pair by pair as the all-blocks pass
// does, against its floor, a plain read of both projects' block files in
// the same run; and the printed comparison of the pairs of two projects of
// 255 blocks into a file of the project.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "benchrun.h"
#include "benchsupport.h"
#include "link/compare.h"
#include "link/link.h"
#include "online/records.h"
#include "platform/files.h"
#include "platform/folderlisting.h"
#include "print/print.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/records.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

constexpr int kMostBlocks = 255;
constexpr int kStatements = 60;

void appendWord(std::vector<uint8_t>& out, uint16_t word) {
    out.push_back(static_cast<uint8_t>(word & 0xFF));
    out.push_back(static_cast<uint8_t>(word >> 8));
}

// A standard program block file PBnnn: the file header, the 28-byte block
// header and its statements; `variant` changes one statement and the check
// word.
std::vector<uint8_t> blockFileBytes(int number, uint16_t variant) {
    const std::string text = "04A0    ST                      ";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    const uint16_t units = 7 + kStatements;
    uint16_t header[14] = {0x5A5A, 0xA5A5, 0x50, static_cast<uint16_t>(0x2000 | number)};
    header[5] = static_cast<uint16_t>(0x1234 + variant);
    header[6] = static_cast<uint16_t>(2024 << 5 | 6);
    header[7] = static_cast<uint16_t>(15 << 11 | 8 << 6 | 30);
    header[9] = units;
    for (uint16_t w : header) appendWord(bytes, w);
    for (int s = 0; s < kStatements; ++s) {
        appendWord(bytes, s % 8 == 7 ? static_cast<uint16_t>(0xFA00 | (s / 8 + 1)) : 0x1000);
        appendWord(bytes, static_cast<uint16_t>(s == 10 ? variant : s));
    }
    return bytes;
}

class TwoProjects {
public:
    explicit TwoProjects(int blocks) {
        g_programKind = 3;
        g_headerUnits = 7;
        const std::string first = directory_.openProject(sessionA);
        second_ = directory_.path() + "/OTHER";
        plat::makeDirectory(second_);
        std::snprintf(secondPath_, sizeof secondPath_, "%s", second_.c_str());
        sessionB = sessionA;
        sessionB.projectPath = secondPath_;
        for (int n = 0; n < blocks; ++n) {
            char file[24];
            std::snprintf(file, sizeof file, "/PB%03d.BIN", n);
            write(first + file, blockFileBytes(n, 0));
            write(second_ + file, blockFileBytes(n, n % 10 == 0 ? 1 : 0));
            files_.push_back(first + file);
            files_.push_back(second_ + file);
        }
    }

    // Both projects' block files read once, plainly.
    void plainRead() const {
        readFilesPlainly(files_);
    }

    SessionRecord sessionA;
    SessionRecord sessionB;
    const std::string& secondPath() const { return second_; }
    std::string firstPath() const { return sessionA.projectPath; }

private:
    static void write(const std::string& path, const std::vector<uint8_t>& bytes) {
        const int handle = plat::fileOpen(path, plat::kOpenWrite | plat::kOpenCreate | plat::kOpenTruncate);
        plat::fileWrite(handle, bytes.data(), bytes.size());
        plat::fileClose(handle);
    }
    BenchDirectory directory_;
    std::vector<std::string> files_;
    std::string second_;
    char secondPath_[kPathSize] = {};
};

void BM_CompareAllBlocks(benchmark::State& state) {
    BenchScreen screen(80, 25);
    const int blocks = static_cast<int>(state.range(0));
    TwoProjects projects(blocks);
    std::vector<uint16_t> imageA(kCompareImageWords), imageB(kCompareImageWords);
    std::vector<uint16_t> listA(kCompareListIds + 1), listB(kCompareListIds + 1);
    std::vector<BlockPair> pairs(kMaxBlockPairs + 1);
    uint16_t differing = 0;
    auto pass = [&] {
        // The pass keeps the folders' listings for its run, as the
        // comparison's own walk does.
        plat::FolderListingScope listing;
        ComparisonRecord record;
        record.imageA = imageA.data();
        record.imageB = imageB.data();
        collectProjectBlockWords(projects.sessionA, 1, listA.data());
        collectProjectBlockWords(projects.sessionB, 1, listB.data());
        record.pairs = pairs.data();
        record.pairCount = mergeBlockLists(listA.data(), listB.data(), pairs.data(), kMaxBlockPairs);
        for (uint16_t i = 0; i < record.pairCount; ++i) {
            BlockPair& pair = pairs[i];
            if (pair.idA != 0 && readProjectBlockImage(projects.sessionA, record.imageA, pair.idA))
                pair.classA = kClassRead;
            if (pair.idB != 0 && readProjectBlockImage(projects.sessionB, record.imageB, pair.idB))
                pair.classB = kClassRead;
            comparePair(record, pair);
        }
        differing = static_cast<uint16_t>(record.pairCount - record.pairsEqual);
        benchmark::DoNotOptimize(differing);
        return record.pairCount == blocks;
    };
    benchrun::runAgainstFloor(state, pass, [&] { projects.plainRead(); }, "the pairs were not all listed");
    state.counters["pairs"] = blocks;
    state.counters["differing"] = differing;
}

// The printing walk of the printed comparison: the heading and the
// difference table, then for each differing pair its comparison, its
// section and its differing statements, written to a file in the project
// directory; pages of 72 lines without page frames.
void BM_PrintedComparison(benchmark::State& state) {
    BenchScreen screen(80, 25);
    // The print channel under the printer pages, as the program has it.
    installUiHooks();
    TwoProjects projects(kMostBlocks);
    SessionRecord& session = projects.sessionA;
    session.pageWidth = 80;
    session.pageLength = 72;
    session.hardcopyHeader = session.hardcopyFooter = 0;
    g_printOutputKind = 4;
    std::snprintf(g_printDeviceName, kPathSize, "%s", "BENCH.PRN");
    const std::string printFile = projects.firstPath() + "/BENCH.PRN";
    RequestContext handle;
    handle.session = &session;
    std::vector<uint16_t> imageA(kCompareImageWords), imageB(kCompareImageWords);
    std::vector<uint16_t> listA(kCompareListIds + 1), listB(kCompareListIds + 1);
    std::vector<uint16_t> messages(kGeneralMessages), differences(kDifferenceEntries);
    std::vector<BlockPair> pairs(kMaxBlockPairs + 1);
    ComparisonRecord record;
    record.context = &handle;
    record.mode = 5;
    record.imageA = imageA.data();
    record.imageB = imageB.data();
    record.messages = messages.data();
    record.differences = differences.data();
    record.pairs = pairs.data();
    std::snprintf(record.secondPath, sizeof record.secondPath, "%s", projects.secondPath().c_str());
    collectProjectBlockWords(projects.sessionA, 1, listA.data());
    collectProjectBlockWords(projects.sessionB, 1, listB.data());
    record.pairCount = mergeBlockLists(listA.data(), listB.data(), pairs.data(), kMaxBlockPairs);
    for (uint16_t i = 0; i < record.pairCount; ++i) {
        BlockPair& pair = pairs[i];
        if (readProjectBlockImage(projects.sessionA, record.imageA, pair.idA)) pair.classA = kClassRead;
        if (readProjectBlockImage(projects.sessionB, record.imageB, pair.idB)) pair.classB = kClassRead;
        comparePair(record, pair);
    }
    uint64_t bytes = 0;
    for (auto _ : state) {
        // A file left from the last round would be asked about.
        state.PauseTiming();
        std::remove(printFile.c_str());
        state.ResumeTiming();
        record.navigation = 81;
        record.kind = kKindProjectsAll;
        if (writeCompareReport(7, record) != 1) {
            state.SkipWithError(("the report could not be started: message " + std::to_string(lastMessageNumber())).c_str());
            break;
        }
        record.kind = kKindProjectsOne;
        for (uint16_t i = 0; i < record.pairCount; ++i) {
            const BlockPair& pair = pairs[i];
            if (pair.equal != 0 || pair.idA == 0 || pair.idB == 0) continue;
            record.blockId = pair.idA;
            readProjectBlockImage(projects.sessionA, record.imageA, pair.idA);
            readProjectBlockImage(projects.sessionB, record.imageB, pair.idB);
            record.classA = classifyBlockImage(record.imageA, pair.idA);
            record.classB = classifyBlockImage(record.imageB, pair.idB);
            record.stampA = pair.stampA;
            record.stampB = pair.stampB;
            record.messageCount = 0;
            compareCodeBlocks(record, kAllDifferences);
            writeCompareReport(4, record);
            printComparisonDetails(record);
        }
        record.kind = kKindProjectsAll;
        writeCompareReport(24, record);
        state.PauseTiming();
        bytes = std::filesystem::exists(printFile) ? std::filesystem::file_size(printFile) : 0;
        state.ResumeTiming();
    }
    g_printOutputKind = 0;
    g_printDeviceName[0] = '\0';
    g_uiHooks = defaultUiHooks();
    state.counters["differing"] = record.pairCount - record.pairsEqual;
    state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    return benchrun::main(argc, argv, [] {
        benchrun::sized(benchmark::RegisterBenchmark("BM_CompareAllBlocks", BM_CompareAllBlocks), {1, 10, 100, 255})
            ->Unit(benchmark::kMillisecond);
        benchrun::sized(benchmark::RegisterBenchmark("BM_PrintedComparison", BM_PrintedComparison))
            ->Unit(benchmark::kMillisecond);
    });
}
