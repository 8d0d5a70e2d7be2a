// Inside the console user interface: the text pieces of the two catalogue
// compilers (compileModuleCatalogue and uinit4, ui/textindex.h) and the
// limits of the indexes they make.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// --- the module catalogue, "JEBKF.IND" ---

// Operand slots of a module record and values of one W group.
inline constexpr int kModuleSlots = 13;
inline constexpr int kGroupValues = 11;
// The pair table holds at most this many pairs, so that a pair index
// never reaches the special codes 0xF8-0xFF.
inline constexpr int kMaxPairs = 200;
static_assert(kMaxPairs <= 0xF8);
// At most this many groups; 0xFC in a W slot means "no group".
inline constexpr int kMaxGroups = 36;
// Records, pair table and group table together.
inline constexpr int kMaxModuleData = 4096;
// Longest texts 1, 2 and 3 of a module.
inline constexpr std::array<int, 3> kModuleTextLimits = {32, 32, 80};

// Kinds of the operand keys, as parseHexList takes them.
enum HexListKind : uint8_t {
    kHexPair = 0x00,     // low word '.' high word
    kHexGroup = 0x10,    // up to 11 values
    kHexNibbles = 0x40,  // one value, its low byte
    kHexByte = 0x60,     // one value, its low byte
};

// Reads the values of an operand key from `text` (the `length` bytes after
// the ':'): hexadecimal numbers of up to five digits (the low 16 bits
// count), separated by '.' or '/'.  The list ends at the first other
// character, which is consumed, or directly after a value of five digits
// (the character after it is consumed then).  Clears the eleven values
// first.  A pair stores a value followed by '.' as its low word (values[0])
// and any other value as its high word (values[1]); a one-value kind keeps
// the first value; a group keeps up to eleven values in order.  The result
// is (characters consumed) x 256 + number of values read.
uint32_t parseHexList(uint8_t kind, uint16_t values[kGroupValues], const uint8_t* text,
                      int32_t length);

// --- the controller-type catalogue, "JEVKF.IND" ---

// Longest list (C, D, B, S, G) and text line, in bytes.
inline constexpr int kMaxListBytes = 255;
// Each area is built in a buffer of this size; after an entry a buffer
// holding more than the mark goes to its work file.
inline constexpr int32_t kAreaBuffer = 4096;
inline constexpr int32_t kAreaSpillMark = 3000;
// Longest part before the name, name and title.
inline constexpr std::array<int, 3> kTypeTextLimits = {32, 32, 80};

// A decimal value of up to six digits, taken as 16 bits, from text[position];
// moves the position past it.  When no digit gave a value other than 0 and an
// 'm' follows, the value is minus the code of the character after the 'm'
// (both are consumed).  Reads nothing at or past `length`.
uint16_t parseDecimalValue(const uint8_t* text, int32_t length, int32_t& position);

// --- both ---

// The three texts of a head line, their blanks trimmed.
struct EntryTexts {
    std::array<std::string_view, 3> texts;
    bool beyondLimits = false;  // a text is longer than its limit
};

// Splits the line that begins at text[from] into three texts: the first up
// to the next ';', the second up to the next ';', the third up to the end of
// the line.  Before each text up to 32 blanks are passed over, and trailing
// blanks are dropped; a line that ends early leaves the remaining texts
// empty.  The result is the position after the line (after its CR LF).
int32_t splitEntryTexts(const std::array<int, 3>& limits, const uint8_t* text, int32_t length,
                        int32_t from, EntryTexts& out);
