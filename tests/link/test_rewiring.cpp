// The rewiring of operands: the table with its sections and offset rule,
// the requests to the cross-reference service, the test and the execution
// on the files of a project.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "blockfiles.h"
#include "crossrefdouble.h"
#include "keyfeeder.h"
#include "programkind.h"
#include "alloclistfile.h"
#include "lang/alloctable.h"
#include "lang/editortables.h"
#include "lang/editorwindows.h"
#include "link/link.h"
#include "link/rewiring.h"
#include "shell/blockfile.h"
#include "platform/files.h"
#include "shell/mainloop.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "terminalkeys.h"
#include "ui/runstate.h"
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
// A block identifier carries its kind in the high digit and its number in the low byte: 0x8001 is
// OB 1, 0x2001 PB 1 and 0x4002 FB 2. The operand words above are composed by bit(): bit(1, 0) is 1
// * 32 + 0 = 32, so going one byte up or down adds or takes 32.
constexpr uint16_t OB1 = 0x8001, PB1 = 0x2001, FB2 = 0x4002;

// Fills one field of a table row: area and size bits in the word, byte and bit in the operand. The
// link goes back to 0, so a test that needs a link has to set it after this call.
void setSlot(Slot& s, uint16_t area, uint16_t operand) {
    s.word = area;
    s.operand = operand;
    s.link = 0;
}

// --- The offset rule ---

TEST(RewiringOffsetRule, EntriesOfASectionTakeTheirTargetsAtTheHeadsOffset) {
    // The expected values follow one rule: byte and bit parts are moved separately by the distance
    // from head to entry. With head 1.0, entry 0.0 and target 2.0 the byte part is 2 + (0 - 1) =
    // 1, giving 1.0. With head 1.5, entry 1.0 and target 2.1 the bit part would be 1 + (0 - 5) =
    // -4, which is refused instead of borrowing from the byte part.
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
        // Starts at 0 so that the 0xFFFF expected of a refusal must have been written by the call
        // and cannot be left over from before it.
        uint16_t result = 0;
        EXPECT_EQ(offsetOperand(c.head, c.entry, c.target, result), c.ok);
        EXPECT_EQ(result, c.expected);
    }
}

// --- The table on a screen, with the service's double ---

class Rewiring : public testing_support::BlockFileFixture {
protected:
    // The state reaches the project through the context and session pointers of its request. They
    // must stand before the first openCrossReferences, and a test that makes its own RewiringState
    // has to set both again.
    void SetUp() override {
        BlockFileFixture::SetUp();
        state.request.context = &context();
        state.request.session = &session();
    }
    // The operand typed into the head of a section at `row`, its uses
    // collected and its section filled.
    int typeOperand(int row, uint16_t area, uint16_t operand) {
        // Follows the order of the editor: the field is written first, then the sections are
        // recomputed, then the uses are collected. fillSection answers 1 when the operand has uses
        // and 0 when none are found. Since recomputeSection closes an empty row in front of a
        // head, `row` must follow directly on the used rows for both calls to mean the same entry.
        Entry& e = state.uwUmvTab[row];
        setSlot(e.slot[0], area, operand);
        recomputeSection(state, row);
        return fillSection(state, row);
    }
    void typeTarget(int row, int column, uint16_t area, uint16_t operand) {
        // recomputeSection leaves the head's row in state.sectionHead, and applySectionTarget
        // takes it from there. Without the recomputation the target would be spread over whichever
        // section was worked on last.
        setSlot(state.uwUmvTab[row].slot[column], area, operand);
        recomputeSection(state, row);
        applySectionTarget(state, state.sectionHead, column);
    }

    // Shared by the helpers above and by the tests. gtest builds a new fixture for each test, so
    // table, links and flags start fresh unless a test loops over several runs itself.
    RewiringState state;
};

// The uses of E 1.0 as a bit, in EB 1 and in EW 0, and of A 4.0.
std::vector<CrossRefItem> fixtureUses() {
    // The fourth argument of use() is the instruction class and the last one the unit at which the
    // statement stands in its block. The first three items belong to the section of E 1.0; the
    // fourth gives a second section something to collect.
    return {use(kE, bit(1, 0), OB1, 10, 7), use(kEB, bit(1, 0), OB1, 20, 8),
            use(kEW, bit(0, 0), PB1, 30, 7), use(kA, bit(4, 0), PB1, 10, 8)};
}

// Follows one section from typing to closing. E 1.0 brings EB 1 and EW 0 with it, so its section
// takes rows 1 to 3 and pushes A 4.0 from row 2 to row 4. The later checks then look at the
// targets, at the requests the double has recorded and at the work file.
TEST_F(Rewiring, ATypedOperandFillsItsSectionFromItsUsesAndMovesLaterSectionsDown) {
    CrossRefDouble service(fixtureUses());
    ASSERT_NE(openCrossReferences(state), 0);
    // A section of A 4.0 stands in row 1; E 1.0 is typed in front of it.
    ASSERT_EQ(typeOperand(1, kA, bit(4, 0)), 1);
    // The arguments are destination, source and count. A 4.0 goes to row 2, and clearing row 1
    // afterwards gives the new head an empty place in front of an existing section.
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
    // The mask 0xFC leaves the area and size bits and drops the slot flags, which are not what
    // this check is about.
    EXPECT_EQ(t[4].slot[0].word & 0xFC, kA) << "the later section moved down";
    EXPECT_EQ(t[4].slot[0].operand, bit(4, 0));

    // A target for the head gives every entry of the section its target.
    typeTarget(1, 1, kE, bit(2, 0));
    // The move from E 1.0 to E 2.0 is one byte up, so EB 1 goes to EB 2 and EW 0 to EW 1. The
    // derived rows keep their own size bits and take just the distance from the head.
    EXPECT_EQ(t[1].slot[1].operand, bit(2, 0));
    EXPECT_EQ(t[2].slot[1].word & 0xFC, kEB);
    EXPECT_EQ(t[2].slot[1].operand, bit(2, 0));
    EXPECT_EQ(t[3].slot[1].word & 0xFC, kEW);
    EXPECT_EQ(t[3].slot[1].operand, bit(1, 0));
    EXPECT_EQ(t[4].slot[1].word, 0) << "the next section keeps its own";
    // Target 2 follows the target the same way.
    typeTarget(1, 2, kE, bit(3, 0));
    // The distance is counted from the operand of the head and not from target 1: EW 0 lies one
    // byte below E 1.0, so a second target of E 3.0 gives EW 2.
    EXPECT_EQ(t[3].slot[2].operand, bit(2, 0));
    // A blank target clears the targets of the section.
    typeTarget(1, 1, 0, kEmptyOperand);
    // An empty slot must also hold kEmptyOperand, because an operand word of 0 is a valid address,
    // byte 0 bit 0.
    EXPECT_TRUE(slotEmpty(t[2].slot[1]));
    EXPECT_EQ(t[2].slot[1].operand, kEmptyOperand);

    // The protocol: the opening, then one collect per typed operand.
    ASSERT_GE(service.calls.size(), 3u);
    EXPECT_EQ(service.calls[0].kind, kCrossRefOpenOnly);
    EXPECT_EQ(service.calls[0].flags & (kCrossRefShow | kCrossRefReload), 0);
    // Call 0 is the opening and call 1 the collection for A 4.0, so the request for E 1.0 is the
    // third one. Its kind names an input bit and its range covers one operand.
    const auto& collect = service.calls[2];
    EXPECT_EQ(collect.flags & kCrossRefCollect, kCrossRefCollect);
    EXPECT_EQ(collect.kind, 7) << "an input bit";
    EXPECT_EQ(collect.first, bit(1, 0));
    EXPECT_EQ(collect.count, 1);

    // The claims go back into the work file with the next request; item
    // word 5 keeps the service's usage bits beside them.
    ASSERT_NE(reloadAllItems(state), 0);
    const auto items = service.fileItems();
    // All four items are claimed, three by the section of E 1.0 and one by that of A 4.0, so the
    // same usage value is expected throughout.
    ASSERT_EQ(items.size(), 4u);
    for (const CrossRefItem& item : items)
        EXPECT_EQ(item.usage & (kUsageBits | kItemClaimField), 0x0001 | kItemClaimed);
    EXPECT_EQ(service.calls.back().flags & kCrossRefReload, kCrossRefReload);
    EXPECT_EQ(service.calls.back().rangeStart, 0);

    // Closing sends the finishing request and removes the work file. It has to run while the
    // double still exists, which is why the tests call it themselves before they end.
    closeCrossReferences(state);
    EXPECT_EQ(service.calls.back().kind, kCrossRefFinished);
    EXPECT_FALSE(plat::fileExists(service.workFilePath())) << "QULI.TMP is removed";
}

