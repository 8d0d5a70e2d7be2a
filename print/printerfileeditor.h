// Inside the documentation subsystem: the pieces of the printer-file
// editor (editPrinterFile in print.h): the form's fields, the key filters
// that the field editor asks about every key, and the translation table
// screen.
#pragma once

#include <array>
#include <cstdint>

#include "print/printerfile.h"
#include "ui/field.h"

// The fields of the form: 0 the file name, 1 and 2 the descriptions, 3
// characters per line, 4 lines per page, 5 to 18 the control-string lines.
inline constexpr int16_t kPrinterFormFields = 19;
inline constexpr int16_t kFirstControlField = 5;

// The ranges of the number filter.
enum PrinterNumberRange : uint16_t {
    kRangeTableCell = 0,        // 0 to 255
    kRangeCharactersPerLine = 1,  // 60 to 132
    kRangeLinesPerPage = 2,     // 20 to 999
};

// What the filters see beside the field editor's record: the range of a
// number field, and the key that ended the edit so that the form acts on
// it (F3, F4), 0 when none did.
struct PrinterFieldData : FieldEditData {
    uint16_t range = kRangeTableCell;
    uint16_t pendingKey = 0;
};

// The key filters: 1 take the key, 2 leave the field (the key is then the
// record's pendingKey), 0 refuse the key or refuse to leave (after the
// message that says why).  Each is given a PrinterFieldData.
// The file name: A-Z, 0-9, "_" and "-" (395 otherwise).
uint16_t checkPrinterFileNameKey(FieldEditData& data);
// A description line: every character.
uint16_t checkDescriptionKey(FieldEditData& data);
// A number: digits (394 otherwise); leaving needs a value in the range
// (235, 291, 292; an unknown range is internal error 901 "DD").
uint16_t checkPrinterNumber(FieldEditData& data);
// A control-string line: digits, blanks and commas (394); leaving needs
// every number to be at most 255 (235), the caret then on the fault.
uint16_t checkControlStringLine(FieldEditData& data);
// The cursor keys that every filter lets through: Home, Up, PgUp, Left,
// Right, End, Down, PgDn and the other codes of the arrows.
bool isFieldNavigationKey(uint16_t key);

// Draws the labels, the field backgrounds and the values of the form.
void drawPrinterFileForm(int16_t window, PrinterSettings& settings);
// The caret a field takes over: at most the length of its text and its
// last input position.
int16_t limitPrinterFileCaret(int16_t caret, int16_t field, const PrinterSettings& settings);
// Puts the console cursor on the caret of the field.
void placePrinterFileCursor(int16_t window, int16_t caret, int16_t field);
// Edits one field from the caret (the key that starts it is pending): the
// field editor's result; the modified flag becomes 77 when the field is
// left with a changed text, pendingKey the key that ended it for the form.
uint16_t editPrinterFileField(int16_t window, int16_t& caret, int16_t field, PrinterSettings& settings,
                              uint16_t& modified, uint16_t& pendingKey);

// The translation table screen over the entries 32 to 251, the cursor at
// column (0-9) and row (0-21), both kept for the next call.  0 when left
// with Esc, or the main-menu command of an Alt hotkey.
int16_t editTranslationTable(std::array<uint8_t, 256>& table, int16_t& column, int16_t& row,
                             uint16_t& modified);
