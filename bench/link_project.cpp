// The project linker on a project of 255 blocks of the largest sizes, all
// reached from OB101: 127 program blocks of 521 units, each opening one of
// 126 data blocks of 777 units (256 format units and 512 data units), the
// configuration DB002 and OB101.  Measured: a whole link in check mode
// (the linked program file written beside the project and removed), the
// same work without the file (every block read, its header, structure
// and CRC taken as the link takes them), and, as counters, both against
// one plain read of all the block files.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "ctrlcfg/ctrlcfg.h"
#include "lang/lang.h"
#include "link/link.h"
#include "link/linker.h"
#include "platform/files.h"
#include "shell/blockimage.h"
#include "shell/checkwords.h"
#include "shell/records.h"
#include "shell/shell.h"
#include "ui/runstate.h"
#include "ui/textindex.h"
#include "ui/ui.h"

namespace {

constexpr int kProgramBlocks = 127;
constexpr int kDataBlocks = 126;
constexpr int kFirstDataBlock = 10;
constexpr int kProgramUnits = 521;
constexpr int kFormatUnits = 256;
constexpr int kDataUnits = 512;
constexpr uint16_t kProgramFlags = 0x94;
constexpr uint16_t kDataFlags = 0x97;
constexpr uint16_t kControllerType = 10;

void appendWord(std::vector<uint8_t>& out, uint16_t word) {
    out.push_back(static_cast<uint8_t>(word & 0xFF));
    out.push_back(static_cast<uint8_t>(word >> 8));
}

// The header words of a fail-safe block: marker, flags and count, identity,
// the name "BENCH".
std::vector<uint16_t> headerWords(uint16_t identity, uint16_t flags, uint8_t count) {
    std::vector<uint16_t> words(18, 0);
    words[0] = 0x5A5A;
    words[1] = 0xA5A5;
    words[2] = static_cast<uint16_t>(flags | count << 8);
    words[3] = identity;
    words[10] = 0x4542;  // "BENCH   " in controller order
    words[11] = 0x434E;
    words[12] = 0x2048;
    words[13] = 0x2020;
    return words;
}

// A block file: the file header, the image sealed with its length and
// check word.
std::vector<uint8_t> blockFileBytes(std::vector<uint16_t> words) {
    words[9] = static_cast<uint16_t>(words.size() / 2);
    words[5] = 0;
    words[5] = crcBlock(words.data(), words.size());
    const char* header = "04A0    FS                      ";
    std::vector<uint8_t> bytes(header, header + 32);
    for (uint16_t w : words) appendWord(bytes, w);
    return bytes;
}

std::vector<uint8_t> programBlock(uint16_t identity, const std::vector<Statement>& statements) {
    std::vector<uint16_t> words = headerWords(identity, kProgramFlags, 0);
    for (const Statement& s : statements) words.insert(words.end(), {s.code, s.operand});
    // NOP statements up to the largest block, the block end last.
    while (words.size() < 2u * (kProgramUnits - 1)) words.insert(words.end(), {0x0000, 0});
    words.insert(words.end(), {0xF400, 0});
    return blockFileBytes(words);
}

std::vector<uint8_t> dataBlock(uint16_t number, uint16_t formatUnits, const std::vector<uint16_t>& data) {
    std::vector<uint16_t> words = headerWords(number, kDataFlags, static_cast<uint8_t>(formatUnits & 0xFF));
    for (int i = 0; i < 2 * formatUnits; ++i) words.push_back(0xC0C0);
    for (int i = 0; i < 4 * formatUnits; ++i) words.push_back(i < static_cast<int>(data.size()) ? data[i] : 0);
    return blockFileBytes(words);
}

// A program directory with the controller-type catalogue and the project:
// the records of a started fail-safe program, controller type 10 without
// selective shutdown and fieldbus.
class LinkBench {
public:
    LinkBench() {
        setProgramDirectoryText(directory_.path().c_str());
        project_ = directory_.openProject(session);
        session.lastBlockName = blockName_;
        session.versionWord = 0x04A0;
        g_programKind = 2;
        g_headerUnits = 9;
        g_headerBytes = 36;
        buffers_.attach(context);
        compileCatalogues();

        std::vector<Statement> root;
        for (int p = 1; p <= kProgramBlocks; ++p) {
            root.push_back({0xEC30, static_cast<uint16_t>(p)});
            root.push_back({0, 0});
        }
        write("OB101", programBlock(0x8065, root));
        for (int p = 1; p <= kProgramBlocks; ++p) {
            const auto db = static_cast<uint16_t>(kFirstDataBlock + (p - 1) % kDataBlocks);
            write(name("PB", p), programBlock(static_cast<uint16_t>(0x2000 | p), {{0xE010, db}}));
        }
        for (int d = 0; d < kDataBlocks; ++d) {
            std::vector<uint16_t> data(4 * kFormatUnits);
            for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint16_t>(i * 31 + d);
            write(name("DB", kFirstDataBlock + d), dataBlock(static_cast<uint16_t>(kFirstDataBlock + d), kFormatUnits, data));
        }
        std::vector<uint16_t> configuration(872, 0xFFFF);
        configuration[6] = kParamsNoShutdownDb | kParamsNoBusConfig;
        configuration[18] = kControllerType;
        for (int w = 20; w < 38; ++w) configuration[w] = 0;
        write("DB002", dataBlock(2, 218, configuration));

        ControllerParameters params;
        params.controllerType = kControllerType;
        params.optionBits = kParamsNoShutdownDb | kParamsNoBusConfig;
        params.shutdownDb = 0xFF;
        params.busDb = 0xFF;
        params.configFormat = 0x20;
        manageControllerParameters(2, params, nullptr);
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
    double plainReadSeconds() {
        const auto start = std::chrono::steady_clock::now();
        constexpr int kRounds = 5;
        std::vector<uint8_t> buffer(64 * 1024);
        for (int round = 0; round < kRounds; ++round) {
            for (const std::string& block : names_) {
                plat::OpenFile file(plat::fileOpen(project_ + "/" + block + ".BIN", plat::kOpenRead));
                const int64_t size = plat::fileSize(file.handle());
                plat::readExactly(file.handle(), buffer.data(), static_cast<size_t>(size));
            }
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
    }

    BlockContext context;
    SessionRecord session;

private:
    static std::string name(const char* type, int number) {
        char text[8];
        std::snprintf(text, sizeof text, "%s%03d", type, number);
        return text;
    }
    void write(const std::string& block, const std::vector<uint8_t>& bytes) {
        names_.push_back(block);
        plat::replaceFile(project_ + "/" + block + ".BIN", std::span<const uint8_t>(bytes));
    }
    // The module (mode 3) and controller-type (mode 4) catalogues of data/
    // compiled into the program directory.
    void compileCatalogues() {
        for (const auto& [name, mode] : {std::pair{"JEBKF", 3}, std::pair{"JEVKF", 4}}) {
            const std::string text = std::string(ZLKVG_SOURCE_DIR) + "/data/" + name + ".TXT";
            plat::OpenFile file(plat::fileOpen(text, plat::kOpenRead));
            std::vector<uint8_t> index;
            if (file.isOpen() && buildCatalogue(mode, file.handle(), text, index) == 0)
                plat::replaceFile(directory_.path() + "/" + name + ".IND", std::span<const uint8_t>(index));
        }
    }

    BenchScreen screen_{80, 25};
    BenchDirectory directory_;
    std::string project_;
    char blockName_[kLastBlockNameSize] = {};
    BenchBlockBuffers buffers_;
    EditorTables tables_;
    std::vector<std::string> names_;
};

// Runs the body per iteration and sets the counter "vs_plain_read": the
// time of one iteration over one plain read of the block files.
template <typename Body>
void runAgainstPlainRead(benchmark::State& state, LinkBench& bench, Body body) {
    const double plain = bench.plainReadSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!body()) {
            state.SkipWithError("the link did not go through");
            return;
        }
    }
    const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    state.counters["vs_plain_read"] = plain > 0 ? each / plain : 0;
    state.counters["blocks"] = kProgramBlocks + kDataBlocks + 2;
}

void LinkWithFileWrites(benchmark::State& state) {
    LinkBench bench;
    runAgainstPlainRead(state, bench, [&] { return bench.link(); });
}
BENCHMARK(LinkWithFileWrites)->Unit(benchmark::kMillisecond);

void LinkWithoutFileWrites(benchmark::State& state) {
    LinkBench bench;
    runAgainstPlainRead(state, bench, [&] { return bench.passWithoutFile(); });
}
BENCHMARK(LinkWithoutFileWrites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
