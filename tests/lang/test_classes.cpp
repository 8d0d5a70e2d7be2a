// Instruction classes: the class of code words, the class of statements by
// their statement kind, and the attribute groups and operand rule words of
// the classes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "screenfixture.h"
#include "shell/colors.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// A row of the code word table. Rows are checked one by one against classifyInstruction, so their
// order does not matter and a new row needs no other change.
struct CodeCase {
    // The top six bits are the opcode. The rest can pick the class within it: 0xD810 >> 10 is 54,
    // and bits 4 to 7 hold area 1, which gives class 83. With 0x0410 and 0x0411 only bit 0, the
    // negation, differs, and the class goes from 1 to 3.
    uint16_t code;
    int16_t cls;
    // Printed only when the row fails; it has no part in the check.
    const char* what;
};

// Code words and the class each one gives.
const CodeCase kCodeCases[] = {
    {0x0000, 0, "NOP 0"},
    {0xFFFF, 99, "NOP 1"},
    {0x0410, 1, "L with bit operand E"},
    {0x0411, 3, "LN: L bit operand with negation"},
    {0x0414, 86, "L with byte operand"},
    {0x0418, 86, "L with word operand"},
    {0x0419, 86, "L with word operand, negation bit ignored"},
    {0x0600, 25, "L("},
    {0x0618, 25, "L( with a word size"},
    {0x0840, 10, "= bit"},
    {0x0841, 21, "=N"},
    {0x0858, 90, "T with DW"},
    {0x0854, 90, "T with DR"},
    {0x0859, 11, "= with word operand and negation"},
    {0x0C40, 2, "LF bit"},
    {0x0C41, 9, "LNF"},
    {0x0C48, 101, "LF word"},
    {0x1040, 4, "U bit"},
    {0x1041, 5, "UN"},
    {0x1200, 26, "U("},
    {0x1238, 26, "U( with a word size: the bracket decides"},
    {0x1038, 87, "AND with AW"},
    {0x1440, 6, "O bit"},
    {0x1441, 7, "ON"},
    {0x1600, 27, "O("},
    {0x1448, 88, "OR"},
    {0x1848, 89, "XOR"},
    {0x1C00, 0, "opcode 7"},
    {0x2040, 12, "S"},
    {0x2402, 13, "SI"},
    {0x2802, 14, "SV"},
    {0x2C70, 15, "SE"},
    {0x3002, 16, "SS"},
    {0x3402, 17, "SA"},
    {0x3880, 18, "ZV"},
    {0x3C80, 19, "ZR"},
    {0x4040, 20, "R"},
    {0x4400, 0, "opcode 17"},
    {0x4800, 8, "O without operand"},
    {0x4801, 8, "O without operand, negation bit"},
    {0x4C00, 28, ")"},
    {0x50E8, 50, "KEW"},
    {0x54E8, 51, "KZW"},
    {0x5800, 0, "opcode 22"},
    {0x5CE8, 53, "CBW"},
    {0x60E8, 54, "DEF"},
    {0x64E8, 55, "DUF"},
    {0x6800, 0, "opcode 26"},
    {0x6CE8, 56, "TA"},
    {0x7000, 0, "opcode 28"},
    {0x7C10, 91, "AF"},
    {0x7C11, 92, "AS"},
    {0x7C20, 93, "BAF"},
    {0x7C21, 94, "BAS"},
    {0x7C30, 95, "STP"},
    {0x7C31, 100, "ZYK"},
    {0x7C40, 0, "opcode 31, other low byte"},
    {0x7C00, 0, "opcode 31, low byte 0"},
    {0x7D10, 91, "opcode 31: only the low byte counts"},
    {0x8018, 30, "+"},
    {0x8418, 31, "-"},
    {0x8818, 32, "*"},
    {0x8C18, 33, ":"},
    {0x9000, 0, "opcode 36"},
    {0x9828, 57, "I with EW"},
    {0x98E8, 69, "I on the accumulator"},
    {0x9C28, 58, "D with EW"},
    {0x9CE8, 70, "D on the accumulator"},
    {0x9CE0, 70, "D with area 14 and bit size"},
    {0xA000, 40, ">"},
    {0xA400, 41, ">="},
    {0xA800, 42, "!="},
    {0xAC00, 44, "<= (opcode 43) is class 44"},
    {0xB000, 43, "< (opcode 44) is class 43"},
    {0xB400, 45, "<>"},
    {0xB8E8, 59, "RL"},
    {0xBCE8, 60, "RR"},
    {0xC0E8, 61, "SLN"},
    {0xC4E8, 62, "SRN"},
    {0xC8E8, 63, "SLV"},
    {0xCCE8, 64, "SRV"},
    {0xD000, 0, "opcode 52"},
    {0xD400, 80, "SPA"},
    {0xD402, 81, "SPB"},
    {0xD410, 80, "SPA with area 1 (SPN text) is still opcode 53"},
    {0xD800, 82, "SPZ: opcode 54 area 0"},
    {0xD810, 83, "SPN: opcode 54 area 1"},
    {0xD820, 85, "SPP: opcode 54 area 2"},
    {0xD830, 84, "SPM: opcode 54 area 3"},
    {0xD840, 0, "opcode 54 area 4"},
    {0xD8F0, 0, "opcode 54 area 15"},
    {0xDC00, 0, "opcode 55"},
    {0xE000, 71, "A with a block parameter"},
    {0xE030, 71, "A PB"},
    {0xE400, 0, "opcode 57"},
    {0xE800, 0, "opcode 58"},
    {0xEC00, 72, "CAL"},
    {0xEC12, 73, "CALC"},
    {0xEC13, 73, "CALC with negation bit"},
    {0xF000, 74, "BEA"},
    {0xF001, 74, "BEA with only the negation bit"},
    {0xF002, 75, "BEB"},
    {0xF003, 76, "BEBN"},
    {0xF400, 77, "BE"},
    {0xF800, 0, "opcode 62 below the empty statement"},
    {0xF81F, 0, "just below the empty statements"},
    {0xF820, 122, "first empty statement"},
    {0xF825, 122, "empty statement"},
    {0xF82F, 122, "last empty statement"},
    {0xF830, 0, "just above the empty statements"},
    {0xF900, 0, "opcode 62 between the ranges"},
    {0xF9FF, 0, "just below the segment and label statements"},
    {0xFA00, 120, "first segment or label statement"},
    {0xFA07, 120, "segment or label statement"},
    {0xFBFF, 120, "last segment or label statement"},
    {0xFC00, 0, "opcode 63"},
    {0xFFFE, 0, "opcode 63 just below 0xFFFF"},
};

