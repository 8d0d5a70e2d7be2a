// The rewiring of operands inside link/: the table of rewiring entries, the
// editor's state with its cross-reference request, and the test and the
// execution over the project's blocks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "print/crossref.h"

struct BlockContext;
struct SessionRecord;

namespace rewire {

inline constexpr int kEntries = 100;        // entries 1..100
inline constexpr int kEditableRows = 80;    // rows 81 and above refuse input
inline constexpr uint16_t kEmptyOperand = 0xFFFF;

// Slot word bits.
inline constexpr uint16_t kSlotArea = 0x00FC;      // area and size bits
inline constexpr uint16_t kSlotSize = 0x000C;      // 0 bit, 0x04 byte, 0x08 word
inline constexpr uint16_t kSlotUsed = 0x0100;      // R: the operand occurs in the program
inline constexpr uint16_t kSlotTagged = 0x0200;    // T: it has an allocation-table entry
inline constexpr uint16_t kSlotDerivedTarget = 0x0400;
inline constexpr uint16_t kSlotDerived = 0x0800;
inline constexpr uint16_t kSlotExcluded = 0x1000;
inline constexpr uint16_t kSlotDeleting = 0x2000;
inline constexpr uint16_t kSlotVisited = 0x0001;

// Error word bits of an entry, by column.
inline constexpr uint16_t kErrOperandApproved = 0x0040;
inline constexpr uint16_t kErrTargetApproved = 0x0800;
inline constexpr uint16_t kErrTarget2Approved = 0x0010;
inline constexpr uint16_t kErrTargetBit = 0x0100;
inline constexpr uint16_t kErrTarget2Bit = 0x0002;
inline constexpr uint16_t kErrTargetSyntax = 0x0200;
inline constexpr uint16_t kErrTargetClass = 0x0400;
inline constexpr uint16_t kErrTargetXref = 0x4000;
inline constexpr uint16_t kErrTarget2Xref = 0x0001;
inline constexpr uint16_t kErrTargetIncomplete = 0x1000;
inline constexpr uint16_t kErrTarget2Incomplete = 0x0020;
// The error groups and the column masks.
inline constexpr uint16_t kGroupA = 0x0850 | kErrOperandApproved;
inline constexpr uint16_t kGroupB = 0x0102;
inline constexpr uint16_t kGroupS = 0x060C;
inline constexpr uint16_t kGroupC = 0x4001;
inline constexpr uint16_t kGroupI = 0x1020;
inline constexpr uint16_t kColumnMask[3] = {0x0040, 0x5F00, 0x003F};
// Errors that forbid the execution while operand and target take part.
inline constexpr uint16_t kBlockingErrors = 0x172E;

// Rewiring's own bits in item word 5, beside the service's usage bits and
// block marks: the error mark, and a two-bit field tested by its value.
inline constexpr uint16_t kItemError = 0x0040;
inline constexpr uint16_t kItemClaimField = 0x3000;
inline constexpr uint16_t kItemSkip = 0x2000;
inline constexpr uint16_t kItemClaimed = 0x3000;

// One operand slot: slot word, operand word and cross-reference link (the
// link is not used by slot 2, target 2).
struct Slot {
    uint16_t word = 0;
    uint16_t operand = kEmptyOperand;
    uint16_t link = 0;
};

// Slot 0 the operand, slot 1 the target, slot 2 target 2.
struct Entry {
    Slot slot[3];
    uint16_t sectionLength = 0;
    uint16_t errors = 0;
};

// A slot without area bits or marked for deletion counts as empty.
inline bool slotEmpty(const Slot& s) {
    return (s.word & kSlotArea) == 0 || (s.word & kSlotDeleting) != 0;
}
inline bool isSectionHead(const Entry& e) {
    for (const Slot& s : e.slot)
        if ((s.word & (kSlotDerived | kSlotDerivedTarget)) != 0) return false;
    return true;
}

// The item range of one collection, as the link list keeps it; a slot's
// link is its index + 1 (0 = none).
struct LinkRange {
    int32_t first = 0;
    int32_t end = 0;
};

// Bytes of the block maps and where their parts start.
inline constexpr int kBlockMapBytes = 640;
inline constexpr int kApprovalMapOffset = 160;
inline constexpr int kExclusionMapOffset = 480;
inline constexpr int kCodeBlockIndexes = 1024;

// Editor flags.
inline constexpr uint16_t kTestExecuted = 1;
inline constexpr uint16_t kCarriedOut = 2;

inline constexpr int kLinkCapacity = 100 * 3;
inline constexpr int kOccurrenceCapacity = 4000;
inline constexpr int kNoteCapacity = 200;

struct Note {
    uint16_t area = 0;
    uint16_t operand = 0;
    std::string tag;
    std::string longText;
};

struct RewiringState {
    CrossRefRequest request;      // the service's record, with context and session
    uint16_t blockId = 0;         // the block being processed
    std::vector<uint16_t> occurrences;
    int occurrenceCapacity = kOccurrenceCapacity;
    std::array<uint8_t, kBlockMapBytes> blockMaps{};
    int sectionHead = 1;
    int sectionLength = 1;
    int changes = 0;
    std::vector<LinkRange> links;
    int linkCapacity = kLinkCapacity;
    std::array<Entry, kEntries + 1> uwUmvTab{};   // entries 1..100; 0 unused
    Entry scratch;
    std::vector<CrossRefItem> itemWindow;         // the request's window storage
    std::vector<Note> notes;
    // The editor's own.
    int row = 1;
    int rows = 1;
    int column = 0;
    uint16_t flags = 0;
    char mode = '?';
    bool latch = false;
    bool testFailed = false;
    int testErrors = 0;
    std::string lastMessage;      // the last text shown through 55 or 56
};

// --- The table (rewiretable.cpp) ---

// Entry `index` (1..100); any other index sets the latch after its message
// and gives the scratch entry, as every call does while the latch is set.
Entry& rewiringEntry(int index, RewiringState& state);
// Copies `count` entries from `from` to `to` (either direction); indexes or
// counts outside 1..100 set the latch.
void moveRewiringEntries(int to, int from, int count, RewiringState& state);
// The error text of the error window for an error number.
const char* rewiringErrorText(int n);
// The error letters of an entry, from "ABSCI" in the order A, S, I, B, C.
std::string rewiringErrorLetters(uint16_t errors);
// The texts of the error window for one column, in the window's order.
std::vector<std::string> rewiringFieldErrors(const Entry& entry, int column);
// Operand word of the entry's slot by the offset rule from the head's
// typed target: 0xFFFF and false when the bit number leaves 0..31.
bool offsetOperand(uint16_t headBit, uint16_t entryBit, uint16_t typedTarget, uint16_t& result);
// Gives every entry of the section at `head` its slot `column` (1 target,
// 2 target 2) by the offset rule; a blank typed slot clears them.
void applySectionTarget(RewiringState& state, int head, int column);
// Finds the section around `row`, stores its length in the head and removes
// an empty entry directly before the head.
void recomputeSection(RewiringState& state, int row);
// The number of rows in use (at least 1).
int usedRows(const RewiringState& state);
// Refusal text of a typed operand (column 0) or target (column 1) on
// `row`, or nullptr when it may be taken.
const char* checkTypedOperand(const RewiringState& state, int row, int column, uint16_t slotWord,
                              uint16_t operand);
// The item range that F5 shows for the slot of `column` on `row`:
// nullptr with the range, or the text that refuses it (no link, or an
// empty range).
const char* crossReferenceRange(const RewiringState& state, int row, int column, LinkRange& range);
// Builds the section of the operand typed into the head at `row` from its
// collected uses: 0 with "Address not deployed" when it has none.
int fillSection(RewiringState& state, int row);

// The mode choice after a clean test: the mode's texts and the list of
// the blocks the test found, with their approval marks; F3 chooses 'A'
// (all blocks), F8 'S' (a selection, every block taken out first), where
// "+" or Del takes the block under the cursor in or out and "I" turns the
// selection round.  F10 ends the choice and is pushed back; Esc gives '?'.
// The function-key bar is drawn into `bar`.
char selectRewiringMode(RewiringState& state, int16_t bar, int screenRows);

// --- The cross-reference protocol (rewiretable.cpp) ---

// Opens the work file (kind 0x7FF0): nonzero when done.
uint16_t openCrossReferences(RewiringState& state);
// Collects the uses of one slot's operand and records its range under the
// slot's link: nonzero when done.
uint16_t collectSlot(RewiringState& state, Slot& slot, int kind);
// Reloads items 0 to the end of the file (all operands of the table).
uint16_t reloadAllItems(RewiringState& state);
// Ends the service's run (kind 0x7FFF), closes and removes QULI.TMP.
void closeCrossReferences(RewiringState& state);
// The item with file index i, from the window; nullptr when not held.
CrossRefItem* itemAt(RewiringState& state, int32_t i);

// --- Test and execution (rewireexec.cpp) ---

// The block-map index of a block id (SB 0, PB 1, FB 2, OB 3 times 256 plus
// the number; other types at 1024 plus the number), -1 for none.
int blockMapIndex(uint16_t blockId);
uint16_t blockIdOfIndex(int index);
bool blockExcluded(const RewiringState& state, int index);
// Whether the test found a use in the block, and the block's approval
// marks (0 none, 1 '-', 2 '+', 3 '*').
bool blockReferenced(const RewiringState& state, int index);
int blockApprovalMarks(const RewiringState& state, int index);
void setBlockExcluded(RewiringState& state, int index, bool excluded);
// The test (F6): nonzero when it ran; state.testErrors counts the errors.
uint16_t rewiringTest(RewiringState& state);
// The execution (F10): nonzero when the run finished and was carried out.
uint16_t rewiringExecute(RewiringState& state);

// Shows a text through message 55 (line) or asks it through 56 (question,
// 1 for yes).  Both remember the text in state.lastMessage.
void showRewiringText(RewiringState& state, const std::string& text, uint16_t kind);
int askRewiringQuestion(RewiringState& state, const std::string& text, uint16_t kind,
                        uint16_t help);

}  // namespace rewire
