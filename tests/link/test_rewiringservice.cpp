// The rewiring of operands on the real cross-reference service: the
// requests as the rewiring sends them (open, collect, reload, end) over
// the blocks of a fixture project and the work file QULI.TMP, and the
// sections, the test and the execution of the rewiring on its items.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "alloclistfile.h"
#include "blockfiles.h"
#include "crossrefproject.h"
#include "keyfeeder.h"
#include "lang/alloctable.h"
#include "lang/editortables.h"
#include "lang/lang.h"
#include "link/link.h"
#include "link/rewiring.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "print/crossref.h"
#include "programkind.h"
#include "shell/blockfile.h"
#include "shell/paths.h"
#include "shell/sharedstate.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using namespace rewire;
using namespace testing_support;

// Area and size bits of the items and slot words.
constexpr uint16_t kE = 0x20, kEB = 0x24, kEW = 0x28, kA = 0x30, kM = 0x40, kMB = 0x44, kMW = 0x48;
// Operand words: the byte part times 32 plus the bit.
constexpr uint16_t bit(int byte, int b) { return static_cast<uint16_t>(byte * 32 + b); }
constexpr uint16_t OB1 = 0x8001, PB1 = 0x2001, FB2 = 0x4002;
// The first statement of a standard block without parameters.
constexpr uint16_t kFirstUnit = 7;

class RewiringService : public BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        applyOperandTables(kSt);
        session().allocationTableOpen = 1;
        state.request.context = &context();
        state.request.session = &session();
    }
    void TearDown() override {
        plat::failAllocationAt(0);
        plat::failFileWriteAt(0);
        if (state.request.workFile >= 0) closeCrossReferences(state);
        BlockFileFixture::TearDown();
    }
    void write(const std::string& name, const std::vector<const char*>& texts) {
        std::vector<Statement> statements;
        for (const char* text : texts) statements.push_back(stl(text));
        statements.push_back(stl("BE"));
        writeProjectFile(name + ".BIN", codeBlockFile({name, statements}));
    }
    std::string workFile() const { return programFile(kRewiringWorkFile); }
    std::vector<CrossRefItem> fileItems() const {
        std::vector<CrossRefItem> items;
        const std::string bytes = readFile(workFile());
        for (size_t at = 0; at + kCrossRefItemBytes <= bytes.size(); at += kCrossRefItemBytes)
            items.push_back(decodeCrossRefItem(reinterpret_cast<const uint8_t*>(bytes.data()) + at));
        return items;
    }
    // Area and operand of items.
    using Operand = std::pair<uint16_t, uint16_t>;
    static std::vector<Operand> operands(const CrossRefItem* from, const CrossRefItem* to) {
        std::vector<Operand> out;
        for (const CrossRefItem* i = from; i != to; ++i) out.emplace_back(i->area, i->operand);
        return out;
    }
    // The item range of the last collection.
    std::pair<int, int> range() const {
        if (state.links.empty()) return {-1, -1};
        return {state.links.back().first, state.links.back().end};
    }
    std::vector<Operand> windowOperands() const {
        const CrossRefItem* first = state.request.windowStorage + 1;
        return operands(first, first + state.request.windowItems);
    }
    // Collects the uses of a bit (or of the bits of a byte or word, by the
    // size bits of the area) as the rewiring collects a slot.
    uint16_t collect(uint16_t area, uint16_t operand) {
        Slot slot;
        slot.word = area;
        slot.operand = operand;
        const int kind = (area & 0xF0) == 0x20 ? 7 : (area & 0xF0) == 0x30 ? 0 : 17;
        return collectSlot(state, slot, kind);
    }

    ProgramKind kind_{kSt};
    RewiringState state;
};

