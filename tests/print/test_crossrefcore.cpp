// The cross-reference core: the instruction class table, the order of items
// and the choice of the uses a selection lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "print/crossref.h"

namespace {

// --- Instruction class table -------------------------------------------

TEST(CrossRefClassTable, GroupAndUsageOfEveryClass) {
    // Groups of the "Instructions groups" menu; every other class is "the rest".
    const std::vector<std::pair<int, std::vector<int>>> groups = {
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 20, 21, 25, 26, 27, 28}},
        {2, {13, 14, 15, 16, 17, 18, 19}},
        {3, {11, 86, 90, 101}},
        {4, {40, 41, 42, 43, 44, 45}},
        {5, {30, 31, 32, 33, 57, 58, 69, 70}},
        {6, {87, 88, 89}},
        {7, {50, 51, 52, 53, 54, 55, 56, 59, 60, 61, 62, 63, 64}},
        {8, {80, 81, 82, 83, 84, 85}},
        {9, {71, 72, 73, 74, 75, 76, 77, 91, 92, 93, 94, 95, 100}},
    };
    // Usage bytes by the operand category of each class: read A; set, reset,
    // assign, counter S; timer start S with kind 2; load, compare,
    // arithmetic, word logic L; transfer, increment, decrement T; "A",
    // "CAL", "CALC", segments and parameter lines their own.
    const std::vector<std::pair<int, std::vector<int>>> usages = {
        {0x01, {1, 3, 4, 5, 6, 7}},
        {0x10, {10, 12, 18, 19, 20, 21}},
        {0x12, {13, 14, 15, 16, 17}},
        {0x20, {30, 31, 32, 33, 40, 41, 42, 43, 44, 45, 65, 66, 86, 87, 88, 89}},
        {0x40, {57, 58, 90}},
        {0x44, {71}},
        {0x15, {72}},
        {0x26, {73}},
        {0x03, {120}},
        {0x08, {130, 131}},
    };
    for (int cls = 0; cls < kXrefClassCount; ++cls) {
        SCOPED_TRACE(cls);
        int group = 10;
        for (const auto& [g, members] : groups)
            if (std::count(members.begin(), members.end(), cls)) group = g;
        int usage = 0;
        for (const auto& [u, members] : usages)
            if (std::count(members.begin(), members.end(), cls)) usage = u;
        EXPECT_EQ(instructionClassEntry(cls).group, group);
        EXPECT_EQ(instructionClassEntry(cls).usage, usage);
    }
}

TEST(CrossRefClassTable, SingleInstructionsBelongToAGroupAndFitTheMask) {
    // The classes of the "Befehlsauswahl" menu.
    const int singles[] = {12, 20, 10, 21, 15, 18, 19, 40, 41, 42, 43, 50, 51, 56, 86, 90, 57, 58, 30, 31, 32,
                           33, 44, 87, 88, 89, 59, 60, 80, 81, 71, 72, 73, 54, 91, 92, 45, 55, 94, 95, 63, 64};
    for (int cls : singles) {
        SCOPED_TRACE(cls);
        EXPECT_LT(cls, 120);
        EXPECT_GE(instructionClassEntry(cls).group, 1);
        EXPECT_LE(instructionClassEntry(cls).group, 9);
    }
}

// --- Order of items -------------------------------------------------------

CrossRefItem item(uint16_t area, uint16_t operand, uint16_t block = 0x4005, uint16_t statement = 20) {
    CrossRefItem i;
    i.area = area;
    i.operand = operand;
    i.block = block;
    i.statement = statement;
    return i;
}

TEST(CrossRefOrder, UnsignedValuesButSignedFixedPointConstants) {
    // Flag words far apart order by their unsigned words.
    EXPECT_TRUE(crossRefItemLess(item(72, 0x1000), item(72, 0x7000)));
    EXPECT_TRUE(crossRefItemLess(item(72, 0x7000), item(72, 0x9000)));
    EXPECT_TRUE(crossRefItemLess(item(72, 0x7FFF), item(72, 0x8000)));
    EXPECT_TRUE(crossRefItemLess(item(200, 3), item(200, 0xFFFB)));  // KH
    // KF -5 before KF 3, KF -32768 before KF 32767.
    EXPECT_TRUE(crossRefItemLess(item(232, 0xFFFB), item(232, 3)));
    EXPECT_TRUE(crossRefItemLess(item(232, 0x8000), item(232, 0x7FFF)));
    // Area first, then operand, block, statement.
    EXPECT_TRUE(crossRefItemLess(item(32, 0xFFFF), item(36, 0)));
    EXPECT_TRUE(crossRefItemLess(item(32, 5, 0x8001), item(32, 6, 0x1001)));
    EXPECT_TRUE(crossRefItemLess(item(32, 5, 0x1001, 90), item(32, 5, 0x8001, 10)));
    EXPECT_TRUE(crossRefItemLess(item(32, 5, 0x4005, 10), item(32, 5, 0x4005, 11)));
    EXPECT_EQ(compareCrossRefItems(item(32, 5), item(32, 5)), 0);
}

