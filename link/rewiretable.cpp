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
#include "ui/runstate.h"
#include "ui/softkeys.h"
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
constexpr const char* kTableRow =
    "\xB3           \xB3 \xB3 \xB3\xB3           \xB3 \xB3 \xB3                 \xB3           \xB3";
constexpr const char* kTableBottom =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC1\xC4\xC1\xC1\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC1\xC4\xD9                 \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xD9";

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
    decodeInstruction(st, mnemonic, area, indirect, 0);
    const int16_t kind = operandKindFromText(area, kOperandGroup);
    std::string text(area);
    text.resize(2, ' ');
    text += formatOperandText(st, kind, kOperandGroup, &context);
    return text.substr(0, 10);
}

struct Windows {
    int16_t bar = -1;
    int16_t table = -1;
    ~Windows() { win_closeEach({&table, &bar}); }
};

class Editor {
public:
    Editor(RewiringState& state, BlockContext& context) : s_(state), context_(context) {}

    // 0 when the editor ends normally.
    uint16_t run();

private:
    void draw();
    void drawRow(int row, int screenRow);
    bool typeInto(uint16_t key);
    void showFieldErrors();
    void selectMode();
    void erase();
    int visibleRows() const { return rows_ - 2; }

    RewiringState& s_;
    BlockContext& context_;
    Windows w_;
    int rows_ = 0;
    int top_ = 1;
};

void Editor::drawRow(int row, int screenRow) {
    const Entry& e = s_.uwUmvTab[row];
    win_writeText(w_.table, 0, static_cast<int16_t>(screenRow), kAttrWindow, kTableRow);
    static constexpr int kTextColumn[3] = {2, 19, 36};
    static constexpr int kUsedColumn[3] = {13, 30, 47};
    for (int c = 0; c < 3; ++c) {
        const Slot& slot = e.slot[c];
        const bool blankB = (c == 1 && (e.errors & kErrTargetBit) != 0) ||
                            (c == 2 && (e.errors & kErrTarget2Bit) != 0);
        uint16_t colour = kAttrWindow;
        if ((slot.word & (kSlotExcluded | kSlotDeleting)) != 0) colour = kExcludedColour;
        if (!blankB) {
            const std::string text = slotText(slot, context_);
            if (!text.empty())
                win_writeText(w_.table, static_cast<int16_t>(kTextColumn[c]),
                              static_cast<int16_t>(screenRow), colour, text.c_str());
        }
        if ((slot.word & kSlotUsed) != 0)
            win_writeText(w_.table, static_cast<int16_t>(kUsedColumn[c]), static_cast<int16_t>(screenRow),
                          colour, "x");
        if ((slot.word & kSlotTagged) != 0)
            win_writeText(w_.table, static_cast<int16_t>(kUsedColumn[c] + 2),
                          static_cast<int16_t>(screenRow), colour, "x");
    }
    const std::string letters = rewiringErrorLetters(e.errors);
    if (!letters.empty())
        win_writeText(w_.table, 53, static_cast<int16_t>(screenRow), kAttrWindow, letters.c_str());
}

void Editor::draw() {
    if (s_.row < top_) top_ = s_.row;
    if (s_.row >= top_ + visibleRows()) top_ = s_.row - visibleRows() + 1;
    win_writeText(w_.table, 0, 0, kAttrWindow, kTableTop);
    for (int i = 0; i < visibleRows(); ++i) drawRow(top_ + i, i + 1);
    win_writeText(w_.table, 0, static_cast<int16_t>(rows_ - 1), kAttrWindow, kTableBottom);
    static constexpr int kColumn[3] = {2, 19, 36};
    win_setCursor(w_.table, static_cast<int16_t>(kColumn[s_.column]),
                  static_cast<int16_t>(s_.row - top_ + 1));
    uint16_t mask = 0x278;
    if ((s_.flags & kCarriedOut) != 0) mask &= static_cast<uint16_t>(~0x050);
    drawFunctionKeyBar(w_.bar, kEditorSoftKeys, mask);
}

void Editor::erase() {
    for (Entry& e : s_.uwUmvTab) e = Entry{};
    s_.blockMaps.fill(0);
    s_.flags = 0;
    s_.row = 1;
    s_.column = 0;
}

void Editor::showFieldErrors() {
    const std::vector<std::string> texts = rewiringFieldErrors(s_.uwUmvTab[s_.row], s_.column);
    if (texts.empty()) {
        showRewiringText(s_, "In this field there are no errors", kMsgLine);
        return;
    }
    size_t width = 0;
    for (const std::string& t : texts) width = std::max(width, t.size());
    const int16_t window = openTopWindow(g_colorEditorPassive, 1, 10, 5, static_cast<int16_t>(width + 6),
                                         static_cast<int16_t>(texts.size() + 2));
    if (window < 0) {
        showMessage(kMsgLine, msg::kLinkNoWindow);
        return;
    }
    for (size_t i = 0; i < texts.size(); ++i)
        win_writeText(window, 2, static_cast<int16_t>(i), kAttrWindow, texts[i].c_str());
    const uint16_t saved = g_currentHelpNumber;
    g_currentHelpNumber = help::kRewiringErrors;
    while (rkeyin() != kKeyEsc) {
    }
    g_currentHelpNumber = saved;
    win_close(window);
}