// The refusal concerns a single row of a section. E 1.0 and EB 1 can go to byte 0, but EW 0 would
// need byte 0 + (0 - 1) = -1, so row 3 loses its target and keeps an error in its place.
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
        // The double lives in this block alone. Once it is gone the second block meets the
        // placeholder, so both ways of finding nothing are covered: a service that has no use of M
        // 9.1 and one that does not answer.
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
        // The result is left unchecked because the placeholder answers 0. The operand is then
        // filled in directly, and fillSection has to cope with a service that never opened.
        openCrossReferences(fresh);
        setSlot(fresh.uwUmvTab[1].slot[0], kE, bit(1, 0));
        EXPECT_EQ(fillSection(fresh, 1), 0);
        EXPECT_EQ(fresh.lastMessage, "Address not deployed");
        closeCrossReferences(fresh);
    }
}

// The table is built by hand, without a service, because checkTypedOperand needs just the rows. An
// operand is compared with the operands of other rows and a target with their targets. That
// separation is what permits a swap: E 2.0 may be an operand in row 3 while it is the target in
// row 1.
TEST_F(Rewiring, TypedOperandsAreTestedAgainstTheSameColumnOfTheOtherEntries) {
    // Row 1: E 1.0 to E 2.0 with its byte EB 1 in row 2; row 3 is typed.
    setSlot(state.uwUmvTab[1].slot[0], kE, bit(1, 0));
    setSlot(state.uwUmvTab[1].slot[1], kE, bit(2, 0));
    // kSlotDerived marks row 2 as part of the section above it. The byte EB 1 covers all its bits,
    // which is why E 1.3 is refused later although no row names that bit.
    setSlot(state.uwUmvTab[2].slot[0], kEB | kSlotDerived, bit(1, 0));
    setSlot(state.uwUmvTab[2].slot[1], kEB | kSlotDerived, bit(2, 0));
    // Row 3 already holds E 5.0 as its operand. The case in which target and operand are the same
    // compares against this field, in the row being typed itself.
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
        // A null pointer means that the input is accepted; otherwise the answer is the text to
        // show. The table is not changed by the check, so the cases can share one setup.
        const char* got = checkTypedOperand(state, 3, c.column, c.area, c.operand);
        if (c.refusal == nullptr)
            EXPECT_EQ(got, nullptr) << got;
        else
            EXPECT_STREQ(got, c.refusal);
    }
}

TEST_F(Rewiring, F5ShowsTheRangeOfAFieldsLink) {
    // A range runs from its first item up to but not including its end: {0, 4} means items 0 to 3
    // and {4, 4} is empty. The link in a slot counts from 1, so link 1 selects the first pair and
    // 0 stands for no link.
    state.links = {{0, 4}, {4, 4}};
    setSlot(state.uwUmvTab[1].slot[0], kE, bit(1, 0));
    state.uwUmvTab[1].slot[0].link = 1;
    setSlot(state.uwUmvTab[1].slot[1], kE, bit(2, 0));
    setSlot(state.uwUmvTab[1].slot[2], kE, bit(3, 0));
    // Target 2 is given a link on purpose. The expected refusal shows that this column is turned
    // down whatever its slot holds.
    state.uwUmvTab[1].slot[2].link = 1;
    setSlot(state.uwUmvTab[2].slot[0], kM, bit(2, 0));
    state.uwUmvTab[2].slot[0].link = 2;
    constexpr const char* kNotFound = "Cross-reference not found";
    struct Case {
        const char* what;
        int row, column;
        const char* refusal;
    } cases[] = {
        {"an operand with its uses", 1, 0, nullptr},
        {"a target never collected", 1, 1, kNotFound},
        {"target 2, which has no link", 1, 2, kNotFound},
        {"an empty row", 3, 0, kNotFound},
        {"a link whose range is empty", 2, 0, "Cross-reference not possible ( p2 <= p3 )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Values of -1 cannot come from the links above, so 0 and 4 afterwards prove that the call
        // has filled in the range.
        LinkRange range{-1, -1};
        const char* got = crossReferenceRange(state, c.row, c.column, range);
        if (c.refusal != nullptr) {
            EXPECT_STREQ(got, c.refusal);
            continue;
        }
        EXPECT_EQ(got, nullptr) << got;
        EXPECT_EQ(range.first, 0);
        EXPECT_EQ(range.end, 4);
    }
}

// The table has entries 1 to 100. An index or a move outside them sets a latch, and from then on
// access is diverted to a scratch entry, so code that goes on after the error cannot write into
// the table.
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
        // The key is queued before the act so that a message waiting for one cannot hold up the
        // test.
        feedKeys({testing_support::keys::kEnter});
        c.act(s);
        EXPECT_TRUE(s.latch);
        EXPECT_EQ(s.lastMessage, "Rewiring too complex : ");
        // Latched, every access gives the scratch entry.
        EXPECT_EQ(&rewiringEntry(1, s), &s.scratch);
    }
    RewiringState s;
    // The largest accepted values: index 100 is the last entry, and 99 rows moved to row 2 end at
    // 2 + 99 - 1 = 100. The refused move of 20 rows to row 90 would have ended at 109.
    EXPECT_EQ(&rewiringEntry(100, s), &s.uwUmvTab[100]);
    moveRewiringEntries(2, 1, 99, s);
    EXPECT_FALSE(s.latch);
}

TEST_F(Rewiring, AnEmptyEntryInFrontOfAHeadIsRemoved) {
    setSlot(state.uwUmvTab[1].slot[0], kE, bit(1, 0));
    // Row 2 empty, row 3 a head.
    setSlot(state.uwUmvTab[3].slot[0], kM, bit(2, 0));
    // The head is named by its old row, 3, but stands in row 2 afterwards. A caller must go on
    // with state.sectionHead and not with the row it passed in.
    recomputeSection(state, 3);
    EXPECT_EQ(state.uwUmvTab[2].slot[0].operand, bit(2, 0));
    EXPECT_EQ(state.sectionHead, 2);
    // The row the head came from has to be cleared as well. Otherwise M 2.0 would stand in the
    // table twice and count as two used rows.
    EXPECT_EQ(state.uwUmvTab[3].slot[0].word, 0);
    EXPECT_EQ(usedRows(state), 2);
}

