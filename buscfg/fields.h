// Device fields of the bus configurator: the address-list writer and its
// pieces.  Only the fieldbus configurator and its tests use this header.
#pragma once

#include <cstdint>
#include <span>

#include "buscfg/model.h"
#include "ui/ui.h"

// Options of formatAddressList.
inline constexpr uint16_t kListEndText = 0x01;      // NUL-terminate; "---" for an empty list
inline constexpr uint16_t kListAppend = 0x02;       // append to the text already built
inline constexpr uint16_t kListFromList = 0x04;     // take the entries from the word list
inline constexpr uint16_t kListWrap = 0x08;         // wrap the lines
inline constexpr uint16_t kListGroupWords = 0x10;   // group words: masters marked ".M"
inline constexpr uint16_t kListAddressWords = 0x20; // address words: second side marked ".B"
inline constexpr uint16_t kListCloseAtMark = 0x40;  // a run ends at the entry given as bit set
inline constexpr uint16_t kListKeepZero = 0x80;     // zero entries count
// Marks of an entry as it is written.
inline constexpr uint16_t kListMasterMark = 0x1000;
inline constexpr uint16_t kListSecondSideMark = 0x2000;
inline constexpr uint16_t kListRangeEnd = 0x4000;
// A wrapped text starts with a byte n = 2 x lines (below 32, which tells it
// from a plain text: no plain cell starts with a control byte), then n bytes
// of (length, start column) pairs, one per line, then the text.  The start
// column is 4 plus the blanks the line skips before its first character; a
// line's text lies behind the text and skipped blanks of the lines before
// it.  A list that would need more lines ends at its last whole line.
inline constexpr uint16_t kWrapMaxLines = 15;
inline constexpr uint16_t kWrapFirstColumn = 4;

// Writes a list of numbers into the cursor's text buffer: the bit numbers of
// the bit set (plus 16 while the cursor has flag 0x10, the inputs of channel
// B), or with kListFromList the entries of the list; sorted, runs of
// consecutive values written as "first-last", separated by ",".  Returns
// textLength.  With kListWrap the text is put behind a byte n and n bytes of
// (length, start column) pairs, one per line, and lineCount is n / 2.  A
// list that does not fit the text buffer (or kWrapMaxLines lines) ends at
// its last whole entry (line), and message 900 is shown once.
uint16_t formatAddressList(uint16_t options, uint16_t bitSet, DeviceCursor& cursor, const BusList* list = nullptr);
// One number with its ".M" and ".B" marks, and a blank, into text (at least
// 12 bytes); the length without the blank.
uint16_t formatDeviceAddress(uint16_t value, char* text);
// Appends one number to the cursor's text, 16 added while flag 0x10 is set.
void appendDeviceAddress(uint16_t value, DeviceCursor& cursor);
// Appends "," (1) or two blanks (2).
void appendSeparator(uint16_t kind, DeviceCursor& cursor);
// Appends "-" and the number for a value with kListRangeEnd, else ",".
void appendRangeItem(uint16_t value, DeviceCursor& cursor);

// Device fields by code.
inline constexpr uint16_t kFieldCodes = 140;
inline constexpr uint16_t kFieldLogicDeviceBlock = 18;  // the record from byte 24 (base word 12) on
// One entry of the field table: the byte offset of the value in its record
// (or reply), its size (1 byte, 2 little-endian word, 6 big-endian word)
// and its display format.  Formats below kFieldFormatSpecial are numbers
// (bits 0-2 the width, bits 4-6 the digits, bit 3 leading zeros blank);
// from kFieldFormatSpecial on the field has a text of its own, and bits 0-2
// give the digits a number is entered with (0: five).  A field of format
// kFieldFormatSpecial exactly has no meaning and shows "INTR-FHL-1".
struct FieldTableEntry {
    uint8_t offset = 0;
    uint8_t size = 0;
    uint8_t format = 0;
};
inline constexpr uint8_t kFieldFormatSpecial = 0x60;
inline constexpr uint8_t kFieldFormatText = 0x68;  // a text, not entered as a number
inline constexpr uint8_t kFieldSizeByte = 1;
inline constexpr uint8_t kFieldSizeWord = 2;
inline constexpr uint8_t kFieldSizeBigEndianWord = 6;
// The entry of a field code; codes from kFieldCodes on have the entry of a
// field without meaning.
FieldTableEntry fieldTableEntry(uint16_t fieldCode);
// The value of a device field of the cursor's device, of the model or of
// the session: the bytes from the value to the end of its record (a word of
// the session or model: its two bytes); empty when the field has no value
// or the record is missing (message 45 for a missing device record).
std::span<uint8_t> fieldValuePointer(uint16_t fieldCode, DeviceCursor& cursor);

