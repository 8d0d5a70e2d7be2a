// The cross-reference table's lines (shared with the printout) and the list
// on the screen: the documentation's scrolling list, from which F7 opens the
// block of a use in the editor, and the rewiring's narrow window over the
// uses of one operand.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lang/alloctable.h"
#include "lang/codec.h"
#include "lang/editortables.h"
#include "lang/lang.h"
#include "lang/operand.h"
#include "link/messages.h"
#include "print/crossref.h"
#include "print/crossreflist.h"
#include "print/messages.h"
#include "shell/blockfile.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/listview.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

// Code page 850 box characters of the tables.
constexpr char kH = '\xC4';       // ─
constexpr char kV = '\xB3';       // │
constexpr char kTL = '\xDA';      // ┌
constexpr char kTR = '\xBF';      // ┐
constexpr char kBL = '\xC0';      // └
constexpr char kBR = '\xD9';      // ┘
constexpr char kTDown = '\xC2';   // ┬
constexpr char kTUp = '\xC1';     // ┴
constexpr char kTRight = '\xC3';  // ├
constexpr char kTLeft = '\xB4';   // ┤
constexpr char kCross = '\xC5';   // ┼

// The cell widths of the two layouts between their vertical lines.
const std::vector<int> kOperandCells = {25, 7, 6, 3, 3, 3, 3, 3, 3};
// Both cell lists add up to lines of 66 characters: 58 in these seven cells plus 8 verticals, and
// 56 in the nine operand cells plus 10. Keep the sums equal, because a separator in one layout can
// stand directly above a title in the other.
const std::vector<int> kBlockCells = {25, 7, 6, 4, 5, 6, 5};
// The text begins behind the vertical at character 26, which headRow adds. Its cells must match
// the widths in kOperandCells from the second one on, since nothing aligns the heads with the rows
// at run time.
constexpr const char* kOperandHeads = " Block \xB3 SEG  \xB3 A \xB3 S \xB3 P \xB3 L \xB3 T \xB3 I \xB3";
constexpr const char* kBlockHeads = " Block \xB3 SEG  \xB3  A \xB3 CAL \xB3 CALC \xB3 PAR \xB3";

// Where the columns of an item line stand.
constexpr size_t kOperandColumn = 1;
constexpr size_t kTagColumn = 11;
constexpr size_t kNumberColumn = 12;       // SSNR number, instruction mnemonic
constexpr size_t kInstructionAreaColumn = 17;
constexpr size_t kBlockColumn = 28;
constexpr size_t kSegmentColumn = 37;
constexpr size_t kBeforeFirstSegmentColumn = 39;
// From column 11, 15 characters end at 25, just before the vertical at 26. A longer tag would
// overwrite that line.
constexpr size_t kTagWidth = 15;
// A '1' under each usage bit A, S, P, L, T, I (bits 0 to 5).
constexpr size_t kOperandUsageColumns[6] = {43, 47, 51, 55, 59, 63};
// Indexed by usage bit, not from left to right: bit 2 goes to 62 under PAR and bit 3 to 56 under
// CALC. Bits 0 and 5 share column 43, so under A either of them gives the same '1'.
constexpr size_t kBlockUsageColumns[6] = {43, 49, 62, 56, 44, 43};

// Areas of items besides the area codes of operands.
constexpr uint16_t kSsnrArea = 27;
constexpr uint16_t kInstructionArea = 240;
constexpr uint16_t kLastBlockArea = 5;
constexpr uint16_t kFirstOperandArea = 8;

// The operand groups whose kinds name the operands and the constants.
constexpr int16_t kOperandGroup = 0x20;
constexpr int16_t kConstantGroup = 0x1B;