TEST(RewiringErrors, LettersAndFieldTextsComeInTheirOrder) {
    // The letters come in a fixed order and not in the order of the bit values: 0x4000 leads, but
    // 0x0100 comes before 0x1000. The low byte has letters of its own kind, as 0x0002 and 0x0001
    // show with B and C.
    EXPECT_EQ(rewiringErrorLetters(0), "");
    EXPECT_EQ(rewiringErrorLetters(0x4000 | 0x0100 | 0x1000 | 0x0200 | 0x0800), "A,S,I,B,C");
    EXPECT_EQ(rewiringErrorLetters(0x0002 | 0x0001), "B,C");
    Entry e;
    // Six bits are set but five texts are expected, so the list does not give one text for each
    // bit. None of them is reported for the operand or for target 2: the bits of this value belong
    // to the target's field.
    e.errors = 0x5F00;
    EXPECT_EQ(rewiringFieldErrors(e, 1),
              (std::vector<std::string>{"Cross-references in 'target' are not allowed",
                                        "Input is incomplete", "Wrong bit address",
                                        "Syntax error after rewiring",
                                        "Approved or encoded blocks cannot be modified"}));
    EXPECT_TRUE(rewiringFieldErrors(e, 0).empty());
    EXPECT_TRUE(rewiringFieldErrors(e, 2).empty());
    // Two text numbers lead to the same wording. A text therefore cannot be traced back to one
    // number.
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
        // The kind bits 0x1000, 0x2000, 0x4000 and 0x8000 become 0, 1, 2 and 3, each worth 256
        // places, and the block number is added: 0x4002 gives 2 * 256 + 2 = 514. The mapping must
        // work in both directions, because lists of blocks are built from the index.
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
// statements() and uses() both count from this unit. The blocks in this fixture are written
// without declarations, so a statement's position in the file and the position reported by the
// service agree.
constexpr uint16_t kFirstUnit = 7;  // the first statement of a block without declarations

// Adds a small project on disk to the table fixture: three blocks, an allocation list with two
// tags, and a snapshot of the files. The tests run the real test and execution over it and compare
// what is then in the files, in the allocation table in memory and in the messages. The helpers
// below either build that project, read it back or replay keys in the editor.
class RewiringRun : public Rewiring {
protected:
    void SetUp() override {
        Rewiring::SetUp();
        session().allocationTableOpen = 1;
        // The contents match uses() statement by statement: OB001 has E 1.0 and EB 1, PB001 has EW
        // 0, A 4.0 and E 2.0, FB002 has E 1.0. Changing a block here means changing its items
        // there, since the execution compares the two.
        writeBlock("OB001", OB1, {{code(kE), bit(1, 0)}, {code(kEB), bit(1, 0)}});
        writeBlock("PB001", PB1, {{code(kEW), bit(0, 0)}, {code(kA), bit(4, 0)}, {code(kE), bit(2, 0)}});
        writeBlock("FB002", FB2, {{code(kE), bit(1, 0)}});
        // The list: E 1.0 "START" with a long text, E 2.0 "STOP".
        writeProjectFile("PROJ.ZWL",
                         testing_support::allocationListFile(kSt, {}, {}, {}).bytes());
        // An empty list is written and loaded first, then the tags are inserted in memory and
        // saved over it. That way the file on disk comes from the same save routine that the
        // execution uses.
        ASSERT_EQ(loadList(), 1);
        tag({code(kE), bit(1, 0)}, "START", "start button");
        tag({code(kE), bit(2, 0)}, "STOP", "");
        ASSERT_EQ(transferBlockFile(kTransferSave | kTransferAllocationList | kTransferQuiet,
                                    context(), session(), "PROJ"),
                  1);
        // Inserting the tags has left the table marked as modified. The mark is taken off before
        // the snapshot, so a test begins with table and list in agreement; the snapshot comes last
        // because the lines above write files.
        clearAllocationTableModified();
        before_ = files();
    }
    void TearDown() override {
        // The write faults are set through free functions and outlive the fixture object. A test
        // that stops early at an ASSERT would otherwise pass its fault on to the next one, so both
        // are switched off before the base class cleans up.
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        plat::failFileWriteAt(0);
        Rewiring::TearDown();
    }

    uint16_t loadList() {
        // Clearing first makes sure that a tag found afterwards was read from the file and is not
        // left over in memory.
        clearAllocationTable(context());
        return transferBlockFile(kTransferAllocationList | kTransferQuiet, context(), session(), "PROJ");
    }
    void writeBlock(const char* name, uint16_t id, const std::vector<testing_support::Unit>& units) {
        writeProjectFile(std::string(name) + ".BIN", blockFile(kSt, programImage(id, {}, units)));
    }
    void tag(Statement operand, const char* tagText, const char* longText) {
        // An allocation entry uses another opcode than a statement: the area and size bits are
        // kept and 0x0400 is put over them, so code(kE), 0x1020, becomes 0x0420. row() builds its
        // search key the same way, and the two must stay alike.
        operand.code = static_cast<uint16_t>(0x0400 | (operand.code & 0xFC));
        uint16_t position = 0;
        ASSERT_EQ(insertAllocationEntry(operand, tagText, context(), position, 0), 1);
        // An operand with an empty long text gets no record at all. For the others the record is
        // written at the position that the insertion has just returned, so the order of the two
        // calls matters.
        if (longText[0] != '\0') {
            char text[kLongTextRecordSize] = {};
            std::strncpy(text, longText, kLongTextMaxLength);
            ASSERT_EQ(writeLongText(context(), text, position), 1);
        }
    }
    // The tag and long text of an operand in the table now ("" for none).
    std::pair<std::string, std::string> row(uint16_t area, uint16_t operand) {
        uint16_t position = 0;
        // An operand that is not in the table gives a pair of empty strings, which lets a test
        // check for a moved tag by comparing with "".
        if (findOperandEntry(Statement{static_cast<uint16_t>(0x0400 | area), operand}, context(),
                             position, 0) != 1)
            return {};
        // The buffer starts as zeros so that a row without a long text yields an empty string.
        char text[kLongTextRecordSize] = {};
        readLongText(context(), text, position);
        return {std::string(context().workArea[position]), text};
    }
    // The statements (code, operand) of a block file as saved.
    std::vector<std::pair<uint16_t, uint16_t>> statements(const char* name, size_t n) {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        // Reads the block from disk each time, so the result shows what was saved and not what the
        // run holds in memory.
        const std::string bytes = readProjectFile(std::string(name) + ".BIN");
        for (size_t i = 0; i < n; ++i) {
            // Past a header of 32 bytes a unit takes four: two for the code and two for the
            // operand. The first statement, unit 7, is therefore at 32 + 4 * 7 = 60 and its
            // operand word at 62.
            const size_t at = 32 + 4 * (kFirstUnit + i);
            out.emplace_back(testing_support::wordAt(bytes, at), testing_support::wordAt(bytes, at + 2));
        }
        return out;
    }
    // E 1.0 to `target`, tested; its section holds EB 1 and EW 0.
    void enter(uint16_t target, CrossRefDouble&) {
        // The unnamed parameter has no use in the body, but it obliges the caller to have a double
        // standing before the first request goes out.
        ASSERT_NE(openCrossReferences(state), 0);
        ASSERT_EQ(typeOperand(1, kE, bit(1, 0)), 1);
        typeTarget(1, 1, kE, target);
    }
    static std::vector<CrossRefItem> uses() {
        // Six uses, of which four belong to the section of E 1.0: the bit in OB001 and FB002, the
        // byte in OB001 and the word in PB001. A 4.0 and E 2.0 stay outside it and show what a run
        // must leave alone.
        return {use(kE, bit(1, 0), OB1, 1, kFirstUnit), use(kEB, bit(1, 0), OB1, 1, kFirstUnit + 1),
                use(kEW, bit(0, 0), PB1, 1, kFirstUnit), use(kA, bit(4, 0), PB1, 1, kFirstUnit + 1),
                use(kE, bit(2, 0), PB1, 1, kFirstUnit + 2), use(kE, bit(1, 0), FB2, 1, kFirstUnit)};
    }
    // Every file of the project and program directories but the service's
    // work file.
    std::vector<std::pair<std::string, std::string>> files() const {
        auto all = allFiles();
        // The work file comes and goes with the service and would make any comparison with the
        // snapshot fail.
        std::erase_if(all, [](const auto& f) { return f.first.ends_with("/QULI.TMP"); });
        return all;
    }
    // The execution works with a backup in the program directory. It has to be gone after a
    // success as well as after a failure.
    bool noBackupLeft() { return !plat::fileExists(programFile("REWIRE.BAK")); }

    // Runs the editor on the keys; the screen and its cells are kept at
    // every wait (wait n comes before key n is taken).
    void runEditor(const std::vector<plat::InputEvent>& keys) {
        // The keys have to be queued before the editor starts, because it runs to its end within
        // this one call. A test looks at the recorded screens afterwards; a key left over means
        // that the editor ended sooner than the test assumed.
        feedCapturing(keys);
        EditorTables tables;
        EXPECT_EQ(rewireOperands(tables, context(), session()), 0);
        EXPECT_TRUE(allKeysTaken());
    }
    void feedCapturing(const std::vector<plat::InputEvent>& keys) {
        // Drops the recording of an earlier call, so that wait 0 belongs to the keys fed now. One
        // test records several times.
        cells.clear();
        feedKeys(keys, [this](int) {
            // The cells are stored row by row, so the cell at row r and column c is number r *
            // cols + c. colourAt() relies on this order.
            std::vector<plat::Cell> screenCells;
            for (int16_t y = 0; y < console.rows(); ++y)
                for (int16_t x = 0; x < console.cols(); ++x) screenCells.push_back(console.cellAt(x, y));
            cells.push_back(std::move(screenCells));
        });
    }
    // Text and colour on the screen at a wait.
    std::string textAt(size_t wait, int row, int column, size_t length) const {
        // The wait is looked up with at(), so a number beyond the recorded waits throws an
        // exception instead of reading past the end.
        return testing_support::screenRow(waitScreens.at(wait), row).substr(static_cast<size_t>(column), length);
    }
    uint8_t colourAt(size_t wait, int row, int column) const {
        return cells.at(wait).at(static_cast<size_t>(row * console.cols() + column)).attr;
    }
    bool shownAt(size_t wait, const std::string& text) const {
        return waitScreens.at(wait).find(text) != std::string::npos;
    }

    std::vector<std::vector<plat::Cell>> cells;

    ProgramKind kind_{kSt};
    // The files as SetUp left them. A test that changes a file on purpose has to take this
    // snapshot again before it can expect an unchanged project.
    std::vector<std::pair<std::string, std::string>> before_;
};

TEST_F(RewiringRun, AllBlocksRewritesEveryUseAndMovesTheTag) {
    CrossRefDouble service(uses());
    enter(bit(3, 0), service);
    ASSERT_EQ(rewiringTest(state), 1);
    EXPECT_EQ(state.lastMessage, "Test executed.  Correct");
    // The mode is set by hand because no editor runs here. It stands after the test and before the
    // execution, as in the editor, where the choice follows a correct test.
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
    // The checks before this line read the table in memory. Loading the list again shows that the
    // moved tag has reached the file too.
    ASSERT_EQ(loadList(), 1);
    EXPECT_EQ(row(kE, bit(3, 0)).first, "START") << "the list was saved under the project's name";
    EXPECT_NE(state.flags & kCarriedOut, 0);
    EXPECT_TRUE(noBackupLeft());
    closeCrossReferences(state);
}

// In mode S the execution leaves the allocation list out. OB001 then uses E 3.0 while the tag
// START stays on E 1.0, because the excluded FB002 still refers to that input.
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

// Moving the tags one after the other would not do: START written to E 2.0 would replace STOP
// before STOP had been moved. Both have to be taken from the old table before either is put down.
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

// The target of the first row is the operand of the second. If the moves built on each other,
// START would travel on from E 2.0 to E 3.0; what counts is the table as it was before the run.
// Nothing moves to E 1.0, so it ends without a tag.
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
    // 0x0200 in the usage word marks a use inside an approved block. It is set for the first item
    // alone, E 1.0 in OB001, and that is enough to lock the whole run.
    approved[0].usage |= 0x0200;
    CrossRefDouble service(approved);
    enter(bit(3, 0), service);
    EXPECT_NE(state.uwUmvTab[1].errors & kErrOperandApproved, 0);
    // The return value 1 says that the test has run, not that it found nothing. The verdict is in
    // the message and in the error bits, and the execution refuses with 0 because of them.
    ASSERT_EQ(rewiringTest(state), 1);
    EXPECT_EQ(state.lastMessage, "Test executed.  Rewiring not allowed");
    state.mode = 'A';
    EXPECT_EQ(rewiringExecute(state), 0);
    EXPECT_EQ(state.lastMessage, "Errors found in TEST. Rewiring not possible.");
    EXPECT_EQ(files(), before_);
    closeCrossReferences(state);
}

