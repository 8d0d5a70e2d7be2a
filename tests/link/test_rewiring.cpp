// The rewiring of operands: the table with its sections and offset rule,
// the requests to the cross-reference service, the test and the execution
// on the files of a project.
#include <gtest/gtest.h>

#include <cstring>

#include "blockfiles.h"
#include "crossrefdouble.h"
#include "keyfeeder.h"
#include "programkind.h"
#include "link/rewiring.h"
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
