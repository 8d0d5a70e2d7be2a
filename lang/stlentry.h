// The line entry of the statement-list editor: mnemonic, operand, tag and
// long text of one statement line edited in place on the display, and the
// agreement of operand and tag with the allocation table before the line
// is stored.
#pragma once

#include <array>
#include <cstdint>

#include "lang/statement.h"
#include "ui/field.h"

struct BlockContext;
struct SessionRecord;

// The mnemonic buffer of the entry holds at most 4 characters.
inline constexpr int kEntryMnemonicLength = 4;

// Per operand kind 0..37: 0 when an operand of the kind cannot carry a tag.
extern const std::array<uint8_t, 38> operandSymbolFlagTable;
// Per mnemonic group 0..39: 0 when the group takes no symbolic operand.
extern const std::array<uint8_t, 40> mnemonicSymbolTable;

// 1 when operands of the kind have a section in the allocation table.
bool kindTakesTag(int16_t kind);
// 1 when the mnemonic group takes a symbolic operand.
bool groupTakesTag(int16_t group);

// The line entry on the display window at its cursor (the line's start
// column).  The buffers are the caller's: mnemonic kMnemonicTextSize
// bytes, operand kOperandTextSize, tag kTagTextSize, long text
// kLongTextBufferSize; each is cut to its length first.  0 given up, 1
// stored (cursor down), 3 stored with Up, or the main-menu command of a
// hotkey.  tableChanged becomes 0x4D when an allocation-table entry was
// added or a long text written.
uint16_t editOperandOrSymbol(int16_t window, char* mnemonic, char* operand, char* tag, char* longText,
                             Statement& statement, BlockContext& context, SessionRecord& session,
                             uint16_t& tableChanged);

// The mnemonic field "____" at the window's cursor.  Option bits 1 keep
// Left and Backspace on the first position, 2 Right and Tab on the last,
// 4 Down, 8 Up; mode 0 only shows it.  1 Enter, 2 left at the start, 3
// left towards the operand, 4 Down, 5 Up, 6 left towards the tag after a
// ".", 0 Esc or a hotkey's command.
uint16_t editMnemonicField(int16_t window, uint16_t options, uint16_t mode, int16_t& caret, char* mnemonic);
uint16_t checkMnemonicKey(FieldEditData& data);