// The rewiring's window shows the characters 26 to 41 of each line; its
// top line carries the caller's title from character 30.
constexpr size_t kRewiringFirst = 26;
// Characters 26 to 41 take in both verticals of the block and segment cells, 7 + 6 + 3 characters
// in all, so the cut piece has its own left and right edge.
constexpr size_t kRewiringWidth = 16;
constexpr size_t kRewiringTitleColumn = 30;
// A blank line of the documentation's list.
constexpr size_t kBlankLineWidth = 79;
// The usage bit of the rewiring's error mark.
constexpr uint16_t kRewiringErrorMark = 0x0040;

// The soft keys of the list: bar 9, F1 alone, then F1, F5, F6 and F7.
constexpr uint16_t kListSoftKeys = 9;
constexpr uint16_t kOnlyF1 = 0x200;
constexpr uint16_t kListKeys = 0x238;

// A state flag of the request: assembler modules were skipped.
constexpr uint16_t kSkippedAssemblerModules = 0x2000;

// Overwrites in place and never changes the line's length, so the columns to the right stay put.
// Text is clipped at the line's end: at column 30 of a 42-character line, only 12 characters are
// written.
void put(std::string& line, size_t column, const std::string& text) {
    if (column >= line.size()) return;
    line.replace(column, std::min(text.size(), line.size() - column), text, 0, line.size() - column);
}

// Gives one character more than the cells and their inner joints: {2, 3} makes left, 2 fills,
// middle, 3 fills, right, which is 8 characters. The vertical behind a cell therefore stands at
// the sum of the widths so far plus the number of joints before it.
std::string joined(char left, char middle, char right, char fill, const std::vector<int>& cells) {
    std::string line(1, left);
    for (size_t i = 0; i < cells.size(); ++i) {
        line.append(static_cast<size_t>(cells[i]), fill);
        line += i + 1 < cells.size() ? middle : right;
    }
    return line;
}

std::string emptyRow(bool blockLayout) {
    return joined(kV, kV, kV, ' ', blockLayout ? kBlockCells : kOperandCells);
}

std::string headRow(bool blockLayout) {
    std::string line(1, kV);
    line.append(25, ' ');
    line += kV;
    line += blockLayout ? kBlockHeads : kOperandHeads;
    return line;
}

