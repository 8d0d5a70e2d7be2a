// The typed mnemonics of the statement list, written out by hand and kept
// apart from the production tables, so that the codec tests check the
// codec against an independent account: the code word each mnemonic
// encodes to (before an operand area is merged in), the program kinds that
// classify it as a complete mnemonic and those whose encoding permits it,
// and its mnemonic group.
#pragma once

#include <cstdint>
#include <iterator>

#include "programkind.h"

namespace testing_support {

// Program kinds that classify or permit a mnemonic.
inline constexpr uint8_t kBoth = 3;
inline constexpr uint8_t kFsOnly = 1;
inline constexpr uint8_t kStOnly = 2;
inline constexpr uint8_t kNeither = 0;

inline bool inKind(uint8_t kinds, uint16_t programKind) {
    return (kinds & (programKind == kFs ? kFsOnly : kStOnly)) != 0;
}

struct MnemonicRow {
    const char* name;
    uint16_t code;
    uint8_t classified;
    uint8_t permitted;
    int16_t group;
};

inline constexpr MnemonicRow kMnemonicRows[] = {
    // Jumps to a label of the block.
    {"SPA", 0xD400, kBoth, kBoth, 0},
    {"SPB", 0xD402, kBoth, kBoth, 0},
    // Arithmetic.
    {"+", 0x8000, kBoth, kBoth, 1},
    {"-", 0x8400, kBoth, kBoth, 1},
    {"*", 0x8800, kBoth, kBoth, 1},
    {":", 0x8C00, kBoth, kBoth, 1},
    // Opening a data block.
    {"A", 0xE000, kBoth, kBoth, 2},
    // Bit logic.  "LN" is taken as a complete mnemonic but never encoded:
    // its code word is stored all the same.
    {"U", 0x1000, kBoth, kBoth, 3},
    {"UN", 0x1001, kBoth, kBoth, 3},
    {"ON", 0x1401, kBoth, kBoth, 3},
    {"LN", 0x0401, kBoth, kNeither, 3},
    // Block calls.
    {"CAL", 0xEC00, kBoth, kBoth, 4},
    {"CALC", 0xEC02, kBoth, kBoth, 4},
    // Comparisons.
    {">", 0xA000, kBoth, kBoth, 5},
    {"!=", 0xA800, kBoth, kBoth, 5},
    {"<", 0xB000, kBoth, kBoth, 5},
    // Word logic; "AND" and "OR" share the opcodes of "U" and "O", the
    // size comes from the operand.
    {"AND", 0x1000, kBoth, kBoth, 6},
    {"OR", 0x1400, kBoth, kBoth, 6},
    {"XOR", 0x1800, kBoth, kBoth, 6},
    // Increment and decrement: a memory operand, or the accumulator form.
    {"I", 0x98E8, kBoth, kBoth, 8},
    {"D", 0x9CE8, kBoth, kBoth, 8},
    // Load.
    {"L", 0x0400, kBoth, kBoth, 9},
    // Or of a bit.
    {"O", 0x1400, kBoth, kBoth, 10},
    // Statements without an operand.  "AF" and "AS" are taken as complete
    // mnemonics by both program kinds but encoded only for the fail-safe
    // program; "DEF" and "DUF" belong to the standard program alone.
    {"L(", 0x0600, kBoth, kBoth, 11},
    {"U(", 0x1200, kBoth, kBoth, 11},
    {"O(", 0x1600, kBoth, kBoth, 11},
    {")", 0x4C00, kBoth, kBoth, 11},
    {"KEW", 0x50E8, kBoth, kBoth, 11},
    {"KZW", 0x54E8, kBoth, kBoth, 11},
    {"TA", 0x6CE8, kBoth, kBoth, 11},
    {"BE", 0xF400, kBoth, kBoth, 11},
    {"AF", 0x7C10, kBoth, kFsOnly, 11},
    {"AS", 0x7C11, kBoth, kFsOnly, 11},
    {"BAS", 0x7C21, kBoth, kBoth, 11},
    {"STP", 0x7C30, kBoth, kBoth, 11},
    {"***", 0xFA00, kBoth, kBoth, 11},
    {"DEF", 0x60E8, kStOnly, kStOnly, 11},
    {"DUF", 0x64E8, kStOnly, kStOnly, 11},
    {"", 0xF820, kBoth, kBoth, 11},  // the empty line: the empty statement
    // Reset.
    {"R", 0x4002, kBoth, kBoth, 12},
    // Rotations and shifts by a count.
    {"RL", 0xB8E8, kBoth, kBoth, 13},
    {"RR", 0xBCE8, kBoth, kBoth, 13},
    {"SLV", 0xC8E8, kBoth, kBoth, 13},
    {"SRV", 0xCCE8, kBoth, kBoth, 13},
    // Timer start with a time base.
    {"SE", 0x2C02, kBoth, kBoth, 15},
    // Transfer: shares the opcode of "=", the size comes from the operand.
    {"T", 0x0800, kBoth, kBoth, 16},
    // Counting.
    {"ZV", 0x3802, kBoth, kBoth, 17},
    {"ZR", 0x3C02, kBoth, kBoth, 17},
    // Assign and set a bit.
    {"=", 0x0800, kBoth, kBoth, 18},
    {"=N", 0x0801, kBoth, kBoth, 18},
    {"S", 0x2002, kBoth, kBoth, 18},
};
inline constexpr int kMnemonicRowCount = static_cast<int>(std::size(kMnemonicRows));

}  // namespace testing_support
