// The project linker on linkable fail-safe projects of 2, 10, 100 and 255
// blocks of the largest sizes, all reached from OB101 (tests/support's
// writeLinkableProject: program blocks of 521 units, each opening one data
// block of 256 format units and 1024 data words, the configuration DB002
// and OB101).  Measured: a whole link in check mode (the linked program
// file written beside the project and removed), and the same work without
// the file (every block read, its header, structure and CRC taken as the
// link takes them); each against its floor, one plain read of all the
// block files in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "benchrun.h"
#include "benchsupport.h"
#include "catalogues.h"
#include "ctrlcfg/ctrlcfg.h"
#include "lang/lang.h"
#include "link/link.h"
#include "link/linker.h"
#include "linkproject.h"
#include "platform/files.h"
#include "shell/blockimage.h"
#include "shell/checkwords.h"
#include "shell/records.h"
#include "shell/shell.h"
#include "ui/runstate.h"
#include "ui/textindex.h"
#include "ui/ui.h"

namespace {

// A program directory with the shipped catalogues and a linkable project
// of `blocks` block files: the records of a started fail-safe program,
// controller type 10 without selective shutdown and fieldbus.
class LinkBench {
public:
    explicit LinkBench(int blocks) {
        project_ = directory_.openFailSafeProject(session, blockName_);
        buffers_.attach(context);
        testing_support::writeShippedCatalogues(directory_.path());
        names_ = testing_support::writeLinkableProject(project_, blocks);
        for (const std::string& block : names_) files_.push_back(project_ + "/" + block + ".BIN");
        testing_support::putControllerParameters(kParamsNoShutdownDb | kParamsNoBusConfig);
    }
    ~LinkBench() { clearControllerParameterArea(); }

    // A link in check mode: 1 when it went through.
    bool link() {
        CommandWords words;
        words.word[0] = 7;
        return linkProject(tables_, context, session, words) == 1 && words.word[3] == 0 && words.word[6] == 605;
    }

    // The pass's work without the file: every block read, its header,
    // structure and program CRC.
    bool passWithoutFile() {
        uint16_t crc = 0xFFFF;
        std::vector<uint8_t> bytes(4 * kImageUnits);
        for (const std::string& block : names_) {
            char text[kBlockErrorTextSize] = {};
            if (readBlockImage(context, session, block.c_str(), text) != kBlockRead ||
                checkBlockHeader(context, block.c_str()) != 0 || checkBlock(context, 4) == 0)
                return false;
            // A data block: header, format bytes (in the context's data
            // area) and data; any other block its whole image.
            const bool data = block[0] == 'D';
            const int length = context.image[4].operand;
            const int formatUnits = data ? dataBlockPrefixUnits(context) : 0;
            const int imageUnits = length - formatUnits;
            for (int u = 0; u < imageUnits; ++u) {
                bytes[4 * u] = static_cast<uint8_t>(context.image[u].code);
                bytes[4 * u + 1] = static_cast<uint8_t>(context.image[u].code >> 8);
                bytes[4 * u + 2] = static_cast<uint8_t>(context.image[u].operand);
                bytes[4 * u + 3] = static_cast<uint8_t>(context.image[u].operand >> 8);
            }
            if (data) {
                const auto* formats = reinterpret_cast<const uint8_t*>(context.statementTexts);
                crc = programCrcOfImage(crc, bytes.data(), 36, 36, true);
                crc = programCrcOfImage(crc, formats, 4u * formatUnits, 0, true);
                crc = programCrcOfImage(crc, bytes.data() + 36, 4u * (imageUnits - 9), 0, true);
            } else {
                crc = programCrcOfImage(crc, bytes.data(), 4u * imageUnits, 36, false);
            }
        }
        benchmark::DoNotOptimize(crc);
        return true;
    }

    // All the block files read once, plainly.
    void plainRead() const { readFilesPlainly(files_); }

    BlockContext context;
    SessionRecord session;

private:
    BenchScreen screen_{80, 25};
    BenchDirectory directory_;
    std::string project_;
    char blockName_[kLastBlockNameSize] = {};
    BenchBlockBuffers buffers_;
    EditorTables tables_;
    std::vector<std::string> names_;
    std::vector<std::string> files_;  // the block files' paths
};

void LinkWithFileWrites(benchmark::State& state) {
    LinkBench bench(static_cast<int>(state.range(0)));
    benchrun::runAgainstFloor(state, [&] { return bench.link(); }, [&] { bench.plainRead(); },
                              "the link did not go through");
    state.counters["blocks"] = static_cast<double>(state.range(0));
}

void LinkWithoutFileWrites(benchmark::State& state) {
    LinkBench bench(static_cast<int>(state.range(0)));
    benchrun::runAgainstFloor(state, [&] { return bench.passWithoutFile(); }, [&] { bench.plainRead(); },
                              "a block did not pass");
    state.counters["blocks"] = static_cast<double>(state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
    return benchrun::main(argc, argv, [] {
        benchrun::sized(benchmark::RegisterBenchmark("LinkWithFileWrites", LinkWithFileWrites), {2, 10, 100, 255})
            ->Unit(benchmark::kMillisecond);
        benchrun::sized(benchmark::RegisterBenchmark("LinkWithoutFileWrites", LinkWithoutFileWrites),
                        {2, 10, 100, 255})
            ->Unit(benchmark::kMillisecond);
    });
}
