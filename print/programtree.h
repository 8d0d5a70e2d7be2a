// The program structure tree: the call tree of a program, built from the
// project's block files or from the blocks in the controller, kept in the
// project as ZLBAUM.KT and ZLBAUM.NT, drawn on the screen or printed, and
// used by the online displays to choose a block and a trigger path.
//
// The grid holds one entry (a root or a call) in three consecutive rows r,
// r + 1, r + 2 of the column of its depth d:
//
//   r       head row     the call's code word (CAL or CALC with the called
//                        block's type in the operand-area bits, CALC with
//                        the variant bit 0x0002); a root holds 0xEC20
//   r + 1   operand row  the called block's number
//   r + 2   index row    the position among the parent's calls, from 1; a
//                        root holds 0
//
// The first call of an entry stands in column d + 1 from row r + 1 on, its
// further calls every three rows; word 16 of a head row is 1 for a call of
// a block that is already one of its ancestors (not expanded further).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct BlockContext;
struct RequestContext;
struct SessionRecord;

namespace programtree {

inline constexpr int kBuildRows = 1250;        // rows a built tree may use
inline constexpr int kReadRowLimit = 1927;     // a saved tree holds fewer rows
inline constexpr int kRowWords = 17;           // 16 columns and the recursion mark
inline constexpr int kLevels = 16;             // columns 0 to 15
inline constexpr int kRecursionWord = 16;
inline constexpr int kCacheEntries = 1024;     // 4-byte entries of the call cache
inline constexpr int kCacheRecordHead = 3;     // identity and name before the calls
inline constexpr int kBlockNumberLimit = 256;  // calls of higher numbers are left out
inline constexpr int kNodeBytes = 8;
inline constexpr uint16_t kRootCode = 0xEC20;  // CAL of an OB
inline constexpr uint16_t kCallIdentityMask = 0xFCF0;  // operation and block type
inline constexpr uint16_t kCalcVariantBit = 0x0002;
inline constexpr uint16_t kBlockNumberMask = 0x07FF;
inline constexpr uint16_t kRecursiveCall = 1;
inline constexpr long kMaxTreeFileBytes = 65535;
inline constexpr char kTreeFileName[] = "ZLBAUM.KT";
inline constexpr char kNamesFileName[] = "ZLBAUM.NT";

// The program flags (the OR of the blocks' attribute bits of selector 6)
// that choose the line message shown with the tree.
inline constexpr uint16_t kFlagMarked = 0x08;
inline constexpr uint16_t kFlagApproved = 0x04;

}  // namespace programtree

// Where the entry whose operand row this is was drawn: line 0 not drawn,
// -1 just before and after the drawn part.
struct TreePosition {
    int16_t column = 0;
    int16_t line = 0;
};

struct ProgramTree {
    std::vector<uint16_t> grid;                                    // capacity x kRowWords
    std::vector<std::array<char, programtree::kNodeBytes>> nodes;  // the names of head rows
    std::vector<TreePosition> positions;
    uint16_t rows = 0;   // rows in use
    uint16_t flags = 0;  // program flags

    int capacity() const { return static_cast<int>(nodes.size()); }
    uint16_t word(int row, int column) const {
        return grid[static_cast<std::size_t>(row) * programtree::kRowWords + static_cast<std::size_t>(column)];
    }
    uint16_t& word(int row, int column) {
        return grid[static_cast<std::size_t>(row) * programtree::kRowWords + static_cast<std::size_t>(column)];
    }
};

// Where a tree is built from.
enum class TreeSource { Project, Controller };

// The call cache of a build: for every block read a record of three
// entries (the block identity, the four header words of its name, a spare
// word), then one entry {code word, operand word} per call of the block.
struct CallCache {
    std::vector<std::pair<uint16_t, uint16_t>> entries;
    int filled = 0;
    explicit CallCache(int capacity = programtree::kCacheEntries)
        : entries(static_cast<std::size_t>(capacity)) {}
    int capacity() const { return static_cast<int>(entries.size()); }
};

