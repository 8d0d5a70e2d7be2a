// The rewiring of operands: the table with its sections and offset rule,
// the requests to the cross-reference service, the test and the execution
// on the files of a project.
#include <gtest/gtest.h>

#include <cstring>

#include "blockfiles.h"
#include "crossrefdouble.h"
#include "keyfeeder.h"
#include "programkind.h"
#include "alloclistfile.h"
#include "lang/alloctable.h"
#include "lang/editortables.h"
#include "link/link.h"
#include "link/rewiring.h"
#include "shell/blockfile.h"
#include "platform/files.h"
#include "shell/mainloop.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/ui.h"

using namespace rewire;
using testing_support::CrossRefDouble;
using testing_support::keyEvent;
using testing_support::use;

namespace {

// Area and size bits of the slot words and items.
constexpr uint16_t kE = 0x20, kEB = 0x24, kEW = 0x28, kA = 0x30, kM = 0x40, kMB = 0x44;
// Operand words: byte part * 32 + bit.
constexpr uint16_t bit(int byte, int b) { return static_cast<uint16_t>(byte * 32 + b); }
constexpr uint16_t OB1 = 0x8001, PB1 = 0x2001, FB2 = 0x4002;

void setSlot(Slot& s, uint16_t area, uint16_t operand) {
    s.word = area;
    s.operand = operand;
    s.link = 0;
}

// --- The offset rule ---

TEST(RewiringOffsetRule, EntriesOfASectionTakeTheirTargetsAtTheHeadsOffset) {
    struct Case {
        const char* what;
        uint16_t head, entry, target;
        bool ok;
        uint16_t expected;
    } cases[] = {
        {"the head itself", bit(1, 0), bit(1, 0), bit(2, 0), true, bit(2, 0)},
        {"the byte over the head", bit(1, 0), bit(1, 0) & 0xFFE0, bit(2, 0), true, bit(2, 0)},
        {"the word over the head, one byte lower", bit(1, 0), bit(0, 0), bit(2, 0), true, bit(1, 0)},
        {"a bit further in the byte", bit(1, 2), bit(1, 2), bit(7, 5), true, bit(7, 5)},
        {"a byte entry below a head bit that is above the target bit", bit(1, 5), bit(1, 0),
         bit(2, 1), false, 0xFFFF},
        {"a bit number past 31", bit(1, 0), bit(1, 0) | 31, bit(2, 1), false, 0xFFFF},
        {"a byte part below 0", bit(3, 0), bit(0, 0), bit(1, 0), false, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint16_t result = 0;
        EXPECT_EQ(offsetOperand(c.head, c.entry, c.target, result), c.ok);
        EXPECT_EQ(result, c.expected);
    }
}

// --- The table on a screen, with the service's double ---

class Rewiring : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        state.request.context = &context();
        state.request.session = &session();
    }
    // The operand typed into the head of a section at `row`, its uses
    // collected and its section filled.
    int typeOperand(int row, uint16_t area, uint16_t operand) {
        Entry& e = state.uwUmvTab[row];
        setSlot(e.slot[0], area, operand);
        recomputeSection(state, row);
        return fillSection(state, row);
    }
    void typeTarget(int row, int column, uint16_t area, uint16_t operand) {
        setSlot(state.uwUmvTab[row].slot[column], area, operand);
        recomputeSection(state, row);
        applySectionTarget(state, state.sectionHead, column);
    }

    RewiringState state;
};

// The uses of E 1.0 as a bit, in EB 1 and in EW 0, and of A 4.0.
std::vector<CrossRefItem> fixtureUses() {
    return {use(kE, bit(1, 0), OB1, 10, 7), use(kEB, bit(1, 0), OB1, 20, 8),
            use(kEW, bit(0, 0), PB1, 30, 7), use(kA, bit(4, 0), PB1, 10, 8)};
}

