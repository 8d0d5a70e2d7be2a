// The rewiring table and its editor: the entries and sections, the offset
// rule that gives the entries of a section their targets, the checks of a
// typed operand or target, the requests to the cross-reference service
// that fill a section from the uses of its operand, and the editor
// rewireOperands with its table window and mode choice.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lang/alloctable.h"
#include "lang/codec.h"
#include "lang/editorwindows.h"
#include "lang/operand.h"
#include "lang/operandfield.h"
#include "link/link.h"
#include "link/messages.h"
#include "link/rewiring.h"
#include "platform/files.h"
#include "shell/mainloop.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "ui/listview.h"
#include "ui/runstate.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

namespace rewire {

namespace {

constexpr const char* kTooComplex = "Rewiring too complex : ";
constexpr const char* kXrefOverflow = "Cross reference table overflow";

// The latch stops the rewiring: once it is set, rewiringEntry hands out the scratch entry, moves
// do nothing and the editor loop ends. The question appears just at the first overflow, and its
// answer is not used.
void setLatch(RewiringState& state, const char* text) {
    if (state.latch) return;
    state.latch = true;
    askRewiringQuestion(state, text, kMsgQuestionYes, help::kRewiringTooComplex);
}

void clearEntry(Entry& e) { e = Entry{}; }

// Operand words of a bit: bit number in the low 5 bits, the byte part above.
int bitOf(uint16_t operand) { return operand & 0x1F; }
// The byte part is the byte number times 32, kept in place so that differences can be taken
// without shifting. Operand 0x0043 splits into byte part 0x40 (byte 2) and bit 3. The int result
// lets a difference go negative, which offsetOperand relies on.
int bytePartOf(uint16_t operand) { return operand & 0xFFE0; }

}  // namespace

// The text is kept in lastMessage before it is shown, so the state still holds the last line or
// question after the message is gone.
void showRewiringText(RewiringState& state, const std::string& text, uint16_t kind) {
    state.lastMessage = text;
    showMessage(kind, msg::kRewiringLine, text.c_str());
}

// Returns 1 for yes and 0 for any other answer, so leaving the question by another key counts as a
// refusal in the callers that compare with 1.
int askRewiringQuestion(RewiringState& state, const std::string& text, uint16_t kind,
                        uint16_t helpNumber) {
    state.lastMessage = text;
    return showMessageArgWithHelp(kind, msg::kRewiringQuestion, text.c_str(), helpNumber) ==
                   kAnswerYes
               ? 1
               : 0;
}

// Entries count from 1. A bad index, or a latch already set, gives the emptied scratch entry
// instead of a table row, so the reference can be written without harm to the table. Callers must
// test the latch after the call, since what they write to the scratch entry is lost.
Entry& rewiringEntry(int index, RewiringState& state) {
    if (!state.latch && index >= 1 && index <= kEntries) return state.uwUmvTab[index];
    setLatch(state, kTooComplex);
    clearEntry(state.scratch);
    return state.scratch;
}

// Moves count entries within the table, where source and destination may overlap. Entries that
// leave their place are not cleared: the rows they came from keep the old contents until the
// caller overwrites or clears them.
void moveRewiringEntries(int to, int from, int count, RewiringState& state) {
    if (state.latch) return;
    // Both ranges must lie within 1 to kEntries. The test of count against kEntries comes before
    // the sums, so a huge count cannot overflow them. With to = kEntries - 1 and count = 3 the
    // last entry would land at kEntries + 1, which sets the latch and moves nothing.
    if (to < 1 || from < 1 || count < 1 || count > kEntries || to + count - 1 > kEntries ||
        from + count - 1 > kEntries) {
        setLatch(state, kTooComplex);
        return;
    }
    auto& t = state.uwUmvTab;
    // The copy direction depends on the overlap. Moving three entries from 5 to 7 must write 9
    // first, then 8 and 7, because a forward copy would overwrite entry 7 before it had been read.
    if (to <= from)
        std::copy(t.begin() + from, t.begin() + from + count, t.begin() + to);
    else
        std::copy_backward(t.begin() + from, t.begin() + from + count, t.begin() + to + count);
}

const char* rewiringErrorText(int n) {
    switch (n) {
    case 1: return "Cross-references in 'target 2' are not allowed";
    case 2: return "Wrong bit address";
    case 3: return "Syntax error after rewiring";
    case 4: return "Approved or encoded blocks cannot be modified";
    case 6: return "Cross-references in 'target' are not allowed";
    // Number 5 of rewiringFieldErrors has no case of its own and gets its text here, as does any
    // unknown number.
    default: return "Input is incomplete";
    }
}

std::string rewiringErrorLetters(uint16_t errors) {
    // "ABSCI": the letters, written in the order A, S, I, B, C.
    static constexpr struct {
        uint16_t group;
        char letter;
    } kOrder[] = {{kGroupA, 'A'}, {kGroupS, 'S'}, {kGroupI, 'I'}, {kGroupB, 'B'}, {kGroupC, 'C'}};
    std::string out;
    for (const auto& g : kOrder) {
        // A group gives one letter however many of its bits are set, and the comma is placed
        // before each letter but the first, as in "A,B".
        if ((errors & g.group) == 0) continue;
        if (!out.empty()) out += ',';
        out += g.letter;
    }
    return out;
}

// Gives the texts for the errors of one field. The entry's error bits are first cut down to those
// that belong to the column, then each group with a bit left adds one line, in the order of the
// table.
std::vector<std::string> rewiringFieldErrors(const Entry& entry, int column) {
    static constexpr struct {
        uint16_t group;
        // The text number passed to rewiringErrorText, not a position: bits 0x1020 lead to text 5,
        // and two bits of the same group still give a single line.
        int text;
    } kOrder[] = {{0x4000, 6}, {0x0001, 1}, {0x1020, 5}, {0x0102, 2}, {0x060C, 3}, {kGroupA, 4}};
    const uint16_t errors = entry.errors & kColumnMask[std::clamp(column, 0, 2)];
    std::vector<std::string> out;
    for (const auto& g : kOrder)
        if ((errors & g.group) != 0) out.emplace_back(rewiringErrorText(g.text));
    return out;
}

// Keeps an entry's distance from its section head when the head gets a new target. Head 1.0, entry
// 1.3 and typed target 5.2 give bit 2 - 0 + 3 = 5 and byte part 0xA0 - 0x20 + 0x20 = 0xA0, so the
// result is 0xA5, which is 5.5.
bool offsetOperand(uint16_t headBit, uint16_t entryBit, uint16_t typedTarget, uint16_t& result) {
    const int bit = bitOf(typedTarget) - bitOf(headBit) + bitOf(entryBit);
    const int bytePart = bytePartOf(typedTarget) - bytePartOf(headBit) + bytePartOf(entryBit);
    // Bit and byte part are tested apart, with no carry between them. A head 1.3 with a byte entry
    // 1.0 and a typed target 5.2 gives bit 2 - 3 + 0 = -1: the byte cannot follow a bit that
    // changes its place within the byte.
    if (bit < 0 || bit > 31 || bytePart < 0 || bytePart > 0xFFE0) {
        result = kEmptyOperand;  // bit 31, byte part -32
        return false;
    }
    result = static_cast<uint16_t>(bytePart | bit);
    return true;
}

// Spreads the target typed at the section head over the derived entries of the section. Column is
// 1 or 2, and the head's sectionLength must be current, so typeInto runs recomputeSection first.
// An entry whose offset does not fit gets the bit error of that column and the empty operand.
void applySectionTarget(RewiringState& state, int head, int column) {
    const Entry& h = rewiringEntry(head, state);
    if (state.latch) return;
    // Target 2 follows the target: its source is the head's target column.
    const int source = column == 2 ? 1 : 0;
    const uint16_t bError = column == 1 ? kErrTargetBit : kErrTarget2Bit;
    // The typed slot and the head's source operand are copied before the loop, so the offsets rest
    // on fixed values while the loop writes to the slots of the section.
    const Slot typed = h.slot[column];
    const uint16_t headSource = h.slot[source].operand;
    // A length of 0, as a cleared or newly typed entry has, counts as a section of one entry, the
    // head alone.
    const int length = std::max<int>(1, h.sectionLength);
    for (int i = head; i < head + length; ++i) {
        Entry& e = rewiringEntry(i, state);
        if (state.latch) return;
        Slot& s = e.slot[column];
        // The bit error is taken off before the new offset is worked out, so an error from an
        // earlier target does not outlive a correct one.
        e.errors &= static_cast<uint16_t>(~bError);
        if (i != head) s.link = 0;
        // Emptying the head's target empties the derived ones too. In column 2 an entry without a
        // target of its own gets no target 2, since there is no operand to measure the offset
        // from. The head's own slot is left as typed.
        if (slotEmpty(typed) || (column == 2 && slotEmpty(e.slot[1]) && i != head)) {
            if (i != head) s = Slot{};
            continue;
        }
        if (i == head) {
            // Target 2 of the head is built on its target, so a bit error there carries over to
            // target 2.
            if (column == 2 && (e.errors & kErrTargetBit) != 0) e.errors |= bError;
            continue;
        }
        // The size bits are the entry's own; the area is the typed slot's.
        s.word = static_cast<uint16_t>((typed.word & 0xF0) | (e.slot[source].word & kSlotSize) |
                                       (column == 1 ? kSlotDerived : kSlotDerivedTarget) |
                                       (e.slot[column].word & kSlotExcluded));
        if (!offsetOperand(headSource, e.slot[source].operand, typed.operand, s.operand))
            e.errors |= bError;
    }
    // An earlier test no longer describes the table once targets have changed.
    state.flags &= static_cast<uint16_t>(~kTestExecuted);
}

// Finds the last row with anything in it, counting blank rows in between. An empty table still
// gives 1, so the list has a row to stand on and a move has a lower bound.
int usedRows(const RewiringState& state) {
    int last = 1;
    for (int i = 1; i <= kEntries; ++i) {
        const Entry& e = state.uwUmvTab[i];
        if (e.slot[0].word != 0 || e.slot[1].word != 0 || e.slot[2].word != 0) last = i;
    }
    return last;
}

// Finds the section around a row, closes a gap before it and stores its head and length in the
// state. One blank entry goes per call, so a longer gap shrinks over several passes of the editor
// loop, which calls this before each drawing.
void recomputeSection(RewiringState& state, int row) {
    if (state.latch) return;
    row = std::clamp(row, 1, kEntries);
    int head = row;
    while (head > 1 && !isSectionHead(state.uwUmvTab[head])) --head;
    // An empty entry directly before the head goes; the rest move up.
    if (head > 1) {
        const Entry& before = state.uwUmvTab[head - 1];
        if (before.slot[0].word == 0 && before.slot[1].word == 0 && before.slot[2].word == 0) {
            // With the head at 5 and entry 4 blank, entries 5 to kEntries move to 4 and onward,
            // which makes the section start at 4. The last entry would then stand twice, so it is
            // cleared next.
            if (head <= kEntries) moveRewiringEntries(head - 1, head, kEntries - head + 1, state);
            clearEntry(state.uwUmvTab[kEntries]);
            --head;
            // The cursor row moves up with its entry, so it stays on the same operand: row 7
            // becomes 6 when the gap at 4 closes.
            if (state.row > 1 && state.row >= head) --state.row;
        }
    }
    // The length is counted from the entries themselves: everything up to the next section head
    // belongs to this section.
    int length = 1;
    while (head + length <= kEntries && !isSectionHead(state.uwUmvTab[head + length])) ++length;
    state.uwUmvTab[head].sectionLength = static_cast<uint16_t>(length);
    state.sectionHead = head;
    state.sectionLength = length;
}

// Returns the refusal text, or null when the operand can be taken. Meant for columns 0 and 1,
// since in any other column the entry's own operand would be taken for its partner. The table is
// left unchanged.
const char* checkTypedOperand(const RewiringState& state, int row, int column, uint16_t slotWord,
                              uint16_t operand) {
    const Entry& own = state.uwUmvTab[std::clamp(row, 1, kEntries)];
    const int other = column == 0 ? 1 : 0;
    // An operand may not be its own target. Area and size bits must agree as well as the operand,
    // so equal numbers in different areas are accepted.
    if (!slotEmpty(own.slot[other]) && (own.slot[other].word & 0xFC) == (slotWord & 0xFC) &&
        own.slot[other].operand == operand)
        return "Same addresses";
    // A typed operand is tested against the other entries' operands, a
    // typed target against their targets, so that swaps (A to B with B to
    // A) and chains (A to B with B to C) can be entered.  The operand is
    // searched as the bit and as the byte that holds it.
    const uint16_t area = slotWord & 0xF0;
    // For an operand the second pass looks for the byte around it: typing bit 1.3 (0x23) also
    // searches for a byte entry with 0x20. Targets are searched in their exact form alone.
    for (int pass = 0; pass < (column == 0 ? 2 : 1); ++pass) {
        const uint16_t wanted = pass == 0 ? operand : static_cast<uint16_t>(operand & 0xFFE0);
        const uint16_t size = pass == 0 ? static_cast<uint16_t>(slotWord & kSlotSize) : 0x04;
        for (int i = 1; i <= kEntries; ++i) {
            // The row being typed is left out, so the same operand can be typed again over itself.
            if (i == row) continue;
            const Slot& s = state.uwUmvTab[i].slot[column];
            if (slotEmpty(s)) continue;
            if ((s.word & 0xF0) == area && (s.word & kSlotSize) == size && s.operand == wanted)
                return "adress has already related adress, which is already used.";
        }
    }
    return nullptr;
}

// Gives the collected items of a field as a range whose end is exclusive. Links count from 1, with
// 0 for none, hence the subtraction before the index. The range may be used only when null comes
// back; otherwise the text says why there is nothing to show.
const char* crossReferenceRange(const RewiringState& state, int row, int column, LinkRange& range) {
    const Slot& slot = state.uwUmvTab[std::clamp(row, 1, kEntries)].slot[std::clamp(column, 0, 2)];
    // Target 2 is never collected: it has no link.
    const int link = column == 2 || slotEmpty(slot) ? 0 : slot.link;
    if (link < 1 || link > static_cast<int>(state.links.size())) return "Cross-reference not found";
    range = state.links[static_cast<size_t>(link - 1)];
    if (range.end <= range.first) return "Cross-reference not possible ( p2 <= p3 )";
    return nullptr;
}

// --- The cross-reference protocol ---

CrossRefItem* itemAt(RewiringState& state, int32_t i) {
    CrossRefRequest& r = state.request;
    if (i < r.windowFirst || i >= r.windowEnd) return nullptr;
    const size_t slot = static_cast<size_t>(i - r.windowFirst) + 1;
    return slot < state.itemWindow.size() ? &state.itemWindow[slot] : nullptr;
}

// Gives the service its window and makes the opening request, so it must come before any
// collectSlot. The window is allocated once and keeps its size, which keeps the pointer in the
// request valid.
uint16_t openCrossReferences(RewiringState& state) {
    CrossRefRequest& r = state.request;
    if (state.itemWindow.empty()) state.itemWindow.resize(kOccurrenceCapacity + 1);
    r.windowStorage = state.itemWindow.data();
    r.windowBytes = static_cast<uint32_t>(state.itemWindow.size() * kCrossRefItemBytes);
    // One element less than the vector holds, because itemAt starts at element 1.
    r.capacity = static_cast<uint16_t>(state.itemWindow.size() - 1);
    r.capacityWords = static_cast<uint16_t>(r.capacity * 11);
    r.requestFlags = 0;
    r.operandKind = kCrossRefOpenOnly;
    return showCrossReferenceForRewiring(r);
}

// Asks the service for the uses of one operand and ties the slot to the result through a new link.
// Returns 0 and leaves the slot as it was when the link table is full or the service collects
// nothing.
uint16_t collectSlot(RewiringState& state, Slot& slot, int kind) {
    CrossRefRequest& r = state.request;
    if (static_cast<int>(state.links.size()) >= state.linkCapacity) {
        if (!state.latch) {
            state.latch = true;
            askRewiringQuestion(state, kXrefOverflow, kMsgQuestionYes,
                                help::kRewiringTooComplex);
        }
        return 0;
    }
    // The changed mark of the window is carried into the request, so the service learns of items
    // that fillSection has edited, and is taken off once the request has been made.
    r.requestFlags = static_cast<uint16_t>(kCrossRefCollect | (r.requestFlags & kCrossRefWindowChanged));
    r.operandKind = static_cast<uint16_t>(kind);
    r.firstOperand = slot.operand;
    // The size bits are one less than the count: a bit, with size bits 0, asks for one.
    r.count = static_cast<uint16_t>((slot.word & kSlotSize) + 1);
    // The end must be read before the request, which moves it. The old end is where the new items
    // start, and this holds because new collections are added behind the earlier ones.
    const int32_t start = r.rangeEnd;
    const uint16_t done = showCrossReferenceForRewiring(r);
    r.requestFlags &= static_cast<uint16_t>(~kCrossRefWindowChanged);
    if (done == 0) return 0;
    // The collection was appended behind the previous ones.
    state.links.push_back({start, r.rangeEnd});
    // The size after the push is the 1-based number of the new link, which leaves 0 free to mean
    // no link.
    slot.link = static_cast<uint16_t>(state.links.size());
    return 1;
}

// Loads the items from 0 up to the end of the last link. Unlike collectSlot it needs them loaded
// together, so a window that holds fewer sets the latch and gives 0, even when the service itself
// reported success.
uint16_t reloadAllItems(RewiringState& state) {
    CrossRefRequest& r = state.request;
    const int32_t end = state.links.empty() ? r.rangeEnd : state.links.back().end;
    r.requestFlags = static_cast<uint16_t>(kCrossRefReload | (r.requestFlags & kCrossRefWindowChanged));
    r.rangeStart = 0;
    r.rangeEnd = end;
    const uint16_t done = showCrossReferenceForRewiring(r);
    r.requestFlags &= static_cast<uint16_t>(~kCrossRefWindowChanged);
    if (done != 0 && r.windowEnd - r.windowFirst < end) {
        // Every item of the table must be in the window at once.
        if (!state.latch) {
            state.latch = true;
            askRewiringQuestion(state, kXrefOverflow, kMsgQuestionYes, help::kRewiringTooComplex);
        }
        return 0;
    }
    return done;
}

// The service is told first that the work is finished, then the file is closed and last deleted,
// since an open file may refuse deletion. The handle is set to -1, so a second call does not close
// it again.
void closeCrossReferences(RewiringState& state) {
    CrossRefRequest& r = state.request;
    r.requestFlags = 0;
    r.operandKind = kCrossRefFinished;
    showCrossReferenceForRewiring(r);
    if (r.workFile >= 0) plat::fileClose(r.workFile);
    r.workFile = -1;
    char path[kPathBufferSize] = {};
    programFilePath(path, kRewiringWorkFile);
    std::string found;
    // An empty path means that no file name could be built, and then nothing is searched for or
    // deleted.
    if (path[0] != '\0' && plat::locateFile(path, found)) plat::fileDelete(found);
}

// Builds a section from the operand typed at its head. The uses are collected, the distinct byte
// and word operands among them become derived entries below the head, and later rows move down to
// make room. Returns 0 when the operand has no uses or the table is full; typeInto then puts the
// old slot back.
int fillSection(RewiringState& state, int row) {
    Entry& head = rewiringEntry(row, state);
    if (state.latch) return 0;
    // The operand kind of a bit of E, A or M.
    const uint16_t area = head.slot[0].word & 0xF0;
    // These three kinds are the ones typeInto lets through, so 17 covers the one area left after
    // 0x20 and 0x30.
    const int kind = area == 0x20 ? 7 : area == 0x30 ? 0 : 17;
    if (collectSlot(state, head.slot[0], kind) == 0) {
        showRewiringText(state, "Address not deployed", kMsgLine);
        return 0;
    }
    const LinkRange range = state.links[head.slot[0].link - 1];
    // The service can succeed and still deliver no items. The link is taken off the slot again, so
    // the field does not point to an empty range.
    if (range.end <= range.first) {
        head.slot[0].link = 0;
        showRewiringText(state, "Address not deployed", kMsgLine);
        return 0;
    }
    state.request.rangeStart = range.first;
    head.slot[0].word |= kSlotUsed;
    // One derived entry per distinct byte or word operand among the uses.
    std::vector<std::pair<uint16_t, uint16_t>> derived;
    for (int32_t i = range.first; i < range.end; ++i) {
        CrossRefItem* item = itemAt(state, i);
        if (item == nullptr) break;
        const uint16_t size = item->area & kSlotSize;
        if (size != 0) {
            // Uses of the same byte share a key, because the bit number is cut off and the area
            // and size bits are kept. Two uses of one byte give one entry, while a byte and a word
            // at the same address give two. Bit uses have size 0 and stay with the head.
            const std::pair<uint16_t, uint16_t> key{static_cast<uint16_t>(item->area & 0xFC),
                                                    static_cast<uint16_t>(item->operand & 0xFFE0)};
            if (std::find(derived.begin(), derived.end(), key) == derived.end())
                derived.push_back(key);
        }
        // The item belongs to this entry now.
        item->usage = static_cast<uint16_t>((item->usage & ~kItemClaimField) | kItemClaimed);
        // A use in a block with these marks puts the error on the head, and the derived entries
        // below take it over from there.
        if ((item->usage & kUsageBlockMarks) != 0) head.errors |= kErrOperandApproved;
    }
    state.request.requestFlags |= kCrossRefWindowChanged;
    const int after = row + 1;
    const int count = static_cast<int>(derived.size());
    if (count == 0) return 1;
    const int last = usedRows(state);
    // The rows behind the head make room first. With the head at 3, two derived entries and the
    // last used row at 6, entries 4 to 6 move to 6 to 8, and 4 and 5 are free to fill. If they do
    // not fit, the move sets the latch and changes nothing.
    if (last >= after) moveRewiringEntries(after + count, after, last - after + 1, state);
    if (state.latch) return 0;
    for (int k = 0; k < count; ++k) {
        Entry& e = rewiringEntry(after + k, state);
        if (state.latch) return 0;
        // The moved rows left copies of themselves here, and their targets and errors must not
        // show up in the new entries.
        clearEntry(e);
        e.slot[0].word = static_cast<uint16_t>(derived[k].first | kSlotDerived | kSlotUsed);
        e.slot[0].operand = derived[k].second;
        // Derived entries share the head's link, so showing the cross-references on any of them
        // gives the uses of the whole section.
        e.slot[0].link = head.slot[0].link;
        e.errors = static_cast<uint16_t>(head.errors & kErrOperandApproved);
    }
    head.sectionLength = static_cast<uint16_t>(count + 1);
    state.flags &= static_cast<uint16_t>(~kTestExecuted);
    return 1;
}

}  // namespace rewire

