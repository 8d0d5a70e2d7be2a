// The line entry of the statement-list editor: mnemonic, operand, tag and
// long text of one statement line edited in place on the display, and the
// agreement of operand and tag with the allocation table before the line
// is stored.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

// How the entry of one statement's operand is laid out: the statement
// list's line leads with its mnemonic field; the ladder editor's operand
// dialog starts at the operand, its mnemonic given.  A long text without
// tag gets a tag made up of the prefix and the operand.
struct OperandEntryStyle {
    bool mnemonicField = true;
    const char* madeUpTagPrefix = "SYM ";
};

// The entry of the current statement's line at the window's cursor, in
// the style; results as editOperandOrSymbol's.
uint16_t runOperandEntry(int16_t window, char* mnemonic, char* operand, char* tag, char* longText,
                         Statement& statement, BlockContext& context, SessionRecord& session,
                         uint16_t& tableChanged, const OperandEntryStyle& style);
// The line of the current statement drawn without input, its first field
// (the mnemonic, or the operand without a mnemonic field) at (column, row).
void drawOperandEntry(int16_t window, int16_t column, int16_t row, char* mnemonic, char* operand, char* tag,
                      char* longText, BlockContext& context, SessionRecord& session, const OperandEntryStyle& style);
// Operand, tag and long text brought into agreement with the allocation
// table before they are stored, finished in the field (2 operand, 3 tag,
// 4 long text), with the questions and messages of the entry: 0 accepted
// (the texts as they are to be stored; `built`, when given, the encoded
// statement of an operand that is no jump label), else the field (2 or 3)
// to go on in.
int16_t checkOperandEntry(BlockContext& context, SessionRecord& session, int16_t group, uint8_t lineKind,
                          int16_t field, char* mnemonic, char* operand, char* tag, char* longText,
                          Statement* built);

// The tag made up for a long text given without one: the prefix, the area
// text in two characters and the operand's number text, cut to 14.
std::string madeUpTag(const char* prefix, const char* area, const Statement& statement, int16_t kind, int16_t group,
                      const BlockContext& context);

// Jump labels of the block's label table.  jumpLabelRoom: true when the
// label named by the jump operand text (" =" and the name) is in the table
// or can be added, unused unresolved labels removed first when it is full.
bool jumpLabelRoom(BlockContext& context, const char* operandText);
// Sets the statement's operand word to the number of the label the jump
// operand text names, appending it as an unresolved label (-1 - index)
// when it is new: 1, or 0 after message 273 when the table stays full
// (the operand word unchanged).
uint16_t assignJumpLabel(BlockContext& context, const char* operandText, Statement& statement);
// Gives up the current statement's old operand word: an unresolved label
// (below 0) that no other jump names is removed, the labels and jumps
// behind it renumbered.
void releaseJumpLabel(BlockContext& context, uint16_t oldOperand);