TEST(InstructionClasses, CodeWordsGiveTheirClass) {
    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row, with its
    // code word in hex.
    for (const CodeCase& c : kCodeCases)
        EXPECT_EQ(classifyInstruction(c.code), c.cls) << std::hex << c.code << " " << c.what;
}

// Opcodes of no instruction: every code word in them is class 0 (opcode 63
// but for 0xFFFF).
TEST(InstructionClasses, OpcodesWithoutInstructionGiveClassZeroForEveryWord) {
    // Opcodes 29, 30 and 37 are covered only here and in the full sweep, as the table above has no
    // row for them. Opcode 62 must stay out of this list, since part of its words are statements
    // of classes 120 and 122.
    for (unsigned opcode : {0u, 7u, 17u, 22u, 26u, 28u, 29u, 30u, 36u, 37u, 52u, 55u, 57u, 58u, 63u}) {
        for (unsigned low = 0; low < 0x400; ++low) {
            // The low part stays below 0x400, so it fills the ten bits under the opcode without
            // touching it: opcode 7 runs from 0x1C00 to 0x1FFF.
            const auto code = static_cast<uint16_t>((opcode << 10) | low);
            // Reached only by opcode 63 with low part 0x3FF; that word is NOP 1 and has class 99.
            if (code == 0xFFFF) continue;
            // ASSERT ends the test at the first wrong word; with 1024 words per opcode, a single
            // wrong opcode would otherwise flood the output.
            ASSERT_EQ(classifyInstruction(code), 0) << std::hex << code;
        }
    }
}