TEST_F(Rewiring, ATypedOperandFillsItsSectionFromItsUsesAndMovesLaterSectionsDown) {
    CrossRefDouble service(fixtureUses());
    ASSERT_NE(openCrossReferences(state), 0);
    // A section of A 4.0 stands in row 1; E 1.0 is typed in front of it.
    ASSERT_EQ(typeOperand(1, kA, bit(4, 0)), 1);
    moveRewiringEntries(2, 1, 1, state);
    state.uwUmvTab[1] = Entry{};
    ASSERT_EQ(typeOperand(1, kE, bit(1, 0)), 1);

    const auto& t = state.uwUmvTab;
    EXPECT_EQ(t[1].slot[0].word, kE | kSlotUsed);
    EXPECT_EQ(t[1].sectionLength, 3);
    EXPECT_EQ(t[2].slot[0].word, kEB | kSlotDerived | kSlotUsed) << "the byte, size bits kept";
    EXPECT_EQ(t[2].slot[0].operand, bit(1, 0));
    EXPECT_EQ(t[3].slot[0].word, kEW | kSlotDerived | kSlotUsed) << "the word";
    EXPECT_EQ(t[3].slot[0].operand, bit(0, 0)) << "bit part cleared";
    EXPECT_EQ(t[4].slot[0].word & 0xFC, kA) << "the later section moved down";
    EXPECT_EQ(t[4].slot[0].operand, bit(4, 0));

    // A target for the head gives every entry of the section its target.
    typeTarget(1, 1, kE, bit(2, 0));
    EXPECT_EQ(t[1].slot[1].operand, bit(2, 0));
    EXPECT_EQ(t[2].slot[1].word & 0xFC, kEB);
    EXPECT_EQ(t[2].slot[1].operand, bit(2, 0));
    EXPECT_EQ(t[3].slot[1].word & 0xFC, kEW);
    EXPECT_EQ(t[3].slot[1].operand, bit(1, 0));
    EXPECT_EQ(t[4].slot[1].word, 0) << "the next section keeps its own";
    // Target 2 follows the target the same way.
    typeTarget(1, 2, kE, bit(3, 0));
    EXPECT_EQ(t[3].slot[2].operand, bit(2, 0));
    // A blank target clears the targets of the section.
    typeTarget(1, 1, 0, kEmptyOperand);
    EXPECT_TRUE(slotEmpty(t[2].slot[1]));
    EXPECT_EQ(t[2].slot[1].operand, kEmptyOperand);

    // The protocol: the opening, then one collect per typed operand.
    ASSERT_GE(service.calls.size(), 3u);
    EXPECT_EQ(service.calls[0].kind, kCrossRefOpenOnly);
    EXPECT_EQ(service.calls[0].flags & (kCrossRefShow | kCrossRefReload), 0);
    const auto& collect = service.calls[2];
    EXPECT_EQ(collect.flags & kCrossRefCollect, kCrossRefCollect);
    EXPECT_EQ(collect.kind, 7) << "an input bit";
    EXPECT_EQ(collect.first, bit(1, 0));
    EXPECT_EQ(collect.count, 1);

    // The claims go back into the work file with the next request; item
    // word 5 keeps the service's usage bits beside them.
    ASSERT_NE(reloadAllItems(state), 0);
    const auto items = service.fileItems();
    ASSERT_EQ(items.size(), 4u);
    for (const CrossRefItem& item : items)
        EXPECT_EQ(item.usage & (kUsageBits | kItemClaimField), 0x0001 | kItemClaimed);
    EXPECT_EQ(service.calls.back().flags & kCrossRefReload, kCrossRefReload);
    EXPECT_EQ(service.calls.back().rangeStart, 0);

    closeCrossReferences(state);
    EXPECT_EQ(service.calls.back().kind, kCrossRefFinished);
    EXPECT_FALSE(plat::fileExists(service.workFilePath())) << "QULI.TMP is removed";
}