TEST_F(RewiringService, OpenCreatesTheWorkFileInTheRewiringsWindowAndTheEndLeavesItToTheRewiring) {
    write("OB001", {"U E 1.0"});
    ASSERT_NE(openCrossReferences(state), 0);
    EXPECT_TRUE(plat::fileExists(workFile()));
    EXPECT_TRUE(fileItems().empty()) << "opening collects nothing";
    EXPECT_EQ(readFile(workFile()), "");
    EXPECT_EQ(state.request.windowStorage, state.itemWindow.data()) << "the rewiring's window is used as it is";
    EXPECT_EQ(state.request.capacity, kOccurrenceCapacity);
    EXPECT_FALSE(state.request.ownsWindow);

    CrossRefRequest& r = state.request;
    r.requestFlags = 0;
    r.operandKind = kCrossRefFinished;
    EXPECT_EQ(showCrossReferenceForRewiring(r), 1);
    EXPECT_GE(r.workFile, 0) << "closing the file is the rewiring's";
    closeCrossReferences(state);
    EXPECT_FALSE(plat::fileExists(workFile()));
}

TEST_F(RewiringService, WithoutAWorkFileShowAndReloadGive0AndTheEndGives1) {
    const struct {
        const char* what;
        uint16_t flags, kind;
        uint16_t result;
    } cases[] = {
        {"show", kCrossRefShow, 7, 0},
        {"reload", kCrossRefReload, 7, 0},
        {"the end", 0, kCrossRefFinished, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CrossRefRequest r;
        r.context = &context();
        r.session = &session();
        r.requestFlags = c.flags;
        r.operandKind = c.kind;
        EXPECT_EQ(showCrossReferenceForRewiring(r), c.result);
        EXPECT_EQ(r.workFile, -1);
        EXPECT_FALSE(plat::fileExists(workFile()));
    }
}

TEST_F(RewiringService, AWorkFileThatCannotBeCreatedGives313) {
    std::filesystem::create_directory(workFile());
    console.clearLogs();
    EXPECT_EQ(openCrossReferences(state), 0);
    EXPECT_EQ(state.request.workFile, -1);
    EXPECT_NE(drawnLines(console).find("QULI.TMP cannot be created or written."), std::string::npos);
    std::filesystem::remove(workFile());
}

// A request without a window gets one of its own, halved when memory is
// short, and gives it back at the end.
TEST_F(RewiringService, WithoutAWindowTheServiceAllocatesOne) {
    for (int failing : {0, 1}) {
        SCOPED_TRACE(failing);
        CrossRefRequest r;
        r.context = &context();
        r.session = &session();
        r.operandKind = kCrossRefOpenOnly;
        plat::failAllocationAt(failing);
        ASSERT_EQ(showCrossReferenceForRewiring(r), 1);
        plat::failAllocationAt(0);
        EXPECT_TRUE(r.ownsWindow);
        EXPECT_EQ(r.capacity, failing == 0 ? 5459 : 2729);
        EXPECT_EQ(r.windowBytes, (r.capacity + 1u) * kCrossRefItemBytes);
        r.operandKind = kCrossRefFinished;
        EXPECT_EQ(showCrossReferenceForRewiring(r), 1);
        EXPECT_EQ(r.windowStorage, nullptr);
        EXPECT_FALSE(r.ownsWindow);
        plat::fileClose(r.workFile);
        plat::fileDelete(workFile());
    }
}

// Collecting a bit appends its uses and those of the byte and the word
// over it, block by block; a byte's size bits collect its eight bits.
TEST_F(RewiringService, CollectingABitAppendsItsUsesAndThoseOfTheByteAndWordOverIt) {
    write("OB001", {"U M 10.3", "L MB 10.0", "L MW 10.0", "U M 10.4", "L MB 10.8", "L MW 9.16"});
    write("PB001", {"S M 10.3"});
    ASSERT_NE(openCrossReferences(state), 0);

    ASSERT_EQ(collect(kM, bit(10, 3)), 1);
    const std::vector<Operand> first = {{kM, bit(10, 3)}, {kMB, bit(10, 0)}, {kMW, bit(10, 0)}, {kM, bit(10, 3)}};
    const std::vector<CrossRefItem> items = fileItems();
    EXPECT_EQ(operands(items.data(), items.data() + items.size()), first);
    EXPECT_EQ(range(), std::make_pair(0, 4));
    EXPECT_EQ(state.request.count, 1u) << "one bit";
    EXPECT_EQ(windowOperands(), first) << "the window holds the collection";
    EXPECT_EQ(state.request.windowFirst, 0);

    ASSERT_EQ(collect(kM, bit(10, 4)), 1);
    EXPECT_EQ(range(), std::make_pair(4, 7));
    EXPECT_EQ(windowOperands(), (std::vector<Operand>{{kM, bit(10, 4)}, {kMB, bit(10, 0)}, {kMW, bit(10, 0)}}));
    EXPECT_EQ(state.request.windowFirst, 4);

    ASSERT_EQ(collect(kMB, bit(10, 0)), 1);
    EXPECT_EQ(state.request.count, 8u) << "the bits of a byte";
    EXPECT_EQ(windowOperands(), (std::vector<Operand>{{kM, bit(10, 3)}, {kM, bit(10, 4)}, {kMB, bit(10, 0)},
                                                       {kMW, bit(10, 0)}, {kM, bit(10, 3)}}));
    EXPECT_EQ(fileItems().size(), 12u);

    // Nothing for a bit that no block uses: an empty range.
    ASSERT_EQ(collect(kM, bit(20, 0)), 1);
    EXPECT_EQ(range(), std::make_pair(12, 12));
    EXPECT_EQ(state.request.windowItems, 0);
}

TEST_F(RewiringService, AReloadOverAllItemsHoldsEveryCollectedOperand) {
    write("OB001", {"U M 10.3", "L MB 10.0", "U E 1.0", "= A 4.0"});
    write("FB002", {"U E 1.0", "L EW 1.0"});
    ASSERT_NE(openCrossReferences(state), 0);
    ASSERT_EQ(collect(kM, bit(10, 3)), 1);
    ASSERT_EQ(collect(kE, bit(1, 0)), 1);
    ASSERT_EQ(collect(kA, bit(4, 0)), 1);
    ASSERT_NE(reloadAllItems(state), 0);
    EXPECT_EQ(state.request.windowFirst, 0);
    EXPECT_EQ(windowOperands(), (std::vector<Operand>{{kM, bit(10, 3)}, {kMB, bit(10, 0)}, {kE, bit(1, 0)},
                                                       {kE, bit(1, 0)}, {kEW, bit(1, 0)}, {kA, bit(4, 0)}}));
    const CrossRefItem* window = state.request.windowStorage + 1;
    EXPECT_EQ(window[3].block, FB2);
    EXPECT_EQ(window[3].statement, kFirstUnit);
    EXPECT_EQ(state.request.windowStorage[0].area, 0xFFFF) << "the previous-item slot starts a new operand";
}

// The rewiring marks its items in the window (error, claims); the next
// request writes the window back where it was read from, the service's
// usage bits and block marks beside the marks.
TEST_F(RewiringService, AChangedWindowGoesBackKeepingTheRewiringsMarks) {
    write("OB001", {"U M 10.3", "L MB 10.0", "L MW 10.0", "U M 10.4"});
    ASSERT_NE(openCrossReferences(state), 0);
    ASSERT_EQ(collect(kM, bit(10, 3)), 1);
    ASSERT_EQ(collect(kM, bit(10, 4)), 1);
    ASSERT_EQ(state.request.windowFirst, 3);
    CrossRefItem* window = state.request.windowStorage + 1;
    const uint16_t marks[] = {kItemError, kItemSkip, kItemClaimed};
    for (int i = 0; i < 3; ++i) window[i].usage |= marks[i];
    state.request.requestFlags |= kCrossRefWindowChanged;

    ASSERT_EQ(collect(kMB, bit(10, 0)), 1);
    const std::vector<CrossRefItem> items = fileItems();
    ASSERT_GE(items.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[static_cast<size_t>(i)].usage & 0x3040, 0) << "the first collection was not in the window";
        EXPECT_EQ(items[static_cast<size_t>(3 + i)].usage & 0x3040, marks[i]);
        EXPECT_NE(items[static_cast<size_t>(3 + i)].usage & kUsageBits, 0);
    }
    EXPECT_EQ(items[6].usage & 0x3040, 0) << "a new collection carries no marks";
}