// The classes that code words give: every one of the table's classes but
// the three parts of a call's parameter list, and no other.
TEST(InstructionClasses, AllCodeWordsGiveExactlyTheCodeWordClasses) {
    // Classes 22 or 65, for example, have rows in kClassCases but are absent here, because no code
    // word gives them. A new class that a code word can give has to be added to this set as well
    // as to the tables.
    const std::set<int16_t> expected = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,  20,  21,
        25, 26, 27, 28, 30, 31, 32, 33, 40, 41, 42, 43, 44, 45, 50, 51, 53, 54, 55, 56,  57,  58,
        59, 60, 61, 62, 63, 64, 69, 70, 71, 72, 73, 74, 75, 76, 77, 80, 81, 82, 83, 84,  85,  86,
        87, 88, 89, 90, 91, 92, 93, 94, 95, 99, 100, 101, 120, 122};
    std::set<int16_t> seen;
    // The counter is wider than the code word on purpose: a uint16_t would wrap from 0xFFFF to 0
    // and the loop would never end.
    for (uint32_t code = 0; code <= 0xFFFF; ++code) seen.insert(classifyInstruction(static_cast<uint16_t>(code)));
    // Comparing whole sets catches both a class that no word gives any more and a class that turns
    // up unexpectedly.
    EXPECT_EQ(seen, expected);
}

// Expected properties of a class number, apart from the code words that lead to it. The rows cover
// 0 to 101 without a gap, then 120, 122 and 130 to 132.
struct ClassCase {
    int16_t cls;
    int16_t attribute;
    // An int, so that -1 can stand beside the rule words, none of which is negative.
    int rule;  // -1: the class has no operand rule
};

// Every class number with its attribute group and operand rule word.
const ClassCase kClassCases[] = {
    {0, 0, 0x010},    {1, 1, 0x000},    {2, 1, 0x306},    {3, 1, 0x000},    {4, 3, 0x000},
    {5, 3, 0x000},    {6, 5, 0x000},    {7, 5, 0x000},    {8, 8, 0x310},    {9, 1, 0x306},
    {10, 9, 0x083},   {11, 0, 0x01F},   {12, 9, 0x081},   {13, 9, 0x324},   {14, 9, 0x324},
    {15, 9, 0x024},   {16, 9, 0x324},   {17, 9, 0x324},   {18, 9, 0x045},   {19, 9, 0x045},
    {20, 9, 0x082},   {21, 9, 0x083},   {22, 0, 0x01F},   {23, 0, 0x01F},   {24, 0, 0x01F},
    {25, 2, 0x010},   {26, 4, 0x010},   {27, 6, 0x010},   {28, 17, 0x010},  {29, 0, 0x01F},
    {30, 10, 0x00C},  {31, 10, 0x00C},  {32, 10, 0x00C},  {33, 10, 0x00C},  {34, 0, 0x01F},
    {35, 0, 0x01F},   {36, 0, 0x01F},   {37, 0, 0x01F},   {38, 0, 0x01F},   {39, 0, 0x01F},
    {40, 11, 0x00A},  {41, 11, 0x30A},  {42, 11, 0x00A},  {43, 11, 0x00A},  {44, 11, 0x30A},
    {45, 11, 0x30A},  {46, 0, 0x01F},   {47, 0, 0x01F},   {48, 0, 0x01F},   {49, 0, 0x01F},
    {50, 10, 0x011},  {51, 10, 0x011},  {52, 0, 0x01F},   {53, 10, 0x311},  {54, 10, 0x111},
    {55, 10, 0x111},  {56, 10, 0x011},  {57, 10, 0x00B},  {58, 10, 0x00B},  {59, 10, 0x012},
    {60, 10, 0x012},  {61, 10, 0x312},  {62, 10, 0x312},  {63, 24, 0x012},  {64, 24, 0x012},
    {65, 10, 0x30D},  {66, 10, 0x30D},  {67, 0, 0x01F},   {68, 10, 0x01F},  {69, 10, 0x011},
    {70, 10, 0x011},  {71, 10, 0x014},  {72, 15, 0x015},  {73, 15, 0x015},  {74, 10, 0x313},
    {75, 9, 0x313},   {76, 9, 0x313},   {77, 19, 0x010},  {78, 0, 0x01F},   {79, 0, 0x01F},
    {80, 12, 0x016},  {81, 13, 0x016},  {82, 10, 0x316},  {83, 10, 0x316},  {84, 10, 0x316},
    {85, 10, 0x316},  {86, 10, 0x008},  {87, 10, 0x00D},  {88, 10, 0x00D},  {89, 10, 0x00D},
    {90, 10, 0x089},  {91, 10, 0x213},  {92, 10, 0x213},  {93, 10, 0x313},  {94, 10, 0x013},
    {95, 10, 0x013},  {96, 0, 0x01F},   {97, 0, 0x01F},   {98, 0, 0x01F},   {99, 0, 0x017},
    {100, 10, 0x013}, {101, 10, 0x306}, {120, 23, -1},    {122, 0, -1},     {130, 22, -1},
    {131, 22, -1},    {132, 22, -1},
};