// Two failures of different kinds must end alike: files restored, allocation table back to the
// saved list, backup gone and the lock of the test lifted. The first arises while a file is being
// replaced, the second when a statement is compared with its recorded use.
TEST_F(RewiringRun, AFailedRunLeavesEveryFileAsItWas) {
    struct Case {
        const char* what;
        std::function<void(CrossRefDouble&)> spoil;
    } cases[] = {
        {"a block file that cannot be saved",
         [](CrossRefDouble&) { plat::failReplaceFileAt(plat::ReplaceStep::Rename); }},
        {"a statement that no longer matches its use",
         [this](CrossRefDouble&) {
             // PB001 gets EW 5 where the service has reported EW 0. This writes to the project
             // itself, so the snapshot is taken again; the comparison after the run must expect
             // the altered block.
             writeBlock("PB001", PB1, {{code(kEW), bit(5, 0)}, {code(kA), bit(4, 0)}, {code(kE), bit(2, 0)}});
             before_ = files();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RewiringState fresh;
        fresh.request.context = &context();
        fresh.request.session = &session();
        // The helpers work on the member state, so a new one is swapped in for each case and the
        // used one is destroyed at the end of the round. Its request pointers must be set first.
        std::swap(state, fresh);
        CrossRefDouble service(uses());
        enter(bit(3, 0), service);
        ASSERT_EQ(rewiringTest(state), 1);
        state.mode = 'A';
        // The fault comes in after a correct test. Execution is thus entered with nothing to
        // object to and has to discover the trouble on its way.
        c.spoil(service);
        clearMessageLines();
        EXPECT_EQ(rewiringExecute(state), 0);
        EXPECT_EQ(state.lastMessage, "Rewiring not carried out: the project is unchanged.");
        EXPECT_EQ(files(), before_);
        // With both flags gone the table can be edited and has to pass the test anew before
        // another execution.
        EXPECT_EQ(state.flags & (kCarriedOut | kTestExecuted), 0) << "unlocked, to be tested again";
        EXPECT_TRUE(noBackupLeft());
        EXPECT_EQ(row(kE, bit(1, 0)).first, "START") << "the table as the list holds it";
        closeCrossReferences(state);
        // Takes the rename fault away within the loop, since the next case has to fail through its
        // statement and not through a replacement still set to fail.
        plat::failReplaceFileAt(plat::ReplaceStep::None);
    }
}

// Every write of the run that fails, one after the other, leaves the
// project as it was; a run without a failed write is carried out.
TEST_F(RewiringRun, AWriteFailureAnywhereLeavesEveryFileAsItWas) {
    bool finished = false;
    // Round n lets the nth write fail. Once n is greater than the number of writes in a run,
    // nothing fails, the execution returns 1 and the loop ends. The bound of 400 keeps a run that
    // cannot succeed from looping forever.
    for (int n = 1; n < 400 && !finished; ++n) {
        SCOPED_TRACE(n);
        RewiringState fresh;
        fresh.request.context = &context();
        fresh.request.session = &session();
        std::swap(state, fresh);
        // Loads the tags from disk again, so each round starts with the same table whatever the
        // failed run before it has left in memory.
        ASSERT_EQ(loadList(), 1);
        CrossRefDouble service(uses());
        enter(bit(3, 0), service);
        ASSERT_EQ(rewiringTest(state), 1);
        state.mode = 'A';
        clearMessageLines();
        // Set immediately before the execution and taken off immediately after it. The writes of
        // opening, collecting, testing and closing are not counted, so n numbers the writes of the
        // execution alone.
        plat::failFileWriteAt(n);
        finished = rewiringExecute(state) == 1;
        plat::failFileWriteAt(0);
        closeCrossReferences(state);
        // The comparison is left out for the final round, which succeeds and is meant to change
        // the files.
        if (!finished) {
            ASSERT_EQ(files(), before_);
            ASSERT_TRUE(noBackupLeft());
        }
    }
    // Without this check the test would also pass if the loop reached its bound with a failure
    // every time, and the end of the run would not have been covered.
    EXPECT_TRUE(finished);
}

// The editor on the screen: E 1.0 typed with its target E 3.0, tested,
// all blocks chosen and carried out; typing then asks to erase the table,
// No keeps it, and Esc with Yes leaves.
TEST_F(RewiringRun, TheEditorTypesTestsAndCarriesOutATable) {
    using namespace testing_support::keys;
    using testing_support::keys::typed;
    CrossRefDouble service(uses());
    // The second number is the scan code of a PC keyboard: F1 is 59, so F3 is 61, F6 is 64 and F10
    // is 68. The character is 0 for these keys.
    const auto fkey = [](int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); };
    const plat::InputEvent tab = keyEvent(9, 15);
    // F6 runs the test, and a correct result opens the choice of the mode, which is where F3 goes.
    // F10 closes that choice and is handed back to the editor, which takes it as the order to
    // execute. The 'x' is then an attempt to type into the finished table.
    feedKeys(typed("E1.0") + std::vector<plat::InputEvent>{kEnter, tab} + typed("E3.0") +
             std::vector<plat::InputEvent>{kEnter, fkey(6), fkey(3), fkey(10), keyEvent('x'), kNo,
                                           kEnter, kEsc, kEnter});
    EditorTables tables;
    EXPECT_EQ(rewireOperands(tables, context(), session()), 0);
    EXPECT_TRUE(allKeysTaken());

    // Looks through the screens of every wait, because a message may already have been replaced by
    // the time the editor ends.
    const auto shown = [this](const std::string& text) {
        for (const std::string& screen : waitScreens)
            if (screen.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(shown("Operand"));
    // No to the erase question keeps the table as it was carried out.
    ASSERT_GE(waitScreens.size(), 2u);
    // A screen is kept before its key is taken. The last two keys are Esc and Enter, so the last
    // but one screen is the table after No was confirmed and before Esc. Screen row 2 holds the
    // first row of the table.
    const std::string keptRow = testing_support::screenRow(waitScreens[waitScreens.size() - 2], 2);
    EXPECT_EQ(keptRow.substr(2, 7), "E  1.00");
    EXPECT_EQ(keptRow.substr(19, 7), "E  3.00");
    EXPECT_TRUE(shown("Test executed.  Correct"));
    EXPECT_TRUE(shown("Please select the desired rewiring mode."));
    EXPECT_TRUE(shown("All blocks in the project will be rewired"));
    EXPECT_TRUE(shown("Rewiring carried out. Please check all modified blocks."));
    EXPECT_TRUE(shown("For new entries the table must be erased. Erase"));
    EXPECT_TRUE(shown("Rewiring completed"));
    EXPECT_EQ(statements("OB001", 2)[0].second, bit(3, 0));
    // The first statement of PB001 is EW 0, two bytes on with its head, hence EW 2.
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

// --- The rewired block files ---

// E 1.0 to A 2.0 over a selection without FB002: the statements on E 1.0,
// EB 1 and EW 0 take the area and operand of A 2.0, AB 2 and AW 1; an
// indirect statement keeps its area and takes the operand word only.
TEST_F(RewiringRun, TheRewiredBlockFilesMatchTheirGoldenFiles) {
    // The third statement has 0x0100 added to its code, which makes it indirect. The new area must
    // not be put into such a code, so this case needs a target in another area than E.
    writeBlock("OB001", OB1,
               {{code(kE), bit(1, 0)}, {code(kEB), bit(1, 0)}, {static_cast<uint16_t>(0x0100 | code(kE)), bit(1, 0)}});
    std::vector<CrossRefItem> items = uses();
    // The added statement is found through its item. Without one for unit 9 the execution would
    // have no reason to touch it.
    items.push_back(use(kE, bit(1, 0), OB1, 1, kFirstUnit + 2));
    CrossRefDouble service(items);
    ASSERT_NE(openCrossReferences(state), 0);
    ASSERT_EQ(typeOperand(1, kE, bit(1, 0)), 1);
    typeTarget(1, 1, kA, bit(2, 0));
    ASSERT_EQ(rewiringTest(state), 1);
    ASSERT_EQ(state.lastMessage, "Test executed.  Correct");
    state.mode = 'S';
    setBlockExcluded(state, blockMapIndex(FB2), true);
    const std::string fb2 = readProjectFile("FB002.BIN");
    const std::string list = readProjectFile("PROJ.ZWL");
    ASSERT_EQ(rewiringExecute(state), 1) << state.lastMessage;
    closeCrossReferences(state);

    // Code 0x34 is the A area with the size bit of a byte, 0x30 | 0x04: the area comes from the
    // target and the size from the use. The indirect statement changes from 1.0 to 2.0 and keeps
    // its E.
    EXPECT_EQ(statements("OB001", 3),
              (std::vector<std::pair<uint16_t, uint16_t>>{
                  {code(kA), bit(2, 0)}, {code(0x34), bit(2, 0)}, {static_cast<uint16_t>(0x0100 | code(kE)), bit(2, 0)}}));
    // The golden files cover the rest of the saved block as well, which statements() does not look
    // at. EW 0 in PB001, now AW 1, is checked by the second of them.
    testing_support::expectGoldenIn("link", "rewired_OB001.BIN",
                                    testing_support::maskedBlockFile(readProjectFile("OB001.BIN"), kSt));
    testing_support::expectGoldenIn("link", "rewired_PB001.BIN",
                                    testing_support::maskedBlockFile(readProjectFile("PB001.BIN"), kSt));
    EXPECT_EQ(readProjectFile("FB002.BIN"), fb2) << "the excluded block stays byte for byte";
    EXPECT_EQ(readProjectFile("PROJ.ZWL"), list) << "a selection leaves the list alone";
}

// The allocation list of a project in a folder of eight characters is
// saved under that name.
TEST_F(RewiringRun, AllBlocksSavesTheListUnderTheProjectsName) {
    // The project is copied to a folder below the first one, and the original files stay where
    // they are. That leaves a second list, PROJ.ZWL, which a save under the wrong name would
    // overwrite.
    const std::string folder = dir.file("PLANT001");
    std::filesystem::create_directory(folder);
    for (const char* name : {"OB001.BIN", "PB001.BIN", "FB002.BIN"})
        dir.write(std::string("PLANT001/") + name, readProjectFile(name));
    dir.write("PLANT001/PLANT001.ZWL", readProjectFile("PROJ.ZWL"));
    // The path has to change before enter() opens the service, because everything after that finds
    // the project through the session.
    std::strcpy(session().projectPath, folder.c_str());
    const std::string list = testing_support::readFile(folder + "/PLANT001.ZWL");
    CrossRefDouble service(uses());
    enter(bit(3, 0), service);
    ASSERT_EQ(rewiringTest(state), 1);
    state.mode = 'A';
    ASSERT_EQ(rewiringExecute(state), 1) << state.lastMessage;
    closeCrossReferences(state);
    EXPECT_NE(testing_support::readFile(folder + "/PLANT001.ZWL"), list);
    // Counting the lists catches a save under a shortened or different name, which would leave the
    // right file in place and put another beside it.
    size_t lists = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".ZWL") ++lists;
    EXPECT_EQ(lists, 1u);
    // loadList() asks for PROJ by name, so the table is cleared and loaded here under the name of
    // the new project.
    clearAllocationTable(context());
    ASSERT_EQ(transferBlockFile(kTransferAllocationList | kTransferQuiet, context(), session(), "PLANT001"), 1);
    EXPECT_EQ(row(kE, bit(3, 0)).first, "START");
    // `list` was read from the copy before the run and so has the same bytes as PROJ.ZWL. It
    // serves both comparisons: the copy must differ from it now, the original must not.
    EXPECT_EQ(readProjectFile("PROJ.ZWL"), list) << "the other project's list is not touched";
}

// --- The editor's screens ---

namespace {

using Keys = std::vector<plat::InputEvent>;
using namespace testing_support::keys;

plat::InputEvent fkey(int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); }
// 83 is the scan code of Del on a PC keyboard.
const plat::InputEvent kDel = nav(83);
// The same attribute serves for a row or block left out of the rewiring and for a section marked
// while its deletion is being confirmed.
constexpr uint8_t kExcludedColour = 55;

// Screen rows and columns of the table: its first row on screen row 2.
constexpr int tableRow(int row) { return row + 1; }
constexpr int kOperandColumn = 2, kTargetColumn = 19, kErrorColumn = 53;

TEST_F(RewiringRun, TheTableShowsItsColumnsAndF4F5AndF7ShowTheField) {
    CrossRefDouble service(uses());
    Keys keys = typed("E1.0") + Keys{kEnter, kTab} + typed("E2.0") + Keys{kEnter};
    // The length of the key list at some point is the number of the wait at which those keys have
    // been dealt with. Four characters, Enter, Tab, four characters and Enter make 11, and wait 11
    // comes just before the twelfth key. The named sizes in the editor tests are taken this way,
    // so keys can be added without renumbering.
    const size_t typedIn = keys.size();
    keys = keys + Keys{fkey(4)};
    const size_t allocationRows = keys.size();
    keys = keys + Keys{kDown};
    const size_t followed = keys.size();
    keys = keys + Keys{kEsc};
    const size_t closed = keys.size();
    keys = keys + Keys{fkey(5)};
    const size_t targetUses = keys.size();
    keys = keys + Keys{kLeft, fkey(5), fkey(7)};
    const size_t noErrors = keys.size();
    // End goes to the free row after the section, where A 4.0 starts a second one. Its F5 shows
    // whether a later collection gets a range of its own behind the first.
    keys = keys + Keys{kEnd} + typed("A4.0") + Keys{kEnter, fkey(5), kEsc, kYes, kEnter};
    runEditor(keys);

    // Operand, R and T at 13 and 15, target with its marks at 30 and 32.
    struct Cell {
        int row, column;
        const char* text;
    } expected[] = {
        {1, kOperandColumn, "E  1.00"}, {1, 13, "x"}, {1, 15, "x"}, {1, kTargetColumn, "E  2.00"},
        {1, 30, " "},  {1, 32, "x"},  // E 2.0 "STOP" has its row in the allocation table
        {2, kOperandColumn, "EB 1.00"}, {2, 13, "x"}, {2, 15, " "}, {2, kTargetColumn, "EB 2.00"},
        {3, kOperandColumn, "EW 0.00"}, {3, kTargetColumn, "EW 1.00"},
    };
    for (const Cell& c : expected) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        EXPECT_EQ(textAt(typedIn, tableRow(c.row), c.column, std::strlen(c.text)), c.text);
    }
    EXPECT_EQ(textAt(typedIn, 1, 0, 70).find(" Operand "), 2u) << "the frame";

    // F4: a window at the bottom with the rows of operand and target; it
    // follows the cursor and Esc closes it.
    const std::string operandRow = testing_support::screenRow(waitScreens[allocationRows], 20);
    const std::string targetRow = testing_support::screenRow(waitScreens[allocationRows], 21);
    EXPECT_NE(testing_support::screenRow(waitScreens[allocationRows], 19).find("Operand"), std::string::npos);
    EXPECT_EQ(operandRow.substr(4, 7), "E  1.00");
    EXPECT_EQ(operandRow.substr(16, 5), "START");
    EXPECT_EQ(operandRow.substr(33, 12), "start button");
    EXPECT_EQ(targetRow.substr(4, 7), "E  2.00");
    EXPECT_EQ(targetRow.substr(16, 4), "STOP");
    // The window now describes EB 1, which has no entry in the allocation table, so the tag of the
    // bit E 1.0 must have disappeared from it.
    EXPECT_EQ(testing_support::screenRow(waitScreens[followed], 20).substr(4, 7), "EB 1.00");
    EXPECT_EQ(testing_support::screenRow(waitScreens[followed], 20).find("START"), std::string::npos);
    EXPECT_EQ(testing_support::screenRow(waitScreens[closed], 19).find("Operand"), std::string::npos);

    // F5 on a target that was never collected; on the operand the service
    // shows the range of its collection; F7 on a field without errors.
    EXPECT_TRUE(shownAt(targetUses, "Cross-reference not found"));
    EXPECT_TRUE(shownAt(noErrors, "In this field there are no errors"));
    std::vector<CrossRefDouble::Call> shows;
    // Opening, collecting and reloading are requests too; the flag picks out those that put a list
    // on the screen.
    for (const auto& call : service.calls)
        if ((call.flags & kCrossRefShow) != 0) shows.push_back(call);
    ASSERT_EQ(shows.size(), 2u);
    // The four items are E 1.0 in OB001 and FB002, EB 1 and EW 0. The end lies one past the last,
    // so the single item of A 4.0 follows as 4 to 5.
    EXPECT_EQ(shows[0].rangeStart, 0) << "E 1.0 with its byte and word: the first four items";
    EXPECT_EQ(shows[0].rangeEnd, 4);
    EXPECT_EQ(shows[1].rangeStart, 4) << "A 4.0, collected after the first show";
    EXPECT_EQ(shows[1].rangeEnd, 5);
}

TEST_F(RewiringRun, ErrorsShowTheirLettersAndTextsAndKeepTheExecutionShut) {
    std::vector<CrossRefItem> approved = uses();
    // The approval mark on one use and a target that is too low for the word give two different
    // errors in one section. One belongs to the operand and the other to the target, which is what
    // the F7 checks below separate.
    approved[0].usage |= 0x0200;
    CrossRefDouble service(approved);
    // E 1.0 to E 0.0: the word EW 0 would go to byte -1.
    Keys keys = typed("E1.0") + Keys{kEnter, kTab} + typed("E0.0") + Keys{kEnter};
    const size_t typedIn = keys.size();
    // The cursor is in the target column after the input, so two steps down lead to the target of
    // EW 0, the field with the B error. Left then goes to the operand of the same row, whose error
    // is the approval.
    keys = keys + Keys{kDown, kDown, fkey(7)};
    const size_t bitError = keys.size();
    keys = keys + Keys{kEsc, kLeft, fkey(7)};
    const size_t approval = keys.size();
    keys = keys + Keys{kEsc, fkey(6)};
    const size_t tested = keys.size();
    keys = keys + Keys{fkey(10)};
    const size_t refused = keys.size();
    keys = keys + Keys{kEsc, kYes, kEnter};
    runEditor(keys);

    EXPECT_EQ(textAt(typedIn, tableRow(1), kErrorColumn, 4), "A   ");
    EXPECT_EQ(textAt(typedIn, tableRow(3), kErrorColumn, 4), "A,B ");
    EXPECT_EQ(textAt(typedIn, tableRow(3), kTargetColumn, 10), "          ") << "a B error blanks the target";
    EXPECT_EQ(textAt(typedIn, tableRow(2), kTargetColumn, 7), "EB 0.00");
    EXPECT_TRUE(shownAt(bitError, "Wrong bit address"));
    EXPECT_FALSE(shownAt(bitError, "Approved or encoded blocks")) << "the target's errors only";
    EXPECT_TRUE(shownAt(approval, "Approved or encoded blocks cannot be modified"));
    EXPECT_TRUE(shownAt(tested, "Test executed.  Rewiring not allowed"));
    // A test with errors does not open the choice of the mode, so the following F10 goes straight
    // to the editor and is refused there.
    EXPECT_FALSE(shownAt(tested, "Please select the desired rewiring mode."));
    EXPECT_TRUE(shownAt(refused, "Errors found in TEST. Rewiring not possible."));
    EXPECT_EQ(files(), before_);
}

// Shift+Tab, as the terminal sends it, goes back one column as Left does:
// from the target to the operand, whose F7 shows the operand's error.
TEST_F(RewiringRun, ShiftTabFromTheTerminalGoesBackAColumn) {
    std::vector<CrossRefItem> approved = uses();
    approved[0].usage |= 0x0200;
    CrossRefDouble service(approved);
    Keys keys = typed("E1.0") + Keys{kEnter, kTab} + typed("E2.0") + Keys{kEnter};
    // The bytes pass through the translation of terminal input before they become key events, so
    // this covers the decoding along with the movement. If the cursor stayed on the target, F7
    // would not show the approval error, which belongs to the operand.
    keys = keys + testing_support::terminalKeys(testing_support::terminal::kShiftTab) + Keys{fkey(7)};
    const size_t shown = keys.size();
    keys = keys + Keys{kEsc, kEsc, kYes, kEnter};
    runEditor(keys);
    EXPECT_TRUE(shownAt(shown, "Approved or encoded blocks cannot be modified"));
}

TEST_F(RewiringRun, DelTogglesTheExclusionOfARowAndDeletesASectionAfterItsQuestion) {
    CrossRefDouble service(uses());
    // Row 2 is derived from the head, so typing into it is refused and Del has another meaning
    // there: it takes the row out of the rewiring or puts it back. On the head in row 1 Del
    // concerns the whole section.
    Keys keys = typed("E1.0") + Keys{kEnter, kDown, keyEvent('x')};
    const size_t onlyDelete = keys.size();
    // Up moves the cursor off the row, so the colour read at the next wait is that of the row and
    // not of the cursor.
    keys = keys + Keys{kDel, kUp};
    const size_t excluded = keys.size();
    keys = keys + Keys{kDown, kDel, kUp};
    const size_t included = keys.size();
    keys = keys + Keys{kDel};
    const size_t asked = keys.size();
    keys = keys + Keys{kNo, kEnter};
    const size_t kept = keys.size();
    keys = keys + Keys{kDel, kYes, kEnter};
    const size_t deleted = keys.size();
    keys = keys + Keys{kEsc, kYes, kEnter};
    runEditor(keys);

    EXPECT_TRUE(shownAt(onlyDelete, "Only <DELETE> possible"));
    EXPECT_EQ(textAt(onlyDelete, tableRow(2), kOperandColumn, 7), "EB 1.00") << "the row is unchanged";
    EXPECT_EQ(colourAt(excluded, tableRow(2), kOperandColumn), kExcludedColour);
    EXPECT_NE(colourAt(excluded, tableRow(3), kOperandColumn), kExcludedColour);
    EXPECT_NE(colourAt(included, tableRow(2), kOperandColumn), kExcludedColour);
    EXPECT_TRUE(shownAt(asked, "Delete this section"));
    // The section has three rows, and the question, the refusal and the deletion have to affect
    // them together. After No the colour must go back and the contents must still be there.
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(colourAt(asked, tableRow(row), kOperandColumn), kExcludedColour) << "marked for deletion";
        EXPECT_NE(colourAt(kept, tableRow(row), kOperandColumn), kExcludedColour);
        EXPECT_NE(textAt(kept, tableRow(row), kOperandColumn, 7), "       ");
        EXPECT_EQ(textAt(deleted, tableRow(row), kOperandColumn, 10), "          ");
    }
}

// Twenty sections of four rows fill the rows that take input; row 81
// refuses it.  Operands typed again into the first head push the table to
// its hundredth entry, and a table with no row left for the list ends the
// editor with 379.
TEST_F(RewiringRun, Row81RefusesInputAndAFullTableEndsTheEditor) {
    constexpr uint16_t kMW = 0x48;
    std::vector<CrossRefItem> all;
    // Gives M b.0 four uses: the bit, its byte, and the words at b and b - 1 that both contain
    // byte b. Each such operand fills a section of four rows, and twenty of them take up rows 1 to
    // 80.
    const auto withWords = [&](int byte) {
        all.push_back(use(kM, bit(byte, 0), OB1, 1, kFirstUnit));
        all.push_back(use(kMB, bit(byte, 0), OB1, 1, kFirstUnit));
        all.push_back(use(kMW, bit(byte, 0), OB1, 1, kFirstUnit));
        all.push_back(use(kMW, bit(byte - 1, 0), OB1, 1, kFirstUnit));
    };
    for (int byte = 1; byte <= 20; ++byte) withWords(byte);
    for (int byte = 41; byte <= 46; ++byte) withWords(byte);
    // These two have no word uses, so their sections have two rows and allow the table to be
    // filled in single steps.
    for (int byte : {51, 52}) {
        all.push_back(use(kM, bit(byte, 0), OB1, 1, kFirstUnit));
        all.push_back(use(kMB, bit(byte, 0), OB1, 1, kFirstUnit));
    }
    CrossRefDouble service(all);
    const auto operand = [](int byte) { return typed("M" + std::to_string(byte) + ".0") + Keys{kEnter}; };
    Keys keys;
    for (int byte = 1; byte <= 20; ++byte) keys = keys + operand(byte) + Keys{kEnd};
    const size_t row81 = keys.size();
    keys = keys + Keys{keyEvent('M')};
    const size_t refused = keys.size();
    keys = keys + Keys{kHome};
    // An operand typed into the first head again takes over that row and inserts its derived rows
    // below it. Six sections add 3 rows each, 80 + 18 = 98, and the two shorter ones add 1 each,
    // which makes 100.
    for (int byte = 41; byte <= 46; ++byte) keys = keys + operand(byte);
    const size_t row98 = keys.size();
    keys = keys + operand(51) + operand(52);
    const size_t full = keys.size();
    keys = keys + Keys{kEnter};
    runEditor(keys);

    // The list scrolled to row 81, the last of its page: row 77 above it.
    EXPECT_EQ(textAt(row81, 17, kOperandColumn, 9), "M  020.00") << "the last head";
    EXPECT_EQ(textAt(row81, 20, kOperandColumn, 9), "MW 020.00");
    EXPECT_TRUE(shownAt(refused, "Rewiring will be too complex, please make less inputs."));
    EXPECT_EQ(textAt(refused, 21, kOperandColumn, 10), "          ") << "row 81 stays empty";
    // Up to 98 rows the list can still be shown. The message must appear with the last two
    // operands and not before them.
    EXPECT_FALSE(shownAt(row98, "The list has more lines"));
    EXPECT_TRUE(shownAt(full, "The list has more lines than its window can show."));
    // The editor ends here because of an error and not through Esc, but the work file has to be
    // removed all the same.
    EXPECT_FALSE(plat::fileExists(service.workFilePath()));
}

// The mode choice over five blocks of which three carry approval marks.
TEST_F(RewiringRun, TheModeChoiceListsTheBlocksAndTakesThemOutOfASelection) {
    // The blocks are listed in the order of their map index, SB, PB, FB and OB, and the mark
    // follows the name: 0 is a blank, 1 '-', 2 '+' and 3 '*'. All four values occur, and two
    // blocks without a mark are needed to see an inversion.
    constexpr uint16_t SB5 = 0x1005, OB2 = 0x8002;
    struct Block {
        uint16_t id;
        int marks;
        const char* line;
    } blocks[] = {{SB5, 2, "SB005+"}, {PB1, 0, "PB001 "}, {FB2, 1, "FB002-"}, {OB1, 3, "OB001*"}, {OB2, 0, "OB002 "}};
    // Enters the blocks in the two maps that the choice reads. One has a bit for each block, the
    // other two bits for its marks. For FB 2 with index 514 these are bit 2 of byte 64 and, behind
    // the offset, bits 4 and 5 of byte 128.
    const auto prepared = [&](RewiringState& s) {
        for (const Block& b : blocks) {
            const int index = blockMapIndex(b.id);
            s.blockMaps[static_cast<size_t>(index / 8)] |= static_cast<uint8_t>(1u << (index % 8));
            s.blockMaps[static_cast<size_t>(kApprovalMapOffset + index / 4)] |=
                static_cast<uint8_t>(b.marks << (index % 4 * 2));
        }
    };
    const int16_t bar = openTopWindow(g_colorFootLinePassive, 0, 0, 24, 80, 1);
    ASSERT_GE(bar, 0);
    // The list's rows on the screen: column 67 from row 4.
    const auto line = [](size_t i) { return static_cast<int>(4 + i); };
    {
        SCOPED_TRACE("a selection");
        RewiringState s;
        prepared(s);
        Keys keys;
        const size_t first = keys.size();
        keys = keys + Keys{fkey(8)};
        const size_t selection = keys.size();
        // The cursor starts on SB005. Down reaches PB001, which '+' takes in, and the second Down
        // goes on to FB002, where the Del further below is meant to have no effect.
        keys = keys + Keys{kDown, keyEvent('+'), kDown};
        const size_t takenIn = keys.size();
        keys = keys + Keys{keyEvent('I')};
        const size_t inverted = keys.size();
        keys = keys + Keys{kDel, fkey(10)};
        feedCapturing(keys);
        EXPECT_EQ(selectRewiringMode(s, bar, 25), 'S');
        // The choice ends on F10 but returns the key to the input, so the editor can execute at
        // once. It has to be read here, as no editor is there to take it.
        EXPECT_EQ(rkeyin(), kKeyF10) << "F10 is pushed back for the editor";
        EXPECT_TRUE(allKeysTaken());
        for (size_t i = 0; i < std::size(blocks); ++i) {
            SCOPED_TRACE(blocks[i].line);
            EXPECT_EQ(textAt(first, line(i), 67, 6), blocks[i].line);
        }
        EXPECT_TRUE(shownAt(first, "Please select the desired rewiring mode."));
        EXPECT_TRUE(shownAt(first, "F3 = All Blocks    F8 = Selection"));
        EXPECT_TRUE(shownAt(selection, "Only selected blocks will be rewired, but the"));
        EXPECT_TRUE(shownAt(selection, "allocation table will NOT be adapted"));
        // F8 takes every block out; one with approval marks never is.
        EXPECT_EQ(colourAt(selection, line(1), 67), kExcludedColour);
        EXPECT_NE(colourAt(selection, line(2), 67), kExcludedColour);
        EXPECT_EQ(colourAt(selection, line(4), 67), kExcludedColour);
        EXPECT_NE(colourAt(takenIn, line(1), 67), kExcludedColour) << "'+' took PB001 in";
        EXPECT_EQ(colourAt(inverted, line(1), 67), kExcludedColour);
        EXPECT_NE(colourAt(inverted, line(4), 67), kExcludedColour);
        // Before the inversion PB001 was in and OB002 was out, so the two have changed places. The
        // flags in the state must agree with the colours seen on the screen.
        EXPECT_TRUE(blockExcluded(s, blockMapIndex(PB1)));
        EXPECT_FALSE(blockExcluded(s, blockMapIndex(OB2)));
        EXPECT_FALSE(blockExcluded(s, blockMapIndex(FB2))) << "Del on a block with marks";
    }
    {
        SCOPED_TRACE("all blocks");
        RewiringState s;
        prepared(s);
        // PB001 is excluded beforehand to show that F3 takes every block back in. The '+' and 'i'
        // that follow must not bring an exclusion into this mode.
        setBlockExcluded(s, blockMapIndex(PB1), true);
        feedCapturing(Keys{fkey(3), keyEvent('+'), keyEvent('i'), fkey(10)});
        EXPECT_EQ(selectRewiringMode(s, bar, 25), 'A');
        EXPECT_EQ(rkeyin(), kKeyF10);
        EXPECT_TRUE(shownAt(1, "All blocks in the project will be rewired and the"));
        EXPECT_TRUE(shownAt(1, "allocation table will be adapted"));
        for (const Block& b : blocks) EXPECT_FALSE(blockExcluded(s, blockMapIndex(b.id))) << b.line;
    }
    {
        SCOPED_TRACE("Esc");
        RewiringState s;
        prepared(s);
        feedCapturing(Keys{fkey(3), kEsc});
        // '?' stands for no choice made, even though F3 had already been pressed. F3 takes effect
        // as a choice when F10 confirms it.
        EXPECT_EQ(selectRewiringMode(s, bar, 25), '?');
        EXPECT_TRUE(allKeysTaken());
    }
    win_close(bar);
}

// --- The test's checks of the targets ---

TEST_F(RewiringRun, TheTestFlagsTargetsThatDoNotSuitTheStatement) {
    struct Case {
        const char* what;
        // Class 0 is refused for an ordinary use but accepted for one with usage bit 0x0004, so
        // the second and third cases differ in that bit alone. Byte 127 fails the check of the
        // codes although its class is valid, which keeps the two errors apart.
        uint8_t instructionClass;
        uint16_t usage;
        uint16_t target;
        uint16_t errors;
    } cases[] = {
        {"valid for the codes and the class", 1, 0, bit(2, 0), 0},
        {"invalid for the statement's class", 0, 0, bit(2, 0), kErrTargetClass},
        {"a parameter use skips the class check", 0, 0x0004, bit(2, 0), 0},
        {"invalid by codes 1 and 86", 1, 0, bit(127, 0), kErrTargetSyntax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RewiringState fresh;
        fresh.request.context = &context();
        fresh.request.session = &session();
        std::swap(state, fresh);
        // A single use keeps the section to one row, so an error in row 1 can come from this
        // statement and its target and from nothing else.
        CrossRefItem only = use(kE, bit(1, 0), OB1, c.instructionClass, kFirstUnit);
        only.usage |= c.usage;
        CrossRefDouble service({only});
        ASSERT_NE(openCrossReferences(state), 0);
        ASSERT_EQ(typeOperand(1, kE, bit(1, 0)), 1);
        typeTarget(1, 1, kE, c.target);
        ASSERT_EQ(rewiringTest(state), 1);
        // The mask limits the comparison to the two errors that these cases are about. Both are
        // shown as the letter S, so the letter alone could not tell them apart.
        EXPECT_EQ(state.uwUmvTab[1].errors & (kErrTargetSyntax | kErrTargetClass), c.errors);
        EXPECT_EQ(state.lastMessage,
                  c.errors != 0 ? "Test executed.  Rewiring not allowed" : "Test executed.  Correct");
        EXPECT_EQ(rewiringErrorLetters(state.uwUmvTab[1].errors), c.errors != 0 ? "S" : "");
        // The error marks the item; the service's bits stay.
        ASSERT_NE(reloadAllItems(state), 0);
        const auto items = service.fileItems();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].usage, (c.errors != 0 ? kItemError : 0) | kItemClaimed | 0x0001 | c.usage);
        closeCrossReferences(state);
    }
}