// F5 of the rewiring: a window at column 60, row 2, 16 wide, with the
// characters 26 to 41 of the table's lines and the caller's title in its
// top line; the uses of a marked block (0x0010) and those the rewiring
// marked in error (0x0020) stand in the highlight colour.
TEST_F(RewiringService, ShowListsTheUsesOfTheRangeInANarrowWindow) {
    write("OB001", {"U E 1.0", "U E 1.0"});
    write("FB002", {"U E 1.0"});
    write("PB001", {"U E 1.0"});
    ASSERT_NE(openCrossReferences(state), 0);
    ASSERT_EQ(collect(kE, bit(1, 0)), 1);
    ASSERT_EQ(range(), std::make_pair(0, 4));
    CrossRefRequest& r = state.request;
    CrossRefItem* window = r.windowStorage + 1;
    ASSERT_EQ(window[2].block, FB2);
    ASSERT_EQ(window[3].block, PB1);
    window[3].usage |= kItemError;
    r.requestFlags = kCrossRefWindowChanged;
    // OB001 approved: its uses carry the mark '+'.
    window[0].usage |= 0x0200;
    window[1].usage |= 0x0200;

    std::string title = "E  1.00";
    title.resize(16, ' ');
    r.lineBuffer = title.data();
    r.requestFlags |= kCrossRefShow | kCrossRefHighlightMarked | kCrossRefHighlightError;
    r.rangeStart = 0;
    r.rangeEnd = 4;
    waitScreens.clear();
    // The colours of the window's rows while it waits.
    std::vector<uint8_t> colours;
    feedKeys({testing_support::keys::kEsc}, [&](int) {
        for (int16_t row = 2; row < 10; ++row) colours.push_back(console.cellAt(61, row).attr);
    });
    EXPECT_EQ(showCrossReferenceForRewiring(r), 1);
    EXPECT_TRUE(allKeysTaken());
    r.lineBuffer = nullptr;
    r.requestFlags = 0;
    ASSERT_EQ(waitScreens.size(), 1u);

    const auto cp850 = [](std::string text) {
        const std::pair<const char*, char> box[] = {{"\u250C", '\xDA'}, {"\u2510", '\xBF'}, {"\u2514", '\xC0'},
                                                    {"\u2518", '\xD9'}, {"\u2500", '\xC4'}, {"\u2502", '\xB3'},
                                                    {"\u252C", '\xC2'}, {"\u2534", '\xC1'}, {"\u251C", '\xC3'},
                                                    {"\u2524", '\xB4'}, {"\u253C", '\xC5'}};
        for (const auto& [utf8, byte] : box)
            for (size_t at = text.find(utf8); at != std::string::npos; at = text.find(utf8))
                text.replace(at, std::strlen(utf8), 1, byte);
        return text;
    };
    const std::vector<std::string> expected = {
        cp850("┌───E  1.00────┐"), cp850("│ Block │ SEG  │"), cp850("├───────┼──────┤"),
        cp850("│ OB001+│    - │"), cp850("│       │    - │"), cp850("│ FB002 │    - │"),
        cp850("│ PB001 │    - │"), cp850("└───────┴──────┘"),
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const int row = 2 + static_cast<int>(i);
        EXPECT_EQ(testing_support::screenRow(waitScreens[0], row).substr(60, 16), expected[i]);
        EXPECT_EQ(testing_support::screenRow(waitScreens[0], row).substr(76).find_first_not_of(' '),
                  std::string::npos);
    }
    // The highlight: the uses in the marked block and the use in error.
    ASSERT_EQ(colours.size(), 8u);
    const uint8_t plain = colours[1];  // the title line
    EXPECT_EQ(colours[3], colours[4]);
    EXPECT_NE(colours[3], plain);
    EXPECT_EQ(colours[5], plain);
    EXPECT_EQ(colours[6], colours[3]);
}

