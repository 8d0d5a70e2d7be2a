// The input fields of operands, tags and long texts: the operand field
// guides the typing of an operand key by key (upper-case area letters,
// the bracket of an indirect operand, zero-padded number fields, a
// template that follows the operand kind) and checks the finished
// operand; the tag field looks its tag up in the allocation table; the
// long-text field takes the 40 characters of an entry's long text.
#pragma once

#include <cstdint>

#include "ui/field.h"

struct BlockContext;

// An operand text buffer: the widest template (KM) holds 19 characters.
inline constexpr int kOperandTextSize = 21;
// A tag text buffer: 14 characters.
inline constexpr int kTagTextSize = 15;
// A long-text buffer: 40 characters and the terminating zero.
inline constexpr int kLongTextBufferSize = 41;

// Option bits of the three fields.
namespace operandfield {
inline constexpr uint16_t kStayAtStart = 0x1;    // Left and Backspace on the first position
inline constexpr uint16_t kStayAtEnd = 0x2;      // Right and Tab on the last position
inline constexpr uint16_t kStayOnDown = 0x4;
inline constexpr uint16_t kStayOnUp = 0x8;
inline constexpr uint16_t kKeepTagColumns = 0x1000;  // no blanking of the tag columns

// Modes: 0 only shows the field; 5 refuses Right at the end of the text.
inline constexpr uint16_t kShowOnly = 0;
inline constexpr uint16_t kRefuseRightAtEnd = 5;

// The template a validator asks for when it ends the edit.
enum Request : int16_t {
    kRequestNone = -1,        // a refused first key: the field runs again
    kNormalTemplate = 0,
    kLabelTemplate = 1,
    kParameterTemplate = 2,
    kConstantKmTemplate = 3,
    kLeaveEmpty = 4,          // "." typed into an empty field: result 6
    kLeaveAtBracket = 5,      // "." typed behind an open bracket: result 7
    kLeaveChecked = 6,        // left at the end after the full check: result 3
};
}  // namespace operandfield

// The record of the operand field's validator: the field editor's record
// and what the operand field knows of the operand being typed.
struct OperandFieldState : FieldEditData {
    int16_t group = 0;              // mnemonic group of the instruction
    int16_t kind = -1;              // operand kind found so far
    int16_t templateWidth = 10;     // width of the template in use
    int16_t templateId = operandfield::kNormalTemplate;
    int16_t request = operandfield::kRequestNone;
    int16_t indirect = 0;
    BlockContext* context = nullptr;
    uint16_t mode = 0;
    uint16_t options = 0;
    const char* mnemonic = "";
    uint16_t subCheck = 0;          // bit-number check of the second field
};

// Runs the operand field at the window's cursor position on the text (a
// buffer of kOperandTextSize bytes).  A text in the display form, with a
// first number narrower than its field, is first brought into the field
// form ("E  5.17" becomes "E  05.17").  Results: 1 Enter, 2 left at the
// start, 3 left at the end, 4 Down, 5 Up, 6 "." typed into an empty field,
// 7 "." typed behind an open bracket, 0 Esc or the main-menu command of a
// hotkey.
uint16_t editOperandField(int16_t window, uint16_t options, uint16_t mode, int16_t& caret,
                          char* text, BlockContext& context, int16_t group, const char* mnemonic);
// The validator of the operand field (the record is an OperandFieldState).
uint16_t validateOperandKey(FieldEditData& data);
// The full check of a finished operand text: 1 valid, 0 not.  It sets the
// operand kind (37 for an indirect operand) and, for an invalid text, the
// caret to the fault.  Message mode 0 is silent, 1 and 2 show the fault
// (2 not an operand that ends at an open bracket, nor a missing time base
// in the timer-start group).  An indirect operand gets its ")" appended.
uint16_t checkOperandInput(BlockContext* context, int16_t group, int16_t& kind, char* text,
                           const char* mnemonic, int16_t& caret, int16_t messageMode);
// 1 the block declares the parameter and its type suits the group, 2 its
// type does not suit the group, 0 not declared (209) or a time base above
// 4 in the timer-start group (240); messages only with `messages`.
uint16_t checkParameterName(const BlockContext* context, const char* text, int16_t group,
                            bool messages = true);
// Brings an operand text into the field form: the first number of a
// two-number operand zero-padded to its field width.
void toOperandFieldForm(char* text, int16_t group);

// The tag field of 14 positions at the window's cursor position; after
// every run the tag is looked up and its entry (kNoEntry for none) given.
uint16_t inputTagField(int16_t window, uint16_t options, uint16_t mode, int16_t& caret, char* tag,
                       BlockContext& context, uint16_t& entry);
uint16_t checkTagKey(FieldEditData& data);
// The long-text field of 40 positions at the window's cursor position.
uint16_t editLongText(int16_t window, uint16_t options, uint16_t mode, char* text,
                      BlockContext& context, uint16_t reserved);
uint16_t checkLongTextKey(FieldEditData& data);
