// The rewiring table: its entries and sections, the offset rule that gives
// the entries of a section their targets, the checks of a typed operand or
// target, and the requests to the cross-reference service that fill a
// section from the uses of its operand.
#include <algorithm>
#include <cstring>
#include <string>

#include "link/messages.h"
#include "link/rewiring.h"
#include "platform/files.h"
#include "shell/paths.h"
#include "ui/ui.h"

namespace rewire {

namespace {

constexpr const char* kTooComplex = "Rewiring too complex : ";
constexpr const char* kXrefOverflow = "Cross reference table overflow";

void setLatch(RewiringState& state, const char* text) {
    if (state.latch) return;
    state.latch = true;
    askRewiringQuestion(state, text, kMsgQuestionYes, help::kRewiringTooComplex);
}

void clearEntry(Entry& e) { e = Entry{}; }

// Operand words of a bit: bit number in the low 5 bits, the byte part above.
int bitOf(uint16_t operand) { return operand & 0x1F; }
int bytePartOf(uint16_t operand) { return operand & 0xFFE0; }

}  // namespace

void showRewiringText(RewiringState& state, const std::string& text, uint16_t kind) {
    state.lastMessage = text;
    showMessage(kind, msg::kRewiringLine, text.c_str());
}

int askRewiringQuestion(RewiringState& state, const std::string& text, uint16_t kind,
                        uint16_t helpNumber) {
    state.lastMessage = text;
    return showMessageArgWithHelp(kind, msg::kRewiringQuestion, text.c_str(), helpNumber) ==
                   kAnswerYes
               ? 1
               : 0;
}

Entry& rewiringEntry(int index, RewiringState& state) {
    if (!state.latch && index >= 1 && index <= kEntries) return state.uwUmvTab[index];
    setLatch(state, kTooComplex);
    clearEntry(state.scratch);
    return state.scratch;
}

void moveRewiringEntries(int to, int from, int count, RewiringState& state) {
    if (state.latch) return;
    if (to < 1 || from < 1 || count < 1 || count > kEntries || to + count - 1 > kEntries ||
        from + count - 1 > kEntries) {
        setLatch(state, kTooComplex);
        return;
    }
    auto& t = state.uwUmvTab;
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
        if ((errors & g.group) == 0) continue;
        if (!out.empty()) out += ',';
        out += g.letter;
    }
    return out;
}

std::vector<std::string> rewiringFieldErrors(const Entry& entry, int column) {
    static constexpr struct {
        uint16_t group;
        int text;
    } kOrder[] = {{0x4000, 6}, {0x0001, 1}, {0x1020, 5}, {0x0102, 2}, {0x060C, 3}, {kGroupA, 4}};
    const uint16_t errors = entry.errors & kColumnMask[std::clamp(column, 0, 2)];
    std::vector<std::string> out;
    for (const auto& g : kOrder)
        if ((errors & g.group) != 0) out.emplace_back(rewiringErrorText(g.text));
    return out;
}

bool offsetOperand(uint16_t headBit, uint16_t entryBit, uint16_t typedTarget, uint16_t& result) {
    const int bit = bitOf(typedTarget) - bitOf(headBit) + bitOf(entryBit);
    const int bytePart = bytePartOf(typedTarget) - bytePartOf(headBit) + bytePartOf(entryBit);
    if (bit < 0 || bit > 31 || bytePart < 0 || bytePart > 0xFFE0) {
        result = kEmptyOperand;  // bit 31, byte part -32
        return false;
    }
    result = static_cast<uint16_t>(bytePart | bit);
    return true;
}

