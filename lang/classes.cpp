// Instruction classes of code words and statements, their attribute groups
// and operand rule words.
#include "lang/classes.h"

#include <array>

#include "shell/records.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// Sorts 16-bit code words into small class numbers and gives each class an attribute group and, up
// to class 101, an operand rule word. classOfCode picks the class from the opcode and, where one
// opcode covers several operations, from the lower bits. The row lists feed both per-class tables,
// so a class that classOfCode newly returns needs a row there or it keeps the defaults. The
// results end up in constant tables, which the inline functions of the header read by index.
struct ClassRow {
    int16_t cls;
    uint8_t attribute;
    uint16_t rule;  // ignored for classes above 101
};

// The classes that code words or statement kinds give.
constexpr ClassRow kClassRows[] = {
    {0, 0, 0x010},   {1, 1, 0x000},   {2, 1, 0x306},   {3, 1, 0x000},   {4, 3, 0x000},
    {5, 3, 0x000},   {6, 5, 0x000},   {7, 5, 0x000},   {8, 8, 0x310},   {9, 1, 0x306},
    {10, 9, 0x083},  {11, 0, 0x01F},  {12, 9, 0x081},  {13, 9, 0x324},  {14, 9, 0x324},
    {15, 9, 0x024},  {16, 9, 0x324},  {17, 9, 0x324},  {18, 9, 0x045},  {19, 9, 0x045},
    {20, 9, 0x082},  {21, 9, 0x083},  {25, 2, 0x010},  {26, 4, 0x010},  {27, 6, 0x010},
    {28, 17, 0x010}, {30, 10, 0x00C}, {31, 10, 0x00C}, {32, 10, 0x00C}, {33, 10, 0x00C},
    {40, 11, 0x00A}, {41, 11, 0x30A}, {42, 11, 0x00A}, {43, 11, 0x00A}, {44, 11, 0x30A},
    {45, 11, 0x30A}, {50, 10, 0x011}, {51, 10, 0x011}, {53, 10, 0x311}, {54, 10, 0x111},
    {55, 10, 0x111}, {56, 10, 0x011}, {57, 10, 0x00B}, {58, 10, 0x00B}, {59, 10, 0x012},
    {60, 10, 0x012}, {61, 10, 0x312}, {62, 10, 0x312}, {63, 24, 0x012}, {64, 24, 0x012},
    {69, 10, 0x011}, {70, 10, 0x011}, {71, 10, 0x014}, {72, 15, 0x015}, {73, 15, 0x015},
    {74, 10, 0x313}, {75, 9, 0x313},  {76, 9, 0x313},  {77, 19, 0x010}, {80, 12, 0x016},
    {81, 13, 0x016}, {82, 10, 0x316}, {83, 10, 0x316}, {84, 10, 0x316}, {85, 10, 0x316},
    {86, 10, 0x008}, {87, 10, 0x00D}, {88, 10, 0x00D}, {89, 10, 0x00D}, {90, 10, 0x089},
    {91, 10, 0x213}, {92, 10, 0x213}, {93, 10, 0x313}, {94, 10, 0x013}, {95, 10, 0x013},
    {99, 0, 0x017},  {100, 10, 0x013}, {101, 10, 0x306},
    {120, 23, 0},    {122, 0, 0},     {130, 22, 0},    {131, 22, 0},    {132, 22, 0},
};

// The numbers up to 101 that no code word gives keep the rule 0x01F and the
// attribute 0, except these.
constexpr ClassRow kUnusedExceptions[] = {{65, 10, 0x30D}, {66, 10, 0x30D}, {68, 10, 0x01F}};

// The array starts zeroed, so a class without a row, such as 22 or 29, ends with group 0. The two
// row lists share no class, so the order of the loops does not matter as long as that holds.
constexpr std::array<uint8_t, kInstructionClassCount> buildAttributes() {
    std::array<uint8_t, kInstructionClassCount> table{};
    for (const ClassRow& row : kUnusedExceptions) table[static_cast<size_t>(row.cls)] = row.attribute;
    for (const ClassRow& row : kClassRows) table[static_cast<size_t>(row.cls)] = row.attribute;
    return table;
}

constexpr std::array<uint16_t, kOperandRuleClassCount> buildRules() {
    std::array<uint16_t, kOperandRuleClassCount> table{};
    // The default has to go in first, because the rows then overwrite it for the classes they
    // name.
    for (uint16_t& rule : table) rule = 0x01F;
    for (const ClassRow& row : kUnusedExceptions) table[static_cast<size_t>(row.cls)] = row.rule;
    // The row list also holds classes 120 to 132. The test keeps them out of this table, which
    // ends at class 101; without it the write would run past the array.
    for (const ClassRow& row : kClassRows)
        if (row.cls < kOperandRuleClassCount) table[static_cast<size_t>(row.cls)] = row.rule;
    return table;
}

constexpr auto kAttributes = buildAttributes();
constexpr auto kRules = buildRules();

// Code word fields.
constexpr uint16_t kBracketBit = 0x200;
constexpr uint16_t kVariantBit = 0x002;
constexpr uint16_t kNegationBit = 0x001;
constexpr unsigned kAccumulatorArea = 14;

