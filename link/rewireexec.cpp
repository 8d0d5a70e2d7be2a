// The rewiring test and execution: one pass over the table's entries, run
// in phases, maps the blocks that use the table's operands, collects and
// checks every use against its target, rewrites the statements block by
// block and moves the allocation-table tags and long texts to the targets.
// The execution keeps a copy of every file it replaces, so that a run that
// fails part-way leaves the project as it was.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ctrlcfg/ctrlcfg.h"
#include "lang/alloctable.h"
#include "lang/operandcheck.h"
#include "link/messages.h"
#include "link/rewiring.h"
#include "platform/files.h"
#include "shell/blockfile.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/ui.h"

namespace rewire {

namespace {

// The map phase goes over the table once and finds the blocks. Collect, check and rewrite are then
// run once for each block, with state.blockId naming it, and the allocation phase runs once after
// the last block. The test uses the first three phases, the execution the last two.
constexpr uint16_t kPhaseMap = 0;
constexpr uint16_t kPhaseCollect = 0x1000;
constexpr uint16_t kPhaseCheck = 0x3000;
constexpr uint16_t kPhaseRewrite = 0x4000;
constexpr uint16_t kPhaseAllocation = 0x5000;

constexpr const char* kCarriedOutText = "Rewiring carried out. Please check all modified blocks.";
constexpr const char* kNotCarriedOutText = "Rewiring not carried out: the project is unchanged.";
constexpr const char* kBackupFolder = "REWIRE.BAK";

// Words of one occurrence in the occurrence list, and of a group head
// (block id, entry index, link, count).
constexpr int kOccurrenceWords = 4;
constexpr int kGroupWords = 4;

// --- Block maps ---

bool testBit(const RewiringState& s, int byteOffset, int bit) {
    return (s.blockMaps[static_cast<size_t>(byteOffset + bit / 8)] >> (bit % 8) & 1) != 0;
}
void putBit(RewiringState& s, int byteOffset, int bit, bool on) {
    uint8_t& b = s.blockMaps[static_cast<size_t>(byteOffset + bit / 8)];
    const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    b = on ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
}
int approvalMarks(const RewiringState& s, int index) {
    if (index < 0 || index >= kCodeBlockIndexes) return 0;
    // Two bits per block, four blocks to a byte: index 5 is in byte 1, shifted right by 2.
    return s.blockMaps[static_cast<size_t>(kApprovalMapOffset + index / 4)] >> (index % 4 * 2) & 3;
}
// Marks are only added here, so a block gathers the marks of all its uses until rewiringTest
// clears the map for a new test.
void addApprovalMarks(RewiringState& s, int index, int marks) {
    if (index < 0 || index >= kCodeBlockIndexes) return;
    s.blockMaps[static_cast<size_t>(kApprovalMapOffset + index / 4)] |=
        static_cast<uint8_t>((marks & 3) << (index % 4 * 2));
}

// --- The entries and their items ---

// The entries of the table in pass order: each section head, then its
// section.  Entries with an empty operand take no part.
template <typename F>
bool forEachEntry(RewiringState& state, F&& step) {
    // A step that returns false ends the pass and makes it fail. The latch does the same; it is
    // tested before each row and again once the entry has been fetched, so that no step works on
    // an entry fetched while the latch was being set. Entries without an item link are passed
    // over, as they have no uses to visit.
    const int rows = usedRows(state);
    for (int i = 1; i <= rows && !state.latch; ++i) {
        Entry& e = rewiringEntry(i, state);
        if (state.latch) return false;
        if (slotEmpty(e.slot[0]) || e.slot[0].link == 0) continue;
        if (!step(i, e)) return false;
    }
    return !state.latch;
}

bool takesPart(const Entry& e) {
    return (e.slot[0].word & kSlotExcluded) == 0 && (e.slot[1].word & kSlotExcluded) == 0;
}

bool targetValid(const Entry& e) {
    return !slotEmpty(e.slot[1]) && (e.errors & kErrTargetBit) == 0 &&
           e.slot[1].operand != kEmptyOperand;
}

// The items of the entry's operand: those of its head's collection whose
// area and operand are the entry's.
template <typename F>
bool forEachItem(RewiringState& state, const Entry& e, F&& visit) {
    // Links count from 1, so link 1 is links[0]. A link outside the list simply has no items,
    // which is no failure; a missing item within a range is one.
    const int link = e.slot[0].link;
    if (link < 1 || link > static_cast<int>(state.links.size())) return true;
    const LinkRange range = state.links[static_cast<size_t>(link - 1)];
    for (int32_t i = range.first; i < range.end; ++i) {
        CrossRefItem* item = itemAt(state, i);
        if (item == nullptr) {
            showMessage(kMsgLine, msg::kInternalErrorAt, "U6");
            return false;
        }
        if ((item->usage & kItemClaimField) == kItemSkip) continue;
        // The range can also hold items of other operands, so area and operand are compared for
        // each item. The mask 0xFC leaves out the two low bits, which do not belong to the area.
        if ((item->area & 0xFC) != (e.slot[0].word & 0xFC) || item->operand != e.slot[0].operand)
            continue;
        if (!visit(*item)) return false;
    }
    return true;
}

// Keeps the last 11 words of the capacity free: with a capacity of 1,000, a list of 985 words
// still takes a group head of 4 and is then full at 989.
bool occurrenceRoom(RewiringState& state, size_t words) {
    if (state.occurrences.size() + words <=
        static_cast<size_t>(std::max(0, state.occurrenceCapacity - 11)))
        return true;
    showMessage(kMsgLine, msg::kInternalErrorAt, "uwUmvTab Ueberlauf");
    state.lastMessage = "uwUmvTab Ueberlauf";
    return false;
}

// Decides which results of validateOperand are errors. Those above 4 are; 1 and 2 are only when
// bit 0 or bit 1 of the options is set. 0, 3 and 4 never count.
bool counts(uint16_t result) {
    const uint16_t options = g_controllerParams.optionBits;
    return result > 4 || (result == 1 && (options & 0x01) != 0) ||
           (result == 2 && (options & 0x02) != 0);
}

// --- The phases ---

bool stepMap(RewiringState& state, Entry& e) {
    return forEachItem(state, e, [&](CrossRefItem& item) {
        const int index = blockMapIndex(item.block);
        // The bound lets in the 256 indexes behind the code blocks, where blockMapIndex puts the
        // other block types. Approval marks are kept for code blocks alone.
        if (index >= 0 && index < kCodeBlockIndexes + 256) putBit(state, 0, index, true);
        addApprovalMarks(state, index, (item.usage & kUsageBlockMarks) >> 8);
        return true;
    });
}

// Writes, for the current block, a group head and behind it one occurrence for each use. The head
// is written at the first use, so an entry that the block does not use leaves nothing in the list.
// Its count word starts at 0 and is raised as occurrences follow; three uses make 4 + 3 x 4 = 16
// words.
bool stepCollect(RewiringState& state, int index, Entry& e) {
    bool opened = false;
    size_t countAt = 0;
    return forEachItem(state, e, [&](CrossRefItem& item) {
        if (item.block != state.blockId) return true;
        if (!opened) {
            if (!occurrenceRoom(state, kGroupWords)) return false;
            state.occurrences.insert(state.occurrences.end(),
                                     {state.blockId, static_cast<uint16_t>(index), e.slot[0].link, 0});
            // An index, not a pointer, because later inserts can move the vector's storage.
            countAt = state.occurrences.size() - 1;
            opened = true;
        }
        if (!occurrenceRoom(state, kOccurrenceWords)) return false;
        state.occurrences.insert(state.occurrences.end(),
                                 {item.statement, static_cast<uint16_t>(item.classAndSegment >> 8), 0, 0});
        ++state.occurrences[countAt];
        return true;
    });
}

// Checks the entry's target against its uses in the current block and raises testErrors by at most
// one for each block and entry. It is raised when a new error bit appears, when a use with
// approval marks is met, or when a blocking error without kErrTargetApproved stands on an entry
// that takes part. One count is enough to keep rewiringExecute from starting.
bool stepCheck(RewiringState& state, Entry& e) {
    const uint16_t before = e.errors;
    bool metApproved = false;
    const bool ok = forEachItem(state, e, [&](CrossRefItem& item) {
        if (item.block != state.blockId) return true;
        if ((item.usage & kUsageBlockMarks) != 0) metApproved = true;
        if (!targetValid(e)) return true;
        const uint16_t code = static_cast<uint16_t>(0x0400 | (e.slot[1].word & 0xFC));
        const uint16_t operand = e.slot[1].operand;
        // The target is tried under two classes and the lower result is kept, so an operand that
        // gives 0 under either of them is no syntax error.
        const uint16_t first = std::min(validateOperand(1, code, operand, 0),
                                        validateOperand(86, code, operand, 0));
        uint16_t bits = 0;
        if ((item.usage & 0x0004) == 0) {
            const uint16_t ofClass =
                validateOperand(static_cast<int16_t>(item.classAndSegment >> 8), code, operand, 0);
            // The class error is set only when the use's own class gives another result than the
            // general test. The same result is reported once, as a syntax error.
            if (counts(ofClass) && ofClass != first) bits |= kErrTargetClass;
        }
        if (counts(first)) bits |= kErrTargetSyntax;
        if (bits != 0) {
            e.errors |= bits;
            item.usage |= kItemError;
            state.request.requestFlags |= kCrossRefWindowChanged;
        }
        return true;
    });
    const bool blocking = (e.errors & kBlockingErrors) != 0 && takesPart(e) &&
                          (e.errors & kErrTargetApproved) == 0;
    if (e.errors != before || metApproved || blocking) ++state.testErrors;
    return ok;
}

// Works from the collected items and does not search the block for the operand. With entries A to
// B and B to C, a statement just changed to B is not among the items of B, so the second entry
// does not change it on to C.
bool stepRewrite(RewiringState& state, Entry& e) {
    BlockContext& context = *state.request.context;
    const bool ok = forEachItem(state, e, [&](CrossRefItem& item) {
        if (item.block != state.blockId) return true;
        markBlockModified();
        if (item.statement >= kImageUnits) {
            state.testFailed = true;
            return false;
        }
        Statement& st = context.image[item.statement];
        const bool indirect = (st.code & 0x0100) != 0 && context.statementKinds != nullptr &&
                              context.statementKinds[item.statement][0] == 0;
        // An indirect use is listed under the flag word that holds the
        // pointer: the statement keeps its own area.
        const bool areaMatches = (item.usage & kUsageIndirect) != 0 ? indirect
                                                                    : (st.code & 0xFC) == (item.area & 0xFC);
        if (!areaMatches || st.operand != item.operand) {
            // The block changed since its uses were collected.
            state.testFailed = true;
            return false;
        }
        if (!targetValid(e)) return true;
        if (!indirect)
            st.code = static_cast<uint16_t>((st.code & 0xFF03) | (e.slot[1].word & 0xFC));
        st.operand = e.slot[1].operand;
        ++state.changes;
        return true;
    });
    return ok && !state.testFailed;
}

// --- The allocation table ---

Statement operandStatement(const Slot& s) {
    return Statement{static_cast<uint16_t>(0x0400 | (s.word & 0xFC)), s.operand};
}

Note* findNote(RewiringState& state, const Slot& s) {
    for (Note& n : state.notes)
        if (n.area == (s.word & 0xFC) && n.operand == s.operand) return &n;
    return nullptr;
}

// Keeps the tag and long text of a row in memory, so it must run before the row is deleted. The
// first note for an operand stands: a later call finds it and changes nothing. A full note list is
// a failure and ends the pass.
bool storeNote(RewiringState& state, const Slot& s, uint16_t position) {
    BlockContext& context = *state.request.context;
    if (findNote(state, s) != nullptr) return true;
    if (static_cast<int>(state.notes.size()) >= kNoteCapacity) return false;
    Note n;
    n.area = s.word & 0xFC;
    n.operand = s.operand;
    n.tag.assign(context.workArea[position], ::strnlen(context.workArea[position], kTagSlotSize));
    char text[kLongTextRecordSize] = {};
    readLongText(context, text, position);
    n.longText = text;
    state.notes.push_back(n);
    return true;
}

// Removes the entry at `position` of the operand's section: its long text
// goes, the entries behind it move up and the sections behind it start
// one lower.
bool deleteAllocationEntry(BlockContext& context, const Slot& s, uint16_t position) {
    if (context.longTextIndex[position] >= 0 && deleteLongText(context, position) == 0) return false;
    const uint16_t count = context.sectionTable[kEntryCountWord];
    if (position >= count) return false;
    // With 10 entries and position 3, the 6 entries behind it move up. Tags, operand words and
    // long-text indexes are parallel arrays and must move together.
    const size_t moved = static_cast<size_t>(count - position - 1);
    std::memmove(context.workArea[position], context.workArea[position + 1], moved * kTagSlotSize);
    std::memmove(context.operandWords + position, context.operandWords + position + 1,
                 moved * sizeof(uint16_t));
    std::memmove(context.longTextIndex + position, context.longTextIndex + position + 1,
                 moved * sizeof(int16_t));
    std::memset(context.workArea[count - 1], 0, kTagSlotSize);
    context.longTextIndex[count - 1] = -1;
    int16_t section = 0;
    int16_t kind = 0;
    getOperandSection(operandStatement(s), section, kind, 0);
    // The loop runs up to and including kEntryCountWord, which holds the number of entries, so the
    // count drops by one together with the section starts.
    for (int16_t k = static_cast<int16_t>(section + 1); k <= kEntryCountWord; ++k)
        --context.sectionTable[k];
    markAllocationTableModified();
    return true;
}

// Moves one tag to its target. With the entries A to B and B to A, both tagged, the first step
// notes and deletes the rows of A and B and inserts A's tag at B. The second finds a note for B,
// leaves the new row there alone and inserts the noted tag of B at A. Without the notes B's tag
// would be lost in the first step.
bool stepAllocation(RewiringState& state, Entry& e) {
    if (slotEmpty(e.slot[0]) || !targetValid(e) || !takesPart(e)) return true;
    BlockContext& context = *state.request.context;
    const Statement operand = operandStatement(e.slot[0]);
    const Statement target = operandStatement(e.slot[1]);
    uint16_t opPos = kNoEntry;
    uint16_t tgPos = kNoEntry;
    const bool opFound = findOperandEntry(operand, context, opPos, 0) == 1;
    // The operand's row: from its note when an earlier entry took it.
    const Note* moving = findNote(state, e.slot[0]);
    const bool notedBefore = moving != nullptr;
    if (moving == nullptr && opFound) {
        if (!storeNote(state, e.slot[0], opPos)) return false;
        moving = findNote(state, e.slot[0]);
    }
    // A note made before this step means the operand's own row was taken
    // already (it was the target of an earlier entry): the entry standing
    // there now is one that an earlier entry moved in, and stays.
    Note carried = moving != nullptr ? *moving : Note{};
    if (opFound && !notedBefore) {
        if (!deleteAllocationEntry(context, e.slot[0], opPos)) return false;
    }
    // Looked up only now, since deleting the operand's row can shift the target's position.
    if (findOperandEntry(target, context, tgPos, 0) == 1) {
        if (!storeNote(state, e.slot[1], tgPos)) return false;
        if (!deleteAllocationEntry(context, e.slot[1], tgPos)) return false;
    }
    if (moving == nullptr || carried.tag.empty()) return true;
    uint16_t position = kNoEntry;
    if (insertAllocationEntry(target, carried.tag.c_str(), context, position, 0) != 1) return false;
    if (!carried.longText.empty()) {
        char text[kLongTextRecordSize] = {};
        std::strncpy(text, carried.longText.c_str(), kLongTextMaxLength);
        if (writeLongText(context, text, position) == 0) {
            showMessage(kMsgLine, msg::kAllocationTableNotStored);
            return false;
        }
    }
    return true;
}

// --- The pass ---

bool rewiringPass(uint16_t phase, RewiringState& state) {
    return forEachEntry(state, [&](int index, Entry& e) {
        switch (phase) {
        case kPhaseMap: return stepMap(state, e);
        case kPhaseCollect: return (e.slot[0].word & kSlotExcluded) != 0 || stepCollect(state, index, e);
        case kPhaseCheck: return stepCheck(state, e);
        case kPhaseRewrite: return !takesPart(e) || stepRewrite(state, e);
        case kPhaseAllocation: return stepAllocation(state, e);
        default: return false;
        }
    });
}

// --- The copies of the replaced files ---

std::vector<uint8_t> readWholeFile(const std::string& path, bool& ok) {
    std::vector<uint8_t> bytes;
    plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
    ok = file.isOpen();
    if (!ok) return bytes;
    uint8_t buffer[4096];
    for (;;) {
        const int n = plat::fileRead(file.handle(), buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

// Each file the execution replaces is copied into a folder of the program
// directory before its first save; a failure writes every copy back (and
// removes the files that the run created), a finished run drops them.
class ReplacedFiles {
public:
    ReplacedFiles() {
        char path[kPathBufferSize] = {};
        programFilePath(path, kBackupFolder);
        folder_ = path;
    }
    ~ReplacedFiles() { removeCopies(); }

    // Copies the file before it is replaced: false when the copy failed.
    bool keep(const std::string& path) {
        std::string found;
        const bool exists = plat::locateFile(path, found);
        // The first copy stands; a later one would hold a file that this run may already have
        // replaced.
        for (const Copy& c : copies_)
            if (c.path == found) return true;
        Copy copy{found, exists, {}};
        if (exists) {
            if (!made_ && !plat::fileExists(folder_) && !plat::makeDirectory(folder_)) return false;
            made_ = true;
            bool ok = false;
            const std::vector<uint8_t> bytes = readWholeFile(found, ok);
            if (!ok) return false;
            copy.copy = folder_ + "/" + std::to_string(copies_.size()) + ".BAK";
            if (plat::replaceFile(copy.copy, bytes) != 0) return false;
        }
        copies_.push_back(copy);
        return true;
    }

    // Writes every copy back: true when each file is as before.
    bool restore() {
        bool all = true;
        for (const Copy& c : copies_) {
            if (!c.existed) {
                if (plat::fileExists(c.path) && !plat::fileDelete(c.path)) all = false;
                continue;
            }
            bool ok = false;
            const std::vector<uint8_t> bytes = readWholeFile(c.copy, ok);
            if (!ok || plat::replaceFile(c.path, bytes) != 0) all = false;
        }
        return all;
    }

    void removeCopies() {
        for (const Copy& c : copies_)
            if (!c.copy.empty()) plat::fileDelete(c.copy);
        copies_.clear();
        if (made_ || plat::fileExists(folder_)) plat::removeDirectory(folder_);
        made_ = false;
    }

private:
    struct Copy {
        std::string path;
        bool existed;
        std::string copy;
    };
    std::string folder_;
    std::vector<Copy> copies_;
    bool made_ = false;
};

std::string withExtension(const char* path, const char* extension) {
    std::string p = path;
    const size_t dot = p.find_last_of('.');
    const size_t slash = p.find_last_of('/');
    // A dot starts an extension only behind the last slash: prj.d/PB010 becomes prj.d/PB010.BIN,
    // not prj.BIN.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.resize(dot);
    return p + "." + extension;
}

}  // namespace

// Maps a block identity to its bit: 0x2005 gives 256 + 5 = 261. Identities of the other types
// share one range behind the code blocks, told apart by their number alone. Identity 0 gives -1,
// which the range tests of stepMap and addApprovalMarks turn away.
int blockMapIndex(uint16_t blockId) {
    const int number = blockId & 0xFF;
    switch (blockId >> 8) {
    case 0x10: return number;
    case 0x20: return 256 + number;
    case 0x40: return 512 + number;
    case 0x80: return 768 + number;
    default: return blockId == 0 ? -1 : kCodeBlockIndexes + number;
    }
}

// The inverse for code blocks: 261 gives place 1 of the table, 0x2000, and number 5, so 0x2005.
// The table has four types, so kCodeBlockIndexes must not be above 1,024. An index outside the
// code blocks gives 0.
uint16_t blockIdOfIndex(int index) {
    static constexpr uint16_t kTypes[] = {0x1000, 0x2000, 0x4000, 0x8000};
    if (index < 0 || index >= kCodeBlockIndexes) return 0;
    return static_cast<uint16_t>(kTypes[index / 256] | (index % 256));
}

bool blockExcluded(const RewiringState& state, int index) {
    if (index < 0 || index >= kCodeBlockIndexes) return false;
    // A block with approval marks is never excluded.
    return approvalMarks(state, index) == 0 && testBit(state, kExclusionMapOffset, index);
}

bool blockReferenced(const RewiringState& state, int index) {
    return index >= 0 && index < kCodeBlockIndexes && testBit(state, 0, index);
}

int blockApprovalMarks(const RewiringState& state, int index) { return approvalMarks(state, index); }

void setBlockExcluded(RewiringState& state, int index, bool excluded) {
    if (index >= 0 && index < kCodeBlockIndexes) putBit(state, kExclusionMapOffset, index, excluded);
}

// A result of 1 says that the test was carried out, not that the table is correct; errors stand in
// testErrors and testFailed.
uint16_t rewiringTest(RewiringState& state) {
    state.testFailed = false;
    // The mode has to be chosen again after each test, as rewiringExecute goes on only with A or
    // S.
    state.mode = '?';
    state.testErrors = 0;
    state.occurrences.clear();
    if (state.latch || (state.flags & kCarriedOut) != 0) return 0;
    if (reloadAllItems(state) == 0) return 0;
    // Referenced blocks and approval marks anew; the exclusions stay.
    std::fill(state.blockMaps.begin(), state.blockMaps.begin() + kExclusionMapOffset, 0);
    // The map phase must come first, because the loops below visit only blocks whose bit it has
    // set.
    if (!rewiringPass(kPhaseMap, state)) state.testFailed = true;
    // Uses are collected for all blocks before the first block is checked, and a failure while
    // collecting keeps the check from running.
    for (uint16_t phase : {kPhaseCollect, kPhaseCheck}) {
        for (int index = 0; index < kCodeBlockIndexes && !state.testFailed; ++index) {
            if (!testBit(state, 0, index) || blockExcluded(state, index)) continue;
            state.blockId = blockIdOfIndex(index);
            if (!rewiringPass(phase, state)) state.testFailed = true;
        }
    }
    if (state.latch) return 0;
    showRewiringText(state,
                     std::string("Test executed.  ") +
                         (state.testErrors != 0 || state.testFailed ? "Rewiring not allowed" : "Correct"),
                     kMsgStandingPrompt);
    state.flags |= kTestExecuted;
    return 1;
}

// Rewrites the statements block by block and, in mode A only, moves the tags of the allocation
// table afterwards. It needs a test carried out before it and succeeds once, since kCarriedOut
// refuses another run.
uint16_t rewiringExecute(RewiringState& state) {
    state.testFailed = false;
    state.notes.clear();
    if (state.latch || (state.flags & kCarriedOut) != 0 || (state.flags & kTestExecuted) == 0)
        return 0;
    // A test with errors never opens the mode choice: F10 names the errors.
    if (state.testErrors != 0) {
        showRewiringText(state, "Errors found in TEST. Rewiring not possible.", kMsgLine);
        return 0;
    }
    if (state.mode != 'A' && state.mode != 'S') {
        showRewiringText(state, std::string(53, ' '), kMsgLine);
        return 0;
    }
    if (reloadAllItems(state) == 0) return 0;
    BlockContext& context = *state.request.context;
    SessionRecord& session = *state.request.session;
    ReplacedFiles copies;
    bool failed = false;
    for (int index = 0; index < kCodeBlockIndexes && !failed && !state.latch; ++index) {
        if (!testBit(state, 0, index) || blockExcluded(state, index)) continue;
        state.blockId = blockIdOfIndex(index);
        char name[6] = {};
        formatBlockName(state.blockId, name);
        std::snprintf(session.lastBlockName, kLastBlockNameSize, "%s", name);
        // The tags move after the blocks: a block read must not empty the
        // table in memory, as it does while the option "allocation table"
        // is closed.
        const uint16_t tableOpen = session.allocationTableOpen;
        session.allocationTableOpen = 1;
        const uint16_t read = transferBlockFile(kTransferBlock | kTransferQuiet, context, session, name);
        session.allocationTableOpen = tableOpen;
        if (read != 1) {
            failed = true;
            break;
        }
        // Cleared so that the question after the pass is about this block alone. A block in which
        // the pass met no use is not saved.
        clearBlockModified();
        if (!rewiringPass(kPhaseRewrite, state)) {
            failed = true;
            break;
        }
        if (isBlockModified() != 0) {
            char path[kPathBufferSize] = {};
            blockFilePath(session, path, name);
            // The three files of the block are kept before the save replaces them. The order of
            // the conditions matters: the save comes last and runs only if each copy succeeded.
            if (!copies.keep(withExtension(path, "BIN")) || !copies.keep(withExtension(path, "KOM")) ||
                !copies.keep(withExtension(path, "IND")) ||
                transferBlockFile(kTransferSave | kTransferBlock | kTransferQuiet, context, session,
                                  name) != 1)
                failed = true;
        }
        clearBlockModified();
    }
    char listName[kProjectNameSize] = {};
    projectBareName(session.projectPath, listName);
    if (!failed && !state.latch && state.mode == 'A') {
        // Runs after the last block, so no tag moves unless the rewriting of the blocks went
        // through.
        if (!rewiringPass(kPhaseAllocation, state)) {
            failed = true;
        } else if (isAllocationTableModified() != 0) {
            char path[kPathBufferSize] = {};
            if (projectNamedFilePath(session, path, "ZWL") == kNoProjectName || path[0] == '\0' ||
                !copies.keep(path) ||
                transferBlockFile(kTransferSave | kTransferAllocationList | kTransferQuiet, context,
                                  session, listName) != 1)
                failed = true;
            else
                clearAllocationTableModified();
        }
    }
    session.lastBlockName[0] = '\0';
    if (failed || state.latch) {
        copies.restore();
        // The table in memory goes back to the list on the disk.
        clearAllocationTable(context);
        clearAllocationTableModified();
        transferBlockFile(kTransferAllocationList | kTransferQuiet, context, session, listName);
        state.flags &= static_cast<uint16_t>(~kTestExecuted);
        if (!state.latch) showRewiringText(state, kNotCarriedOutText, kMsgStandingPrompt);
        return 0;
    }
    state.flags |= kCarriedOut;
    showRewiringText(state, kCarriedOutText, kMsgStandingPrompt);
    return 1;
}

}  // namespace rewire