// Only the area text of the decoded statement is wanted, so the operand word is 0 and the mnemonic
// is dropped. The return converts the local buffer to a string before it goes out of scope.
std::string decodedArea(uint16_t code) {
    char mnemonic[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    decodeInstruction(Statement{code, 0}, mnemonic, area, indirect, 0);
    return area;
}

// "E  1.0", "MW 12", "KF -5": the area text and the operand word as the
// editor writes them.
std::string operandText(const CrossRefItem& item) {
    // The area code forms the low byte of a statement code with 0x04 in the high byte, which lets
    // the instruction decoder supply the area's text. tagOf builds the same statement for its
    // search.
    const Statement st{static_cast<uint16_t>(0x0400 | item.area), item.operand};
    const std::string area = decodedArea(st.code);
    int16_t group = kOperandGroup;
    // The operand group is tried first and the constant group only if it gives no finished kind.
    // The group that matched must go on to formatOperandText together with the kind, as a kind is
    // looked up within its group.
    int16_t kind = operandKindFromText(area.c_str(), group);
    if (kind < 0 || kind == kOperandKindUnfinished) {
        group = kConstantGroup;
        kind = operandKindFromText(area.c_str(), group);
    }
    std::string text = area;
    // Pads a one-letter area to two characters so that the operand words line up. If neither group
    // knows the area, this prefix alone is the result.
    text.resize(2, ' ');
    if (kind < 0 || kind == kOperandKindUnfinished) return text;
    return text + formatOperandText(st, kind, group, nullptr);
}

std::string blockItemText(const CrossRefItem& item) {
    const char* type = "??";
    switch (item.area) {
        case 1: type = "DB"; break;
        case 3: type = "PB"; break;
        case 4: type = "FB"; break;
        case 5: type = "SB"; break;
        default: break;
    }
    return std::string(type) + " " + std::to_string(item.operand & 0x7FF);
}

// The block's type is a bit in the high byte, tested from the top, and its number is the low byte:
// 0x400C gives 'F' here and becomes "FB012" in blockName. If several bits are set, the highest one
// decides.
char blockLetter(uint16_t block) {
    const uint16_t type = block >> 8;
    if (type & 0x80) return 'O';
    if (type & 0x40) return 'F';
    if (type & 0x20) return 'P';
    if (type & 0x10) return 'S';
    return '?';
}

// The marks are two bits above the usage columns; both together have a character of their own, so
// 0x300 must not be treated as one of the single marks.
char markCharacter(uint16_t usage) {
    switch (usage & kUsageBlockMarks) {
        case 0x100: return '-';
        case 0x200: return '+';
        case 0x300: return '*';
        default: return ' ';
    }
}

// Letter, B, three digits and mark make six characters, which fill columns 28 to 33 up to the
// vertical at 34. The mark is a blank rather than nothing, so the width stays the same.
std::string blockName(const CrossRefItem& item) {
    char text[16];
    std::snprintf(text, sizeof text, "%cB%03u%c", blockLetter(item.block), static_cast<unsigned>(item.block & 0xFF),
                  markCharacter(item.usage));
    return text;
}

// The operand word alone does not identify an operand, since the same number can occur in several
// areas.
bool sameOperand(const CrossRefItem& a, const CrossRefItem& b) { return a.area == b.area && a.operand == b.operand; }

// One line of the list: a frame line, a title line or an item.
struct PlanLine {
    enum Kind { Frame, Title, Item } kind;
    XrefFrame frame = XrefFrame::Top;
    bool blockLayout = false;
    uint16_t area = 0;
    int item = -1;
    uint16_t marks = 0;
};

// The lines of the items: frames, titles and items as the list shows them.
std::vector<PlanLine> documentationPlan(const CrossRefItem* items, int n) {
    std::vector<PlanLine> plan;
    for (int i = 0; i < n; ++i) {
        const CrossRefItem& item = items[i];
        const bool block = isCrossRefBlockArea(item.area);
        const CrossRefItem* previous = i > 0 ? &items[i - 1] : nullptr;
        if (previous == nullptr) {
            plan.push_back({PlanLine::Frame, XrefFrame::Top, block});
            plan.push_back({PlanLine::Title, XrefFrame::Top, block, item.area});
            plan.push_back({PlanLine::Frame, XrefFrame::Separator, block});
        } else if (previous->area != item.area) {
            // This separator closes the previous area and so takes that area's layout, while the
            // one below the title takes the new area's. Otherwise the crossings would miss the
            // verticals of the rows above.
            plan.push_back({PlanLine::Frame, XrefFrame::Separator, isCrossRefBlockArea(previous->area)});
            plan.push_back({PlanLine::Title, XrefFrame::Top, block, item.area});
            plan.push_back({PlanLine::Frame, XrefFrame::Separator, block});
        }
        plan.push_back({PlanLine::Item, XrefFrame::Top, block, item.area, i, crossRefItemMarks(item, previous)});
    }
    if (n > 0) plan.push_back({PlanLine::Frame, XrefFrame::Bottom, isCrossRefBlockArea(items[n - 1].area)});
    return plan;
}

// The rewiring's lines: the uses of the range's first operand.
std::vector<PlanLine> rewiringPlan(const CrossRefItem* items, int n) {
    std::vector<PlanLine> plan;
    if (n <= 0) return plan;
    plan.push_back({PlanLine::Frame, XrefFrame::RewiringTop, false});
    plan.push_back({PlanLine::Title, XrefFrame::Top, false, items[0].area});
    plan.push_back({PlanLine::Frame, XrefFrame::RewiringSeparator, false});
    // Stops at the first item with another operand, so uses of the same operand must be adjacent.
    // Three uses give 7 lines: three for the head, three items and the bottom.
    for (int i = 0; i < n && sameOperand(items[i], items[0]); ++i)
        plan.push_back({PlanLine::Item, XrefFrame::Top, false, items[i].area, i,
                        crossRefItemMarks(items[i], i > 0 ? &items[i - 1] : nullptr)});
    plan.push_back({PlanLine::Frame, XrefFrame::RewiringBottom, false});
    return plan;
}

// The list of one display: its lines in the window, the cursor on an item
// line, F7 (documentation only) opening the block of the item.
class CrossRefList {
public:
    // The items begin at the second slot of windowStorage. The list keeps a pointer into that
    // storage and a reference to the request, so both must outlive it; the foot window is closed
    // by displayCrossReference, not here.
    CrossRefList(int16_t window, int16_t foot, CrossRefRequest& request, bool rewiring)
        : window_(window), r_(request), rewiring_(rewiring), items_(request.windowStorage + 1),
          count_(request.windowItems), foot_(foot) {}

    uint16_t run();

private:
    std::string lineText(const PlanLine& line) const;
    void drawRow(int row, int line, bool cursor);
    void drawPage(const ListView& list);
    // Moves the cursor onto an item line, first in the direction of the key.
    void snapCursor(ListView& list) const;
    // Accepts line numbers outside the plan and answers false, so callers may pass a cursor or a
    // search position unchecked.
    bool isItem(int line) const {
        return line >= 0 && line < static_cast<int>(plan_.size()) && plan_[static_cast<size_t>(line)].kind == PlanLine::Item;
    }
    void drawBar(uint16_t mask) const {
        if (foot_ >= 0) drawFunctionKeyBar(foot_, kListSoftKeys, mask);
    }
    // F7: the block of the item in the editor at its statement.  0 the
    // list goes on, else the result that leaves it.
    uint16_t openBlock(const CrossRefItem& item);

    int16_t window_;
    CrossRefRequest& r_;
    bool rewiring_;
    const CrossRefItem* items_;
    int count_;
    std::vector<PlanLine> plan_;
    int16_t foot_;
    // The plan lines stand in the window rows from firstRow_ on, page_ of them at a time. run()
    // sets both before anything is drawn, and drawRow and the draw callback rely on them.
    int firstRow_ = 0;
    int page_ = 1;
    int width_ = 0;
    // Stays null for the rewiring, whose window cuts off the tag column anyway; crossRefItemLine
    // then leaves the tag out.
    std::unique_ptr<CrossRefTags> tags_;
};

std::string CrossRefList::lineText(const PlanLine& line) const {
    switch (line.kind) {
        case PlanLine::Frame: {
            std::string text = crossRefFrameLine(line.frame, line.blockLayout);
            if (line.frame == XrefFrame::RewiringTop && r_.lineBuffer != nullptr) {
                // The length is bounded, so the caller's buffer needs no terminator within the
                // first 16 characters. Trailing blanks are removed because they would wipe out the
                // horizontal line of the frame.
                std::string title(r_.lineBuffer, ::strnlen(r_.lineBuffer, kRewiringWidth));
                while (!title.empty() && title.back() == ' ') title.pop_back();
                put(text, kRewiringTitleColumn, title);
            }
            return text;
        }
        case PlanLine::Title: return crossRefTitleLine(line.area);
        case PlanLine::Item:
        default: return crossRefItemLine(items_[line.item], line.marks, tags_.get());
    }
}

// A line outside the plan keeps its text empty, and the padding below turns it into blanks. That
// clears what stood in the rows after the end of a short list.
void CrossRefList::drawRow(int row, int line, bool cursor) {
    std::string text;
    uint16_t attribute = kAttrWindow;
    if (line >= 0 && line < static_cast<int>(plan_.size())) {
        const PlanLine& plan = plan_[static_cast<size_t>(line)];
        text = lineText(plan);
        if (plan.kind == PlanLine::Item && rewiring_) {
            const CrossRefItem& item = items_[plan.item];
            if (((r_.requestFlags & kCrossRefHighlightMarked) != 0 && (item.usage & kUsageBlockMarks) != 0) ||
                ((r_.requestFlags & kCrossRefHighlightError) != 0 && (item.usage & kRewiringErrorMark) != 0))
                attribute = static_cast<uint16_t>(kAttrWindow | kAttrIntense);
        }
        // Comes after the highlighting so that the cursor's colour wins over an intense item.
        if (cursor) attribute = g_colorEditorActive;
    }
    if (rewiring_) {
        text = text.size() > kRewiringFirst ? text.substr(kRewiringFirst, kRewiringWidth) : std::string();
        text.resize(kRewiringWidth, ' ');
    } else {
        // Cuts as well as pads: the row is as wide as the window but at most 79 characters, and at
        // least 1 even if the width were 0.
        text.resize(std::min<size_t>(kBlankLineWidth, static_cast<size_t>(std::max(width_, 1))), ' ');
    }
    win_writeText(window_, 0, static_cast<int16_t>(firstRow_ + row), attribute, text.c_str());
}

void CrossRefList::drawPage(const ListView& list) {
    for (int row = 0; row < page_; ++row) {
        const int line = list.top + row;
        drawRow(row, line, false);
    }
}

void CrossRefList::snapCursor(ListView& list) const {
    if (isItem(list.cursor)) return;
    const bool upwards = list.key == kKeyUp || list.key == kKeyPgUp || list.key == kKeyEnd;
    const int n = static_cast<int>(plan_.size());
    const auto search = [&](int step) {
        for (int line = list.cursor; line >= 0 && line < n; line += step)
            if (isItem(line)) return line;
        return -1;
    };
    int found = search(upwards ? -1 : 1);
    if (found < 0) found = search(upwards ? 1 : -1);
    if (found >= 0) list.cursor = static_cast<int16_t>(found);
}

uint16_t CrossRefList::openBlock(const CrossRefItem& item) {
    if (r_.context == nullptr || r_.session == nullptr) return 0;
    BlockContext& context = *r_.context;
    SessionRecord& session = *r_.session;
    // A changed block in the editor is offered for saving before another
    // takes its place.
    if (isBlockModified() != 0) {
        const int16_t answer = confirmSaveChanges(context, session, kAskSaveBlock);
        // Nothing has been replaced yet, so any answer but 1 or a hotkey returns 0 and the list
        // goes on with the old block still in the editor.
        if (answer != 1) return mainMenuHotkey(answer) != 0 ? static_cast<uint16_t>(answer) : 0;
    }
    char name[kLastBlockNameSize] = {};
    // Unlike blockName, this leaves out the mark character, since the text names the block to
    // load.
    std::snprintf(name, sizeof name, "%cB%03u", blockLetter(item.block), static_cast<unsigned>(item.block & 0xFF));
    // Set before the load, so that even a failed one is noted: the destructor of CrossRefRun reads
    // this flag to decide whether the caller's block must be loaded again.
    r_.stateFlags = static_cast<uint16_t>(r_.stateFlags | kXrefBlockOpened);
    std::snprintf(session.lastBlockName, kLastBlockNameSize, "%s", name);
    if (transferBlockFile(kTransferBlock, context, session, name) != 1) {
        session.lastBlockName[0] = '\0';
        return 1;
    }
    context.currentStatement = static_cast<int16_t>(item.statement);
    // The editor may change the current help number, so the list's own is put back before the save
    // question below.
    const uint16_t help = g_currentHelpNumber;
    EditorTables ownTables{};
    // Without a start block, the editor works on empty tables that last only for this call.
    EditorTables& tables = g_startBlock != nullptr ? g_startBlock->editorTables : ownTables;
    const uint16_t edited = edit(tables, nullptr, context, session, 0, 0, 0);
    g_currentHelpNumber = help;
    // A hotkey leaves at once, without the save question. If the block is still changed,
    // CrossRefRun keeps it in the editor under its name instead of restoring the earlier one.
    if (mainMenuHotkey(static_cast<int16_t>(edited)) != 0) return edited;
    const int16_t answer = confirmSaveChanges(context, session, kAskSaveBlock);
    // Here a refusal returns 1 and leaves the list, unlike the question before the load: the
    // changed block is now in the editor, and going on could replace it.
    if (answer != 1) return mainMenuHotkey(answer) != 0 ? static_cast<uint16_t>(answer) : 1;
    return 0;
}

uint16_t CrossRefList::run() {
    WindowInfo info{};
    if (!win_getInfo(window_, &info)) return 0;
    width_ = info.width;
    if (rewiring_) {
        plan_ = rewiringPlan(items_, count_);
        firstRow_ = 0;
        page_ = std::max<int>(1, info.height);
    } else {
        plan_ = documentationPlan(items_, count_);
        firstRow_ = 1;
        // The window's first and last row stay out of the list: a height of 23 gives a page of 21
        // lines in rows 1 to 21.
        page_ = std::max<int>(1, info.height - 2);
        tags_ = std::make_unique<CrossRefTags>(r_);
    }
    // Without a single item there is no line for the cursor, so the list ends as after Esc.
    if (plan_.empty()) return 1;

    ListView list;
    list.window = window_;
    list.flags = kListRedrawOnScroll;
    list.pageSize = static_cast<int16_t>(page_);
    list.firstItem = 0;
    // The view counts in 16 bits, so lines beyond 32767 are left out instead of turning the count
    // negative.
    list.itemCount = static_cast<int16_t>(std::min<size_t>(plan_.size(), 0x7FFF));
    list.cursor = 0;
    list.firstListRow = static_cast<int16_t>(firstRow_);
    snapCursor(list);
    // The code is either one of the named events or the number of a plan line to draw. Scrolling
    // repaints the whole page, and lines outside it are skipped: with top 10, code 12 is drawn in
    // the third row of the page. The rewiring passes no cursor, so its rows keep their own
    // highlighting.
    list.draw = [this](ListView& v, int16_t code) -> uint16_t {
        if (code == kListClear) return 1;
        if (code == kListFrame || code == kListScrolledTop || code == kListScrolledBottom) {
            drawPage(v);
            return 1;
        }
        const bool cursor = code == kListCursorLine;
        const int line = cursor ? v.cursor : code;
        if (line < v.top || line >= v.top + page_) return 1;
        drawRow(line - v.top, line, cursor && !rewiring_);
        return 1;
    };
    drawBar(kListKeys);

    uint16_t result = 1;
    for (;;) {
        // Each pass ends with a hotkey or a key. The hotkey is tested first and becomes the
        // result, Esc leaves with 1, and after any other key the cursor is moved back onto an
        // item.
        runListView(list);
        if (list.hotkeyCommand != 0) {
            result = list.hotkeyCommand;
            break;
        }
        if (list.key == kKeyEsc) break;
        snapCursor(list);
        if (list.key == kKeyF7 && !rewiring_ && isItem(list.cursor)) {
            // The cursor counts plan lines, frames and titles included, so the item's index must
            // be taken from the plan.
            const uint16_t left = openBlock(items_[plan_[static_cast<size_t>(list.cursor)].item]);
            if (left != 0) {
                result = left;
                break;
            }
            // The editor has drawn over the screen, so the list's window and then its foot come to
            // the front again before the key bar and the lines are redrawn.
            win_toFront(window_);
            if (foot_ >= 0) win_toFront(foot_);
            drawBar(kListKeys);
            redrawListView(0, list);
            drawPage(list);
        }
    }
    return result;
}

}  // namespace