// The rewiring's block, its name and its allocation table stay as they
// are while its uses are collected, also with the option "allocation
// table" closed.
TEST_F(RewiringService, TheRewiringsContextKeepsItsBlockAndTable) {
    write("OB001", {"U E 1.0"});
    write("PB001", {"U E 2.0", "U E 3.0"});
    for (uint16_t open : {1, 0}) {
        SCOPED_TRACE(open);
        session().allocationTableOpen = open;
        nameBlock("PB001");
        ASSERT_EQ(transferBlockFile(kTransferBlock | kTransferQuiet, context(), session(), "PB001"), 1);
        uint16_t position = 0;
        ASSERT_EQ(insertAllocationEntry(Statement{0x0420, bit(1, 0)}, "START", context(), position, 0), 1);
        const int16_t statements = context().statementCount;
        const Statement second = context().image[kFirstUnit + 1];

        RewiringState fresh;
        fresh.request.context = &context();
        fresh.request.session = &session();
        std::swap(state, fresh);
        ASSERT_NE(openCrossReferences(state), 0);
        ASSERT_EQ(collect(kE, bit(1, 0)), 1);
        EXPECT_EQ(range(), std::make_pair(0, 1));
        closeCrossReferences(state);

        EXPECT_STREQ(session().lastBlockName, "PB001");
        EXPECT_EQ(context().statementCount, statements);
        EXPECT_EQ(context().image[kFirstUnit + 1].operand, second.operand);
        ASSERT_EQ(findOperandEntry(Statement{0x0420, bit(1, 0)}, context(), position, 0), 1);
        EXPECT_STREQ(context().workArea[position], "START");
        clearAllocationTable(context());
    }
}

