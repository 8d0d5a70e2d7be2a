// The cross-reference service as the rewiring of operands uses it: the
// item of one use of an operand, the request record of a run and the
// rewiring's entry.  The documentation menu's own list is reached through
// print/print.h.
#pragma once

#include <cstdint>

#include "shell/sharedstate.h"

struct BlockContext;
struct SessionRecord;

// One use of an operand in a code block: 12 bytes, six little-endian words,
// in memory and in the work files (items one after another, no header).
//   word 0  area: statement code word AND 0xFC (area and size bits); 72 an
//           indirect operand; 1 DB, 3 PB, 4 FB, 5 SB block operands; 27 an
//           SSNR entry; 240 an instruction entry
//   word 1  operand word of the statement
//   word 2  block: type bit in the high byte (0x80 OB, 0x40 FB, 0x20 PB,
//           0x10 SB), number in the low byte
//   word 3  instruction class in the high byte, segment in the low byte
//   word 4  index of the statement in the block image
//   word 5  usage: bits 0-5 A, S, P, L, T, I; bits 8-9 the block mark
//           (0x100 '-', 0x200 '+', 0x300 '*').  The rewiring keeps its own
//           marks in bit 6 and bits 12-13 (see link/).
struct CrossRefItem {
    uint16_t area = 0;
    uint16_t operand = 0;
    uint16_t block = 0;
    uint16_t classAndSegment = 0;
    uint16_t statement = 0;
    uint16_t usage = 0;
};
inline constexpr int kCrossRefItemBytes = 12;

// Usage bits of an item.
inline constexpr uint16_t kUsageBits = 0x003F;
inline constexpr uint16_t kUsageIndirect = 0x0020;  // I: the operand is an address pointer
inline constexpr uint16_t kUsageBlockMarks = 0x0300;

// Request flags of a rewiring request.
inline constexpr uint16_t kCrossRefWindowChanged = 0x0001;
inline constexpr uint16_t kCrossRefCollect = 0x0002;
inline constexpr uint16_t kCrossRefShow = 0x0004;
inline constexpr uint16_t kCrossRefReload = 0x0008;
inline constexpr uint16_t kCrossRefHighlightMarked = 0x0010;
inline constexpr uint16_t kCrossRefHighlightError = 0x0020;
// Operand kinds of a rewiring request that are no operand kind: open the
// work file only, and nothing more to collect.
inline constexpr uint16_t kCrossRefOpenOnly = 0x7FF0;
inline constexpr uint16_t kCrossRefFinished = 0x7FFF;
// The rewiring's work file in the program directory.
inline constexpr const char* kRewiringWorkFile = "QULI.TMP";
// The documentation's work file in the program directory.
inline constexpr const char* kDocumentationWorkFile = "QULIK31.TMP";

// `count` of a request: exactly the value `firstOperand`, or every value of
// the area.  A range of values counts at least one step and at most 0x10000
// plus a word's 16 bits, so it meets neither.
inline constexpr uint32_t kCrossRefOneValue = 0;
inline constexpr uint32_t kCrossRefWholeArea = 0xFFFFFFFFu;

// The working record of one cross-reference run.  The rewiring keeps one
// for its whole run.
struct CrossRefRequest {
    BlockContext* context = nullptr;
    SessionRecord* session = nullptr;
    int32_t workFile = -1;          // open work file, -1 = none
    uint16_t requestFlags = 0;      // kCrossRef... flags above
    uint16_t window = 0;            // window of the list
    uint16_t stateFlags = 0;        // 0x2000: assembler modules were skipped
    uint32_t count = 0;             // values of the range; kCrossRefOneValue, kCrossRefWholeArea
    uint16_t firstOperand = 0;      // operand word where the range starts
    uint16_t operandKind = 0;       // 0..37, or kCrossRefOpenOnly / kCrossRefFinished
    uint16_t selection = 0;         // area index 1..33 or a mode 233..238
    uint16_t currentArea = 0;
    uint16_t classMask[8] = {};     // instruction classes of mode 238
    uint16_t itemSize = kCrossRefItemBytes;
    char* lineBuffer = nullptr;     // one output line; the rewiring's list title
    uint16_t blockAttributes = 0;
    // The item window: storage (one item slot in front of the window
    // proper), its bytes, items now held, and the file indexes of the first
    // item held and one past the last.
    CrossRefItem* windowStorage = nullptr;
    uint32_t windowBytes = 0;
    uint16_t windowItems = 0;
    int32_t windowFirst = 0;
    int32_t windowEnd = 0;
    // Rewiring: items of the last collection, first and end item index of
    // the uses to show (or of the last collection).
    int32_t collected = 0;
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    int16_t printItem = 0;
    int16_t printLine = 0;
    uint16_t capacity = 0;          // items the window can hold
    uint16_t capacityWords = 0;     // 11 per item
    // The window storage was allocated by allocCrossRefWindow (and is freed
    // by freeCrossRefWindow); a window the caller gives stays the caller's.
    bool ownsWindow = false;
};