// The number fields' input: the text conversion and the key filter.
// Options of formatFieldNumber: bits 0-4 the width; kNumberEmptyZero leaves
// the text empty for 0; kNumberBlankZeros turns leading zeros into blanks
// (the last digit stays).
inline constexpr uint16_t kNumberBlankZeros = 32;
inline constexpr uint16_t kNumberEmptyZero = 64;
// The value that "-" stands for: no value.
inline constexpr uint16_t kFieldNoNumber = 0xFFFF;
// The largest number a field stores; 0xFFFF is "-".
inline constexpr int32_t kFieldNumberMax = 65534;
// Writes the value into text (digits, then a blank; "---" right-aligned
// for kFieldNoNumber); nothing is written past the span.  The length.
uint16_t formatFieldNumber(uint16_t value, std::span<char> text, uint16_t options);
// What parseFieldNumber gives for a "-" (stored as kFieldNoNumber).
inline constexpr int32_t kParsedNoNumber = -1;
// The number in the first `width` characters of text: kParsedNoNumber when
// they hold a "-", else the decimal number of their digits, read whole (a
// value above kFieldNumberMax is returned as it is, for the caller to
// refuse).
int32_t parseFieldNumber(const char* text, int16_t width);
// Whether a parsed number may be stored in the field: field 0 takes 32..95,
// fields 1 and 2 at most 31, fields 20, 23, 118 and 119 at most 300,
// fields 21 and 22 at most 500, other fields the caller's maximum (0 =
// none).  No field takes a number above kFieldNumberMax; a "-" passes
// where the limit allows kFieldNoNumber, and always without a maximum.
bool fieldNumberFits(uint16_t fieldCode, int32_t parsed, uint16_t maximum);
// The model's alteredFlags bit that storing the field sets (0 for none).
uint16_t fieldAlteredFlag(uint16_t fieldCode);
// The key filter of a number field: editing keys are taken; at the first
// look at a key (before the editor places it) a typed character when it is
// a digit or "-", any other key for the editor to handle; later a typed key
// when it put a digit or "-" at the input position; Enter when the text is
// blanks, digits, an optional "-" and blanks, else the input position
// moves to the first character that does not fit and Enter is refused.
uint16_t numberKeyFilter(FieldEditData& data);

// Sets the cursor's wrap widths from a layout word: the low byte the width
// of the first line (0 meaning 8), the high byte that of the following
// lines (0 meaning the first width); no lines yet.
void setWrapWidths(uint16_t layoutWord, DeviceCursor& cursor);
// Writes the text of a device field into the cursor's text buffer (NUL
// ended where it fits) and sets textLength; the value's place goes into
// formPointer (null without a value).  The model, the description catalogue
// and the session's records are those of the cursor's session.  Result 0.
uint16_t formatDeviceField(uint16_t layoutWord, uint16_t fieldCode, DeviceCursor& cursor);

// Start keys of enterFieldNumber.
inline constexpr uint16_t kEnterTwoDigits = 0x7FFF;  // two digits, no key typed yet
inline constexpr uint16_t kEnterNoStartKey = 0x800;  // no key typed yet
// Edits a decimal value in a one-line window at position (row << 8 |
// column): the digits come from the field's format; a start key carries the
// key that opened the field in bits 4-7 (0-9 a digit, 10-15 the letters a-f):
// a one-digit field takes a digit at once without a window (result 0), 11 to
// 15 end without change, the others go to the input field.  Enter stores a
// value within the field's limits (maximum: the caller's, 0 = none) and
// marks the model's alteredFlags; a value out of range shows message 914
// and the input repeats; Esc changes nothing.  1 when a value was stored.
uint16_t enterFieldNumber(uint16_t fieldCode, uint16_t position, uint16_t startKey, uint16_t& value,
                          uint16_t maximum, BusSession* session);
