// The allocation table in memory: operands with their tags and long texts,
// grouped into operand sections, and the long-text records in "LT.TMP".
//
// The table lives in the BlockContext: operandWords (u16 per entry),
// longTextIndex (the entry's long-text record, kNoLongText for none), the
// tags in the work area (16 bytes per entry, while the work area holds the
// tags), sectionTable, longTextCount and longTextFile.  sectionTable holds
// 21 words: word i (0..19) is the first entry of section i, word 20 the
// number of entries; section i holds the entries from word i up to word
// i + 1 - 1.  Within a section the entries are sorted by their key,
// unsigned: the operand word, or in the timer section its low byte alone
// (the timer number without its time base).
//
// Sections by the area and size bits of the code word (its bits 7-2):
//
//   section  code AND 0xFC        kind    section  code AND 0xFC   kind
//      0     0x18 XW               27        10-12  none             -
//      1     0x20 E                 7        13     0x64 PB          36
//      2     0x24 EB                8        14     0x68 PW          22
//      3     0x28 EW                9        15     0x70 T           24
//      4     0x30 A                 0        16     0x78 TW          26
//      5     0x34 AB                1        17     0x80 Z           28
//      6     0x38 AW                2        18     0x88 ZW          29
//      7     0x40 M                17        19     none (its start is
//      8     0x44 MB               18               the entry count)
//      9     0x48 MW               19
//
// Long-text records in the work file, which has no header: record r at
// byte offset 41 x r, up to 40 characters and a terminating zero, the
// bytes behind the terminator zero.  Records 0 .. longTextCount - 1 are in
// use, without gaps; each belongs to the one entry whose longTextIndex
// holds its number.  The file keeps its length when records are deleted.
#pragma once

#include <cstdint>

#include "lang/statement.h"

struct BlockContext;

inline constexpr int16_t kAllocationSections = 20;
inline constexpr int16_t kEntryCountWord = 20;     // sectionTable word of the entry count
inline constexpr int16_t kMarkerWordSection = 9;   // indirect operands: their marker word
inline constexpr int16_t kTimerSection = 15;
inline constexpr int kLongTextRecordSize = 41;
inline constexpr int kLongTextMaxLength = 40;
inline constexpr int kTagSlotSize = 16;
// An entry position that names no entry.
inline constexpr uint16_t kNoEntry = 0xFFFF;

// The section and operand kind of the statement's operand: 1 when it can
// stand in the table, else 0.  Declaration mode 1 or 2: only parameter
// lines and declarations (opcode 48), by their area and size bits alone.
// Declaration mode 0: an instruction; its indirect operand stands under
// the marker word it is addressed through (section 9).
uint16_t getOperandSection(const Statement& statement, int16_t& section, int16_t& kind,
                           uint16_t declarationMode);
// Searches the operand in its section: 1 found (position = its entry), 2
// not found (position = where it would be inserted, in order), 0 the
// operand has no section.
uint16_t findOperandEntry(const Statement& statement, const BlockContext& context,
                          uint16_t& position, uint16_t declarationMode);
// Inserts the operand with the tag (up to 15 characters are kept) in
// order: 1 inserted at position, or the tag is empty and nothing is done.
// 0 with message 213 when the table is full, 214 when the operand has no
// section and 215 when it is in the table already (position kNoEntry for
// both).  A new entry marks the allocation table modified.
uint16_t insertAllocationEntry(const Statement& statement, const char* tag, BlockContext& context,
                               uint16_t& position, uint16_t declarationMode);

// Reads the entry's long text into a buffer of 41 bytes, emptied first: 1,
// or 0 with the buffer empty when the file is not open, the entry is not
// below the entry count, it has no record or the read fails.
uint16_t readLongText(const BlockContext& context, char* buffer, uint16_t entry);
// Writes a long text (41-byte buffer, ended by a zero within it) for an
// entry 0..4092: an empty text deletes the entry's record (and changes
// nothing for an entry without one, 1); otherwise the record is
// overwritten or, for an entry without one, appended as the next record.
// 0 when the file is not open or a seek or write fails.
uint16_t writeLongText(BlockContext& context, const char* text, uint16_t entry);
// Deletes the entry's long-text record: the last record moves into its
// place (its owner takes the number) and the count falls by one.  0 when
// the file is not open, the entry is not below the entry count or has no
// record, or the owner of the last record is not found.
uint16_t deleteLongText(BlockContext& context, uint16_t entry);

// The code word of a section: bits 15-8 and 1-0 kept, bits 7-2 those of
// the section, and its kind: 1; 0 for a section without operands (10, 11,
// 12, 19 and any number outside 0..19), code and kind unchanged.
uint16_t getSectionOperandCode(int16_t section, uint16_t& code, int16_t& kind);
// The operand of entry n: the code word takes the section's bits 7-2, the
// operand word the entry's operand word, the kind the section's: 1 when n
// lies in a section with operands, else 0 and nothing changed.  Callers
// preset the code word to 0x400.
uint16_t getEntryOperand(Statement& statement, const BlockContext& context, uint16_t n,
                         int16_t& kind);
// The first entry whose tag equals the text exactly: 1 with the entry,
// its operand (as getEntryOperand) and kind; 0 when none has it.
uint16_t findEntryByTag(const char* tag, const BlockContext& context, uint16_t& entry,
                        Statement& statement, int16_t& kind);
