// The project directory display: the block files of the open project by
// type, with their numbers and optionally their names, release marks and
// dates of change, and in a fail-safe program the state of the linked
// program.  showProjectDirectory itself is declared in mainloop.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LinkedProgramReader;
struct SessionRecord;

// The display options: the low four bits of the session's directoryOptions.
// Any of names, dates and name sort selects the layout with one block per
// line; without them the blocks are shown as numbers, three to a row.
enum DirectoryOption : uint16_t {
    kDirectoryMarks = 0x01,
    kDirectoryNames = 0x02,
    kDirectoryDates = 0x04,
    kDirectoryNameSort = 0x08,
    kDirectoryOptionBits = 0x0F,
};

// One block file of the directory, 7 words.
struct DirectoryLine {
    // The block number in the low byte and the release mark in bits 8-9
    // (kMark...); kDirectoryLineEnd ends a type's run of lines.
    uint16_t number;
    // The block's 8-character name in reading order: each word holds a
    // character in its low byte and the next one in its high byte.
    uint16_t name[4];
    // The block's time stamp (header words 6 and 7): date word, time word.
    uint16_t stamp[2];
};
static_assert(sizeof(DirectoryLine) == 14);

inline constexpr uint16_t kDirectoryLineEnd = 0xFFFF;
// Release marks: the header's "approved" flag (word 2, bit 0x08), else the
// mark level 1 or 2 of a block marked by 0xA6 in the low byte of word 1.
inline constexpr uint16_t kMarkApproved = 0x100;  // shown as '*'
inline constexpr uint16_t kMarkLevel1 = 0x200;    // '-'
inline constexpr uint16_t kMarkLevel2 = 0x300;    // '+'

// The block numbers 0-255 give at most 256 block files per type; the run of
// each type has room for them and its end line.  The five types' runs lie
// one after the other in one array of kDirectoryLineWords words, in the
// order OB, FB, PB, SB, DB.
inline constexpr int kDirectoryTypes = 5;
inline constexpr int kMaxDirectoryBlocks = 256;
inline constexpr int kDirectoryLinesPerType = kMaxDirectoryBlocks + 1;
inline constexpr std::size_t kDirectoryLineWords = 8995;
static_assert(kDirectoryLineWords * 2 ==
              kDirectoryTypes * kDirectoryLinesPerType * sizeof(DirectoryLine));

// One block file of a type: its block number and its path.
struct BlockFileFound {
    uint16_t number;
    std::string path;
};

// The block files of one type (type code 0x80 OB, 0x40 FB, 0x20 PB, 0x10
// SB, 0x08 DB) in the project directory, by the one rule of every block
// list: the names "OB???.BIN" and the like without regard to case, of them
// only those whose number part is three digits of a number 0-255 (OB300.BIN
// and OB1X2.BIN are no block files), and a number found in several case
// forms counted once, with the file that plat::locateFile picks for it.
// In name order, so at most kMaxDirectoryBlocks files; none when the
// pattern's path is refused (message 40 has said why).
std::vector<BlockFileFound> findBlockFiles(const SessionRecord& session, uint16_t typeCode);

// Fills the kDirectoryLinesPerType lines of one block type (type code 0x80
// OB, 0x40 FB, 0x20 PB, 0x10 SB, 0x08 DB) from the project's block files and
// sorts them, by name with kDirectoryNameSort, else by number.  With any
// option bit each file's header is read once; a file whose header cannot be
// read keeps only its number (its name and stamp stay 0xFF bytes).  1 when
// at least one block file was found, else 0.
int16_t scanBlockFiles(uint16_t options, SessionRecord& session, DirectoryLine* lines,
                       uint16_t typeCode);

// Fills the lines of all five types, the kDirectoryLineWords words, as
// scanBlockFiles fills each type's run, from one pass over the project's
// folder.
void scanAllBlockFiles(uint16_t options, SessionRecord& session, DirectoryLine* lines);

// Sort orders of the lines, as comparisons (negative, 0, positive): by the
// 8 name characters as unsigned bytes, equal names by number; by number.
int compareDirectoryLineNames(const DirectoryLine& a, const DirectoryLine& b);
int compareDirectoryLineNumbers(const DirectoryLine& a, const DirectoryLine& b);

// "001*": the number in three digits and the mark character (a blank for
// none); text holds 5 bytes.
void formatBlockNumberMark(uint16_t number, char* text);
// " 001* NAME1234": a blank, the number and mark, a blank and the 8 name
// characters (a zero byte as a blank); text holds 15 bytes.
void formatBlockNameLine(const DirectoryLine& line, char* text);
// "      31.12.99": six blanks and the stamp's day, month and year (modulo
// 100), two digits each; text holds 15 bytes.
void formatStampDate(const uint16_t stamp[2], char* text);

// The linked program line of a fail-safe program's directory: "Linked
// progr : " and "not found" when linked is null, else the program's name,
// the date of the link, its CRC in four hexadecimal digits and "CURRENT" or
// "obsolete" by the linked program state.  text holds kLinkedProgramLineSize
// bytes.
inline constexpr std::size_t kLinkedProgramLineSize = 80;
void formatLinkedProgramLine(const LinkedProgramReader* linked, char* text);