// --- The rewiring's sections, test and execution on the real service ---

class RewiringOnService : public RewiringService {
protected:
    void SetUp() override {
        RewiringService::SetUp();
        // The uses: E 1.0 in OB001 and FB002, the byte EB 1 and the word EW 1
        // over it, A 4.0 and E 2.0.
        write("OB001", {"U E 1.0", "L EB 1.0"});
        write("PB001", {"L EW 1.0", "= A 4.0", "U E 2.0"});
        write("FB002", {"U E 1.0"});
        writeProjectFile("PROJ.ZWL", allocationListFile(kSt, {}, {}, {}).bytes());
        ASSERT_EQ(loadList(), 1);
        tag(bit(1, 0), "START", "start button");
        tag(bit(2, 0), "STOP", "");
        ASSERT_EQ(transferBlockFile(kTransferSave | kTransferAllocationList | kTransferQuiet, context(), session(),
                                    "PROJ"),
                  1);
        clearAllocationTableModified();
    }
    uint16_t loadList() {
        clearAllocationTable(context());
        return transferBlockFile(kTransferAllocationList | kTransferQuiet, context(), session(), "PROJ");
    }
    void tag(uint16_t operand, const char* tagText, const char* longText) {
        uint16_t position = 0;
        ASSERT_EQ(insertAllocationEntry(Statement{0x0420, operand}, tagText, context(), position, 0), 1);
        if (longText[0] != '\0') {
            char text[kLongTextRecordSize] = {};
            std::strncpy(text, longText, kLongTextMaxLength);
            ASSERT_EQ(writeLongText(context(), text, position), 1);
        }
    }
    std::string tagOf(uint16_t area, uint16_t operand) {
        uint16_t position = 0;
        if (findOperandEntry(Statement{static_cast<uint16_t>(0x0400 | area), operand}, context(), position, 0) != 1)
            return {};
        return context().workArea[position];
    }
    int typeOperand(int row, uint16_t area, uint16_t operand) {
        Slot& s = state.uwUmvTab[row].slot[0];
        s.word = area;
        s.operand = operand;
        s.link = 0;
        recomputeSection(state, row);
        return fillSection(state, row);
    }
    void typeTarget(int row, uint16_t area, uint16_t operand) {
        Slot& s = state.uwUmvTab[row].slot[1];
        s.word = area;
        s.operand = operand;
        s.link = 0;
        recomputeSection(state, row);
        applySectionTarget(state, state.sectionHead, 1);
    }
    // The statements (code, operand) of a block file as saved.
    std::vector<std::pair<uint16_t, uint16_t>> statements(const char* name, size_t n) {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        const std::string bytes = readProjectFile(std::string(name) + ".BIN");
        for (size_t i = 0; i < n; ++i) {
            const size_t at = 32 + 4 * (kFirstUnit + i);
            out.emplace_back(wordAt(bytes, at), wordAt(bytes, at + 2));
        }
        return out;
    }
    static std::pair<uint16_t, uint16_t> st(const char* text) {
        const Statement s = stl(text);
        return {s.code, s.operand};
    }
};

