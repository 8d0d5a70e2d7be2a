// The project linker on linkable fail-safe projects of 2, 10, 100 and 255
// blocks of the largest sizes, all reached from OB101 (tests/support's
// writeLinkableProject: program blocks of 521 units, each opening one data
// block of 256 format units and 1024 data words, the configuration DB002
// and OB101).  Measured: a whole link in check mode (the linked program
// file written beside the project and removed), and the same work without
// the file (every block read, its header, structure and CRC taken as the
// link takes them); each against its floor, one plain read of all the
// block files in the same run.  Beside them the link of a project of as
// many blocks whose program blocks hold varied statements (markers and
// constants that change from statement to statement, no data blocks),
// where the operand checks meet new statements more often than in the
// generated project, whose statements are all the same.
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
#include "configdb.h"
#include "stlblock.h"
#include "testsupport.h"
#include "platform/files.h"
#include "shell/blockimage.h"
#include "shell/checkwords.h"
#include "shell/records.h"
#include "shell/shell.h"
#include "ui/runstate.h"
#include "ui/textindex.h"
#include "ui/ui.h"

namespace {

// The statements of a program block of the varied project: cycles of
// "L M", "U M", "= M", "L KF", "T MW" whose markers and constants change
// from statement to statement (markers 64-98, the range a fail-safe
// program reads and writes), "NOP 0" up to the largest block, the block
// end last.
std::vector<testing_support::Unit> variedStatements(int block, int units) {
    std::vector<testing_support::Unit> statements;
    for (int k = 0; k % 5 != 0 || static_cast<int>(statements.size()) + 5 < units; ++k) {
        const int n = block * 7 + k;
        char text[24];
        switch (k % 5) {
        case 0: std::snprintf(text, sizeof text, "L M %d.%d", 64 + n % 35, n % 8); break;
        case 1: std::snprintf(text, sizeof text, "U M %d.%d", 64 + (n / 3) % 35, (n + 3) % 8); break;
        case 2: std::snprintf(text, sizeof text, "= M %d.%d", 64 + (n / 5) % 35, (n + 5) % 8); break;
        case 3: std::snprintf(text, sizeof text, "L KF %d", n % 1000); break;
        default: std::snprintf(text, sizeof text, "T MW %d.0", 64 + (n % 34)); break;
        }
        const Statement st = testing_support::stl(text);
        statements.push_back({st.code, st.operand});
    }
    while (static_cast<int>(statements.size()) < units - 1) statements.push_back({0x0000, 0});
    statements.push_back(testing_support::kBlockEndUnit);
    return statements;
}

// A linkable project as writeLinkableProject's, of `blocks` block files,
// whose program blocks hold varied statements: OB101 calling PB001 on,
// DB002, and program blocks of 521 units, without data blocks.
std::vector<std::string> writeVariedProject(const std::string& folder, int blocks) {
    constexpr int kProgramUnits = 521 - 9;
    std::vector<std::string> names;
    auto write = [&](const std::string& block, const std::string& bytes) {
        names.push_back(block);
        testing_support::writeWholeFile(folder + "/" + block + ".BIN", bytes);
    };
    std::vector<testing_support::Unit> root;
    char name[16];
    for (int p = 1; p <= blocks - 2; ++p) {
        std::snprintf(name, sizeof name, "PB%03d", p);
        const auto called = testing_support::call(name);
        root.insert(root.end(), called.begin(), called.end());
    }
    root.push_back(testing_support::kBlockEndUnit);
    write("OB101", testing_support::programBlockFile("OB101", root));
    write("DB002", testing_support::configDbFile(testing_support::linkableConfigDb()));
    for (int p = 1; p <= blocks - 2; ++p) {
        std::snprintf(name, sizeof name, "PB%03d", p);
        write(name, testing_support::programBlockFile(name, variedStatements(p, kProgramUnits)));
    }
    return names;
}

// A program directory with the shipped catalogues and a linkable project
// of `blocks` block files: the records of a started fail-safe program,
// controller type 10 without selective shutdown and fieldbus.
class LinkBench {
public:
    explicit LinkBench(int blocks, bool varied = false) {
        project_ = directory_.openFailSafeProject(session, blockName_);
        buffers_.attach(context);
        testing_support::writeShippedCatalogues(directory_.path());
        names_ = varied ? writeVariedProject(project_, blocks)
                        : testing_support::writeLinkableProject(project_, blocks);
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

// The link of a project of the same number of blocks whose program blocks
// hold varied statements (no data blocks): the operand checks meet a new
// statement more often than in the generated project, where every
// statement is the same.
void LinkOfVariedStatements(benchmark::State& state) {
    LinkBench bench(static_cast<int>(state.range(0)), true);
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
        benchrun::sized(benchmark::RegisterBenchmark("LinkOfVariedStatements", LinkOfVariedStatements),
                        {10, 255})
            ->Unit(benchmark::kMillisecond);
        benchrun::sized(benchmark::RegisterBenchmark("LinkWithoutFileWrites", LinkWithoutFileWrites),
                        {2, 10, 100, 255})
            ->Unit(benchmark::kMillisecond);
    });
}
