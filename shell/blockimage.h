// The block image in the BlockContext: the header, the parameter
// declarations of a program block and its statements behind them, or the
// type table and data of a data block.
//
// Block header, 16-bit words in the workstation's order (low byte first;
// the controller keeps the same words high byte first, see byteorder.h):
//
//   word  offset  size  meaning
//     0      0     2    magic 0x5A5A
//     1      2     2    0xA5A5; a low byte 0xA6 marks the block, with the
//                       mark level in the high byte
//     2      4     2    low byte: flags (below); high byte: the parameter
//                       declarations of a program block, or the type-table
//                       units of a data block (0 = 256 in a block longer
//                       than the header and 20 units)
//     3      6     2    identity: type bit in the high byte (0x80 OB, 0x40
//                       FB, 0x20 PB, 0x10 SB, 0x08 DB; a fail-safe DB has
//                       none), block number 0-255 in the low byte
//     4      8     2    parameter check sum (0 in a standard data block)
//     5     10     2    check word: CRC 0x1201 (fail-safe) or word sum
//                       (standard), see checkwords.h
//     6     12     4    time stamp of the last save of a changed block:
//                       (year << 5) | month, (day << 11) | (hour << 6) | minute
//     8     16     2    comment key counter: the highest key used in the
//                       block's comment file (its file header's stamp)
//     9     18     2    L, the image length in 4-byte units, header included
//    10     20     8    block name, 8 characters, two to a word with the
//                       first in the high byte (copySwapWords reads it)
//    14     28     8    fail-safe program only: 0 in every header made here,
//                       kept as read otherwise
//
//   36 bytes (g_headerUnits 9) in a fail-safe program, 28 bytes (7) in a
//   standard program.
//
// Flag bits, the low byte of word 2:
//
//   bit    fail-safe program              standard program
//   0x80   fail-safe block, required      -
//   0x40   -                              standard block, always set
//   0x10   program block (OB, FB, PB, SB); on a data block: read only
//   0x08   approved                       -
//   0x04   required                       data block (with type bit 0x08 of
//                                         word 3); on a program block: locked
//   0x02   with 0x01: data block;         -
//          alone: locked
//   0x01   data block (with 0x02)         -
//
// Behind the header (offsets in 4-byte units from the image's start):
//
//   program block   g_headerUnits   2 units per parameter declaration: type
//                                   word (data type low, symbol side high),
//                                   a second word, 4 name characters as two
//                                   words in controller order
//                   code start      statements, one unit each: code word,
//                                   operand word
//   data block      g_headerUnits   type table, T units: one type byte per
//                                   data word (0 = unused)
//                   + T             data, L - g_headerUnits - T units
//
// In the BlockContext the image is an array of Statement units: word 2i is
// the code word and word 2i + 1 the operand word of unit i.  A data block's
// type table lies apart in statementTexts and its data follow the header
// in the image; in files and in the controller they lie contiguously.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/records.h"

// The unit index of the first statement: the header's units and two units
// for each parameter declaration (the high byte of header word 2).
int32_t blockCodeStart(const BlockContext& context);
// The kind of the block in the context (blockKindOf of its image).
uint16_t getBlockType(const BlockContext& context);
// The type-table units of a data block: the high byte of word 2, or 256
// when that byte is 0 and the block is longer than the header and 20 units.
uint16_t typeTableUnits(const BlockContext& context);
// The same on an image of `words` words; 0 when it holds no word 9.
uint16_t typeTableUnitsOfImage(const uint16_t* image, size_t words);
// 1 when a data block's length word matches its type table and used
// length, else 0 (also 0 for a length word of 0).
uint16_t checkDataBlockLength(const BlockContext& context);

// The attribute source of a header: for a block marked by 0xA6 in byte 2
// and a selector with bit 2, 0x4000 | (level << 4) | 0x0C (unless level 1
// and selector bit 4); otherwise the flag byte.  The header holds at
// least 3 words.
uint16_t attributeSourceBits(const uint16_t* header, uint16_t selector);
// The attributes of a bare header by the fail-safe flags: 1 data block,
// 2 locked, 4 approved, as far as the selector asks for them.
uint16_t headerAttributeBits(const uint16_t* header, uint16_t selector);
// The attributes by the flags of the program kind (the attribute table).
uint16_t attributeBitsOfHeader(const uint16_t* header, uint16_t selector, bool failSafe);

// The current local time as a BlockTimeStamp: (year << 5) | month and
// (day << 11) | (hour << 6) | minute; both 0 without a local time.
void getBlockTimeStamp(uint16_t stamp[2]);
// Marks the block changed and sets a new block's type word and flags
// from the first letter and the number of session.lastBlockName.
void setNewBlockTypeAndFlags(BlockContext& context, SessionRecord& session);
// Converts an image of `words` words from the other program kind in place
// (target 2 fail-safe, 3 standard, 0 the check word only): 0 done, 1 marked
// block or same kind, 2 approved block, 3 a standard program block; 4 when
// its length does not fit the buffer.
uint16_t convertBlockKind(uint16_t* image, size_t words, uint16_t target);
// Starts a new, empty block: removes the comment work files, empties the
// block part of the context, clears the name and writes an empty header
// of the program kind.  The block counts as unchanged.  Always 1.
uint16_t initBlockHeader(BlockContext& context, SessionRecord& session);
