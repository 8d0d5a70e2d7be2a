// Statements typed as the STL editor takes them, turned into code and
// operand words through the instruction codec, and program block images
// built from them, for the tests of the structure check, the line table
// and the statement arrays.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "lang/statement.h"

struct BlockContext;

namespace testing_support {

// One statement under the program kind in force: the mnemonic, then the
// operand's area and number separated by blanks ("U E 1.0", "L KF 5",
// "CAL FB 1", "O", "U(", "BE").  A jump takes its label number ("SPA 3"),
// a segment or label statement "***" its number ("*** 3"); the empty text
// is the empty statement.  A text the codec refuses fails the test.
Statement stl(std::string_view text);

// The parameter header behind a call (statement kind 3): a code word as
// the called block's check sum leaves it, the operand the number of lines.
Statement callHeader(uint16_t lines);
// A parameter line of a call with an operand: the input bit E 1.0.
Statement parameterLine();

// A program block of the program kind in force as 4-byte units: a header
// with the flags of a program block (or those given) and the identity, a
// declaration of two units for each parameter type (the type word, then
// the name "P1", "P2" ...), then the statements; word 9 is the length.
std::vector<Statement> stlImage(const std::vector<Statement>& statements,
                                const std::vector<uint16_t>& parameterTypes = {}, uint8_t flags = 0,
                                uint16_t identity = 0x2001);

// Puts the image into the BlockContext: the units behind it and the
// texts, fields and kinds of every statement cleared, statementCount =
// word 9, the current statement the code start.
void putImage(BlockContext& context, const std::vector<Statement>& image);

}  // namespace testing_support