void applySectionTarget(RewiringState& state, int head, int column) {
    const Entry& h = rewiringEntry(head, state);
    if (state.latch) return;
    // Target 2 follows the target: its source is the head's target column.
    const int source = column == 2 ? 1 : 0;
    const uint16_t bError = column == 1 ? kErrTargetBit : kErrTarget2Bit;
    const Slot typed = h.slot[column];
    const uint16_t headSource = h.slot[source].operand;
    const int length = std::max<int>(1, h.sectionLength);
    for (int i = head; i < head + length; ++i) {
        Entry& e = rewiringEntry(i, state);
        if (state.latch) return;
        Slot& s = e.slot[column];
        e.errors &= static_cast<uint16_t>(~bError);
        if (i != head) s.link = 0;
        if (slotEmpty(typed) || (column == 2 && slotEmpty(e.slot[1]) && i != head)) {
            if (i != head) s = Slot{};
            continue;
        }
        if (i == head) {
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
    state.flags &= static_cast<uint16_t>(~kTestExecuted);
}

int usedRows(const RewiringState& state) {
    int last = 1;
    for (int i = 1; i <= kEntries; ++i) {
        const Entry& e = state.uwUmvTab[i];
        if (e.slot[0].word != 0 || e.slot[1].word != 0 || e.slot[2].word != 0) last = i;
    }
    return last;
}

void recomputeSection(RewiringState& state, int row) {
    if (state.latch) return;
    row = std::clamp(row, 1, kEntries);
    int head = row;
    while (head > 1 && !isSectionHead(state.uwUmvTab[head])) --head;
    // An empty entry directly before the head goes; the rest move up.
    if (head > 1) {
        const Entry& before = state.uwUmvTab[head - 1];
        if (before.slot[0].word == 0 && before.slot[1].word == 0 && before.slot[2].word == 0) {
            if (head <= kEntries) moveRewiringEntries(head - 1, head, kEntries - head + 1, state);
            clearEntry(state.uwUmvTab[kEntries]);
            --head;
            if (state.row > 1 && state.row >= head) --state.row;
        }
    }
    int length = 1;
    while (head + length <= kEntries && !isSectionHead(state.uwUmvTab[head + length])) ++length;
    state.uwUmvTab[head].sectionLength = static_cast<uint16_t>(length);
    state.sectionHead = head;
    state.sectionLength = length;
}

const char* checkTypedOperand(const RewiringState& state, int row, int column, uint16_t slotWord,
                              uint16_t operand) {
    const Entry& own = state.uwUmvTab[std::clamp(row, 1, kEntries)];
    const int other = column == 0 ? 1 : 0;
    if (!slotEmpty(own.slot[other]) && (own.slot[other].word & 0xFC) == (slotWord & 0xFC) &&
        own.slot[other].operand == operand)
        return "Same addresses";
    // A typed operand is tested against the other entries' operands, a
    // typed target against their targets, so that swaps (A to B with B to
    // A) and chains (A to B with B to C) can be entered.  The operand is
    // searched as the bit and as the byte that holds it.
    const uint16_t area = slotWord & 0xF0;
    for (int pass = 0; pass < (column == 0 ? 2 : 1); ++pass) {
        const uint16_t wanted = pass == 0 ? operand : static_cast<uint16_t>(operand & 0xFFE0);
        const uint16_t size = pass == 0 ? static_cast<uint16_t>(slotWord & kSlotSize) : 0x04;
        for (int i = 1; i <= kEntries; ++i) {
            if (i == row) continue;
            const Slot& s = state.uwUmvTab[i].slot[column];
            if (slotEmpty(s)) continue;
            if ((s.word & 0xF0) == area && (s.word & kSlotSize) == size && s.operand == wanted)
                return "adress has already related adress, which is already used.";
        }
    }
    return nullptr;
}

// --- The cross-reference protocol ---

CrossRefItem* itemAt(RewiringState& state, int32_t i) {
    CrossRefRequest& r = state.request;
    if (i < r.windowFirst || i >= r.windowEnd) return nullptr;
    const size_t slot = static_cast<size_t>(i - r.windowFirst) + 1;
    return slot < state.itemWindow.size() ? &state.itemWindow[slot] : nullptr;
}

uint16_t openCrossReferences(RewiringState& state) {
    CrossRefRequest& r = state.request;
    if (state.itemWindow.empty()) state.itemWindow.resize(kOccurrenceCapacity + 1);
    r.windowStorage = state.itemWindow.data();
    r.windowBytes = static_cast<uint32_t>(state.itemWindow.size() * kCrossRefItemBytes);
    r.capacity = static_cast<uint16_t>(state.itemWindow.size() - 1);
    r.capacityWords = static_cast<uint16_t>(r.capacity * 11);
    r.requestFlags = 0;
    r.operandKind = kCrossRefOpenOnly;
    return showCrossReferenceForRewiring(r);
}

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
    r.requestFlags = static_cast<uint16_t>(kCrossRefCollect | (r.requestFlags & kCrossRefWindowChanged));
    r.operandKind = static_cast<uint16_t>(kind);
    r.firstOperand = slot.operand;
    r.count = static_cast<uint16_t>((slot.word & kSlotSize) + 1);
    const int32_t start = r.rangeEnd;
    const uint16_t done = showCrossReferenceForRewiring(r);
    r.requestFlags &= static_cast<uint16_t>(~kCrossRefWindowChanged);
    if (done == 0) return 0;
    // The collection was appended behind the previous ones.
    state.links.push_back({start, r.rangeEnd});
    slot.link = static_cast<uint16_t>(state.links.size());
    return 1;
}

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
    if (path[0] != '\0' && plat::locateFile(path, found)) plat::fileDelete(found);
}

int fillSection(RewiringState& state, int row) {
    Entry& head = rewiringEntry(row, state);
    if (state.latch) return 0;
    // The operand kind of a bit of E, A or M.
    const uint16_t area = head.slot[0].word & 0xF0;
    const int kind = area == 0x20 ? 7 : area == 0x30 ? 0 : 17;
    if (collectSlot(state, head.slot[0], kind) == 0) {
        showRewiringText(state, "Address not deployed", kMsgLine);
        return 0;
    }
    const LinkRange range = state.links[head.slot[0].link - 1];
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
            const std::pair<uint16_t, uint16_t> key{static_cast<uint16_t>(item->area & 0xFC),
                                                    static_cast<uint16_t>(item->operand & 0xFFE0)};
            if (std::find(derived.begin(), derived.end(), key) == derived.end())
                derived.push_back(key);
        }
        // The item belongs to this entry now.
        item->usage = static_cast<uint16_t>((item->usage & ~kItemClaimField) | kItemClaimed);
        if ((item->usage & kUsageBlockMarks) != 0) head.errors |= kErrOperandApproved;
    }
    state.request.requestFlags |= kCrossRefWindowChanged;
    const int after = row + 1;
    const int count = static_cast<int>(derived.size());
    if (count == 0) return 1;
    const int last = usedRows(state);
    if (last >= after) moveRewiringEntries(after + count, after, last - after + 1, state);
    if (state.latch) return 0;
    for (int k = 0; k < count; ++k) {
        Entry& e = rewiringEntry(after + k, state);
        if (state.latch) return 0;
        clearEntry(e);
        e.slot[0].word = static_cast<uint16_t>(derived[k].first | kSlotDerived | kSlotUsed);
        e.slot[0].operand = derived[k].second;
        e.slot[0].link = head.slot[0].link;
        e.errors = static_cast<uint16_t>(head.errors & kErrOperandApproved);
    }
    head.sectionLength = static_cast<uint16_t>(count + 1);
    state.flags &= static_cast<uint16_t>(~kTestExecuted);
    return 1;
}

}  // namespace rewire