// The block identity type (0x8000 OB, 0x4000 FB, 0x2000 PB, 0x1000 SB,
// 0x0800 DB) of a call code word's operand-area bits; 0 for none.
uint16_t callBlockType(uint16_t code);
// 1 when the code word is a CAL or a CALC.
bool isTreeCallCode(uint16_t code);

// The index of the record of the block identity, or -1.
int findCachedBlock(const CallCache& cache, uint16_t identity);
// The number of entries of the record that begins at index.
int cachedRecordSize(const CallCache& cache, int index);
// Removes the record read first, moving the later entries to the front:
// false when the cache holds no record.
bool dropCachedBlock(CallCache& cache);
// Adds the record of the block in the context under the identity (dropping
// the oldest records while it does not fit): false after message 362 when
// it cannot fit even into an empty cache.
bool cacheBlockCalls(CallCache& cache, uint16_t identity, BlockContext& block);

// Sizes the arrays for the capacity (rows), everything zero: false when an
// array would reach 64 KB.
bool growProgramTree(ProgramTree& tree, int capacity);
void freeProgramTree(ProgramTree& tree);
// The head row of the first call of the parent of the entry whose head row
// is at (row, column > 0): its parent's head row is the one diagonally
// above it.  -1 when there is none.
int firstCallOfParent(const ProgramTree& tree, int row, int column);
// 1 when the block of the entry whose head row is at (row, column) is one
// of its ancestors from column 1 on.
bool isCalledByAncestor(const ProgramTree& tree, int row, int column);

// Builds the tree of the program into `tree` from the project's block files
// or the controller's blocks, reading them into the block context given
// (which the build owns) under the session's lastBlockName: 1 built, 0
// after a failure (its message shown) or a stop, or the main-menu command
// of the hotkey that stopped it.  lastBlockName is left as the last block
// read; the caller puts its own back.
uint16_t buildProgramTree(TreeSource source, ProgramTree& tree, BlockContext& block, RequestContext& request,
                          int cacheCapacity = programtree::kCacheEntries);

// Writes ZLBAUM.KT and ZLBAUM.NT into the project directory: 1 written; 0
// after message 319, with neither file left.
uint16_t saveProgramTree(const ProgramTree& tree, const SessionRecord& session);
// Reads the saved pair: 1 read; 0 after message 358 to 361, or 0 without a
// message for a pair that does not hold what its row count says.
uint16_t loadProgramTree(ProgramTree& tree, const SessionRecord& session);
// True when both files of the pair are in the project directory (in any
// case).
bool savedProgramTreeExists(const SessionRecord& session);

// The drawing.  A view of the tree in a window: the first tree column and
// grid row shown, and the cursor's operand row.
struct TreeView {
    int16_t window = -1;
    int firstColumn = 0;
    int firstRow = 0;
    int cursorRow = -1;
};
// Draws the tree on the screen into the view's window (draw mode 0).
void drawProgramTree(ProgramTree& tree, TreeView& view);
// Prints the whole tree into the open print job, in a printer page of its
// own, with page header, footer and the level headings on every page: 1
// printed, 0 when a print step failed or Esc stopped it, or the main-menu
// command of the hotkey that stopped it.
uint16_t printProgramTree(ProgramTree& tree, SessionRecord& session);
// Moves the cursor by one entry (step -1, +1), a page (-2, +2), or to the
// first (0x100) or last (0x200) entry, shows it and writes its text into
// name (6 bytes at least).
inline constexpr int kTreeCursorFirst = 0x100;
inline constexpr int kTreeCursorLast = 0x200;
void moveTreeCursor(ProgramTree& tree, TreeView& view, int step, char* name);
// The selection table (64 bytes) of the cursor entry: kind 1 0xFF only,
// 2 the entry's {type byte, number}, 3 the call path from the root.
void collectTreeSelection(uint8_t* selection, const ProgramTree& tree, int cursorRow, int kind);