bool isCrossRefBlockArea(uint16_t area) { return area >= 1 && area <= kLastBlockArea; }

std::string crossRefFrameLine(XrefFrame frame, bool blockLayout) {
    const std::vector<int>& cells = blockLayout ? kBlockCells : kOperandCells;
    // The first three operand cells, 42 characters in all. The rewiring shows only the part from
    // character 26 on, so each of its frames replaces the joint there with a left corner or edge.
    const std::vector<int> narrow = {25, 7, 6};
    switch (frame) {
        case XrefFrame::Top: return joined(kTL, kTDown, kTR, kH, cells);
        case XrefFrame::Separator: return joined(kTRight, kCross, kTLeft, kH, cells);
        case XrefFrame::Bottom: return joined(kBL, kTUp, kBR, kH, cells);
        case XrefFrame::RewiringTop: {
            std::string line = joined(kTL, kTDown, kTR, kH, narrow);
            line[kRewiringFirst] = kTL;
            return line;
        }
        case XrefFrame::RewiringSeparator: {
            std::string line = joined(kTRight, kCross, kTLeft, kH, narrow);
            line[kRewiringFirst] = kTRight;
            return line;
        }
        case XrefFrame::RewiringBottom:
        default: {
            std::string line = joined(kBL, kTUp, kBR, kH, narrow);
            line[kRewiringFirst] = kBL;
            return line;
        }
    }
}