TEST(CrossRefOrder, IsAStrictWeakOrderOverRandomItems) {
    std::mt19937 random(64);
    const uint16_t areas[] = {1, 3, 4, 5, 27, 32, 36, 40, 72, 112, 200, 232, 240};
    const uint16_t operands[] = {0, 1, 0x7FFE, 0x7FFF, 0x8000, 0x8001, 0xFFFB, 0xFFFF};
    const uint16_t types[] = {0x80, 0x40, 0x20, 0x10};
    std::vector<CrossRefItem> items;
    for (int n = 0; n < 70; ++n) {
        const uint16_t operand = random() % 3 == 0 ? static_cast<uint16_t>(random())
                                                   : operands[random() % std::size(operands)];
        const uint16_t block = static_cast<uint16_t>(types[random() % 4] << 8 | random() % 3);
        items.push_back(item(areas[random() % std::size(areas)], operand, block, static_cast<uint16_t>(random() % 3)));
    }
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& a : items) {
        for (const auto& b : items) {
            ASSERT_EQ(sign(compareCrossRefItems(a, b)), -sign(compareCrossRefItems(b, a)));
            for (const auto& c : items) {
                if (compareCrossRefItems(a, b) <= 0 && compareCrossRefItems(b, c) <= 0) {
                    ASSERT_LE(compareCrossRefItems(a, c), 0)
                        << a.area << ":" << a.operand << " " << b.area << ":" << b.operand << " " << c.area << ":"
                        << c.operand;
                }
            }
        }
    }
}

// --- Choice of the listed uses ------------------------------------------

// Operand words: unit n, bit b.
constexpr uint16_t op(int n, int b) { return static_cast<uint16_t>(n * 32 + b); }

// Code words: "U", "L", "SE", "CAL", "CALC", "A", parameter line, each with
// its area code.
constexpr uint16_t kU = 0x1000, kUN = 0x1001, kL = 0x0400, kSE = 0x2C00, kCal = 0xEC00, kCalc = 0xEC02,
                   kA = 0xE000, kParam = 0xC000, kIndirect = 0x0100;
constexpr uint16_t E = 32, EB = 36, EW = 40, A_ = 48, M = 64, MB = 68, MW = 72, T = 112, TW = 120, KH = 200,
                   KF = 232, DB = 0x10, PB = 0x30, FB = 0x40, AreaF = 0xF0;
constexpr uint32_t kWhole = kCrossRefWholeArea;

struct Case {
    const char* what;
    uint16_t selection;
    uint16_t first;
    uint32_t count;
    uint16_t code;     // code word
    uint16_t operand;  // operand word
    uint16_t area;     // area of the use (72 for an indirect operand)
    uint16_t kind;     // statement kind
    bool listed;
};