TEST_F(Rewiring, ABitLeavingItsRangeGetsItsBErrorAndNoTarget) {
    CrossRefDouble service(fixtureUses());
    ASSERT_NE(openCrossReferences(state), 0);
    ASSERT_EQ(typeOperand(1, kE, bit(1, 0)), 1);
    // Target E 0.0: the word EW 0 would go to byte -1.
    typeTarget(1, 1, kE, bit(0, 0));
    const Entry& word = state.uwUmvTab[3];
    EXPECT_EQ(word.slot[1].operand, kEmptyOperand);
    EXPECT_NE(word.errors & kErrTargetBit, 0);
    EXPECT_EQ(rewiringErrorLetters(word.errors), "B");
    closeCrossReferences(state);
}

TEST_F(Rewiring, AnOperandWithoutUsesIsNotDeployed) {
    {
        SCOPED_TRACE("the service finds no use");
        CrossRefDouble service(fixtureUses());
        ASSERT_NE(openCrossReferences(state), 0);
        EXPECT_EQ(typeOperand(1, kM, bit(9, 1)), 0);
        EXPECT_EQ(state.lastMessage, "Address not deployed");
        closeCrossReferences(state);
    }
    {
        SCOPED_TRACE("the placeholder answers 0");
        clearMessageLines();
        RewiringState fresh;
        fresh.request.context = &context();
        fresh.request.session = &session();
        openCrossReferences(fresh);
        setSlot(fresh.uwUmvTab[1].slot[0], kE, bit(1, 0));
        EXPECT_EQ(fillSection(fresh, 1), 0);
        EXPECT_EQ(fresh.lastMessage, "Address not deployed");
        closeCrossReferences(fresh);
    }
}

