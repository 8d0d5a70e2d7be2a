#include "linkproject.h"

#include "lang/operandcheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "catalogues.h"
#include "testsupport.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ui/ui.h"
#include "link/link.h"
#include "platform/files.h"
#include "shell/paths.h"
#include "shell/sharedstate.h"

namespace testing_support {

namespace {

constexpr uint16_t kCallCode = 0xEC00;

uint16_t typeBits(char letter) {
    switch (letter) {
    case 'O': return 0x8000;
    case 'F': return 0x4000;
    case 'P': return 0x2000;
    case 'S': return 0x1000;
    default: return 0;
    }
}

// The operand area of a call of the block type: PB 0x30, FB 0x40, SB 0x50.
uint16_t callArea(char letter) {
    switch (letter) {
    case 'P': return 0x30;
    case 'F': return 0x40;
    case 'S': return 0x50;
    default: return 0;
    }
}

// Skips the two type letters and reads decimal digits, so "PB012" gives 12. The name needs at
// least two characters.
uint16_t numberOf(const std::string& name) { return static_cast<uint16_t>(std::atoi(name.c_str() + 2)); }

}  // namespace

std::vector<Unit> call(const std::string& name) { return callWith(name, 0, {}); }

// A call takes two units before its parameters: the call code with the block number, then the
// parameter sum with the parameter count. The sum is stored as given, so a test can pass one that
// does not match.
std::vector<Unit> callWith(const std::string& name, uint16_t sum, const std::vector<Unit>& parameters) {
    std::vector<Unit> units = {{static_cast<uint16_t>(kCallCode | callArea(name[0])), numberOf(name)},
                               {sum, static_cast<uint16_t>(parameters.size())}};
    units.insert(units.end(), parameters.begin(), parameters.end());
    return units;
}

// Appends the block end itself; the parts must not bring their own.
std::vector<Unit> body(std::initializer_list<std::vector<Unit>> parts) {
    std::vector<Unit> units;
    for (const auto& part : parts) units.insert(units.end(), part.begin(), part.end());
    units.push_back(kBlockEndUnit);
    return units;
}

// Data blocks get 0x0800 here, whereas typeBits returns 0 for them. DB010 gives 0x080A and PB003
// gives 0x2003.
uint16_t blockIdentity(const std::string& name) {
    const uint16_t type = name[0] == 'D' ? 0x0800 : typeBits(name[0]);
    return static_cast<uint16_t>(type | numberOf(name));
}

std::string programBlockFile(const std::string& name, const std::vector<Unit>& statements,
                             const std::vector<std::vector<uint16_t>>& declarations) {
    ProgramKind kind(kFs);
    const auto identity = static_cast<uint16_t>(typeBits(name[0]) | numberOf(name));
    // Two words make one unit, hence the division for the unit count below.
    const std::vector<uint16_t> words = programImage(identity, declarations, statements);
    const size_t units = words.size() / 2;
    return blockFile(kFs, words, statementTexts(units, units - 1, {}));
}

// Weights each declaration by its position, so swapping two different ones normally changes the
// sum. Each needs at least four words. {2, 1, 3, 5} counts 2 * 3 + 4 * 1 + 5 = 15 in first place
// and 30 in second, together 45. The result keeps the low 16 bits.
uint16_t parameterSum(const std::vector<std::vector<uint16_t>>& declarations) {
    uint32_t sum = 0;
    for (size_t k = 0; k < declarations.size(); ++k) {
        const auto& p = declarations[k];
        sum += static_cast<uint32_t>(k + 1) * (static_cast<uint32_t>(p[0]) * p[2] + 4u * p[1] + p[3]);
    }
    return static_cast<uint16_t>(sum);
}

// Each data word has one format byte, so the format length in bytes is also the number of data
// words. With 256 units, 1024 format bytes fill 512 words and 1024 data words follow. Missing data
// become 0 and surplus data are dropped. The header takes only the low byte of the unit count, so
// 256 is stored as 0.
std::string dataBlockFile(uint16_t number, uint16_t formatUnits, const std::vector<uint16_t>& data, uint8_t format) {
    ProgramKind kind(kFs);
    std::vector<uint16_t> words =
        blockHeader(dataBlockFlags(kFs), static_cast<uint8_t>(formatUnits & 0xFF), number);
    const size_t formatBytes = 4u * formatUnits;
    for (size_t i = 0; i < formatBytes / 2; ++i) words.push_back(static_cast<uint16_t>(format | format << 8));
    for (size_t i = 0; i < formatBytes; ++i) words.push_back(i < data.size() ? data[i] : 0);
    sealImage(words, true);
    return blockFile(kFs, words);
}

// Starts from words of 0xFFFF and overlays the reactions, groups and pairs in turn. The pairs
// begin at word 789, which leaves 235 words, room for 117 pairs.
std::string shutdownDbFile(uint16_t number, const ShutdownDb& db) {
    // 256 format units: the data start at file offset 32 + 36 + 1024 =
    // 1092, the reactions are data bytes 10-41.
    std::vector<uint16_t> data(1024, 0xFFFF);
    // Even byte numbers are the low half of a word, odd ones the high half.
    auto putByte = [&](size_t byte, uint8_t value) {
        uint16_t& word = data[byte / 2];
        word = byte % 2 == 0 ? static_cast<uint16_t>((word & 0xFF00) | value)
                             : static_cast<uint16_t>((word & 0x00FF) | value << 8);
    };
    for (size_t g = 0; g < db.reactions.size(); ++g) putByte(10 + g, db.reactions[g]);
    for (size_t o = 0; o < db.groups.size(); ++o) putByte(42 + o, db.groups[o]);
    size_t w = 789;
    for (const auto& pair : db.pairs) {
        data[w++] = pair[0];
        data[w++] = pair[1];
    }
    // Leaves no 0xFFFF word behind the pairs, so the list has no such end; with endPairs set, the
    // initial fill stays there.
    if (!db.endPairs)
        for (; w < data.size(); ++w) data[w] = 0x0101;
    // Applied last, so that a test can override any word set above.
    for (const auto& [word, value] : db.setWords) data[word] = value;
    return dataBlockFile(number, 256, data);
}

// Derives group assignments that go with the given reactions. Groups are indexed by slot * 16 +
// point.
ShutdownDb fittingShutdownDb(const std::array<uint8_t, 32>& shutdownBytes) {
    ShutdownDb db;
    db.reactions = shutdownBytes;
    // Slot 4: the test-pulse outputs 0-7 without group, points 8-15 not
    // configured.
    for (int p = 0; p < 16; ++p) db.groups[static_cast<size_t>(4 * 16 + p)] = p < 8 ? 0xFF : 0xFE;
    // Each group from 1 to 16 with a reaction of at most 15 gets an output in slot 2: group 3 goes
    // to point 2, index 34.
    for (int g = 1; g <= 16; ++g)
        if (shutdownBytes[static_cast<size_t>(g)] <= 15) db.groups[static_cast<size_t>(2 * 16 + g - 1)] = static_cast<uint8_t>(g);
    return db;
}

std::string shutdownDbFile(uint16_t number, const std::array<uint8_t, 32>& shutdownBytes) {
    return shutdownDbFile(number, fittingShutdownDb(shutdownBytes));
}

std::string fieldbusDbFile(uint16_t number, uint16_t successor, uint16_t chainNext) {
    // 63 format units hold 4 * 63 = 252 data words, so none are cut or added.
    std::vector<uint16_t> data(252, 0);
    data[3] = chainNext;
    data[238] = successor;
    return dataBlockFile(number, 63, data);
}

// The shorter form: 7 units give 28 words, with the chain link in word 3 as in fieldbusDbFile.
std::string chainDbFile(uint16_t number, uint16_t chainNext) {
    std::vector<uint16_t> data(28, 0);
    data[3] = chainNext;
    return dataBlockFile(number, 7, data);
}

std::string linkReportFile(const std::vector<ReportLine>& lines, uint16_t top, uint16_t cursor,
                           const std::string& tail) {
    std::string bytes;
    appendWord(bytes, static_cast<uint16_t>(lines.size()));
    appendWord(bytes, top);
    appendWord(bytes, cursor);
    for (const ReportLine& line : lines) {
        std::string text = line.text;
        // Pads or cuts the text to its fixed 46 bytes; with three words after it, a record takes
        // 52. A text of up to 45 characters keeps a closing NUL, which linkReportLines relies on.
        text.resize(46, '\0');
        bytes += text;
        appendWord(bytes, line.block);
        appendWord(bytes, line.position);
        appendWord(bytes, line.message);
    }
    return bytes + tail;
}

std::vector<ReportLine> linkReportLines(const std::string& file) {
    std::vector<ReportLine> lines;
    if (file.size() < 6) return lines;
    const uint16_t count = wordAt(file, 0);
    // Stops at the stated count or at the last complete record, whichever comes first. A file of
    // 110 bytes that claims 3 lines yields 2, since 6 + 2 * 52 = 110.
    for (size_t i = 0; i < count && 6 + 52 * (i + 1) <= file.size(); ++i) {
        const size_t at = 6 + 52 * i;
        lines.push_back({std::string(file.c_str() + at), wordAt(file, at + 46), wordAt(file, at + 48),
                         wordAt(file, at + 50)});
    }
    return lines;
}

// ---------------------------------------------------------------------------
// The fixture
// ---------------------------------------------------------------------------

void LinkProjectFixture::SetUp() {
    BlockFileFixture::SetUp();
    // The message window's questions are answered Yes without a window
    // unless a test answers them otherwise.
    savedBusStandIns_ = g_busStandIns;
    g_busStandIns.showMessageWindow = [](uint16_t, uint16_t, uint16_t, uint16_t, const char*) -> uint16_t {
        return kAnswerYes;
    };
    writeShippedCatalogues(dir.path());
    setParameters(kParamsNoShutdownDb | kParamsNoBusConfig);
    g_linkStamp[0] = g_linkStamp[1] = 0;
    for (uint8_t& b : g_linkCrc) b = 0;
    setLinkedProgramState(0);
}

void LinkProjectFixture::TearDown() {
    g_busStandIns = savedBusStandIns_;
    // Clears a replace failure a test may have set, so it cannot reach the next test.
    plat::failReplaceFileAt(plat::ReplaceStep::None);
    clearControllerParameterArea();
    g_linkStamp[0] = g_linkStamp[1] = 0;
    for (uint8_t& b : g_linkCrc) b = 0;
    setLinkedProgramState(0);
    BlockFileFixture::TearDown();
}

ConfigDb LinkProjectFixture::defaultConfigDb() { return linkableConfigDb(); }

// The type and option bits equal those that the fixture's SetUp stores as controller parameters;
// change them together.
ConfigDb linkableConfigDb() {
    ConfigDb db;
    db.controllerType = 10;
    db.optionBits = kParamsNoShutdownDb | kParamsNoBusConfig;
    // An input test time of 1 ms: the basic data give no warning.  The
    // output module in module slot 1, the test-pulse module in module slot
    // 2 with its first pulse (word 550: slot 4, highest pulse 0).
    db.identPairs[1] = {0x0210, 0x0001};
    db.identPairs[2] = {0x8001, 0x0008};
    db.setWords = {{4, 1}, {550, 0x0400}};
    return db;
}

int16_t putControllerParameters(uint16_t optionBits, uint8_t shutdownDb, uint8_t busDb) {
    ControllerParameters record;
    record.controllerType = 10;
    record.optionBits = optionBits;
    record.shutdownDb = shutdownDb;
    record.busDb = busDb;
    record.configFormat = 0x20;
    return manageControllerParameters(2, record, nullptr);
}

// Writes OB101 and DB002, then splits the rest between program and data blocks, the odd one going
// to the programs. With 7 blocks there are 3 programs and 2 data blocks. Fewer than 2 is treated
// as 2. The names are returned in the order written.
std::vector<std::string> writeLinkableProject(const std::string& folder, int blocks) {
    constexpr int kProgramUnits = 521;
    constexpr uint16_t kFormatUnits = 256;
    constexpr int kFirstDataBlock = 10;
    constexpr int kFailSafeHeaderUnits = 9;
    const int rest = std::max(blocks, 2) - 2;
    const int programs = (rest + 1) / 2;
    const int datas = rest - programs;
    auto name = [](const char* type, int number) {
        char text[16];
        std::snprintf(text, sizeof text, "%s%03d", type, number);
        return std::string(text);
    };
    std::vector<std::string> names;
    auto write = [&](const std::string& block, const std::string& bytes) {
        names.push_back(block);
        writeWholeFile(folder + "/" + block + ".BIN", bytes);
    };
    std::vector<Unit> root;
    // The root calls every program block, so none is left outside the call tree.
    for (int p = 1; p <= programs; ++p) {
        const std::vector<Unit> called = call(name("PB", p));
        root.insert(root.end(), called.begin(), called.end());
    }
    root.push_back(kBlockEndUnit);
    write("OB101", programBlockFile("OB101", root));
    write("DB002", configDbFile(linkableConfigDb()));
    for (int p = 1; p <= programs; ++p) {
        std::vector<Unit> statements;
        // There are at least as many programs as data blocks, so the modulo reaches each data
        // block: with 3 and 2, the programs open DB010, DB011 and DB010. The check also avoids a
        // modulo by zero.
        if (datas > 0) statements.push_back(openDb(static_cast<uint16_t>(kFirstDataBlock + (p - 1) % datas)));
        // Plain statements up to the largest block, the block end last.
        const auto units = static_cast<size_t>(kProgramUnits - kFailSafeHeaderUnits - 1);
        while (statements.size() < units) statements.push_back({0x0000, 0});
        // 511 statements plus this end make 512 units, and the 9 header units bring the block to
        // 521.
        statements.push_back(kBlockEndUnit);
        write(name("PB", p), programBlockFile(name("PB", p), statements));
    }
    for (int d = 0; d < datas; ++d) {
        std::vector<uint16_t> data(4u * kFormatUnits);
        // The contents depend on the block, so mixed-up data blocks show.
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint16_t>(i * 31 + d);
        const auto number = static_cast<uint16_t>(kFirstDataBlock + d);
        write(name("DB", number), dataBlockFile(number, kFormatUnits, data));
    }
    return names;
}

void LinkProjectFixture::writeRootBlocks(const std::vector<Unit>& ob101, const ConfigDb& db) {
    writeBlock("OB101", programBlockFile("OB101", ob101));
    writeBlock("DB002", configDbFile(db));
}

void LinkProjectFixture::setParameters(uint16_t optionBits, uint8_t shutdownDb, uint8_t busDb) {
    ASSERT_EQ(putControllerParameters(optionBits, shutdownDb, busDb), 0);
}

// Word 0 carries the command into linkProject; the other words stay as the test left them.
uint16_t LinkProjectFixture::link(uint16_t command) {
    words.word[0] = command;
    return linkProject(frame.startBlock.editorTables, context(), session(), words);
}

// Empty when the session has no project name.
std::string LinkProjectFixture::linkedFile() {
    char path[kPathBufferSize] = {};
    if (projectNamedFilePath(session(), path, "SPS") == kNoProjectName) return {};
    return readFile(path);
}

// Takes the top bit first with polynomial 0x8005. Passing an earlier result as `crc` continues it
// over further bytes. Starting at 0, the byte 0x01 gives 0x0100, seven shifts make it 0x8000, and
// the eighth leaves 0x8005.
uint16_t controllerCrc(const std::string& bytes, uint16_t crc) {
    for (unsigned char byte : bytes) {
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// Swaps the bytes of each word, but in a data block only those of the 36 header bytes; the rest
// keeps its order. An odd last byte stays where it is.
std::string controllerOrder(const std::string& image, bool dataBlock) {
    std::string out = image;
    const size_t swapped = dataBlock ? std::min<size_t>(out.size(), 4u * 9) : out.size();
    for (size_t i = 0; i + 1 < swapped; i += 2) std::swap(out[i], out[i + 1]);
    return out;
}

}  // namespace testing_support
