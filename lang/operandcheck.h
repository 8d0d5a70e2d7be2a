// The operand check: whether a statement's operand suits its instruction
// class and the program kind in g_programKind (2 fail-safe, 3 standard).
#pragma once

#include <cstdint>

// Results of validateOperand below the message numbers.
namespace opcheck {
inline constexpr uint16_t kValid = 0;
inline constexpr uint16_t kMarker115 = 1;     // valid, in M 115
inline constexpr uint16_t kMarker116 = 2;     // valid, in M 116
inline constexpr uint16_t kExtendedRange = 3; // valid, extended unit or XW range
}  // namespace opcheck

// Checks the operand of one statement of class `instructionClass` with
// the code word `code` and the operand word `operand`; `parameterType` is
// the type word of the block parameter an area-0 operand names, else 0.
// 0..3 (see opcheck) for a valid operand, otherwise the number of the
// message (lang/messages.h) that explains the fault.
uint16_t validateOperand(int16_t instructionClass, uint16_t code, uint16_t operand,
                         uint16_t parameterType);

// The marker range entry of a marker unit number: its sub-checks (bits 2-0
// bit, 5-3 byte, 8-6 word) and access bits (0x200 FS write, 0x400 FS read,
// 0x800 ST write, 0x1000 ST read); 0 when the unit lies in no range.
uint16_t markerRangeEntry(int32_t unit);

// The parameter-line area mask of column 0-4 (X, B, W, Z, DB) for the
// program kind in force: bit a set when an operand of area a (code word
// bits 4-7) may stand for a parameter of that column's type; 0 for a
// column outside 0-4.
uint16_t parameterLineAreaMask(unsigned column);