void Editor::selectMode() {
    const int16_t window = openTopWindow(g_colorEditorPassive, 1, 2, 3, 57, 5);
    if (window < 0) {
        showMessage(kMsgLine, msg::kLinkNoWindow);
        s_.mode = '?';
        return;
    }
    const uint16_t saved = g_currentHelpNumber;
    g_currentHelpNumber = help::kRewiringMode;
    s_.mode = '?';
    for (;;) {
        const int first = s_.mode == 'A' ? 3 : s_.mode == 'S' ? 6 : 0;
        for (int i = 0; i < 3; ++i)
            win_writeText(window, 0, static_cast<int16_t>(i), kAttrWindow, kModeTexts[first + i]);
        drawFunctionKeyBar(w_.bar, kModeSoftKeys, s_.mode == '?' ? 0x284 : 0x285);
        const uint16_t key = rkeyin();
        if (key == kKeyEsc) {
            s_.mode = '?';
            break;
        }
        if (key == kKeyF1 + 2) {
            s_.mode = 'A';
            for (int i = 0; i < kCodeBlockIndexes; ++i) setBlockExcluded(s_, i, false);
        } else if (key == kKeyF1 + 7) {
            s_.mode = 'S';
            for (int i = 0; i < kCodeBlockIndexes; ++i) setBlockExcluded(s_, i, true);
        } else if (key == kKeyF10 && s_.mode != '?') {
            pushKey(kKeyF10);
            break;
        }
    }
    g_currentHelpNumber = saved;
    win_close(window);
}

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
    pushKey(key);
    char text[kOperandTextSize] = {};
    int16_t caret = 0;
    const uint16_t saved = g_currentHelpNumber;
    g_currentHelpNumber = help::kRewiringOperandEntry;
    static constexpr int kColumn[3] = {2, 19, 36};
    win_setCursor(w_.table, static_cast<int16_t>(kColumn[column]), static_cast<int16_t>(s_.row - top_ + 1));
    const uint16_t r = editOperandField(w_.table, kOperandFieldOptions, 1, caret, text, context_,
                                        kOperandGroup, kOperandTemplate);
    g_currentHelpNumber = saved;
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
    const uint16_t check = formatOperand(nullptr, st, kind, kOperandGroup, &context_);
    if (check > 3) {
        showMessage(kMsgLine, check);
        return false;
    }
    const uint16_t word = static_cast<uint16_t>(st.code & kSlotArea);
    if (column < 2) {
        if (const char* refusal = checkTypedOperand(s_, s_.row, column, word, st.operand)) {
            showRewiringText(s_, refusal, kMsgLine);
            return false;
        }
    }
    Slot& slot = head.slot[column];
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

uint16_t Editor::run() {
    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    rows_ = std::max(4, screen.rows - 3);
    w_.bar = openTopWindow(g_colorFootLinePassive, 0, 0, static_cast<int16_t>(screen.rows - 1), 80, 1);
    if (w_.bar >= 0)
        w_.table = openTopWindow(g_colorEditorPassive, 0, 0, 1, 80, static_cast<int16_t>(rows_));
    if (w_.bar < 0 || w_.table < 0) {
        showMessage(kMsgLine, msg::kLinkNoWindow);
        return 0;
    }
    // Without the service's work file each typed operand is simply not
    // deployed; the table still opens.
    openCrossReferences(s_);
    while (!s_.latch) {
        recomputeSection(s_, s_.row);
        // Tag marks of the operands.
        for (int i = 1; i <= usedRows(s_); ++i) {
            Slot& o = s_.uwUmvTab[i].slot[0];
            if (slotEmpty(o)) continue;
            uint16_t position = 0;
            const Statement os{static_cast<uint16_t>(0x0400 | (o.word & kSlotArea)), o.operand};
            if (findOperandEntry(os, context_, position, 0) == 1) o.word |= kSlotTagged;
        }
        g_currentHelpNumber = help::kRewiringTable;
        draw();
        const uint16_t key = rkeyin();
        if (key >= kHotkeyCommandBase) continue;
        switch (key) {
        case kKeyTab:
        case kKeyRight:
        case 1101:
            s_.column = std::min(2, s_.column + 1);
            continue;
        case 783:
        case kKeyLeft:
        case 1099:
            s_.column = std::max(0, s_.column - 1);
            continue;
        case kKeyEnter:
            continue;
        case kKeyUp:
            s_.row = std::max(1, s_.row - 1);
            continue;
        case kKeyDown:
            s_.row = std::min(std::min(usedRows(s_) + 1, kEntries), s_.row + 1);
            continue;
        case kKeyEsc:
            if (askRewiringQuestion(s_, "Rewiring completed", kMsgQuestionYes, help::kRewiringLeave) == 1)
                return 0;
            continue;
        case kKeyF1 + 5:  // F6
            if ((s_.flags & kCarriedOut) != 0) continue;
            if (rewiringTest(s_) == 1 && s_.testErrors == 0 && !s_.testFailed) {
                draw();
                selectMode();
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
        if (key >= 256 && key != kKeyDel) continue;
        if (s_.row > kEditableRows) {
            showRewiringText(s_, "Rewiring will be too complex, please make less inputs.", kMsgLine);
            continue;
        }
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
            draw();
            const bool yes = askRewiringQuestion(s_, "Delete this section", kMsgQuestionYes, help::kRewiringTable) == 1;
            for (int i = s_.row; i < s_.row + length; ++i) {
                Entry& d = s_.uwUmvTab[i];
                if (yes)
                    d = Entry{};
                else
                    for (Slot& slot : d.slot) slot.word &= static_cast<uint16_t>(~kSlotDeleting);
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
    state->request.context = &context;
    state->request.session = &session;
    uint16_t result = 0;
    {
        Editor editor(*state, context);
        result = editor.run();
    }
    // The work file goes on every way out.
    closeCrossReferences(*state);
    return result;
}
