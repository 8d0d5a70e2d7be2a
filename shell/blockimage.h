// The block image in the BlockContext: the header, the parameter
// declarations of a program block and its statements behind them, or the
// type table and data of a data block.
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