TEST_F(Rewiring, TypedOperandsAreTestedAgainstTheSameColumnOfTheOtherEntries) {
    // Row 1: E 1.0 to E 2.0 with its byte EB 1 in row 2; row 3 is typed.
    setSlot(state.uwUmvTab[1].slot[0], kE, bit(1, 0));
    setSlot(state.uwUmvTab[1].slot[1], kE, bit(2, 0));
    setSlot(state.uwUmvTab[2].slot[0], kEB | kSlotDerived, bit(1, 0));
    setSlot(state.uwUmvTab[2].slot[1], kEB | kSlotDerived, bit(2, 0));
    setSlot(state.uwUmvTab[3].slot[0], kE, bit(5, 0));
    constexpr const char* kUsed = "adress has already related adress, which is already used.";
    struct Case {
        const char* what;
        int column;
        uint16_t area, operand;
        const char* refusal;
    } cases[] = {
        {"a second operand E 1.0", 0, kE, bit(1, 0), kUsed},
        {"another bit of the byte that a section holds", 0, kE, bit(1, 3), kUsed},
        {"a second target E 2.0", 1, kE, bit(2, 0), kUsed},
        {"the target equal to the operand", 1, kE, bit(5, 0), "Same addresses"},
        {"the swap: E 2.0 as operand", 0, kE, bit(2, 0), nullptr},
        {"the swap: E 1.0 as target", 1, kE, bit(1, 0), nullptr},
        {"another area", 0, kM, bit(1, 0), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* got = checkTypedOperand(state, 3, c.column, c.area, c.operand);
        if (c.refusal == nullptr)
            EXPECT_EQ(got, nullptr) << got;
        else
            EXPECT_STREQ(got, c.refusal);
    }
}

TEST_F(Rewiring, AnIndexOrMoveOutOfRangeSetsTheLatch) {
    struct Case {
        const char* what;
        std::function<void(RewiringState&)> act;
    } cases[] = {
        {"entry 101", [](RewiringState& s) { rewiringEntry(101, s); }},
        {"entry 0", [](RewiringState& s) { rewiringEntry(0, s); }},
        {"a move to 0", [](RewiringState& s) { moveRewiringEntries(0, 1, 1, s); }},
        {"a move past 100", [](RewiringState& s) { moveRewiringEntries(90, 1, 20, s); }},
        {"a count of 0", [](RewiringState& s) { moveRewiringEntries(1, 2, 0, s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RewiringState s;
        s.uwUmvTab[1].slot[0].word = kE;
        feedKeys({testing_support::keys::kEnter});
        c.act(s);
        EXPECT_TRUE(s.latch);
        EXPECT_EQ(s.lastMessage, "Rewiring too complex : ");
        // Latched, every access gives the scratch entry.
        EXPECT_EQ(&rewiringEntry(1, s), &s.scratch);
    }
    RewiringState s;
    EXPECT_EQ(&rewiringEntry(100, s), &s.uwUmvTab[100]);
    moveRewiringEntries(2, 1, 99, s);
    EXPECT_FALSE(s.latch);
}

TEST_F(Rewiring, AnEmptyEntryInFrontOfAHeadIsRemoved) {
    setSlot(state.uwUmvTab[1].slot[0], kE, bit(1, 0));
    // Row 2 empty, row 3 a head.
    setSlot(state.uwUmvTab[3].slot[0], kM, bit(2, 0));
    recomputeSection(state, 3);
    EXPECT_EQ(state.uwUmvTab[2].slot[0].operand, bit(2, 0));
    EXPECT_EQ(state.sectionHead, 2);
    EXPECT_EQ(state.uwUmvTab[3].slot[0].word, 0);
    EXPECT_EQ(usedRows(state), 2);
}

TEST(RewiringErrors, LettersAndFieldTextsComeInTheirOrder) {
    EXPECT_EQ(rewiringErrorLetters(0), "");
    EXPECT_EQ(rewiringErrorLetters(0x4000 | 0x0100 | 0x1000 | 0x0200 | 0x0800), "A,S,I,B,C");
    EXPECT_EQ(rewiringErrorLetters(0x0002 | 0x0001), "B,C");
    Entry e;
    e.errors = 0x5F00;
    EXPECT_EQ(rewiringFieldErrors(e, 1),
              (std::vector<std::string>{"Cross-references in 'target' are not allowed",
                                        "Input is incomplete", "Wrong bit address",
                                        "Syntax error after rewiring",
                                        "Approved or encoded blocks cannot be modified"}));
    EXPECT_TRUE(rewiringFieldErrors(e, 0).empty());
    EXPECT_TRUE(rewiringFieldErrors(e, 2).empty());
    EXPECT_STREQ(rewiringErrorText(5), "Input is incomplete");
    EXPECT_STREQ(rewiringErrorText(7), "Input is incomplete");
    EXPECT_STREQ(rewiringErrorText(1), "Cross-references in 'target 2' are not allowed");
}

TEST(RewiringBlocks, MapIndexesRunSbPbFbObTimes256) {
    struct Case {
        uint16_t id;
        int index;
    } cases[] = {{0x1000, 0}, {0x10FF, 255}, {0x2001, 257}, {0x4002, 514}, {0x8001, 769}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(blockMapIndex(c.id), c.index);
        EXPECT_EQ(blockIdOfIndex(c.index), c.id);
    }
    EXPECT_EQ(blockMapIndex(0x0805), 1024 + 5) << "a data block lies behind the code blocks";
}

}  // namespace

// --- The test and the execution on the files of a project ---

namespace {

using testing_support::blockFile;
using testing_support::kSt;
using testing_support::programImage;
using testing_support::ProgramKind;

// Statement code words: an opcode with the operand's area and size bits.
constexpr uint16_t code(uint16_t area) { return static_cast<uint16_t>(0x1000 | area); }
constexpr uint16_t kFirstUnit = 7;  // the first statement of a block without declarations

class RewiringRun : public Rewiring {
protected:
    void SetUp() override {
        Rewiring::SetUp();
        session().allocationTableOpen = 1;
        writeBlock("OB001", OB1, {{code(kE), bit(1, 0)}, {code(kEB), bit(1, 0)}});
        writeBlock("PB001", PB1, {{code(kEW), bit(0, 0)}, {code(kA), bit(4, 0)}, {code(kE), bit(2, 0)}});
        writeBlock("FB002", FB2, {{code(kE), bit(1, 0)}});
        // The list: E 1.0 "START" with a long text, E 2.0 "STOP".
        writeProjectFile("PROJ.ZWL",
                         testing_support::allocationListFile(kSt, {}, {}, {}).bytes());
        ASSERT_EQ(loadList(), 1);
        tag({code(kE), bit(1, 0)}, "START", "start button");
        tag({code(kE), bit(2, 0)}, "STOP", "");
        ASSERT_EQ(transferBlockFile(kTransferSave | kTransferAllocationList | kTransferQuiet,
                                    context(), session(), "PROJ"),
                  1);
        clearAllocationTableModified();
        before_ = files();
    }
    void TearDown() override {
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        plat::failFileWriteAt(0);
        Rewiring::TearDown();
    }

    uint16_t loadList() {
        clearAllocationTable(context());
        return transferBlockFile(kTransferAllocationList | kTransferQuiet, context(), session(), "PROJ");
    }
    void writeBlock(const char* name, uint16_t id, const std::vector<testing_support::Unit>& units) {
        writeProjectFile(std::string(name) + ".BIN", blockFile(kSt, programImage(id, {}, units)));
    }
    void tag(Statement operand, const char* tagText, const char* longText) {
        operand.code = static_cast<uint16_t>(0x0400 | (operand.code & 0xFC));
        uint16_t position = 0;
        ASSERT_EQ(insertAllocationEntry(operand, tagText, context(), position, 0), 1);
        if (longText[0] != '\0') {
            char text[kLongTextRecordSize] = {};
            std::strncpy(text, longText, kLongTextMaxLength);
            ASSERT_EQ(writeLongText(context(), text, position), 1);
        }
    }
    // The tag and long text of an operand in the table now ("" for none).
    std::pair<std::string, std::string> row(uint16_t area, uint16_t operand) {
        uint16_t position = 0;
        if (findOperandEntry(Statement{static_cast<uint16_t>(0x0400 | area), operand}, context(),
                             position, 0) != 1)
            return {};
        char text[kLongTextRecordSize] = {};
        readLongText(context(), text, position);
        return {std::string(context().workArea[position]), text};
    }
    // The statements (code, operand) of a block file as saved.
    std::vector<std::pair<uint16_t, uint16_t>> statements(const char* name, size_t n) {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        const std::string bytes = readProjectFile(std::string(name) + ".BIN");
        for (size_t i = 0; i < n; ++i) {
            const size_t at = 32 + 4 * (kFirstUnit + i);
            out.emplace_back(testing_support::wordAt(bytes, at), testing_support::wordAt(bytes, at + 2));
        }
        return out;
    }
    // E 1.0 to `target`, tested; its section holds EB 1 and EW 0.
    void enter(uint16_t target, CrossRefDouble&) {
        ASSERT_NE(openCrossReferences(state), 0);
        ASSERT_EQ(typeOperand(1, kE, bit(1, 0)), 1);
        typeTarget(1, 1, kE, target);
    }
    static std::vector<CrossRefItem> uses() {
        return {use(kE, bit(1, 0), OB1, 1, kFirstUnit), use(kEB, bit(1, 0), OB1, 1, kFirstUnit + 1),
                use(kEW, bit(0, 0), PB1, 1, kFirstUnit), use(kA, bit(4, 0), PB1, 1, kFirstUnit + 1),
                use(kE, bit(2, 0), PB1, 1, kFirstUnit + 2), use(kE, bit(1, 0), FB2, 1, kFirstUnit)};
    }
    // Every file of the project and program directories but the service's
    // work file.
    std::vector<std::pair<std::string, std::string>> files() const {
        auto all = allFiles();
        std::erase_if(all, [](const auto& f) { return f.first.ends_with("/QULI.TMP"); });
        return all;
    }
    bool noBackupLeft() { return !plat::fileExists(programFile("REWIRE.BAK")); }

    ProgramKind kind_{kSt};
    std::vector<std::pair<std::string, std::string>> before_;
};

TEST_F(RewiringRun, AllBlocksRewritesEveryUseAndMovesTheTag) {
    CrossRefDouble service(uses());
    enter(bit(3, 0), service);
    ASSERT_EQ(rewiringTest(state), 1);
    EXPECT_EQ(state.lastMessage, "Test executed.  Correct");
    state.mode = 'A';
    ASSERT_EQ(rewiringExecute(state), 1) << state.lastMessage;
    EXPECT_EQ(state.lastMessage, "Rewiring carried out. Please check all modified blocks.");
    EXPECT_EQ(statements("OB001", 2),
              (std::vector<std::pair<uint16_t, uint16_t>>{{code(kE), bit(3, 0)}, {code(kEB), bit(3, 0)}}));
    EXPECT_EQ(statements("PB001", 3),
              (std::vector<std::pair<uint16_t, uint16_t>>{
                  {code(kEW), bit(2, 0)}, {code(kA), bit(4, 0)}, {code(kE), bit(2, 0)}}));
    EXPECT_EQ(statements("FB002", 1)[0].second, bit(3, 0));
    EXPECT_EQ(row(kE, bit(3, 0)), (std::pair<std::string, std::string>{"START", "start button"}));
    EXPECT_EQ(row(kE, bit(1, 0)).first, "");
    ASSERT_EQ(loadList(), 1);
    EXPECT_EQ(row(kE, bit(3, 0)).first, "START") << "the list was saved under the project's name";
    EXPECT_NE(state.flags & kCarriedOut, 0);
    EXPECT_TRUE(noBackupLeft());
    closeCrossReferences(state);
}

TEST_F(RewiringRun, SelectionRewiresTheChosenBlocksAndLeavesTheListAlone) {
    CrossRefDouble service(uses());
    enter(bit(3, 0), service);
    ASSERT_EQ(rewiringTest(state), 1);
    state.mode = 'S';
    setBlockExcluded(state, blockMapIndex(FB2), true);
    const std::string fb2 = readProjectFile("FB002.BIN");
    const std::string list = readProjectFile("PROJ.ZWL");
    ASSERT_EQ(rewiringExecute(state), 1) << state.lastMessage;
    EXPECT_EQ(statements("OB001", 1)[0].second, bit(3, 0));
    EXPECT_EQ(readProjectFile("FB002.BIN"), fb2) << "the excluded block stays byte for byte";
    EXPECT_EQ(readProjectFile("PROJ.ZWL"), list);
    EXPECT_EQ(row(kE, bit(1, 0)).first, "START");
    closeCrossReferences(state);
}

TEST_F(RewiringRun, ASwapMovesBothTagsEachToTheOther) {
    CrossRefDouble service(uses());
    ASSERT_NE(openCrossReferences(state), 0);
    // E 1.0 to E 2.0 and E 2.0 to E 1.0, no byte or word uses involved.
    service.uses = {use(kE, bit(1, 0), OB1, 1, kFirstUnit), use(kE, bit(2, 0), PB1, 1, kFirstUnit + 2)};
    ASSERT_EQ(typeOperand(1, kE, bit(1, 0)), 1);
    typeTarget(1, 1, kE, bit(2, 0));
    ASSERT_EQ(typeOperand(2, kE, bit(2, 0)), 1);
    typeTarget(2, 1, kE, bit(1, 0));
    ASSERT_EQ(rewiringTest(state), 1);
    state.mode = 'A';
    ASSERT_EQ(rewiringExecute(state), 1) << state.lastMessage;
    EXPECT_EQ(statements("OB001", 1)[0].second, bit(2, 0));
    EXPECT_EQ(statements("PB001", 3)[2].second, bit(1, 0));
    EXPECT_EQ(row(kE, bit(2, 0)), (std::pair<std::string, std::string>{"START", "start button"}));
    EXPECT_EQ(row(kE, bit(1, 0)), (std::pair<std::string, std::string>{"STOP", ""}));
    closeCrossReferences(state);
}

TEST_F(RewiringRun, AChainMovesEachTagOnce) {
    CrossRefDouble service(uses());
    ASSERT_NE(openCrossReferences(state), 0);
    // E 1.0 to E 2.0 and E 2.0 to E 3.0.
    service.uses = {use(kE, bit(1, 0), OB1, 1, kFirstUnit), use(kE, bit(2, 0), PB1, 1, kFirstUnit + 2)};
    ASSERT_EQ(typeOperand(1, kE, bit(1, 0)), 1);
    typeTarget(1, 1, kE, bit(2, 0));
    ASSERT_EQ(typeOperand(2, kE, bit(2, 0)), 1);
    typeTarget(2, 1, kE, bit(3, 0));
    ASSERT_EQ(rewiringTest(state), 1);
    state.mode = 'A';
    ASSERT_EQ(rewiringExecute(state), 1) << state.lastMessage;
    EXPECT_EQ(statements("OB001", 1)[0].second, bit(2, 0));
    EXPECT_EQ(statements("PB001", 3)[2].second, bit(3, 0));
    EXPECT_EQ(row(kE, bit(1, 0)).first, "");
    EXPECT_EQ(row(kE, bit(2, 0)), (std::pair<std::string, std::string>{"START", "start button"}));
    EXPECT_EQ(row(kE, bit(3, 0)), (std::pair<std::string, std::string>{"STOP", ""}));
    closeCrossReferences(state);
}

TEST_F(RewiringRun, AnApprovedBlockFailsTheTestAndTheExecutionRefuses) {
    std::vector<CrossRefItem> approved = uses();
    approved[0].usage |= 0x0200;
    CrossRefDouble service(approved);
    enter(bit(3, 0), service);
    EXPECT_NE(state.uwUmvTab[1].errors & kErrOperandApproved, 0);
    ASSERT_EQ(rewiringTest(state), 1);
    EXPECT_EQ(state.lastMessage, "Test executed.  Rewiring not allowed");
    state.mode = 'A';
    EXPECT_EQ(rewiringExecute(state), 0);
    EXPECT_EQ(state.lastMessage, "Errors found in TEST. Rewiring not possible.");
    EXPECT_EQ(files(), before_);
    closeCrossReferences(state);
}

TEST_F(RewiringRun, AFailedRunLeavesEveryFileAsItWas) {
    struct Case {
        const char* what;
        std::function<void(CrossRefDouble&)> spoil;
    } cases[] = {
        {"a block file that cannot be saved",
         [](CrossRefDouble&) { plat::failReplaceFileAt(plat::ReplaceStep::Rename); }},
        {"a statement that no longer matches its use",
         [this](CrossRefDouble&) {
             writeBlock("PB001", PB1, {{code(kEW), bit(5, 0)}, {code(kA), bit(4, 0)}, {code(kE), bit(2, 0)}});
             before_ = files();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RewiringState fresh;
        fresh.request.context = &context();
        fresh.request.session = &session();
        std::swap(state, fresh);
        CrossRefDouble service(uses());
        enter(bit(3, 0), service);
        ASSERT_EQ(rewiringTest(state), 1);
        state.mode = 'A';
        c.spoil(service);
        clearMessageLines();
        EXPECT_EQ(rewiringExecute(state), 0);
        EXPECT_EQ(state.lastMessage, "Rewiring not carried out: the project is unchanged.");
        EXPECT_EQ(files(), before_);
        EXPECT_EQ(state.flags & (kCarriedOut | kTestExecuted), 0) << "unlocked, to be tested again";
        EXPECT_TRUE(noBackupLeft());
        EXPECT_EQ(row(kE, bit(1, 0)).first, "START") << "the table as the list holds it";
        closeCrossReferences(state);
        plat::failReplaceFileAt(plat::ReplaceStep::None);
    }
}

// Every write of the run that fails, one after the other, leaves the
// project as it was; a run without a failed write is carried out.
TEST_F(RewiringRun, AWriteFailureAnywhereLeavesEveryFileAsItWas) {
    bool finished = false;
    for (int n = 1; n < 400 && !finished; ++n) {
        SCOPED_TRACE(n);
        RewiringState fresh;
        fresh.request.context = &context();
        fresh.request.session = &session();
        std::swap(state, fresh);
        ASSERT_EQ(loadList(), 1);
        CrossRefDouble service(uses());
        enter(bit(3, 0), service);
        ASSERT_EQ(rewiringTest(state), 1);
        state.mode = 'A';
        clearMessageLines();
        plat::failFileWriteAt(n);
        finished = rewiringExecute(state) == 1;
        plat::failFileWriteAt(0);
        closeCrossReferences(state);
        if (!finished) {
            ASSERT_EQ(files(), before_);
            ASSERT_TRUE(noBackupLeft());
        }
    }
    EXPECT_TRUE(finished);
}

// The editor on the screen: E 1.0 typed with its target E 3.0, tested,
// all blocks chosen and carried out; typing then asks to erase the table,
// No keeps it, and Esc with Yes leaves.
TEST_F(RewiringRun, TheEditorTypesTestsAndCarriesOutATable) {
    using namespace testing_support::keys;
    using testing_support::keys::typed;
    CrossRefDouble service(uses());
    const auto fkey = [](int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); };
    const plat::InputEvent tab = keyEvent(9, 15);
    feedKeys(typed("E1.0") + std::vector<plat::InputEvent>{kEnter, tab} + typed("E3.0") +
             std::vector<plat::InputEvent>{kEnter, fkey(6), fkey(3), fkey(10), keyEvent('x'), kNo,
                                           kEnter, kEsc, kEnter});
    EditorTables tables;
    EXPECT_EQ(rewireOperands(tables, context(), session()), 0);
    EXPECT_TRUE(allKeysTaken());

    const auto shown = [this](const std::string& text) {
        for (const std::string& screen : waitScreens)
            if (screen.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(shown("Operand"));
    EXPECT_TRUE(shown("Test executed.  Correct"));
    EXPECT_TRUE(shown("Please select the desired rewiring mode."));
    EXPECT_TRUE(shown("All blocks in the project will be rewired"));
    EXPECT_TRUE(shown("Rewiring carried out. Please check all modified blocks."));
    EXPECT_TRUE(shown("For new entries the table must be erased. Erase"));
    EXPECT_TRUE(shown("Rewiring completed"));
    EXPECT_EQ(statements("OB001", 2)[0].second, bit(3, 0));
    EXPECT_EQ(statements("PB001", 1)[0].second, bit(2, 0));
    EXPECT_FALSE(plat::fileExists(service.workFilePath()));
    // The protocol: opening, the collect of E 1.0, the test's and the
    // execution's reloads, the end.
    ASSERT_GE(service.calls.size(), 5u);
    EXPECT_EQ(service.calls.front().kind, kCrossRefOpenOnly);
    EXPECT_EQ(service.calls[1].flags & kCrossRefCollect, kCrossRefCollect);
    EXPECT_EQ(service.calls[2].flags & kCrossRefReload, kCrossRefReload);
    EXPECT_EQ(service.calls[2].rangeStart, 0);
    EXPECT_EQ(service.calls.back().kind, kCrossRefFinished);
}

}  // namespace