const char* crossRefAreaName(uint16_t area) {
    if (area == kInstructionArea) return "Instructions";
    if (isCrossRefBlockArea(area)) {
        // The block items carry the area nibble of their type, shifted.
        for (uint16_t index = kXrefFirstBlockArea; index <= kXrefLastBlockArea; ++index)
            if (const CrossRefArea* a = crossRefArea(index); a != nullptr && a->code >> 4 == area) return a->name;
        return "default";
    }
    for (uint16_t index = 1; index < kXrefFirstBlockArea; ++index)
        if (const CrossRefArea* a = crossRefArea(index); a != nullptr && a->code == area) return a->name;
    return "default";
}

// The area's name is written over the blank first cell of the head row, starting right behind its
// left vertical.
std::string crossRefTitleLine(uint16_t area) {
    std::string line = headRow(isCrossRefBlockArea(area));
    put(line, kOperandColumn, crossRefAreaName(area));
    return line;
}

// context_ is set only once the allocation list has been brought into the work area. If that
// fails, the message appears and the list still comes up, because tagOf then returns empty tags.
CrossRefTags::CrossRefTags(CrossRefRequest& request) {
    if (request.context == nullptr) return;
    if (request.context->workArea == nullptr || swapToAllocationList(*request.context) == 0) {
        showMessage(kMsgLine, msg::kWorkFileFailed);
        return;
    }
    context_ = request.context;
}