// The rewiring's entry: opens the work file (kind kCrossRefOpenOnly),
// collects the uses of one operand range into it (kCrossRefCollect), reloads
// the item window from the range start (kCrossRefReload) or shows the
// range in a window (kCrossRefShow); kind kCrossRefFinished ends.  Nonzero
// when done, 0 on failure.  Runs the function of g_crossRefStandIn.
uint16_t showCrossReferenceForRewiring(CrossRefRequest& request);

// The rewiring's entry runs this function: the real service by default;
// tests replace it by one that serves their own items.
extern uint16_t (*g_crossRefStandIn)(CrossRefRequest& request);

// Selections of a run besides the area indexes 1..33: every operand, every
// block statement, indirect uses only, every constant, instructions by class.
inline constexpr uint16_t kXrefAllOperands = 233;
inline constexpr uint16_t kXrefAllBlocks = 234;
inline constexpr uint16_t kXrefIndirect = 235;
inline constexpr uint16_t kXrefAllConstants = 237;
inline constexpr uint16_t kXrefInstructions = 238;
// Area indexes with a rule of their own: the SSNR entries, and the block
// types DB, PB, FB, SB (30..33).
inline constexpr uint16_t kXrefSsnr = 27;
inline constexpr uint16_t kXrefFirstBlockArea = 30;
inline constexpr uint16_t kXrefLastBlockArea = 33;
// The area of a KF constant, whose operand word is signed.
inline constexpr uint16_t kXrefKfArea = 232;

// One area index: the area code it selects (the code word AND 0xFC; for the
// block indexes the area nibble of the block statements), the name above
// its table and the operand kind that the range dialogs map to it (-1 none).
struct CrossRefArea {
    uint16_t code;
    const char* name;
    int16_t operandKind;
};
// The area of index 1..33, nullptr for 0, 28, 29 and beyond 33.
const CrossRefArea* crossRefArea(uint16_t index);
// The area index of an operand kind, 0 when no index has it.
uint16_t crossRefAreaOfKind(uint16_t operandKind);

// The instruction class table: per class 0..131 the group of the
// "Instructions groups" menu (1..10) and the usage byte: 0x10 S, 0x20 L,
// 0x40 T, the value 0x01 alone A, and a kind in the low four bits (0 operand,
// 1 query, 2 set or reset with the time base in the high byte, 3 segment
// statement, 4 "A", 5 "CAL", 6 "CALC", 8 parameter statement).
struct InstructionClassEntry {
    uint8_t group;
    uint8_t usage;
};
inline constexpr int kXrefClassCount = 132;
// The entry of a class; classes outside 0..131 give {10, 0}.
InstructionClassEntry instructionClassEntry(int cls);
inline constexpr uint8_t kClassUsageS = 0x10;
inline constexpr uint8_t kClassUsageL = 0x20;
inline constexpr uint8_t kClassUsageT = 0x40;
inline constexpr uint8_t kClassUsageA = 0x01;  // the whole byte, not a bit

// The value of an operand word in the order of its area: signed for KF
// constants, unsigned for every other area.
int32_t crossRefValue(uint16_t area, uint16_t operand);
// The one order of items: area, operand value, block word, statement index;
// negative, 0 or positive.  Sorts, range tests and the dialog use it.
int compareCrossRefItems(const CrossRefItem& a, const CrossRefItem& b);
// An item's place in that order as one number: area, operand value (a KF
// constant with its sign bit turned, so that negative values come first),
// block word and statement index, 16 bits each.
inline uint64_t crossRefSortKey(const CrossRefItem& item) {
    const uint16_t value = item.area == kXrefKfArea ? static_cast<uint16_t>(item.operand ^ 0x8000) : item.operand;
    return static_cast<uint64_t>(item.area) << 48 | static_cast<uint64_t>(value) << 32 |
           static_cast<uint64_t>(item.block) << 16 | item.statement;
}
inline bool crossRefItemLess(const CrossRefItem& a, const CrossRefItem& b) {
    return crossRefSortKey(a) < crossRefSortKey(b);
}
// Puts `n` items in that order (items it holds equal in any order).
void sortCrossRefItems(CrossRefItem* items, int n);

