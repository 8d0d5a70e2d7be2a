// Input fields: the field editor with templates, character sets,
// validators, group mode and scrolling.
//
// A field is one line of a window described by a template: every '_' is an
// input position, every other character a literal shown as it stands (the
// dots of a date).  The text holds the characters of the input positions
// only, without the literals.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int16_t kFieldMaxWidth = 80;
inline constexpr int16_t kScrollingFieldMaxWidth = 129;

// Option bits of the field editor.
enum FieldOption : uint16_t {
    kFieldZeroFill = 0x0001,       // fill character '0'; in group mode the
                                   // literal behind a group jumps to the next
    kFieldUpperCase = 0x0002,      // a-z and 0x81, 0x84, 0x94 in upper case
    kFieldBlankEmpty = 0x0004,     // empty positions blank instead of 0xB1
    kFieldPadded = 0x0008,         // text padded to the width with the fill
    kFieldKeepInside = 0x0010,     // never left by Left, Right, Tab, Backspace
    kFieldKeepUpDown = 0x0020,     // Up and Down do not leave
    kFieldGroupMode = 0x0040,      // right-aligned entry inside each group
    kFieldFixedLength = 0x0080,    // the text is always the width long
    kFieldKeepOnTyping = 0x0100,   // typing on the last position stays
    kFieldKeepAtEnd = 0x0200,      // Right and Tab on the last position stay
    kFieldKeepAtStart = 0x0400,    // Left and Backspace on the first stay
    kFieldKeepDown = 0x0800,       // Down does not leave
    kFieldKeepUp = 0x1000,         // Up does not leave
    kFieldShowOnly = 0x2000,       // draw the field and return 0
    kFieldKeepTextOnHotkey = 0x4000,  // a main-menu hotkey leaves the text as
                                      // typed (Esc still restores it), for a
                                      // caller that may go on with the entry
};

// How a field was left.  Esc gives 0, or the main-menu command of an Alt
// hotkey (1280 + its letter).
enum FieldResult : uint16_t {
    kFieldEsc = 0,
    kFieldEnter = 1,
    kFieldOutAtStart = 2,     // Left or Backspace on the first position
    kFieldOutAtEnd = 3,       // Right or Tab on the last position
    kFieldTypedPastEnd = 4,   // a character typed on the last position
    kFieldUp = 5,
    kFieldDown = 6,
    kFieldEndedByCheck = 7,   // the validator ended the edit or refused the
                              // first key
};

// The event of a validator call.
enum FieldEvent : uint16_t {
    kFieldEventKey = 0,            // a key inside the field
    kFieldEventLeave = 1,          // the field is about to be left
    kFieldEventBackAtStart = 0x4D, // Backspace on the first position
};

// Answers of a validator.
enum FieldCheckAnswer : uint16_t {
    kFieldReject = 0,         // the text goes back to the previous text
    kFieldAccept = 1,
    kFieldAcceptAndEnd = 2,   // accepted; the edit ends with result 7
};

// The untouched mark of a record, and what the modified flag receives.
inline constexpr uint16_t kFieldUntouched = 0x4D;
inline constexpr uint16_t kFieldModified = 0x4D;

struct CharRange {
    uint8_t low = 0;
    uint8_t high = 0;
};
struct CharRanges {
    static constexpr int kMax = 5;
    uint8_t count = 0;
    std::array<CharRange, kMax> items{};
};
struct CharSingles {
    static constexpr int kMax = 10;
    uint8_t count = 0;
    std::array<uint8_t, kMax> items{};
};

// The record handed to the validator.  A caller with a validator of its own
// may extend it with its own fields behind these (derive from it) and cast
// back inside the validator.
struct FieldEditData {
    uint16_t key = 0;                  // the key being handled; an Alt
                                       // hotkey arrives as Esc
    char* buffer = nullptr;            // the text being edited
    int16_t caret = 0;                 // input index of the caret
    const char* previousText = nullptr;  // the text as it was before this key
    uint16_t event = kFieldEventKey;
    uint16_t untouched = kFieldUntouched;  // 0 once a key typed or deleted
    uint16_t* modifiedFlag = nullptr;  // receives 0x4D when the field is left
                                       // (not by Esc) with a changed text
    // The allowed characters of the built-in check (parseCharSet).
    CharRanges ranges;
    CharSingles singles;
};

// A validator: 0 reject, 1 accept, 2 accept and end the edit.  It may move
// the caret or change the text it accepts.
using FieldValidator = uint16_t (*)(FieldEditData& data);

// Parses allowed characters: items separated by ','; "x-y" is a range (in
// either order; equal bounds give a single character), any other item one
// character, each item followed by ',' or the end.  At most 5 ranges and 10
// single characters.  An empty text allows 0 to 255.  1 valid, 0 invalid
// (the items before the fault are kept).
uint16_t parseCharSet(const char* text, CharRanges& ranges, CharSingles& singles);

// The built-in validator against the record's allowed characters.
uint16_t checkCharSet(FieldEditData& data);

// Edits the text of a field at (column, row) of the window.  The text buffer
// holds width + 1 bytes; the width is at most 80.  The caret is an input
// index, passed in and returned (not after a refused first key).  With a
// validator its record is used, the caller's modified flag included; with
// no validator (nullptr) the record's allowed characters are checked.
uint16_t editField(int16_t window, int16_t column, int16_t row, uint16_t attribute, int16_t width,
                   int16_t& caret, const char* fieldTemplate, char* text, FieldValidator validator,
                   FieldEditData& data, uint16_t options);
// The same with the built-in check against the allowed characters text
// ("0-9,a-f"; "" allows every character).
uint16_t editField(int16_t window, int16_t column, int16_t row, uint16_t attribute, int16_t width,
                   int16_t& caret, const char* fieldTemplate, char* text, const char* allowed,
                   uint16_t options);

// editField with the caret given and returned as a template column: on
// entry the first input position at or after that column.
uint16_t editFieldAtPosition(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                             int16_t width, int16_t& caret, const char* fieldTemplate, char* text,
                             FieldValidator validator, FieldEditData& data, uint16_t options);
uint16_t editFieldAtPosition(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                             int16_t width, int16_t& caret, const char* fieldTemplate, char* text,
                             const char* allowed, uint16_t options);

// editField for texts longer than the window: up to 129 positions, of which
// (window width - 3) are visible and scroll with the caret.  No group mode,
// no Tab, no options 0x20, 0x400, 0x800, 0x1000; Up and Down are ignored;
// Enter ends with 1 without asking the validator.
uint16_t editFieldScrolling(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                            int16_t width, int16_t& caret, const char* fieldTemplate, char* text,
                            FieldValidator validator, FieldEditData& data, uint16_t options);
uint16_t editFieldScrolling(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                            int16_t width, int16_t& caret, const char* fieldTemplate, char* text,
                            const char* allowed, uint16_t options);
