// Operand kinds: the area text of an operand and its kind per mnemonic
// group, the kinds each group permits, the area byte merged into the code
// word, and the operand text turned into the operand word and back.
#pragma once

#include <cstdint>
#include <string>

#include "lang/statement.h"

struct BlockContext;

inline constexpr int16_t kOperandKindInvalid = -1;
inline constexpr int16_t kOperandKindUnfinished = 100;
inline constexpr int16_t kOperandKindCount = 38;      // kinds 0..37
inline constexpr int16_t kOperandGroupCount = 41;     // permission groups 0..40
inline constexpr uint16_t kLabelUnknownOperand = 0xFC18;

// The first two characters of an operand text as its area text; a blank
// second character is dropped.  area holds at least 3 characters.
void getOperandPrefix(const char* text, char* area);
// The kind of an area text in a permission group: -1 names no kind, 100 is
// an unfinished text.
int16_t operandKindFromText(const char* area, int16_t group);
// Non-zero when the permission group permits the kind.
uint16_t testOperandPermission(int16_t group, uint16_t kind);
// 1 when the kind may be written indirectly in the group, else 0.
uint16_t isIndirectPermitted(int16_t group, int16_t kind);
// Merges the area of the area text into the code word (mode 0) or builds
// a declaration code word (mode 1 or 2).  1 done, 0 an invalid area (the
// code word is then unchanged).
uint16_t encodeOperandArea(uint16_t& code, int16_t group, const char* area, uint16_t mode);
// Turns the operand text into the operand word of the statement.  1 parsed,
// 0 refused; a refused text leaves the statement unchanged apart from the
// indirect bit (bit 8).  The block context is needed for block parameters
// only and may be null.
uint16_t parseOperand(const BlockContext* context, Statement& statement, const char* text,
                      int16_t kind, int16_t group, uint16_t mode);
// 0..15 for a hexadecimal digit, 255 for any other character.
uint8_t hexDigitValue(char c);
// The operand text of the statement for the kind (starting with a blank, or
// "(" for an indirect operand).  The block context (may be null) gives the
// names of labels and block parameters.
std::string formatOperandText(const Statement& statement, int16_t kind, int16_t group,
                              const BlockContext* context);
// The check result of validateOperand for the statement (0 for kind 21
// and kinds outside 0..37), and its operand text in out when out is given.
uint16_t formatOperand(std::string* out, const Statement& statement, int16_t kind, int16_t group,
                       const BlockContext* context);
// The minimum number of digits of the kind's first number under the
// program kind set by applyOperandTables; 0 for kinds without digits.
int16_t operandDigitWidth(int16_t kind);
// The area byte of the kind merged into an instruction's code word
// (declaration 0) or into a declaration (declaration 1).
uint8_t operandAreaByte(int16_t kind, bool declaration);