// Looks the operand up in the allocation list that the constructor brought in. Block items, SSNR
// numbers and instructions have no entry there and give an empty text, as does an operand that is
// not found.
std::string CrossRefTags::tagOf(const CrossRefItem& item) const {
    if (context_ == nullptr || item.area < kFirstOperandArea || item.area == kSsnrArea ||
        item.area >= kInstructionArea)
        return {};
    const Statement st{static_cast<uint16_t>(0x0400 | item.area), item.operand};
    uint16_t position = 0;
    if (findOperandEntry(st, *context_, position, 0) != 1) return {};
    const char* tag = context_->workArea[position];
    // A tag that fills all 15 characters may have no terminator, so the length is bounded.
    return std::string(tag, ::strnlen(tag, kTagWidth));
}

std::string crossRefItemLine(const CrossRefItem& item, uint16_t marks, const CrossRefTags* tags) {
    const bool blockLayout = isCrossRefBlockArea(item.area);
    std::string line = emptyRow(blockLayout);
    if ((marks & kXrefShowOperand) != 0 && item.area != kSsnrArea && item.area != kInstructionArea)
        put(line, kOperandColumn, blockLayout || item.area < 16 ? blockItemText(item) : operandText(item));
    if ((marks & (kXrefShowOperand | kXrefShowTag)) != 0) {
        if (item.area == kSsnrArea) {
            char number[8];
            // The remainder keeps the number to three digits: 1004 is shown as "004".
            std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(item.operand % 1000));
            put(line, kNumberColumn, number);
        } else if (item.area == kInstructionArea) {
            char mnemonic[kMnemonicTextSize] = {};
            char area[kAreaTextSize] = {};
            int16_t indirect = 0;
            // For an instruction, the item's operand word holds the statement code itself, which
            // is decoded into mnemonic and area.
            decodeInstruction(Statement{item.operand, 0}, mnemonic, area, indirect, 0);
            put(line, kNumberColumn, mnemonic);
            put(line, kInstructionAreaColumn, area);
        } else if (tags != nullptr) {
            put(line, kTagColumn, tags->tagOf(item));
        }
    }
    if ((marks & kXrefShowBlock) != 0) put(line, kBlockColumn, blockName(item));
    const unsigned segment = item.classAndSegment & 0xFF;
    // The low byte holds the segment number plus one, leaving 0 for a use before the first
    // segment: 0 shows '-', 1 shows "  0" and 5 shows "  4". The '-' stands where the last digit
    // would be.
    if (segment == 0) {
        line[kBeforeFirstSegmentColumn] = '-';
    } else {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%3u", segment - 1);
        put(line, kSegmentColumn, digits);
    }
    const size_t* columns = blockLayout ? kBlockUsageColumns : kOperandUsageColumns;
    for (int bit = 0; bit < 6; ++bit)
        if ((item.usage >> bit & 1) != 0) line[columns[bit]] = '1';
    return line;
}