TEST_F(RewiringOnService, ATypedOperandFillsItsSectionFromTheUsesInTheBlocks) {
    ASSERT_NE(openCrossReferences(state), 0);
    ASSERT_EQ(typeOperand(1, kA, bit(4, 0)), 1);
    moveRewiringEntries(2, 1, 1, state);
    state.uwUmvTab[1] = Entry{};
    ASSERT_EQ(typeOperand(1, kE, bit(1, 0)), 1);

    const auto& t = state.uwUmvTab;
    EXPECT_EQ(t[1].slot[0].word, kE | kSlotUsed);
    EXPECT_EQ(t[1].sectionLength, 3);
    EXPECT_EQ(t[2].slot[0].word, kEB | kSlotDerived | kSlotUsed);
    EXPECT_EQ(t[2].slot[0].operand, bit(1, 0));
    EXPECT_EQ(t[3].slot[0].word, kEW | kSlotDerived | kSlotUsed);
    EXPECT_EQ(t[3].slot[0].operand, bit(1, 0));
    EXPECT_EQ(t[4].slot[0].word & 0xFC, kA) << "the later section moved down";

    typeTarget(1, kE, bit(2, 0));
    EXPECT_EQ(t[2].slot[1].word & 0xFC, kEB);
    EXPECT_EQ(t[2].slot[1].operand, bit(2, 0));
    EXPECT_EQ(t[3].slot[1].word & 0xFC, kEW);
    EXPECT_EQ(t[3].slot[1].operand, bit(2, 0));

    // The claims went back into the work file with the reload.
    ASSERT_NE(reloadAllItems(state), 0);
    const std::vector<CrossRefItem> items = fileItems();
    ASSERT_EQ(items.size(), 5u) << "A 4.0 once, E 1.0 twice, EB 1 and EW 1";
    for (const CrossRefItem& item : items) {
        EXPECT_EQ(item.usage & kItemClaimField, kItemClaimed);
        EXPECT_NE(item.usage & kUsageBits, 0);
    }

    EXPECT_EQ(typeOperand(5, kM, bit(9, 1)), 0);
    EXPECT_EQ(state.lastMessage, "Address not deployed");
}