TEST_F(RewiringRun, AnOccurrenceListAtItsCapacityStopsTheTest) {
    CrossRefDouble service({use(kE, bit(1, 0), OB1, 1, kFirstUnit), use(kE, bit(1, 0), OB1, 1, kFirstUnit + 2)});
    ASSERT_NE(openCrossReferences(state), 0);
    ASSERT_EQ(typeOperand(1, kE, bit(1, 0)), 1);
    typeTarget(1, 1, kE, bit(3, 0));
    // Room for the block's group and one use; the second use overflows.
    state.occurrenceCapacity = 11 + 4 + 4;
    clearMessageLines();
    // The overflow does not change the return value: the test counts as executed. The failure is
    // kept in testFailed, which gives the negative verdict and makes the execution refuse although
    // no row has an error of its own.
    ASSERT_EQ(rewiringTest(state), 1);
    EXPECT_TRUE(state.testFailed);
    EXPECT_NE(screen().find("Internal error at uwUmvTab Ueberlauf."), std::string::npos) << screen();
    EXPECT_EQ(state.lastMessage, "Test executed.  Rewiring not allowed");
    state.mode = 'A';
    EXPECT_EQ(rewiringExecute(state), 0);
    EXPECT_EQ(files(), before_);
    closeCrossReferences(state);
}

}  // namespace