TEST(InstructionClasses, AttributeGroupsAndOperandRules) {
    // Collects the numbers that have a row, so that the second loop can tell the free ones from
    // the used ones.
    std::set<int16_t> listed;
    for (const ClassCase& c : kClassCases) {
        listed.insert(c.cls);
        EXPECT_EQ(getClassAttribute(c.cls), c.attribute) << "class " << c.cls;
        // The rule also guards the index: the rows with -1 are the classes from 120 up, so
        // operandLimitTable is read here at 101 at most.
        if (c.rule >= 0) {
            EXPECT_EQ(operandLimitTable[static_cast<size_t>(c.cls)], c.rule) << "class " << c.cls;
        }
    }
    // The free numbers above 101 belong to no group.
    for (int16_t cls = 102; cls <= 132; ++cls) {
        // Leaves 102 to 119, 121 and 123 to 129 to check; 120, 122 and 130 to 132 were already
        // checked with their own groups.
        if (!listed.count(cls)) {
            EXPECT_EQ(getClassAttribute(cls), 0) << "class " << cls;
        }
    }
}

TEST(InstructionClasses, AttributeOfANumberOutsideTheClassesIsZero) {
    // 133 is the first number past the highest class, and the negative values test the lower
    // bound, which a check of the upper bound alone would miss.
    for (int16_t cls : {int16_t{133}, int16_t{200}, int16_t{-1}, int16_t{-32768}, int16_t{32767}})
        EXPECT_EQ(getClassAttribute(cls), 0) << cls;
    // A counterexample with a group other than 0, so a getClassAttribute that gave 0 for
    // everything would fail here too.
    EXPECT_EQ(getClassAttribute(120), 23);
}

// Statements of a block by their statement kind, on the message line of a
// started console.
class StatementClasses : public testing_support::ScreenFixture {
protected:
    // The error tests search the screen for the wording of the internal error, so the fixture is
    // started with the shipped texts.
    StatementClasses() : ScreenFixture(testing_support::MessageTexts::Shipped) {}
    // The base class is set up first, then the context is pointed at this fixture's own arrays.
    // image must not be resized after that, since data() would then no longer be valid; put only
    // overwrites elements in place.
    void SetUp() override {
        ScreenFixture::SetUp();
        context.image = image.data();
        context.statementKinds = kinds;
    }
    // Fills one slot in both parallel arrays: the code word in image and the kind in the first of
    // the slot's four kind bytes. The index is not checked, so callers must keep it from 0 to
    // kStatementSlots - 1.
    void put(int16_t index, uint16_t code, uint8_t kind) {
        image[static_cast<size_t>(index)] = Statement{code, 0};
        kinds[index][0] = kind;
    }
    std::string messageLine() const { return console.rowText(23); }