// E 1.0 to E 3.0 in all blocks, tested and carried out; the tag moves.
// With the option "allocation table" closed as well.
TEST_F(RewiringOnService, AllBlocksRewritesEveryUseAndMovesTheTag) {
    for (uint16_t open : {1, 0}) {
        SCOPED_TRACE(open);
        session().allocationTableOpen = open;
        ASSERT_EQ(loadList(), 1);
        RewiringState fresh;
        fresh.request.context = &context();
        fresh.request.session = &session();
        std::swap(state, fresh);
        const std::string ob1 = readProjectFile("OB001.BIN");
        const std::string pb1 = readProjectFile("PB001.BIN");
        const std::string fb2 = readProjectFile("FB002.BIN");

        ASSERT_NE(openCrossReferences(state), 0);
        ASSERT_EQ(typeOperand(1, kE, bit(1, 0)), 1);
        typeTarget(1, kE, bit(3, 0));
        ASSERT_EQ(rewiringTest(state), 1);
        EXPECT_EQ(state.lastMessage, "Test executed.  Correct");
        state.mode = 'A';
        ASSERT_EQ(rewiringExecute(state), 1) << state.lastMessage;
        EXPECT_EQ(state.lastMessage, "Rewiring carried out. Please check all modified blocks.");
        closeCrossReferences(state);

        EXPECT_EQ(statements("OB001", 2), (std::vector<std::pair<uint16_t, uint16_t>>{st("U E 3.0"), st("L EB 3.0")}));
        EXPECT_EQ(statements("PB001", 3),
                  (std::vector<std::pair<uint16_t, uint16_t>>{st("L EW 3.0"), st("= A 4.0"), st("U E 2.0")}));
        EXPECT_EQ(statements("FB002", 1)[0], st("U E 3.0"));
        ASSERT_EQ(loadList(), 1);
        EXPECT_EQ(tagOf(kE, bit(3, 0)), "START") << "the list was saved with the tag moved";
        EXPECT_EQ(tagOf(kE, bit(1, 0)), "");
        EXPECT_EQ(tagOf(kE, bit(2, 0)), "STOP");

        // Back for the next round.
        writeProjectFile("OB001.BIN", ob1);
        writeProjectFile("PB001.BIN", pb1);
        writeProjectFile("FB002.BIN", fb2);
        clearAllocationTable(context());
        tag(bit(1, 0), "START", "start button");
        tag(bit(2, 0), "STOP", "");
        ASSERT_EQ(transferBlockFile(kTransferSave | kTransferAllocationList | kTransferQuiet, context(), session(),
                                    "PROJ"),
                  1);
    }
}

// A statement that takes its operand address from a flag word is a use of
// that word: rewiring the bits under it moves the pointer word and keeps
// the statement's own area.
TEST_F(RewiringOnService, AnIndirectUseMovesItsPointerWord) {
    std::vector<Statement> body{stl("U M 10.3"), indirect("U E 0.0", bit(10, 0)), stl("BE")};
    writeProjectFile("OB001.BIN", codeBlockFile({"OB001", body}));
    ASSERT_NE(openCrossReferences(state), 0);
    ASSERT_EQ(typeOperand(1, kM, bit(10, 3)), 1);
    typeTarget(1, kM, bit(20, 3));
    ASSERT_EQ(rewiringTest(state), 1) << state.lastMessage;
    state.mode = 'A';
    ASSERT_EQ(rewiringExecute(state), 1) << state.lastMessage;
    EXPECT_EQ(state.lastMessage, "Rewiring carried out. Please check all modified blocks.");
    closeCrossReferences(state);

    const Statement moved = indirect("U E 0.0", bit(20, 0));
    EXPECT_EQ(statements("OB001", 2),
              (std::vector<std::pair<uint16_t, uint16_t>>{st("U M 20.3"), {moved.code, moved.operand}}));
}

// The editor on the screen: E 1.0 typed with its target E 3.0, tested, all
// blocks chosen and carried out, Esc and Yes.
TEST_F(RewiringOnService, TheEditorTypesTestsAndCarriesOutATable) {
    using namespace keys;
    const auto fkey = [](int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); };
    const plat::InputEvent tab = keyEvent(9, 15);
    feedKeys(typed("E1.0") + std::vector<plat::InputEvent>{kEnter, tab} + typed("E3.0") +
             std::vector<plat::InputEvent>{kEnter, fkey(6), fkey(3), fkey(10), kEsc, kEnter});
    EditorTables tables;
    EXPECT_EQ(rewireOperands(tables, context(), session()), 0);
    EXPECT_TRUE(allKeysTaken());
    const auto shown = [this](const std::string& text) {
        for (const std::string& screen : waitScreens)
            if (screen.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(shown("Test executed.  Correct"));
    EXPECT_TRUE(shown("Rewiring carried out. Please check all modified blocks."));
    EXPECT_EQ(statements("OB001", 2)[0], st("U E 3.0"));
    EXPECT_EQ(statements("PB001", 1)[0], st("L EW 3.0"));
    EXPECT_FALSE(plat::fileExists(workFile()));
}

}  // namespace
