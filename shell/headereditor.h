// The block header editor and the block symbol.
//
// The editor ("Edit Block Header") creates a block and edits its header:
// the block name (type letter and number), the 8-character name of header
// words 10-13, the read-only attribute of a data block, and the parameter
// declarations of an FB or SB.  Its window shows the block as a symbol, a
// box of twelve columns at column x:
//
//   line             content
//   top              box corner, ten line characters, corner
//   block name       "OB001" at x + 3
//   name             the 8 characters of header words 10-13 at x + 2
//   date             dd.mm.yy of the time stamp in words 6-7 at x + 2
//   time             hh:mm at x + 3
//   check word       header word 5 as four hex digits at x + 4
//   one per pair     the n-th left-side declaration outside the left edge
//   of parameters    ("X" at x - 6, the line character 0xB4, the name at
//                    x - 4), the n-th right-side one outside the right edge
//                    (the name at x + 12, the line character 0xC3, "X" at
//                    x + 17)
//   bottom           box corner, ten line characters, corner
//
// editBlockHeader itself is declared with the main loop's entry functions.
#pragma once

#include <cstdint>

struct BlockContext;
struct SessionRecord;

// The box column of the symbol in the editor window and on other windows
// and printed pages.
inline constexpr int16_t kEditorSymbolColumn = 23;
inline constexpr int16_t kShownSymbolColumn = 28;

// The two halves of a block time stamp as text.
enum HeaderStampPart : uint16_t {
    kHeaderDate = 0,  // dd.mm.yy
    kHeaderTime = 1,  // hh:mm
};
// The stamp of header words 6-7 (word 6 in the high half) as date or time
// into a buffer of 9 bytes; eight blanks when the stamp is 0.  Returns the
// buffer.
char* formatHeaderDateTime(uint32_t stamp, char* destination, uint16_t part);

// The type letter of the parameter declaration at the unit: X, B, W, Z, D
// for the data types 1, 2, 4, 8, 16, a blank for any other.
char typeLetterOf(const BlockContext& context, int32_t unit);
// Sets the data type of the declaration at the unit from its letter (either
// case); any other letter leaves it without type.  Its side is kept.
void setTypeFromLetter(BlockContext& context, int32_t unit, char letter);

// 1 when a statement of the block uses its parameter (1-based): a
// statement of a class that takes a parameter operand, with operand area 0
// and the parameter's number in the low byte of its operand word (a timer
// start keeps its time base in the high byte).  Else 0.
uint16_t parameterInUse(const BlockContext& context, uint16_t parameter);

// Draws the block symbol (box column kShownSymbolColumn) into the window
// from the row on, one line each, the row and the caller's line counter
// advancing with every line.  Before each line the page is checked: once
// the row has reached the page length less the page footer, the footer is
// printed, a new page started with the next page number and its header
// printed, and the row set behind the header.  With skip it draws nothing.
// 1, or 0 when a line or a page cannot be written.
uint16_t showBlockHeader(int16_t window, BlockContext& context, SessionRecord& session,
                         uint16_t skip, int16_t& lineCounter, int16_t& row, uint16_t& pageNumber);