// Whether the statement with code word `codeWord`, operand word `operand`
// and statement kind `statementKind` (0 ordinary, else a parameter
// statement) is listed for the request's selection, range and class mask.
// `area` is the use's area: the code word AND 0xFC, 72 for an indirect
// operand.  SSNR entries are chosen by the scan itself: never here.
bool selectReference(const CrossRefRequest& request, uint16_t codeWord, uint16_t operand, uint16_t area,
                     uint16_t statementKind);

// --- The work files ---------------------------------------------------------
//
// A work file holds items one after another, no header, each as 12 bytes:
//   bytes 0-1 area, 2-3 operand, 4-5 block, 6-7 class and segment,
//   8-9 statement, 10-11 usage; every word little-endian.

void encodeCrossRefItem(const CrossRefItem& item, uint8_t* bytes);
CrossRefItem decodeCrossRefItem(const uint8_t* bytes);

// Reads `n` items from the item index `at` of the file: false when the file
// cannot be placed there or gives fewer bytes.  `read` replaces
// plat::fileRead (nullptr: that).
bool readCrossRefItems(int32_t file, int32_t at, CrossRefItem* items, int32_t n,
                       LargeBufferReader read = nullptr);
// Writes `n` items at the item index `at`: false when any byte is missing.
bool writeCrossRefItems(int32_t file, int32_t at, const CrossRefItem* items, int32_t n,
                        LargeBufferWriter write = nullptr);

// Sorts the work file and reads its first window.  A changed window
// (kCrossRefWindowChanged) goes back to its place in the file first.  For
// the documentation (neither kCrossRefShow nor kCrossRefReload) the whole
// file is put in the order of compareCrossRefItems: in the window when it
// fits, else in chunks of half the window, each pair of chunks once, with
// the steps left shown as message 559; then the window is read from the
// start.  For the rewiring nothing is sorted and the window is read from
// `rangeStart`, up to `rangeEnd`.  The previous-item slot holds the first
// item with area 0xFFFF.  The window must hold at least two items.
// A short read ends with message 318, a short write with 319, each with
// the work file's name; the window then holds no item and the result is
// false, so that nothing of a half-sorted file is shown.  `read` and
// `write` replace plat::fileRead and plat::fileWrite (nullptr: those).
bool sortCrossRefFile(CrossRefRequest& request, LargeBufferReader read = nullptr,
                      LargeBufferWriter write = nullptr);

// --- Collecting ---------------------------------------------------------------

// Allocates the item window of a run: 5460 items (65520 bytes), halved up
// to 8 times when memory is short; the first slot holds the item before
// the window.  Without memory message 900 and false.
bool allocCrossRefWindow(CrossRefRequest& request);
// Frees a window that allocCrossRefWindow allocated; leaves a given one.
void freeCrossRefWindow(CrossRefRequest& request);

// Scans the block in `block` (read alone, with its statement kinds) for the
// request's selection and puts one item per kept use into `items` (room for
// 521).  The block word of the items is left 0.  Result: the number of items
// plus 0x4000, or 0 when the scan fails (a segment number above 66).
uint16_t scanBlockReferences(CrossRefRequest& request, const BlockContext& block, CrossRefItem* items);

// Collects the uses of the request's selection in the project's code
// blocks (OB, FB, PB, SB, each type in ascending numbers) and appends them
// to the work file, each block's items in the order of
// compareCrossRefItems.  Blocks are read into a context of the collection's
// own: the request's block context is not touched.  An assembler module is
// skipped (state flag 0x2000); a block that cannot be read, or has more
// than 66 segments, is reported and skipped.  False when the items could
// not be written (message 319 with the work file's name: the rewiring's
// when the request carries one of its flags) or no memory was had (900).
// `write` replaces plat::fileWrite (nullptr: that).
bool collectCrossReferences(CrossRefRequest& request, LargeBufferWriter write = nullptr);

// --- Showing and printing -----------------------------------------------------

// Shows the work file's items (the documentation: sorted first) in the list
// window `window`; the rewiring: the items of its range, without sorting.
// Result: 0 or 1 when left, or the main-menu command of an Alt hotkey.
uint16_t displayCrossReference(uint16_t window, CrossRefRequest& request);
// Prints the sorted work file through the printer-page window `window`.
uint16_t printCrossReference(uint16_t window, CrossRefRequest& request);