// Bits 15-10, so the result lies in 0..63. For 0xD402 it is 53, and bit 1 of the same word then
// selects class 81 instead of 80.
constexpr unsigned opcodeOf(uint16_t code) { return code >> 10; }
constexpr unsigned areaOf(uint16_t code) { return (code >> 4) & 0xF; }
// Size 0 is a bit operand; every other size counts as a byte or word one.
constexpr bool bitOperand(uint16_t code) { return (code & 0x0C) == 0; }
// Yields 0 or 1, so it can be added to a class number whose negated form is the next one: 4
// becomes 5, 6 becomes 7.
constexpr int16_t negation(uint16_t code) { return static_cast<int16_t>(code & kNegationBit); }

constexpr int16_t classOfCode(uint16_t code) {
    // 0xFFFF has opcode 63, which would fall to the default and give 0, so it must be caught
    // before the switch.
    if (code == 0xFFFF) return 99;
    const unsigned opcode = opcodeOf(code);
    switch (opcode) {
        case 1:  // "L"
            // The bracket test comes before the size test. 0x0600 has size 0 and would otherwise
            // pass for a plain bit load of class 1.
            if (code & kBracketBit) return 25;
            if (!bitOperand(code)) return 86;
            return (code & kNegationBit) ? 3 : 1;  // "LN" or "L"
        case 2:  // "="
            if (bitOperand(code)) return (code & kNegationBit) ? 21 : 10;
            return (code & kNegationBit) ? 11 : 90;
        case 3:  // "LF"
            if (bitOperand(code)) return (code & kNegationBit) ? 9 : 2;
            return 101;
        case 4:  // "U"
            if (code & kBracketBit) return 26;
            return bitOperand(code) ? static_cast<int16_t>(4 + negation(code)) : 87;
        case 5:  // "O"
            if (code & kBracketBit) return 27;
            return bitOperand(code) ? static_cast<int16_t>(6 + negation(code)) : 88;
        case 6: return 89;
        case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16:
            return static_cast<int16_t>(opcode + 4);  // "S" .. "R": 12 .. 20
        case 18: return 8;
        case 19: return 28;
        case 20: return 50;
        case 21: return 51;
        case 23: return 53;
        case 24: return 54;
        case 25: return 55;
        case 27: return 56;
        case 31:
            // This opcode packs several operations, told apart by the whole low byte. Bits 8 and 9
            // are ignored, and a low byte not listed gives class 0.
            switch (code & 0xFF) {
                case 0x10: return 91;
                case 0x11: return 92;
                case 0x20: return 93;
                case 0x21: return 94;
                case 0x30: return 95;
                case 0x31: return 100;
                default: return 0;
            }
        case 32: case 33: case 34: case 35: return static_cast<int16_t>(opcode - 2);  // 30 .. 33
        // Area 14 marks the form that works on the accumulator: 0x98E8 has opcode 38 and area 14
        // and gives 69, while the same opcode with another area gives 57.
        case 38: return areaOf(code) == kAccumulatorArea ? 69 : 57;
        case 39: return areaOf(code) == kAccumulatorArea ? 70 : 58;
        // For these compares the class number equals the opcode. Opcodes 43 and 44 swap theirs and
        // so cannot join this line.
        case 40: case 41: case 42: case 45: return static_cast<int16_t>(opcode);
        case 43: return 44;  // "<=": crossed with "<"
        case 44: return 43;  // "<"
        case 46: case 47: case 48: case 49: case 50: case 51: return static_cast<int16_t>(opcode + 13);  // 59 .. 64
        case 53: return (code & kVariantBit) ? 81 : 80;
        case 54:
            // Areas 2 and 3 give 85 and 84, not in rising order, so this cannot be replaced by
            // adding the area to 82.
            switch (areaOf(code)) {
                case 0: return 82;
                case 1: return 83;
                case 2: return 85;
                case 3: return 84;
                default: return 0;
            }
        case 56: return 71;
        case 59: return (code & kVariantBit) ? 73 : 72;
        case 60:
            // Without the variant bit the negation bit is not looked at: 0xF000 and 0xF001 both
            // give 74, 0xF002 gives 75 and 0xF003 gives 76.
            if (!(code & kVariantBit)) return 74;
            return (code & kNegationBit) ? 76 : 75;
        case 61: return 77;
        case 62:
            if (code >= 0xFA00 && code <= 0xFBFF) return 120;
            if (code >= 0xF820 && code <= 0xF82F) return 122;
            return 0;
        default: return 0;
    }
}

// The class of every code word, worked out once: every walk through a
// block asks for the class of each of its statements.
constexpr std::array<uint8_t, kCodeWords> buildCodeClasses() {
    std::array<uint8_t, kCodeWords> table{};
    // The counter is 32 bits wide because a 16-bit one would wrap from 65535 to 0 and never end
    // the loop. The largest class returned is 122, so the narrowing to a byte loses nothing.
    for (uint32_t code = 0; code < kCodeWords; ++code)
        table[code] = static_cast<uint8_t>(classOfCode(static_cast<uint16_t>(code)));
    return table;
}

}  // namespace

// The extern declarations in the header give these three tables external linkage; a const object
// at namespace scope would otherwise be local to its unit.
const std::array<uint8_t, kInstructionClassCount> classAttributeTable = buildAttributes();
const std::array<uint16_t, kOperandRuleClassCount> operandLimitTable = buildRules();
const std::array<uint8_t, kCodeWords> codeClassTable = buildCodeClasses();

// The 0 returned is also the class of a NOP, so a caller cannot tell the failure from the value
// alone.
int16_t rgetlsymFailed() {
    showMessage(kMsgLine, msg::kInternalError, "rgetlsym");
    return 0;
}

