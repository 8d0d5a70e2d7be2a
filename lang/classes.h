// Instruction classes: the small numbers that name what a statement does,
// used by every walk through a block instead of raw code words, with the
// attribute group of each class (the order check of the structure check)
// and the operand rule word of each class (the operand check).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "shell/records.h"

// Class numbers 0..132.
inline constexpr int kInstructionClassCount = 133;
// Classes 0..101 carry an operand rule word; the classes above have none.
inline constexpr int kOperandRuleClassCount = 102;

// The class numbers that other units test for by name.
namespace iclass {
inline constexpr int16_t kNone = 0;               // "NOP" 0 and every code word not listed
inline constexpr int16_t kLoad = 1;               // "L"
inline constexpr int16_t kLoadEdge = 2;           // "LF"
inline constexpr int16_t kLoadNot = 3;            // "LN"
inline constexpr int16_t kAnd = 4;                // "U"
inline constexpr int16_t kAndNot = 5;             // "UN"
inline constexpr int16_t kOr = 6;                 // "O"
inline constexpr int16_t kOrNot = 7;              // "ON"
inline constexpr int16_t kOrAlone = 8;            // "O" without operand
inline constexpr int16_t kLoadNotEdge = 9;        // "LNF"
inline constexpr int16_t kLoadBracket = 25;       // "L("
inline constexpr int16_t kAndBracket = 26;        // "U("
inline constexpr int16_t kOrBracket = 27;         // "O("
inline constexpr int16_t kBracketClose = 28;      // ")"
inline constexpr int16_t kFirstCompare = 40;      // the compares, 40..45
inline constexpr int16_t kLastCompare = 45;
inline constexpr int16_t kLess = 43;              // "<"  (opcode 44)
inline constexpr int16_t kLessEqual = 44;         // "<=" (opcode 43)
inline constexpr int16_t kCall = 72;              // "CAL"
inline constexpr int16_t kCallConditional = 73;   // "CALC"
inline constexpr int16_t kBlockEnd = 77;          // "BE"
inline constexpr int16_t kNop1 = 99;              // 0xFFFF
inline constexpr int16_t kSegmentOrLabel = 120;   // 0xFA00..0xFBFF
inline constexpr int16_t kEmptyStatement = 122;   // 0xF820..0xF82F
inline constexpr int16_t kParameterLine2 = 130;   // statement kind 2
inline constexpr int16_t kParameterLine1 = 131;   // statement kind 1
inline constexpr int16_t kParameterHeader = 132;  // statement kind 3

// NOP 0, NOP 1 and the empty statement: statements that do nothing.  In a
// rung of contacts they stand for wires, empty slots and empty branches.
inline bool isNop(int16_t cls) { return cls == kNone || cls == kNop1 || cls == kEmptyStatement; }
}  // namespace iclass

// The attribute group of each class 0..132: 0 none (passed over by the
// order check), 1 load of a bit, 2 "L(", 3 "U"/"UN", 4 "U(", 5 "O"/"ON",
// 6 "O(", 8 "O" without operand, 9 assignments, set, reset, timers,
// counters and conditional block ends, 10 word, arithmetic, accumulator and
// other operations, 11 comparisons, 12 "SPA", 13 "SPB", 15 "CAL"/"CALC",
// 17 ")", 19 "BE", 22 the parts of a call's parameter list, 23 segment and
// label statements, 24 "SLV"/"SRV".
extern const std::array<uint8_t, kInstructionClassCount> classAttributeTable;
// The operand rule word of each class 0..101, applied by the operand check.
extern const std::array<uint16_t, kOperandRuleClassCount> operandLimitTable;

// The class of every code word (classifyInstruction's table).
inline constexpr uint32_t kCodeWords = 0x10000;
extern const std::array<uint8_t, kCodeWords> codeClassTable;

// The class of a code word, from the code word alone.
inline int16_t classifyInstruction(uint16_t code) { return codeClassTable[code]; }
// The class of the statement at `index` (a unit index of the block image)
// by its statement kind: 0 the class of its code word, 1 class 131, 2 class
// 130, 3 class 132.  Any other kind, or an index outside the statement
// slots, is an internal error (message 901 "rgetlsym") with the result 0.
inline int16_t rgetlsym(const BlockContext& context, int16_t index);
// The attribute group of a class; 0 for a number outside 0..132.
inline int16_t getClassAttribute(int16_t instructionClass) {
    if (instructionClass < 0 || instructionClass >= kInstructionClassCount) return 0;
    return classAttributeTable[static_cast<std::size_t>(instructionClass)];
}

// rgetlsym's internal error: message 901 "rgetlsym", result 0.
int16_t rgetlsymFailed();

inline int16_t rgetlsym(const BlockContext& context, int16_t index) {
    if (index >= 0 && index < kStatementSlots && context.image != nullptr && context.statementKinds != nullptr) {
        switch (context.statementKinds[index][0]) {
            case 0: return classifyInstruction(context.image[index].code);
            case 1: return 131;
            case 2: return 130;
            case 3: return 132;
            default: break;
        }
    }
    return rgetlsymFailed();
}