// Repeated cells are left blank. Uses of one operand in FB1, FB1 and PB2 get all cells, then none,
// then the block only; segment and usage are written in every case. The comparison is with the
// item directly before, so the order of the items matters.
uint16_t crossRefItemMarks(const CrossRefItem& item, const CrossRefItem* previous) {
    if (previous == nullptr || !sameOperand(item, *previous)) return kXrefShowAll;
    return previous->block != item.block ? kXrefShowBlock : 0;
}

uint16_t displayCrossReference(uint16_t window, CrossRefRequest& request) {
    const bool rewiring = (request.requestFlags & (kCrossRefShow | kCrossRefReload)) != 0;
    const uint16_t savedHelp = g_currentHelpNumber;
    g_currentHelpNumber = savedHelp == help::kXrefAllBlocksItem ? help::kXrefBlockList : help::kXrefOperandList;
    // The documentation's soft keys on the screen's last row: F1 alone
    // until the list stands.
    const int16_t foot = rewiring ? int16_t{-1} : openFunctionKeyFoot(kListSoftKeys, kOnlyF1);
    // Declared after the foot is opened, so every return below puts the help number back and
    // closes the foot. The rewiring has foot -1 and nothing to close.
    struct Restore {
        uint16_t help;
        int16_t foot;
        ~Restore() {
            g_currentHelpNumber = help;
            if (foot >= 0) win_close(foot);
        }
    } restore{savedHelp, foot};

    if ((request.stateFlags & kSkippedAssemblerModules) != 0) showMessage(kMsgLine, msg::kAssemblerModulesSkipped);
    if (!rewiring) {
        // Sorting belongs to the documentation's list only; the rewiring uses the items of its
        // window as they stand.
        if (!sortCrossRefFile(request)) return 0;
        if (request.windowItems == 0) {
            showMessage(kMsgLine, msg::kNoCrossReferences);
            return 0;
        }
        // The list works on what the window holds, with room to spare.
        if (static_cast<int32_t>(request.windowItems) + 51 > static_cast<int32_t>(request.capacity) - 20) {
            // The limit is the capacity less 71: with room for 1000 items, 929 are shown and 930
            // refused. The signed comparison keeps a capacity below 20 from wrapping to a huge
            // limit.
            showMessage(kMsgLine, msg::kListTooLong);
            return 0;
        }
    }
    // Must come before the list is built, whose constructor steps past the first slot of this
    // storage.
    if (request.windowStorage == nullptr) return 0;
    CrossRefList list(static_cast<int16_t>(window), foot, request, rewiring);
    return list.run();
}