    std::vector<Statement> image = std::vector<Statement>(kImageUnits);
    // Zeroed, so a slot that no test has written has kind 0, the kind whose class comes from the
    // code word.
    uint8_t kinds[kStatementSlots][4] = {};
    BlockContext context;
};

// Kind 0 passes the code word's own class through, while kinds 1, 2 and 3 give 131, 130 and 132
// whatever the word says. The word 0x0003 has opcode 0 and would be class 0, but with kind 3 it is
// 132.
TEST_F(StatementClasses, KindDecidesBetweenCodeWordAndParameterListParts) {
    struct Case {
        int16_t index;
        uint16_t code;
        uint8_t kind;
        int16_t cls;
    } const cases[] = {
        {9, 0xEC00, 0, 72},   // CAL
        {10, 0x0003, 3, 132}, // the call parameter header behind it, 3 lines
        {11, 0xC140, 1, 131}, // parameter line of the first kind
        {12, 0xC240, 2, 130}, // parameter line of the second kind
        {13, 0xC2E8, 0, 61},  // the same code word as an instruction
        {14, 0xB000, 0, 43},  // "<"
        {0, 0xFA00, 0, 120},  // first slot
        {kStatementSlots - 1, 0xFFFF, 0, 99},  // last slot
    };
    // All slots are filled before the first lookup, so each class is read with its neighbours in
    // place, such as the parameter lines behind the CAL.
    for (const Case& c : cases) put(c.index, c.code, c.kind);
    for (const Case& c : cases) EXPECT_EQ(rgetlsym(context, c.index), c.cls) << c.index;
    // No lookup raised a message, so the first and last slots count as valid indexes.
    EXPECT_EQ(lastMessageNumber(), 0);
}

TEST_F(StatementClasses, UnknownKindIsAnInternalErrorOfClassZero) {
    // 4 is the first value after the known kinds 0 to 3, and 0xFF is the largest a kind byte can
    // hold.
    for (uint8_t kind : {uint8_t{4}, uint8_t{5}, uint8_t{0xFF}}) {
        // With kind 0 this word would be class 72, so the 0 expected below can only come from the
        // kind.
        put(20, 0xEC00, kind);
        // Makes sure the message of the previous round is gone; a leftover one would let the
        // checks below pass without a new error.
        ASSERT_EQ(lastMessageNumber(), 0);
        // Class 0 is also the regular result for words such as NOP 0, so only the message tells
        // the error apart.
        EXPECT_EQ(rgetlsym(context, 20), 0) << int(kind);
        EXPECT_EQ(lastMessageNumber(), msg::kInternalError);
        EXPECT_NE(messageLine().find("Internal error at rgetlsym."), std::string::npos) << messageLine();
        // Takes the message off again, which brings lastMessageNumber back to 0 for the next
        // round.
        showMessage(kMsgRemoveByFlags, kRemoveMessageLine);
    }
}

// An index outside the statement slots reads nothing beyond the arrays.
TEST_F(StatementClasses, IndexOutsideTheSlotsIsAnInternalError) {
    // One below the first slot, one past the last, and the largest index the type can hold. No
    // slot is filled here, as the index alone has to cause the error.
    for (int16_t index : {int16_t{-1}, int16_t{kStatementSlots}, int16_t{32767}}) {
        ASSERT_EQ(lastMessageNumber(), 0);
        EXPECT_EQ(rgetlsym(context, index), 0) << index;
        EXPECT_EQ(lastMessageNumber(), msg::kInternalError);
        EXPECT_NE(messageLine().find("Internal error at rgetlsym."), std::string::npos) << messageLine();
        // Needed before the next index, whose round starts by asserting that no message is
        // pending.
        showMessage(kMsgRemoveByFlags, kRemoveMessageLine);
    }
}

}  // namespace
