// Locate: the search of the block in an editor for a segment or label, an
// operand, a block or the jumps to a segment (runLocateCommand is declared
// with the STL editor), and the pieces of the search.
#pragma once

#include <cstdint>

struct BlockContext;

// The soft-key bar of the Locate dialog (F1 only).
inline constexpr uint16_t kLocateKeyContext = 928;

// The index of the first segment or label statement from the code start
// with the number, or statementCount when there is none.
int16_t findSegmentStatement(int16_t number, const BlockContext& context);
// The direction field in row 1 of the dialog: 1 with the direction (-1 up,
// 1 down, 2 all), 0 Esc, or a main-menu hotkey.
uint16_t askSearchDirection(int16_t window, int& direction);
// 1 when the statement at the index fits the search by its kind and code
// word (the operand word is compared by the caller); lowByte set when only
// the operand words' low bytes are to be compared (timer starts).
uint16_t matchLocateStatement(const BlockContext& context, int16_t kind, const char* area, const char* text,
                              int16_t index, uint16_t& lowByte, uint16_t command);
// The next hit behind the current statement (1, the current statement set
// to it) or 0; the previous hit in front of it (-1) or 0.
uint16_t searchDown(const BlockContext& context, int16_t& current, int16_t kind, const char* area,
                    uint16_t operand, const char* text, uint16_t command);
int16_t searchUp(const BlockContext& context, int16_t& current, int16_t kind, const char* area, uint16_t operand,
                 const char* text, uint16_t command);