TEST(CrossRefSelection, WhichUsesEachSelectionLists) {
    const Case cases[] = {
        // Bit range E 2.17 .. E 2.19: b = E 2.16, w = E 2.08, e = E 2.20.
        {"bit in range", 1, op(2, 17), 3, kU | E, op(2, 19), E, 0, true},
        {"bit at the end", 1, op(2, 17), 3, kU | E, op(2, 20), E, 0, false},
        {"bit below", 1, op(2, 17), 3, kU | E, op(2, 16), E, 0, false},
        {"byte over the bit", 1, op(2, 17), 3, kL | EB, op(2, 16), EB, 0, true},
        {"byte below", 1, op(2, 17), 3, kL | EB, op(2, 8), EB, 0, false},
        {"byte above", 1, op(2, 17), 3, kL | EB, op(2, 24), EB, 0, false},
        {"word from 8 over the bit", 1, op(2, 17), 3, kL | EW, op(2, 8), EW, 0, true},
        {"word from 16 over the bit", 1, op(2, 17), 3, kL | EW, op(2, 16), EW, 0, true},
        {"word below", 1, op(2, 17), 3, kL | EW, op(2, 0), EW, 0, false},
        {"output bit", 1, op(2, 17), 3, kU | A_, op(2, 17), A_, 0, false},
        {"flag bit", 1, op(2, 17), 3, kU | M, op(2, 17), M, 0, false},
        {"flag byte", 1, op(2, 17), 3, kL | MB, op(2, 16), MB, 0, false},
        // Byte range EB 2.08 .. EB 2.16: e = E 2.24, w = E 2.00.
        {"byte range: bit in", 2, op(2, 8), 16, kU | E, op(2, 23), E, 0, true},
        {"byte range: bit at the end", 2, op(2, 8), 16, kU | E, op(2, 24), E, 0, false},
        {"byte range: bit below", 2, op(2, 8), 16, kU | E, op(2, 7), E, 0, false},
        {"byte range: word over it", 2, op(2, 8), 16, kL | EW, op(2, 0), EW, 0, true},
        {"byte range: word below", 2, op(1, 16), 16, kL | EW, op(1, 0), EW, 0, false},
        {"byte range: byte", 2, op(2, 8), 16, kL | EB, op(2, 16), EB, 0, true},
        {"byte range: byte after", 2, op(2, 8), 16, kL | EB, op(2, 24), EB, 0, false},
        // Word range EW 2.16: e = E 3.00, b = E 2.16.
        {"word range: bit in", 3, op(2, 16), 16, kU | E, op(2, 31), E, 0, true},
        {"word range: bit below", 3, op(2, 16), 16, kU | E, op(2, 15), E, 0, false},
        {"word range: bit after", 3, op(2, 16), 16, kU | E, op(3, 0), E, 0, false},
        {"word range: byte in", 3, op(2, 16), 16, kL | EB, op(2, 24), EB, 0, true},
        {"word range: byte below", 3, op(2, 16), 16, kL | EB, op(2, 8), EB, 0, false},
        {"word range: word below", 3, op(2, 16), 16, kL | EW, op(2, 8), EW, 0, false},
        // One value and the whole area.
        {"one bit", 1, op(2, 17), kCrossRefOneValue, kU | E, op(2, 17), E, 0, true},
        {"one bit: the next", 1, op(2, 17), kCrossRefOneValue, kU | E, op(2, 18), E, 0, false},
        {"one bit: no byte", 1, op(2, 17), kCrossRefOneValue, kL | EB, op(2, 16), EB, 0, false},
        {"one bit: no word", 1, op(2, 17), kCrossRefOneValue, kL | EW, op(2, 16), EW, 0, false},
        {"whole area", 1, 0, kWhole, kU | E, 0xFFFF, E, 0, true},
        {"whole area: no byte", 1, 0, kWhole, kL | EB, 0, EB, 0, false},
        // Timers compare the number in the low byte.
        {"timer in range", 10, 5, 3, kSE | T, 0x0207, T, 0, true},
        {"timer after", 10, 5, 3, kSE | T, 0x0208, T, 0, false},
        {"timer below", 10, 5, 3, kSE | T, 0x0204, T, 0, false},
        {"one timer", 10, 5, kCrossRefOneValue, kSE | T, 0x0305, T, 0, true},
        {"timer word", 10, 5, 3, kL | TW, 5, TW, 0, false},
        // Ranges up to the top of the value range, KF signed.
        {"KH up to FFFF", 23, 0, 0x10000, kL | KH, 0xFFFF, KH, 0, true},
        {"KH from 0", 23, 0, 0x10000, kL | KH, 0, KH, 0, true},
        {"KH 1 .. FFFF: FFFF", 23, 1, 0xFFFF, kL | KH, 0xFFFF, KH, 0, true},
        {"KH 1 .. FFFF: not 0", 23, 1, 0xFFFF, kL | KH, 0, KH, 0, false},
        {"flag word ending at FFFF", 9, 0xFFF0, 16, kL | MW, 0xFFF0, MW, 0, true},
        {"KF -5 .. 5: -5", 26, 0xFFFB, 11, kL | KF, 0xFFFB, KF, 0, true},
        {"KF -5 .. 5: 0", 26, 0xFFFB, 11, kL | KF, 0, KF, 0, true},
        {"KF -5 .. 5: 5", 26, 0xFFFB, 11, kL | KF, 5, KF, 0, true},
        {"KF -5 .. 5: 6", 26, 0xFFFB, 11, kL | KF, 6, KF, 0, false},
        {"KF -5 .. 5: -6", 26, 0xFFFB, 11, kL | KF, 0xFFFA, KF, 0, false},
        // All operands: no blocks, constants or area F.
        {"233 operand", 233, 0, kWhole, kU | E, 5, E, 0, true},
        {"233 indirect", 233, 0, kWhole, kU | E | kIndirect, 0x0E40, MW, 0, true},
        {"233 constant", 233, 0, kWhole, kL | KF, 5, KF, 0, false},
        {"233 block call", 233, 0, kWhole, kCal | FB, 5, FB, 0, false},
        {"233 area F", 233, 0, kWhole, kParam | AreaF, 5, AreaF, 2, false},
        // All blocks.
        {"234 block call", 234, 0, kWhole, kCal | FB, 5, FB, 0, true},
        {"234 data block", 234, 0, kWhole, kA | DB, 3, DB, 0, true},
        {"234 block above 255", 234, 0, kWhole, kCal | FB, 300, FB, 0, false},
        {"234 area F", 234, 0, kWhole, kParam | AreaF, 5, AreaF, 2, true},
        {"234 operand", 234, 0, kWhole, kU | E, 5, E, 0, false},
        {"234 constant", 234, 0, kWhole, kL | KF, 5, KF, 0, false},
        // One block type, range of numbers: FB 5 .. FB 10.
        {"FB 5", 32, 5, 6, kCal | FB, 5, FB, 0, true},
        {"FB 10 CALC", 32, 5, 6, kCalc | FB, 10, FB, 0, true},
        {"FB 11", 32, 5, 6, kCal | FB, 11, FB, 0, false},
        {"FB 4", 32, 5, 6, kCal | FB, 4, FB, 0, false},
        {"PB 7", 32, 5, 6, kCal | PB, 7, PB, 0, false},
        {"DB 7", 32, 5, 6, kA | DB, 7, DB, 0, false},
        {"operand", 32, 5, 6, kU | M, 7, M, 0, false},
        // One whole block type: DB.
        {"DBx data block", 30, 0, kWhole, kA | DB, 7, DB, 0, true},
        {"DBx block call", 30, 0, kWhole, kCal | FB, 7, FB, 0, false},
        {"DBx area F", 30, 0, kWhole, kParam | AreaF, 7, AreaF, 2, true},
        // All constants.
        {"237 KF", 237, 0, kWhole, kL | KF, 5, KF, 0, true},
        {"237 KH", 237, 0, kWhole, kL | KH, 5, KH, 0, true},
        {"237 operand", 237, 0, kWhole, kU | E, 5, E, 0, false},
        {"237 block", 237, 0, kWhole, kCal | FB, 5, FB, 0, false},
        // Indirect uses only.
        {"235 indirect", 235, 0, kWhole, kU | E | kIndirect, 0x0E40, MW, 0, true},
        {"235 direct flag word", 235, 0, kWhole, kL | MW, 0x0E40, MW, 0, false},
        {"235 direct input", 235, 0, kWhole, kU | E, 5, E, 0, false},
        {"235 block call", 235, 0, kWhole, kCal | FB, 5, FB, 0, false},
        // Code words that are never listed.
        {"empty statement", 233, 0, kWhole, 0xF820, 0, 0x20, 0, false},
        {"7C00", 233, 0, kWhole, 0x7C20, 0, E, 0, false},
        {"D400", 233, 0, kWhole, 0xD420, 0, E, 0, false},
        {"D800", 233, 0, kWhole, 0xD820, 0, E, 0, false},
        {"D400 by area", 1, 0, kWhole, 0xD420, 0, E, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CrossRefRequest request;
        request.selection = c.selection;
        request.firstOperand = c.first;
        request.count = c.count;
        EXPECT_EQ(selectReference(request, c.code, c.operand, c.area, c.kind), c.listed);
    }
}

TEST(CrossRefSelection, InstructionsByTheClassMask) {
    CrossRefRequest request;
    request.selection = kXrefInstructions;
    request.classMask[0] = 1 << 4;  // "U"
    EXPECT_TRUE(selectReference(request, kU | E, 5, E, 0));
    EXPECT_FALSE(selectReference(request, kUN | E, 5, E, 0));
    EXPECT_FALSE(selectReference(request, kL | KF, 5, KF, 0));
    EXPECT_FALSE(selectReference(request, kParam | E, 5, E, 2));
    // Parameter statements and the classes above 120 count as class 120.
    request.classMask[120 / 16] = 1 << (120 % 16);
    EXPECT_TRUE(selectReference(request, kParam | E, 5, E, 2));
    // Marking every class lists no code word of the never-listed kinds.
    std::fill(std::begin(request.classMask), std::end(request.classMask), 0xFFFF);
    for (uint16_t code : {0xF820, 0x7C20, 0xD420, 0xD820}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(selectReference(request, code, 0, code & 0xFC, 0));
    }
}

}  // namespace
