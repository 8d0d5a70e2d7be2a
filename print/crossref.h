// The cross-reference service as the rewiring of operands uses it: the
// item of one use of an operand, the request record of a run and the
// rewiring's entry.  The documentation menu's own list is reached through
// print/print.h.
#pragma once

#include <cstdint>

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

// The working record of one cross-reference run.  The rewiring keeps one
// for its whole run.
struct CrossRefRequest {
    BlockContext* context = nullptr;
    SessionRecord* session = nullptr;
    int32_t workFile = -1;          // open work file, -1 = none
    uint16_t requestFlags = 0;      // kCrossRef... flags above
    uint16_t window = 0;            // window of the list
    uint16_t stateFlags = 0;        // 0x2000: assembler modules were skipped
    uint16_t count = 0;             // 0 one value; 0xFFFF the whole area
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
};

// The rewiring's entry: opens the work file (kind kCrossRefOpenOnly),
// collects the uses of one operand range into it (kCrossRefCollect), reloads
// the item window from the range start (kCrossRefReload) or shows the
// range in a window (kCrossRefShow); kind kCrossRefFinished ends.  Nonzero
// when done, 0 on failure.  Runs the function of g_crossRefStandIn.
uint16_t showCrossReferenceForRewiring(CrossRefRequest& request);

// Until the cross-reference list is built, the rewiring's entry runs this
// function, which tests replace by one that serves their own items.  The
// default answers 0 as a service that finds nothing.
extern uint16_t (*g_crossRefStandIn)(CrossRefRequest& request);