// ---------------------------------------------------------------------------
// The editor
// ---------------------------------------------------------------------------

namespace rewire {

namespace {

constexpr int16_t kOperandGroup = 32;
constexpr const char* kOperandTemplate = "ZEDIT";
constexpr uint16_t kOperandFieldOptions = 4111;  // 0x100F
constexpr uint16_t kExcludedColour = 55;
constexpr uint16_t kEditorSoftKeys = 11;
constexpr uint16_t kModeSoftKeys = 31;

// The frame of the table, code page 850 box characters.
constexpr const char* kTableTop =
    "\xDA\xC4 Operand \xC4\xC2R\xC2T\xC2\xC2\xC4 Target \xC4\xC4\xC2R\xC2T\xBF"
    "                 \xDA\xC4 Errors \xC4\xC4\xBF";
// Cells of a row: text from 1 to 11, the R mark at 13 and the T mark at 15, then the same for the
// target from 18. Target 2 is written into the unframed gap after it, and the error letters into
// the last box. The column constants further down depend on these positions.
constexpr const char* kTableRow =
    "\xB3           \xB3 \xB3 \xB3\xB3           \xB3 \xB3 \xB3                 \xB3           \xB3";
constexpr const char* kTableBottom =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC1\xC4\xC1\xC1\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC1\xC4\xD9                 \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xD9";

// Three groups of three lines, picked by the first index 0, 3 or 6: no mode yet, all blocks,
// selection.
constexpr const char* kModeTexts[9] = {
    "Please select the desired rewiring mode.             ",
    "                                                     ",
    "      F3 = All Blocks    F8 = Selection             ",
    " All Blks:                                           ",
    " All blocks in the project will be rewired and the   ",
    " allocation table will be adapted                    ",
    " Range :                                             ",
    " Only selected blocks will be rewired, but the       ",
    " allocation table will NOT be adapted                ",
};

// The operand text of a slot ("E  1.0"), empty for an empty slot.
std::string slotText(const Slot& s, BlockContext& context) {
    if ((s.word & kSlotArea) == 0 || s.operand == kEmptyOperand) return {};
    const Statement st{static_cast<uint16_t>(0x0400 | (s.word & kSlotArea)), s.operand};
    char mnemonic[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    // Only the area text is used here. Its kind then decides how the number is formatted, and the
    // area is padded to two characters so that the numbers line up.
    decodeInstruction(st, mnemonic, area, indirect, 0);
    const int16_t kind = operandKindFromText(area, kOperandGroup);
    std::string text(area);
    text.resize(2, ' ');
    text += formatOperandText(st, kind, kOperandGroup, &context);
    // Ten characters fill a cell exactly from its text column to the frame line: 2 to 11 for the
    // operand, 19 to 28 for the target.
    return text.substr(0, 10);
}

// The allocation-table window of F4: frame lines, code page 850.
constexpr const char* kAllocationTop =
    "\xDA\xC4\xC4Operand\xC4\xC4\xC2\xC4Tag\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4"
    "Long-Text\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF";
constexpr const char* kAllocationRow =
    "\xB3           \xB3                \xB3                                          \xB3";
constexpr const char* kAllocationBottom =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xD9";
constexpr int16_t kAllocationWidth = 73;
constexpr int16_t kAllocationHeight = 5;
constexpr int16_t kAllocationTagColumn = 13;
constexpr int16_t kAllocationTextColumn = 30;
constexpr size_t kAllocationTextWidth = 42;

// The columns of the operand, target and target 2 in a table row.
constexpr int16_t kTextColumn[3] = {2, 19, 36};
// The column of the used mark. The mark for an allocation-table entry goes two columns further
// right, under T.
constexpr int16_t kUsedColumn[3] = {13, 30, 47};
constexpr int16_t kErrorColumn = 53;

// The mode choice's block list: 10 columns wide at column 66.
constexpr int16_t kBlockListColumn = 66;
constexpr int16_t kBlockListWidth = 10;
constexpr int16_t kModeRow = 3;

struct Windows {
    int16_t bar = -1;
    int16_t table = -1;
    int16_t allocation = -1;
    // The windows close in the reverse order of opening, on any way out of the editor. A handle
    // still at -1 belongs to a window that was not opened.
    ~Windows() { win_closeEach({&allocation, &table, &bar}); }
};

// Runs the table on the screen. The cursor lives in the state as a row counted from 1, while the
// list counts from 0, so run and refresh convert between them. State and context are references
// and must outlive the editor.
class Editor {
public:
    Editor(RewiringState& state, BlockContext& context) : s_(state), context_(context) {}

    // 0 when the editor ends normally.
    uint16_t run();

private:
    uint16_t drawLine(ListView& list, int16_t code);
    void drawFrame();
    void drawRow(int row, int16_t screenRow, bool cursor);
    void refresh();
    void drawBar();
    void openAllocationRows();
    void drawAllocationRows();
    void drawAllocationRow(int16_t windowRow, const Slot& slot);
    void showCrossReferences();
    bool typeInto(uint16_t key);
    void showFieldErrors();
    void erase();
    // The extra row is where a new section is typed. It must exist in the table as well, so run
    // stops when this count passes kEntries.
    void markTagged();
    // The rows of the list: those in use and one more for a new section.
    int listRows() const { return usedRows(s_) + 1; }
    // The top and bottom frame lines take two rows of the window.
    int16_t pageRows() const { return static_cast<int16_t>(rows_ - 2); }

    RewiringState& s_;
    BlockContext& context_;
    Windows w_;
    ListView view_;
    int16_t rows_ = 0;
    int16_t screenRows_ = 25;
};

// Draws what the list asks for, by code. Codes without a case of their own are item numbers from
// 0: with top = 4, code 6 draws table entry 7 on window row 3. Numbers outside the visible page
// draw nothing.
uint16_t Editor::drawLine(ListView& list, int16_t code) {
    switch (code) {
    case kListClear: return 1;
    case kListFrame: drawFrame(); return 1;
    case kListScrolledTop:
    case kListScrolledBottom: return 0;
    case kListCursorLine:
        drawRow(list.cursor + 1, static_cast<int16_t>(list.cursor - list.top + 1), true);
        return 1;
    default:
        if (code >= list.top && code < list.end)
            drawRow(code + 1, static_cast<int16_t>(code - list.top + 1), false);
        return 1;
    }
}

void Editor::drawFrame() {
    win_writeText(w_.table, 0, 0, kAttrWindow, kTableTop);
    for (int16_t r = 1; r < rows_ - 1; ++r) win_writeText(w_.table, 0, r, kAttrWindow, kTableRow);
    win_writeText(w_.table, 0, static_cast<int16_t>(rows_ - 1), kAttrWindow, kTableBottom);
}

void Editor::drawRow(int row, int16_t screenRow, bool cursor) {
    if (row < 1 || row > kEntries || screenRow < 1 || screenRow > pageRows()) return;
    const Entry& e = s_.uwUmvTab[row];
    // A row with derived targets keeps the standard colour under the cursor.
    bool derivedTargets = false;
    for (const Slot& slot : e.slot)
        if ((slot.word & kSlotDerivedTarget) != 0) derivedTargets = true;
    const uint16_t base = cursor && !derivedTargets ? g_colorEditorActive : static_cast<uint16_t>(kAttrWindow);
    // The empty row is written first over the full width, which wipes old text and marks before
    // the new ones are set.
    win_writeText(w_.table, 0, screenRow, base, kTableRow);
    for (int c = 0; c < 3; ++c) {
        const Slot& slot = e.slot[c];
        // After a failed offset the slot holds no usable operand, so its text is left out and the
        // error column speaks for it.
        const bool blankB = (c == 1 && (e.errors & kErrTargetBit) != 0) ||
                            (c == 2 && (e.errors & kErrTarget2Bit) != 0);
        const uint16_t colour = (slot.word & (kSlotExcluded | kSlotDeleting)) != 0 ? kExcludedColour : base;
        if (!blankB) {
            const std::string text = slotText(slot, context_);
            if (!text.empty()) win_writeText(w_.table, kTextColumn[c], screenRow, colour, text.c_str());
        }
        if ((slot.word & kSlotUsed) != 0) win_writeText(w_.table, kUsedColumn[c], screenRow, colour, "x");
        if ((slot.word & kSlotTagged) != 0)
            win_writeText(w_.table, static_cast<int16_t>(kUsedColumn[c] + 2), screenRow, colour, "x");
    }
    const std::string letters = rewiringErrorLetters(e.errors);
    if (!letters.empty()) win_writeText(w_.table, kErrorColumn, screenRow, base, letters.c_str());
    if (cursor) win_setCursor(w_.table, kTextColumn[std::clamp(s_.column, 0, 2)], screenRow);
}

// Brings the list to the table as it is now: its rows, the page around the
// cursor row, every line drawn.
void Editor::refresh() {
    view_.itemCount = static_cast<int16_t>(listRows());
    // The table may have shrunk since the last key, so the cursor is held within the rows that
    // exist. The page then scrolls just far enough: with 20 lines, top 0 and cursor 25 the new top
    // is 6.
    view_.cursor = static_cast<int16_t>(std::clamp(s_.row - 1, 0, view_.itemCount - 1));
    if (view_.cursor < view_.top) view_.top = view_.cursor;
    if (view_.cursor >= view_.top + view_.pageSize)
        view_.top = static_cast<int16_t>(view_.cursor - view_.pageSize + 1);
    view_.end = static_cast<int16_t>(std::min(view_.top + view_.pageSize, static_cast<int>(view_.itemCount)));
    view_.previousTop = view_.top;
    if ((view_.flags & kListDrawn) == 0) return;  // the first step draws it
    drawFrame();
    redrawListView(0, view_);
    drawLine(view_, kListCursorLine);
    drawAllocationRows();
}

void Editor::drawBar() {
    uint16_t mask = 0x278;
    if ((s_.flags & kCarriedOut) != 0) mask &= static_cast<uint16_t>(~0x050);
    drawFunctionKeyBar(w_.bar, kEditorSoftKeys, mask);
}

// Puts T on operands that have an allocation-table entry. Marks are added and not taken off here,
// and targets get theirs in typeInto when they are entered.
void Editor::markTagged() {
    for (int i = 1; i <= usedRows(s_); ++i) {
        Slot& o = s_.uwUmvTab[i].slot[0];
        if (slotEmpty(o)) continue;
        uint16_t position = 0;
        const Statement os{static_cast<uint16_t>(0x0400 | (o.word & kSlotArea)), o.operand};
        if (findOperandEntry(os, context_, position, 0) == 1) o.word |= kSlotTagged;
    }
}

// Empties the table and the block selection. Clearing the flags also takes off the carried-out
// mark, which opens the table for typing again. Links stay as they are, so later collections go on
// numbering behind them.
void Editor::erase() {
    for (Entry& e : s_.uwUmvTab) e = Entry{};
    s_.blockMaps.fill(0);
    s_.flags = 0;
    s_.row = 1;
    s_.column = 0;
}

// F4: the allocation-table rows of the operand and the target under the
// cursor, in a window at the bottom that follows the cursor until Esc.
void Editor::openAllocationRows() {
    if (w_.allocation >= 0) return;
    // The window ends just above the function key bar: on 25 rows it starts at row 19 and covers
    // 19 to 23, with the bar at 24.
    w_.allocation = openTopWindow(g_colorEditorPassive, 0, 3,
                                  static_cast<int16_t>(screenRows_ - 1 - kAllocationHeight),
                                  kAllocationWidth, kAllocationHeight);
    if (w_.allocation < 0) {
        showMessage(kMsgLine, msg::kLinkNoWindow);
        return;
    }
    drawAllocationRows();
}

void Editor::drawAllocationRows() {
    // Does nothing while the window is closed, so refresh can call it after each drawing without
    // asking.
    if (w_.allocation < 0) return;
    win_writeText(w_.allocation, 0, 0, kAttrWindow, kAllocationTop);
    for (int16_t r = 1; r < kAllocationHeight - 1; ++r)
        win_writeText(w_.allocation, 0, r, kAttrWindow, kAllocationRow);
    win_writeText(w_.allocation, 0, kAllocationHeight - 1, kAttrWindow, kAllocationBottom);
    const Entry& e = s_.uwUmvTab[std::clamp(s_.row, 1, kEntries)];
    drawAllocationRow(1, e.slot[0]);
    // A target whose offset failed has no valid address to look up, so its row stays empty.
    if ((e.errors & kErrTargetBit) == 0) drawAllocationRow(2, e.slot[1]);
}

void Editor::drawAllocationRow(int16_t windowRow, const Slot& slot) {
    if (slotEmpty(slot) || slot.operand == kEmptyOperand) return;
    win_writeText(w_.allocation, 1, windowRow, kAttrWindow, slotText(slot, context_).c_str());
    uint16_t position = 0;
    const Statement st{static_cast<uint16_t>(0x0400 | (slot.word & kSlotArea)), slot.operand};
    // Without an allocation-table entry the operand still stands alone in its row. The position is
    // usable only after a result of 1.
    if (findOperandEntry(st, context_, position, 0) != 1) return;
    // The length is limited to the slot size because a tag that fills its slot may have no
    // terminating zero.
    const std::string tag(context_.workArea[position], ::strnlen(context_.workArea[position], kTagSlotSize));
    win_writeText(w_.allocation, kAllocationTagColumn, windowRow, kAttrWindow, tag.c_str());
    char text[kLongTextRecordSize] = {};
    readLongText(context_, text, position);
    std::string longText(text, ::strnlen(text, kLongTextMaxLength));
    if (longText.size() > kAllocationTextWidth) longText.resize(kAllocationTextWidth);
    win_writeText(w_.allocation, kAllocationTextColumn, windowRow, kAttrWindow, longText.c_str());
}

// F5: the uses of the operand or target under the cursor, shown by the
// cross-reference service over its link's range.
void Editor::showCrossReferences() {
    const int column = std::clamp(s_.column, 0, 2);
    const Slot& slot = s_.uwUmvTab[s_.row].slot[column];
    LinkRange range;
    if (const char* refusal = crossReferenceRange(s_, s_.row, column, range)) {
        showRewiringText(s_, refusal, kMsgLine);
        return;
    }
    CrossRefRequest& r = s_.request;
    // collectSlot takes the end of the range as the start of its next collection. Showing one link
    // narrows the range, so both ends are saved here and put back afterwards.
    const int32_t savedStart = r.rangeStart;
    const int32_t savedEnd = r.rangeEnd;
    std::string title = slotText(slot, context_);
    title.resize(16, ' ');
    // The request points into the local title during the call and is set back to null before the
    // string goes away.
    r.lineBuffer = title.data();
    r.requestFlags = static_cast<uint16_t>(kCrossRefShow | kCrossRefHighlightMarked | kCrossRefHighlightError |
                                           (r.requestFlags & kCrossRefWindowChanged));
    r.rangeStart = range.first;
    r.rangeEnd = range.end;
    showCrossReferenceForRewiring(r);
    r.requestFlags = 0;
    r.lineBuffer = nullptr;
    // The next collection appends behind the last one, as before the show.
    r.rangeStart = savedStart;
    r.rangeEnd = savedEnd;
}

void Editor::showFieldErrors() {
    const std::vector<std::string> texts = rewiringFieldErrors(s_.uwUmvTab[s_.row], s_.column);
    if (texts.empty()) {
        showRewiringText(s_, "In this field there are no errors", kMsgLine);
        return;
    }
    size_t width = 0;
    for (const std::string& t : texts) width = std::max(width, t.size());
    // The texts start at column 3, so the width adds six for the margins and the height adds two
    // for the frame.
    const int16_t window = openTopWindow(g_colorEditorPassive, 1, 10, 5, static_cast<int16_t>(width + 6),
                                         static_cast<int16_t>(texts.size() + 2));
    if (window < 0) {
        showMessage(kMsgLine, msg::kLinkNoWindow);
        return;
    }
    for (size_t i = 0; i < texts.size(); ++i)
        win_writeText(window, 3, static_cast<int16_t>(i + 1), kAttrWindow, texts[i].c_str());
    const uint16_t saved = g_currentHelpNumber;
    g_currentHelpNumber = help::kRewiringErrors;
    // Keys other than Esc are read and dropped, so none of them reaches the table after the window
    // closes.
    while (rkeyin() != kKeyEsc) {
    }
    g_currentHelpNumber = saved;
    win_close(window);
}

}  // namespace

// Lets the user choose between all blocks and a selection, with the referenced blocks listed
// beside the text. Returns 'A' or 'S' when the choice is confirmed with F10, or '?' after Esc or
// without windows. The excluded marks in the state carry the selection.
char selectRewiringMode(RewiringState& state, int16_t bar, int screenRows) {
    std::vector<int> blocks;
    for (int index = 0; index < kCodeBlockIndexes; ++index)
        if (blockReferenced(state, index)) blocks.push_back(index);
    int16_t textWindow = openTopWindow(g_colorEditorPassive, 1, 2, kModeRow, 57, 5);
    // The list is as high as its blocks plus the frame, but at least three rows and no more than
    // the screen allows. On 25 rows the limit is 25 - 3 - 2 = 20, so 30 blocks show in pages of
    // 18.
    const auto listHeight = static_cast<int16_t>(
        std::clamp(static_cast<int>(blocks.size()) + 2, 3, std::max(3, screenRows - kModeRow - 2)));
    int16_t listWindow =
        textWindow < 0 ? -1
                       : openTopWindow(g_colorEditorPassive, 1, kBlockListColumn, kModeRow, kBlockListWidth, listHeight);
    state.mode = '?';
    if (textWindow < 0 || listWindow < 0) {
        // One of the two may have opened before the other failed, so both go through the close.
        win_closeEach({&listWindow, &textWindow});
        showMessage(kMsgLine, msg::kLinkNoWindow);
        return state.mode;
    }
    ListView list;
    list.window = listWindow;
    list.itemCount = static_cast<int16_t>(blocks.size());
    list.pageSize = static_cast<int16_t>(listHeight - 2);
    list.firstListRow = 1;
    list.flags = kListRedrawOnScroll;
    list.draw = [&](ListView& v, int16_t code) -> uint16_t {
        const bool cursor = code == kListCursorLine;
        const int item = cursor ? v.cursor : code;
        if (item < v.top || item >= v.end || item >= static_cast<int>(blocks.size())) return 1;
        const int index = blocks[static_cast<size_t>(item)];
        char name[6] = {};
        formatBlockName(blockIdOfIndex(index), name);
        static constexpr char kMarks[] = {' ', '-', '+', '*'};
        // The two low approval bits select the mark: 0 gives a blank, 1 a minus, 2 a plus and 3 a
        // star.
        const std::string line = std::string(name) + kMarks[blockApprovalMarks(state, index) & 3];
        const uint16_t colour = cursor ? g_colorEditorActive
                                : blockExcluded(state, index) ? kExcludedColour
                                                           : static_cast<uint16_t>(kAttrWindow);
        win_writeText(v.window, 1, static_cast<int16_t>(item - v.top + 1), colour, line.c_str());
        return 1;
    };
    const uint16_t saved = g_currentHelpNumber;
    g_currentHelpNumber = help::kRewiringMode;
    for (;;) {
        const int first = state.mode == 'A' ? 3 : state.mode == 'S' ? 6 : 0;
        for (int i = 0; i < 3; ++i)
            win_writeText(textWindow, 2, static_cast<int16_t>(i + 1), kAttrWindow, kModeTexts[first + i]);
        drawFunctionKeyBar(bar, kModeSoftKeys, state.mode == '?' ? 0x284 : 0x285);
        // The marks or colours may have changed with the last key. Before the first run there is
        // nothing on the screen to bring up to date.
        if ((list.flags & kListDrawn) != 0) redrawListView(0, list);
        runListView(list);
        const uint16_t key = list.key;
        if (key == kKeyEsc) {
            state.mode = '?';
            break;
        }
        const bool onBlock = list.itemCount > 0;
        if (key == kKeyF1 + 2) {
            state.mode = 'A';
            // Works over the whole index range, not just the listed blocks, so a selection made
            // before does not leave a block excluded in the all-blocks mode.
            for (int i = 0; i < kCodeBlockIndexes; ++i) setBlockExcluded(state, i, false);
        } else if (key == kKeyF1 + 7) {
            state.mode = 'S';
            // A selection starts with nothing chosen; blocks are then added one by one with + or
            // Del, or turned round together with I.
            for (int i = 0; i < kCodeBlockIndexes; ++i) setBlockExcluded(state, i, true);
        } else if (state.mode == 'S' && (key == '+' || key == kKeyDel) && onBlock) {
            // Reached only with a non-empty list, as the cursor would otherwise index an empty
            // vector.
            const int index = blocks[static_cast<size_t>(list.cursor)];
            setBlockExcluded(state, index, !blockExcluded(state, index));
        } else if (state.mode == 'S' && (key == 'I' || key == 'i')) {
            for (int index : blocks) setBlockExcluded(state, index, !blockExcluded(state, index));
        } else if (key == kKeyF10 && state.mode != '?') {
            // F10 is put back for the editor loop, which reads it next and starts rewiringExecute.
            // Confirming the mode thus carries out the rewiring without a second key press.
            pushKey(kKeyF10);
            break;
        }
    }
    g_currentHelpNumber = saved;
    win_closeEach({&listWindow, &textWindow});
    return state.mode;
}

namespace {

// The key typed into a column of a section head goes into the operand
// field; the finished operand is checked and taken.  false when nothing
// was taken.
bool Editor::typeInto(uint16_t key) {
    Entry& head = s_.uwUmvTab[s_.row];
    const int column = s_.column;
    if (column == 1 && slotEmpty(head.slot[0])) {
        showRewiringText(s_, "Incorrect operand", kMsgLine);
        return false;
    }
    if (column == 2) {
        // Target 2 needs at least one target in the section that is in use and neither excluded
        // nor about to be deleted.
        bool used = false;
        for (int i = s_.row; i < s_.row + std::max<int>(1, head.sectionLength) && i <= kEntries; ++i) {
            const Slot& t = s_.uwUmvTab[i].slot[1];
            if ((t.word & kSlotUsed) != 0 && (t.word & (kSlotExcluded | kSlotDeleting)) == 0) used = true;
        }
        if (slotEmpty(head.slot[1]) || (head.errors & kErrTargetBit) != 0) {
            showRewiringText(s_, "'Target 1' is wrong", kMsgLine);
            return false;
        }
        if (!used) {
            showRewiringText(s_, "'Target 2' cannot be used", kMsgLine);
            return false;
        }
    }
    // The key that started the input goes back into the queue, so the field receives it as its
    // first character.
    pushKey(key);
    char text[kOperandTextSize] = {};
    int16_t caret = 0;
    const uint16_t saved = g_currentHelpNumber;
    g_currentHelpNumber = help::kRewiringOperandEntry;
    win_setCursor(w_.table, kTextColumn[column], static_cast<int16_t>(s_.row - view_.top));
    const uint16_t r = editOperandField(w_.table, kOperandFieldOptions, 1, caret, text, context_,
                                        kOperandGroup, kOperandTemplate);
    g_currentHelpNumber = saved;
    // A cancelled field, a hotkey command and an empty text leave the slot unchanged.
    if (r == 0 || r >= kHotkeyCommandBase || text[0] == '\0') return false;
    char area[kAreaTextSize] = {};
    getOperandPrefix(text, area);
    const int16_t kind = operandKindFromText(area, kOperandGroup);
    if (kind != 7 && kind != 0 && kind != 17) {
        showRewiringText(s_, "only E, A or M possible", kMsgLine);
        return false;
    }
    Statement st{0x0400, 0};
    if (encodeOperandArea(st.code, kOperandGroup, area, 0) == 0 ||
        parseOperand(&context_, st, text, kind, kOperandGroup, 0) != 1) {
        showRewiringText(s_, "Incorrect operand", kMsgLine);
        return false;
    }
    // Formatting without an output buffer serves as a check of the parsed operand. A result above
    // 3 is used as the number of the message to show.
    const uint16_t check = formatOperand(nullptr, st, kind, kOperandGroup, &context_);
    if (check > 3) {
        showMessage(kMsgLine, check);
        return false;
    }
    // Just the area and size part is taken over, so marks such as used or excluded from the former
    // operand do not carry on.
    const uint16_t word = static_cast<uint16_t>(st.code & kSlotArea);
    if (column < 2) {
        if (const char* refusal = checkTypedOperand(s_, s_.row, column, word, st.operand)) {
            showRewiringText(s_, refusal, kMsgLine);
            return false;
        }
    }
    Slot& slot = head.slot[column];
    // Kept because fillSection works on the slot itself: the new operand has to be in place for
    // the collection and must go again if that fails.
    const Slot before = slot;
    slot.word = word;
    slot.operand = st.operand;
    slot.link = 0;
    if (column == 0) {
        if (fillSection(s_, s_.row) == 0) {
            slot = before;
            return false;
        }
        return true;
    }
    // The length has to be right before the target is spread over it. Closing a gap can also move
    // the section up a row, so the calls that follow read s_.row afresh and the slot reference is
    // not used any more.
    recomputeSection(s_, s_.row);
    applySectionTarget(s_, s_.row, column);
    // T on each target that has an allocation-table entry.
    for (int i = s_.row; i < s_.row + s_.sectionLength && i <= kEntries; ++i) {
        Slot& t = s_.uwUmvTab[i].slot[column];
        if (slotEmpty(t)) continue;
        uint16_t position = 0;
        const Statement ts{static_cast<uint16_t>(0x0400 | (t.word & kSlotArea)), t.operand};
        if (findOperandEntry(ts, context_, position, 0) == 1) t.word |= kSlotTagged;
    }
    return true;
}

// One pass of the loop brings the sections, marks and screen up to date, waits for a key and acts
// on it. The return value is 0 on each way out, including a failed window and a set latch.
uint16_t Editor::run() {
    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    screenRows_ = static_cast<int16_t>(screen.rows);
    // The table starts below the top screen row and leaves room above the bar. 25 rows give a
    // window of 22 and a page of 20 entries; the minimum of 4 keeps two entry rows inside the
    // frame.
    rows_ = static_cast<int16_t>(std::max(4, screen.rows - 3));
    w_.bar = openTopWindow(g_colorFootLinePassive, 0, 0, static_cast<int16_t>(screen.rows - 1), 80, 1);
    if (w_.bar >= 0) w_.table = openTopWindow(g_colorEditorPassive, 0, 0, 1, 80, rows_);
    if (w_.bar < 0 || w_.table < 0) {
        showMessage(kMsgLine, msg::kLinkNoWindow);
        return 0;
    }
    view_.window = w_.table;
    view_.pageSize = pageRows();
    view_.firstListRow = 1;
    view_.flags = kListRedrawOnScroll;
    view_.draw = [this](ListView& list, int16_t code) { return drawLine(list, code); };
    // Without the service's work file each typed operand is simply not
    // deployed; the table still opens.
    openCrossReferences(s_);
    while (!s_.latch) {
        // Must come before the drawing, since it can remove a blank entry and change the cursor
        // row.
        recomputeSection(s_, s_.row);
        if (listRows() > kEntries) {
            // The table is full to its last entry: no row is left for the list.
            showMessage(kMsgWaitKey, msg::kListTooLong);
            break;
        }
        markTagged();
        g_currentHelpNumber = help::kRewiringTable;
        drawBar();
        refresh();
        runListView(view_);
        const uint16_t key = view_.key;
        s_.row = view_.cursor + 1;
        if (view_.hotkeyCommand != 0) continue;
        switch (key) {
        case kKeyTab:
        case kKeyRight:
        case kKeyRightAlt:
            s_.column = std::min(2, s_.column + 1);
            continue;
        case kKeyShiftTab:
        case kKeyLeft:
        case kKeyLeftAlt:
            s_.column = std::max(0, s_.column - 1);
            continue;
        case kKeyEnter:
        case kKeyUp:
        case kKeyDown:
        case kKeyPgUp:
        case kKeyPgDn:
        case kKeyHome:
        case kKeyEnd:
            continue;
        case kKeyEsc:
            // The first Esc closes the allocation window and a further one asks about leaving.
            if (w_.allocation >= 0) {
                win_closeEach({&w_.allocation});
                continue;
            }
            if (askRewiringQuestion(s_, "Rewiring completed", kMsgQuestionYes, help::kRewiringLeave) == 1)
                return 0;
            continue;
        case kKeyF1 + 3:  // F4
            if ((s_.flags & kCarriedOut) == 0) openAllocationRows();
            continue;
        case kKeyF1 + 4:  // F5
            showCrossReferences();
            continue;
        case kKeyF1 + 5:  // F6
            if ((s_.flags & kCarriedOut) != 0) continue;
            // The mode choice opens only after a test without errors. The table is drawn again
            // first, so what the test changed in it is visible behind the choice.
            if (rewiringTest(s_) == 1 && s_.testErrors == 0 && !s_.testFailed) {
                refresh();
                selectRewiringMode(s_, w_.bar, screenRows_);
            }
            continue;
        case kKeyF1 + 6:  // F7
            showFieldErrors();
            continue;
        case kKeyF10:
            rewiringExecute(s_);
            continue;
        default:
            break;
        }
        // From here on the key is input: a character starts the operand field, and Del is the one
        // special key let through.
        if (key >= 256 && key != kKeyDel) continue;
        if (s_.row > kEditableRows) {
            showRewiringText(s_, "Rewiring will be too complex, please make less inputs.", kMsgLine);
            continue;
        }
        // After the rewiring has been carried out the table is a record of it. The key typed here
        // just leads to the question and is not entered, even when the table is erased.
        if ((s_.flags & kCarriedOut) != 0) {
            if (askRewiringQuestion(s_, "For new entries the table must be erased. Erase",
                                    kMsgQuestionNo, help::kRewiringErase) == 1)
                erase();
            continue;
        }
        Entry& e = s_.uwUmvTab[s_.row];
        if (!isSectionHead(e)) {
            if (key != kKeyDel) {
                showRewiringText(s_, "Only <DELETE> possible ", kMsgLine);
                continue;
            }
            // Del on a derived entry switches it out of the rewiring and the next Del switches it
            // back in, across its three columns.
            for (Slot& slot : e.slot) slot.word ^= kSlotExcluded;
            s_.flags &= static_cast<uint16_t>(~kTestExecuted);
            continue;
        }
        if (key == kKeyDel) {
            if (slotEmpty(e.slot[0])) continue;
            const int length = std::max<int>(1, e.sectionLength);
            for (int i = s_.row; i < s_.row + length; ++i)
                for (Slot& slot : s_.uwUmvTab[i].slot)
                    if (!slotEmpty(slot)) slot.word |= kSlotDeleting;
            refresh();
            const bool yes = askRewiringQuestion(s_, "Delete this section", kMsgQuestionYes, help::kRewiringTable) == 1;
            for (int i = s_.row; i < s_.row + length; ++i) {
                Entry& d = s_.uwUmvTab[i];
                if (yes) {
                    d = Entry{};
                } else {
                    for (Slot& slot : d.slot) slot.word &= static_cast<uint16_t>(~kSlotDeleting);
                }
            }
            s_.flags &= static_cast<uint16_t>(~kTestExecuted);
            continue;
        }
        if (typeInto(key)) s_.flags &= static_cast<uint16_t>(~kTestExecuted);
    }
    return 0;
}

}  // namespace

}  // namespace rewire

// Entry point of the rewiring. It goes on only when the question about unsaved changes gives 1,
// and otherwise returns 0 with nothing touched. The state lives for this one call and is freed on
// return.
uint16_t rewireOperands(EditorTables&, BlockContext& context, SessionRecord& session) {
    using namespace rewire;
    if (confirmSaveChanges(context, session, kAskSaveBlock | kAskSaveAllocationTable | kReloadAllocationList) != 1)
        return 0;
    if (session.lastBlockName != nullptr) session.lastBlockName[0] = '\0';
    std::unique_ptr<RewiringState> state(new (std::nothrow) RewiringState);
    if (!state) {
        showMessage(kMsgLine, msg::kLinkNoMemory);
        return 0;
    }
    // Context and session must be in the request before the editor runs, because its first step
    // already calls the service.
    state->request.context = &context;
    state->request.session = &session;
    uint16_t result = 0;
    {
        // The inner scope ends the editor, and with it its windows, before the service is closed
        // and the work file deleted.
        Editor editor(*state, context);
        result = editor.run();
    }
    // The work file goes on every way out.
    closeCrossReferences(*state);
    return result;
}
