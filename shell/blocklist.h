// Block lists and the block selection window: the numbers of the blocks of
// one type found among the project's block files (or, online, in the
// controller's directory), the 8-character name of a block read from its
// file, and the window in which the user picks one block or marks several.
// The window remembers per block type where its cursor stood and which
// blocks were marked (g_blockSelectionMemory, kept in the settings files).
#pragma once

#include <cstdint>

struct ListView;
struct RequestContext;
struct SessionRecord;

// A block list: kBlockListSlots block numbers, ended by the first
// kBlockListEnd; every unused place holds kBlockListEnd too.  The numbers
// 0-255 give at most kMaxListedBlocks entries.
inline constexpr int kBlockListSlots = 257;
inline constexpr int kMaxListedBlocks = 256;
inline constexpr uint16_t kBlockListEnd = 0xFFFF;

// The request word of a selection: the block type code in the low byte
// (0x80 OB, 0x40 FB, 0x20 PB, 0x10 SB, 0x08 DB) and these flags.
enum BlockSelectionFlag : uint16_t {
    kSelectMultiple = 0x1000,       // blocks may be marked with '+'
    kSelectNoSystemBlocks = 0x2000, // a DB list leaves out DB 0-3 and DB 6-9
    kListByNumber = 0x4000,         // collectBlockList only: never by name
};

// Results of selectBlocks besides a main-menu command (1280 + the letter of
// an Alt hotkey).
enum BlockSelectionResult : uint16_t {
    kSelectionNone = 0,      // no block of the type, or no window
    kSelectionOne = 1,       // one block: its number
    kSelectionSeveral = 2,   // several marked blocks: the list holds them
    kSelectionLeft = 3,      // Esc, or Enter on an empty list
};

// One entry of a list sorted by name: the block's 8-character name and its
// zero (all ten bytes 0xFF while the name is unread), then its number.
struct BlockListEntry {
    char name[10];
    uint16_t number;
};

// 1 when the block file of the name ("OB001") exists in the project and
// can be opened for reading; it is closed again at once.  Else 0.
int16_t projectBlockFileExists(const SessionRecord& session, const char* blockName);

// Fills the list with the numbers of the type's block files in the project
// (type code in the low byte of typeWord).  Sorted by block name when the
// session's directory options ask for names in name order (0x02 and 0x08,
// online 0x20 and 0x80) and typeWord lacks kListByNumber; blocks whose
// name cannot be read then follow the named ones in number order.
// Otherwise by number.  1 when at least one block file was found, else 0.
int16_t collectBlockList(const SessionRecord& session, uint16_t* list, uint16_t typeWord);

// The sort orders, as comparisons (negative, 0, positive): by number; by
// the name text in byte order, up to its zero.
int compareBlockNumbers(uint16_t a, uint16_t b);
int compareBlockNames(const BlockListEntry& a, const BlockListEntry& b);

// The kept copy of the session record that list drawing and name reading
// use: a given record is copied in first (its texts are shared, not
// copied).  Without one, the copy as stored last.
SessionRecord& transferProjectRecord(const SessionRecord* session);

// Reads the 8-character name of the block from its file in the project of
// the kept session copy into text (9 bytes: the name and a zero).  When the
// file cannot be opened or ends before the name, text stays as it was.
// Returns text.
char* readBlockTitle(uint16_t typeCode, uint16_t number, char* text);

// The list view's line drawers of the selection window: the numbers five
// to a line, or each number with its block's name on a line of its own.
// The line code -5 draws the window's title, -1 the cursor item, 0 and up
// that item; 1.
uint16_t drawBlockNumberCell(ListView& view, int16_t lineCode, uint16_t flags,
                             const uint16_t* list);
uint16_t drawBlockNameLine(ListView& view, int16_t lineCode, uint16_t flags,
                           const uint16_t* list);

// The selection memory of the flags' block type: its record of
// kBlockSelectionWords words in g_blockSelectionMemory.  A type code that
// is none of the five takes the DB record below 32, the FB record above.
uint16_t* selectionMemorySlot(uint16_t flags);
// Flips the mark of the block number, in either selection mode.
void toggleBlockMark(uint16_t flags, uint16_t number);
// 1 when the number is marked and the flags ask for a multiple selection,
// else 0.
uint16_t isBlockMarked(uint16_t flags, uint16_t number);
// Clears the marks of the numbers that are not in the list and gives the
// remembered cursor position of the selection mode, within the list (0 for
// an empty list).
int16_t restoreSelectionPosition(uint16_t flags, const uint16_t* list);
// Remembers the cursor position of the selection mode.  A multiple
// selection also closes the list up to its marked numbers, in list order
// (none marked: the list stays); the number of them, 0, 1 or 2 for two and
// more.  A single selection gives 0.
uint16_t keepMarkedBlocks(uint16_t flags, uint16_t* list, int16_t cursor);

// The block selection window for the flags' type over the project's block
// files, or over the controller's directory when one is given (its words
// and the index of its type groups).  The list (kBlockListSlots words)
// receives the numbers listed, and with kSelectionSeveral the chosen ones;
// number the chosen number.  With kSelectionOne and kSelectionSeveral the
// session's lastBlockName names the (first) chosen block.  The result, or
// the main-menu command of an Alt hotkey.
uint16_t selectBlocks(SessionRecord& session, uint16_t flags, uint16_t* list, uint16_t& number,
                      const uint16_t* directory = nullptr,
                      const uint16_t* directoryIndex = nullptr);
// selectBlocks with the caller's request context kept for the selection,
// so that the online list can read from the controller: copied into the
// kept record before and back out afterwards.
uint16_t selectBlocksWithState(RequestContext* context, SessionRecord& session, uint16_t flags,
                               uint16_t* list, uint16_t& number, const uint16_t* directory,
                               const uint16_t* directoryIndex);
// The kept request context record; a given record is copied in first.
RequestContext& blockStateRecord(const RequestContext* context);
