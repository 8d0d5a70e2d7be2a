// Collecting the cross-references of a project's code blocks into the work
// file: the items of each kind of use, segments, block marks, SSNR calls,
// skipped assembler modules, blocks that cannot be read or have too many
// segments, a failing work file, and the caller's block left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "crossrefproject.h"
#include "lang/alloctable.h"
#include "lang/classes.h"
#include "lang/lang.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "print/crossref.h"
#include "programkind.h"
#include "shell/blockfile.h"
#include "shell/sharedstate.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;

// Usage bits.
constexpr uint16_t A = 0x01, S = 0x02, P = 0x04, L = 0x08, T = 0x10, I = 0x20;
// Operand words: the byte part times 32 plus the bit.
constexpr uint16_t bit(int byte, int b) { return static_cast<uint16_t>(byte * 32 + b); }
// The first statement of a fail-safe block without parameters.
constexpr uint16_t kCode = 9;

// What a test compares of an item.
struct Use {
    uint16_t area, operand, block, statement, segment, usage;
    bool operator==(const Use&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Use& u) {
    return out << "{area " << u.area << ", operand " << u.operand << ", block " << std::hex << u.block << std::dec
               << ", statement " << u.statement << ", segment " << u.segment << ", usage " << std::hex << u.usage
               << std::dec << "}";
}

class CrossRefScan : public BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        applyOperandTables(kFs);
        request.context = &context();
        request.session = &session();
        openWorkFile();
    }
    void TearDown() override {
        plat::failFileWriteAt(0);
        plat::failAllocationAt(0);
        if (request.workFile >= 0) plat::fileClose(request.workFile);
        BlockFileFixture::TearDown();
    }
    void openWorkFile() {
        if (request.workFile >= 0) plat::fileClose(request.workFile);
        request.workFile = plat::fileOpen(programFile(kDocumentationWorkFile),
                                          plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
        ASSERT_GE(request.workFile, 0);
    }
    void write(const CodeBlock& block) { writeProjectFile(block.name + ".BIN", codeBlockFile(block)); }

    // Collects the selection into a fresh work file: the items it holds.
    std::vector<CrossRefItem> collect(uint16_t selection, bool expected = true) {
        openWorkFile();
        request.selection = selection;
        request.count = kCrossRefWholeArea;
        request.stateFlags = 0;
        clearMessageLines();
        console.clearLogs();
        EXPECT_EQ(collectCrossReferences(request), expected);
        return fileItems();
    }
    std::vector<CrossRefItem> fileItems() const {
        std::vector<CrossRefItem> items;
        const std::string bytes = readFile(programFile(kDocumentationWorkFile));
        for (size_t at = 0; at + kCrossRefItemBytes <= bytes.size(); at += kCrossRefItemBytes)
            items.push_back(decodeCrossRefItem(reinterpret_cast<const uint8_t*>(bytes.data()) + at));
        return items;
    }
    static std::vector<Use> uses(const std::vector<CrossRefItem>& items) {
        std::vector<Use> out;
        for (const CrossRefItem& i : items)
            out.push_back({i.area, i.operand, i.block, i.statement, static_cast<uint16_t>(i.classAndSegment & 0xFF),
                           i.usage});
        return out;
    }
    // The blocks of the items, each once, in their order.
    static std::vector<uint16_t> blocks(const std::vector<CrossRefItem>& items) {
        std::vector<uint16_t> out;
        for (const CrossRefItem& i : items)
            if (out.empty() || out.back() != i.block) out.push_back(i.block);
        return out;
    }
    std::string drawn() const { return drawnLines(console); }

    ProgramKind kind_{kFs};
    CrossRefRequest request;
};

// One block with a use of every kind: before the first segment, in two
// segments, timers, an indirect use, a call with a parameter line, a data
// block opened, a constant.
TEST_F(CrossRefScan, EachUseGivesItsAreaOperandSegmentAndUsage) {
    // A timer started with its time base 3, in the operand's high byte.
    const Statement timer = stl("SE T 5.3");
    write({"OB001", joined({{stl("U E 1.0"), stl("*** 0"), stl("= A 2.0"), stl("S M 3.0"), stl("L MW 10.0"),
                             stl("T AW 4.0"), timer, indirect("U E 1.0", bit(12, 0)), stl("L KF -5"), stl("*** 1")},
                            callWith("CAL FB 5", {parameterLine()}),
                            {stl("A DB 7"), stl("BE")}})});
    constexpr uint16_t OB1 = 0x8001;
    const uint16_t loadClass = classifyInstruction(stl("L MW 10.0").code);
    struct Case {
        const char* what;
        uint16_t selection;
        std::vector<Use> expected;
    } cases[] = {
        {"every operand, in the order of area, operand and statement", kXrefAllOperands,
         {{32, bit(1, 0), OB1, kCode, 0, A},
          {32, bit(1, 0), OB1, kCode + 12, 2, P},
          {48, bit(2, 0), OB1, kCode + 2, 1, S},
          {56, bit(4, 0), OB1, kCode + 5, 1, T},
          {64, bit(3, 0), OB1, kCode + 3, 1, S},
          {72, bit(10, 0), OB1, kCode + 4, 1, L},
          {72, bit(12, 0), OB1, kCode + 7, 1, A | I},
          {112, 5, OB1, kCode + 6, 1, S}}},
        {"every block statement as a block item", kXrefAllBlocks,
         {{1, 7, OB1, kCode + 13, 2, T}, {4, 5, OB1, kCode + 10, 2, S}}},
        {"constants", kXrefAllConstants, {{232, 0xFFFB, OB1, kCode + 8, 1, L}}},
        {"indirect uses alone", kXrefIndirect, {{72, bit(12, 0), OB1, kCode + 7, 1, A | I}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(uses(collect(c.selection)), c.expected);
    }
    {
        SCOPED_TRACE("the loads by their class, as instruction entries");
        std::memset(request.classMask, 0, sizeof request.classMask);
        request.classMask[loadClass / 16] = static_cast<uint16_t>(1u << (loadClass % 16));
        const std::vector<CrossRefItem> items = collect(kXrefInstructions);
        ASSERT_EQ(items.size(), 2u);
        for (const CrossRefItem& item : items) {
            EXPECT_EQ(item.area, 240);
            EXPECT_EQ(item.classAndSegment >> 8, loadClass);
        }
        EXPECT_EQ(items[0].operand, stl("L MW 10.0").code) << "the code word is the operand";
    }
    {
        SCOPED_TRACE("the parameter line's class");
        const std::vector<CrossRefItem> items = collect(kXrefAllOperands);
        ASSERT_GE(items.size(), 2u);
        EXPECT_EQ(items[1].classAndSegment >> 8, 130);
    }
}

TEST_F(CrossRefScan, BlockMarksComeFromTheBlocksAttributes) {
    const struct {
        const char* name;
        uint8_t flags;
        uint16_t word1;
        uint16_t mark;
    } cases[] = {
        {"OB001", 0, 0xA5A5, 0},
        {"OB002", 0, 0x01A6, 0x100},  // marked at level 1: '-'
        {"OB003", 0, 0x00A6, 0x200},  // marked at level 0: '+'
        {"OB004", 0x9C, 0xA5A5, 0x300},  // approved: '*'
    };
    for (const auto& c : cases) write({c.name, {stl("U E 1.0"), stl("BE")}, c.flags, c.word1});
    const std::vector<CrossRefItem> items = collect(kXrefAllOperands);
    ASSERT_EQ(items.size(), std::size(cases));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(items[i].usage & 0x0300, cases[i].mark);
        EXPECT_EQ(items[i].usage & kUsageBits, A);
    }
}

// A call of a block whose header name begins with "SSNR" lists the
// constant of its parameter line, 999 for any other parameter; calls of
// other blocks and calls without parameters list nothing.
TEST_F(CrossRefScan, SsnrCallsListTheirConstantOr999) {
    write({"FB005", {stl("BE")}, 0, 0xA5A5, "SSNR"});
    write({"FB006", {stl("BE")}, 0, 0xA5A5, "OTHER"});
    write({"PB001", joined({callWith("CAL FB 5", {constantParameter(42), parameterLine()}),
                            callWith("CAL FB 6", {constantParameter(7)}),
                            callWith("CALC FB 5", {parameterLine()}),
                            callWith("CAL FB 5", {}),
                            callWith("CAL FB 9", {constantParameter(8)}),
                            {stl("BE")}})});
    EXPECT_EQ(uses(collect(kXrefSsnr)), (std::vector<Use>{{27, 42, 0x2001, kCode, 0, S},
                                                           {27, 999, 0x2001, kCode + 7, 0, L}}));
}

TEST_F(CrossRefScan, AssemblerModulesAreSkippedAndNoted) {
    write({"PB001", {stl("U E 1.0"), stl("BE")}});
    write({"PB002", {stl("U E 2.0"), stl("BE")}, 0x96});
    write({"PB003", {stl("U E 3.0"), stl("BE")}});
    const std::vector<CrossRefItem> items = collect(kXrefAllOperands);
    EXPECT_EQ(blocks(items), (std::vector<uint16_t>{0x2001, 0x2003}));
    EXPECT_EQ(request.stateFlags & 0x2000, 0x2000);

    write({"PB002", {stl("U E 2.0"), stl("BE")}});
    collect(kXrefAllOperands);
    EXPECT_EQ(request.stateFlags & 0x2000, 0) << "no module, no note";
}

// A block that cannot be read, or that has more segments than a block may
// have, is named in a message and left out; the blocks behind it, of its
// type and the others, are still listed.
TEST_F(CrossRefScan, AFailingBlockIsReportedAndTheBlocksAfterItAreListed) {
    std::vector<Statement> segments;
    for (int n = 0; n <= 66; ++n) segments.push_back(stl("*** " + std::to_string(n)));
    segments.push_back(stl("U E 2.0"));
    std::string wrongCheckWord = codeBlockFile({"FB002", {stl("U E 2.0"), stl("BE")}});
    wrongCheckWord.back() ^= 0x01;
    const struct {
        const char* what;
        std::string file;
        const char* message;
    } cases[] = {
        {"67 segments", codeBlockFile({"FB002", segments}), "The file cannot be read or is damaged. FB002"},
        {"no block", std::string(32, ' ') + std::string(64, 'x'), "FB002 is not a valid block."},
        {"cut short", codeBlockFile({"FB002", {stl("U E 2.0"), stl("BE")}}).substr(0, 40),
         "The file cannot be read or is damaged."},
        {"a wrong check word", wrongCheckWord, "The check word of FB002 is wrong."},
    };
    write({"OB001", {stl("U E 9.0"), stl("BE")}});
    write({"FB001", {stl("U E 1.0"), stl("BE")}});
    write({"FB003", {stl("U E 3.0"), stl("BE")}});
    write({"SB001", {stl("U E 4.0"), stl("BE")}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeProjectFile("FB002.BIN", c.file);
        const std::vector<CrossRefItem> items = collect(kXrefAllOperands);
        EXPECT_EQ(blocks(items), (std::vector<uint16_t>{0x8001, 0x4001, 0x4003, 0x1001}));
        EXPECT_NE(drawn().find(c.message), std::string::npos) << drawn();
    }
    {
        SCOPED_TRACE("66 segments are no fault");
        segments.erase(segments.begin() + 66);
        writeProjectFile("FB002.BIN", codeBlockFile({"FB002", segments}));
        const std::vector<CrossRefItem> items = collect(kXrefAllOperands);
        EXPECT_EQ(blocks(items), (std::vector<uint16_t>{0x8001, 0x4001, 0x4002, 0x4003, 0x1001}));
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items[2].classAndSegment & 0xFF, 66);
    }
}

TEST_F(CrossRefScan, AFailedWriteOfTheWorkFileGives319WithItsName) {
    write({"OB001", {stl("U E 1.0"), stl("BE")}});
    write({"PB001", {stl("U E 2.0"), stl("BE")}});
    const struct {
        uint16_t flags;
        const char* message;
    } cases[] = {
        {0, "The file cannot be written. QULIK31.TMP"},
        {kCrossRefCollect, "The file cannot be written. QULI.TMP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        request.requestFlags = c.flags;
        plat::failFileWriteAt(1);
        collect(kXrefAllOperands, false);
        plat::failFileWriteAt(0);
        EXPECT_NE(drawn().find(c.message), std::string::npos) << drawn();
    }
}

TEST_F(CrossRefScan, WithoutMemoryForTheItemsNothingIsCollected) {
    write({"OB001", {stl("U E 1.0"), stl("BE")}});
    plat::failAllocationAt(1);
    EXPECT_TRUE(collect(kXrefAllOperands, false).empty());
    EXPECT_EQ(lastMessageNumber(), 900);
}

// The collection reads every block into a context of its own: the block
// in the caller's context, its name, the allocation table (also while the
// option "allocation table" is closed, when a block read empties the
// table of the context it reads into) and whether the block was changed
// stay as they were.
TEST_F(CrossRefScan, TheCallersBlockNameTableAndModifiedFlagStay) {
    write({"PB001", {stl("U E 1.0"), stl("U E 2.0"), stl("BE")}});
    write({"PB002", {stl("U E 5.0"), stl("BE")}});
    std::string wrongCheckWord = codeBlockFile({"PB003", {stl("U E 3.0"), stl("BE")}});
    wrongCheckWord.back() ^= 0x01;
    writeProjectFile("PB003.BIN", wrongCheckWord);
    for (uint16_t open : {1, 0}) {
        for (bool modified : {true, false}) {
            SCOPED_TRACE(std::string("table option ") + (open ? "open" : "closed") +
                         (modified ? ", block changed" : ", block unchanged"));
            session().allocationTableOpen = open;
            nameBlock("PB001");
            ASSERT_EQ(transferBlockFile(kTransferBlock | kTransferQuiet, context(), session(), "PB001"), 1);
            uint16_t position = 0;
            ASSERT_EQ(insertAllocationEntry(Statement{0x0420, bit(1, 0)}, "START", context(), position, 0), 1);
            if (modified)
                markBlockModified();
            else
                clearBlockModified();
            const std::vector<Statement> image(context().image, context().image + kImageUnits);
            const int16_t statements = context().statementCount;
            const uint16_t blockFlag = g_blockModified;

            const std::vector<CrossRefItem> items = collect(kXrefAllOperands);
            EXPECT_EQ(blocks(items), (std::vector<uint16_t>{0x2001, 0x2002}));
            EXPECT_STREQ(session().lastBlockName, "PB001");
            EXPECT_EQ(context().statementCount, statements);
            EXPECT_TRUE(std::equal(image.begin(), image.end(), context().image,
                                   [](const Statement& a, const Statement& b) {
                                       return a.code == b.code && a.operand == b.operand;
                                   }));
            EXPECT_EQ(g_blockModified, blockFlag);
            ASSERT_EQ(findOperandEntry(Statement{0x0420, bit(1, 0)}, context(), position, 0), 1);
            EXPECT_STREQ(context().workArea[position], "START");
            clearAllocationTable(context());
        }
    }
}

}  // namespace
