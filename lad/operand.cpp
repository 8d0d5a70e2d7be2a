// Operand entry of the ladder editor: which statement and mnemonic the
// element at the cursor stands for, the dialog window placed below it (or
// beside a box row), the dialog run until the operand is stored or given
// up, and after a stored operand the grid kept in step: the element's link
// and statement map entry, the called block's parameter lines of a call,
// and the operand lists under the rungs.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "lang/lang.h"
#include "lang/stlentry.h"
#include "shell/blockfile.h"
#include "shell/blockimage.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "ui/menubar.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

using namespace ladgrid;

constexpr int16_t kNoOperandGroup = 11;
constexpr int16_t kIndirectOperandKind = 37;
constexpr int kOperandWindowWidth = 70;
constexpr int kOperandWindowHeight = 3;
constexpr int kCellColumns = 5;
constexpr uint16_t kByteLoadCode = 0x0424;

struct ClassMnemonic {
    uint16_t cls;
    const char* mnemonic;
    int16_t group;
};

// Elements that stand in a rung: their mnemonic and operand group.
constexpr ClassMnemonic kElementClasses[] = {
    {1, "L", 3},     {3, "LN", 3},    {4, "U", 3},     {5, "UN", 3},    {6, "O", 3},     {7, "ON", 3},
    {10, "=", 18},   {12, "S", 18},   {13, "SI", 15},  {14, "SV", 15},  {15, "SE", 15},  {16, "SS", 15},
    {17, "SA", 15},  {18, "ZV", 17},  {19, "ZR", 17},  {20, "R", 12},   {21, "=N", 18},  {40, ">", 5},
    {41, ">=", 5},   {42, "!=", 5},   {43, "<", 5},    {44, "<=", 5},   {45, "<>", 5},   {63, "SLV", 13},
    {64, "SRV", 13}, {75, "BEB", 11}, {76, "BEBN", 11}, {81, "SPB", 0},  {101, "LF", 30},
};

// Box and word instructions on a row of their own.
constexpr ClassMnemonic kBoxClasses[] = {
    {30, "+", 0},    {31, "-", 0},    {32, "*", 0},    {33, ":", 0},    {50, "KEW", 0},  {51, "KZW", 0},
    {53, "CBW", 0},  {54, "DEF", 0},  {55, "DUF", 0},  {56, "TA", 0},   {57, "I", 0},    {58, "D", 0},
    {59, "RL", 0},   {60, "RR", 0},   {61, "SLN", 0},  {62, "SRN", 0},  {63, "SLV", 0},  {64, "SRV", 0},
    {65, "ANDN", 0}, {66, "ORN", 0},  {71, "A", 0},    {74, "BEA", 0},  {77, "BE", 0},   {80, "SPA", 0},
    {82, "SPZ", 0},  {83, "SPN", 0},  {84, "SPM", 0},  {85, "SPP", 0},  {86, "L", 0},    {87, "AND", 0},
    {88, "OR", 0},   {89, "XOR", 0},  {90, "T", 0},    {91, "AF", 0},   {92, "AS", 0},   {93, "BAF", 0},
    {94, "BAS", 0},  {95, "STP", 0},  {100, "ZYK", 0}, {101, "LF", 0},
};

const ClassMnemonic* findClass(const ClassMnemonic* first, const ClassMnemonic* last, uint16_t cls) {
    const ClassMnemonic* found = std::find_if(first, last, [cls](const ClassMnemonic& c) { return c.cls == cls; });
    return found == last ? nullptr : found;
}

// The size letter of a parameter line (size codes 21 to 25).
const char* parameterSizeLetter(uint8_t size) {
    static const char* const kLetters[] = {"X", "B", "W", "T", "D"};
    return size >= 21 && size <= 25 ? kLetters[size - 21] : "";
}

void copyEntryText(char* target, const char* source, size_t length) {
    const size_t n = strnlen(source, length);
    std::memmove(target, source, n);
    target[n] = '\0';
}

void putMapEntry(EditorTables& tables, int s, int column, int row) {
    if (s < 0 || s >= kStatementMapEntries || tables.statementMap == nullptr) return;
    tables.statementMap[s][0] = static_cast<uint16_t>(column);
    tables.statementMap[s][1] = static_cast<uint16_t>(row);
}

// The four texts of the dialog.
struct DialogTexts {
    char mnemonic[kMnemonicTextSize] = {};
    char operand[kOperandTextSize] = {};
    char tag[kTagTextSize] = {};
    char longText[kLongTextBufferSize] = {};
};

// The texts of an existing statement: its mnemonic, its operand in the
// dialog's form, and the tag and long text of its allocation entry.
void textsOfStatement(BlockContext& block, const SessionRecord& session, int16_t s, DialogTexts& texts) {
    const Statement& st = block.image[s];
    const uint8_t kind = block.statementKinds[s][0];
    const bool parameter = kind == 1 || kind == 2;
    char mnemonic[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    decodeInstruction(st, mnemonic, area, indirect, parameter ? 1 : 0);
    int16_t group = 0;
    if (parameter) {
        group = block.statementKinds[s][1];
        copyEntryText(texts.mnemonic, parameterSizeLetter(block.statementKinds[s][1]), kEntryMnemonicLength);
    } else {
        group = classifyMnemonic(mnemonic);
        if (group == 9) group = rgetlsym(block, s) == 86 ? 29 : 3;
        copyEntryText(texts.mnemonic, mnemonic, kEntryMnemonicLength);
    }
    if (area[0] != '\0') {
        const int16_t operandKind = indirect != 0 ? kIndirectOperandKind : operandKindFromText(area, group);
        std::string text(area);
        text.resize(2, ' ');
        std::string number;
        formatOperand(&number, st, operandKind, group, &block);
        text += number;
        copyEntryText(texts.operand, text.c_str(), kOperandTextSize - 1);
    }
    uint16_t entry = ::kNoEntry;
    if (session.allocationTableOpen != 0 && block.workArea != nullptr &&
        findOperandEntry(st, block, entry, parameter ? kind : 0) == 1) {
        copyEntryText(texts.tag, block.workArea[entry], kTagTextSize - 1);
        char buffer[kLongTextRecordSize] = {};
        readLongText(block, buffer, entry);
        copyEntryText(texts.longText, buffer, kLongTextMaxLength);
    }
}

// Whether a new element of a rung can be given an operand for its
// mnemonic.  Where the program kind does not permit its instruction,
// nothing can be stored for it, and the caller takes back the element with
// whatever was drawn with it (a whole new rung or branch): the message
// says so, naming the instruction, before a dialog would open.
bool newElementPermitted(const char* mnemonic) {
    if (dialogMnemonicPermitted(mnemonic)) return true;
    showMessage(kMsgLine, msg::kLadOpNewElementNotPermitted, mnemonic);
    return false;
}

// A key pushed back for the entry is the first key of its dialog.  An
// entry that reads no key at all (an instruction without operand is
// stored at once, without a field) drops it, as a refused entry does:
// left pending, the caller's key loop would hand the same key to the same
// entry again, for ever, without reading the keyboard.
class EntryKey {
public:
    EntryKey() : keys_(g_keyCount) {}
    ~EntryKey() {
        if (g_keyCount == keys_) clearPendingKey();
    }
    EntryKey(const EntryKey&) = delete;
    EntryKey& operator=(const EntryKey&) = delete;

private:
    uint16_t keys_;
};

// Runs the dialog until it stores (result 1, the dialog window still
// open) or is left (0 or a hotkey's command: the cursor normalised, the
// dialog window closed).
uint16_t runDialog(int16_t ladder, int16_t& dialog, BlockContext& block, EditorTables& tables, LadderView& view,
                   SessionRecord& session, DialogTexts& texts) {
    const int16_t target = dialog >= 0 ? dialog : ladder;
    int16_t startColumn = 1;
    int16_t startRow = 1;
    win_getCursor(target, &startColumn, &startRow);
    for (;;) {
        uint16_t r = runOperandDialog(target, texts.mnemonic, texts.operand, texts.tag, texts.longText,
                                      block.image[block.currentStatement], block, session);
        const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(r));
        if (hotkey != 0) r = 0;
        if (r == 0) {
            ladMoveCursor(ladder, block, tables, view, ladcursor::kNormalise, 0);
            if (dialog >= 0) win_close(dialog);
            dialog = -1;
            return hotkey;
        }
        if (r == 1) return 1;
        win_setCursor(target, startColumn, startRow);
    }
}

// The closing steps of a stored operand.
uint16_t closeStored(int16_t ladder, int16_t& dialog, BlockContext& block, EditorTables& tables, LadderView& view) {
    block.statementTexts[block.currentStatement][0] = '\0';
    if (dialog >= 0) win_close(dialog);
    dialog = -1;
    updateOperandLists(block, tables, view);
    ladRedraw(ladder, block, tables, view, 0, ladrender::kWholeWindow, ladrender::kPlainColours);
    ladMoveCursor(ladder, block, tables, view, ladcursor::kNormalise, 0);
    return 1;
}

// A call of a block (CAL, CALC) just placed: its operand, then the called
// block's parameter lines behind it.
uint16_t enterCallOperand(int16_t ladder, BlockContext& block, EditorTables& tables, LadderView& view,
                          SessionRecord& session, const char* mnemonic) {
    const int16_t column = view.scan.column;
    const int16_t row = view.scan.row;
    int16_t dialog = -1;
    if (openOperandWindow(ladder, tables, view, dialog, 2, 0) == 0) return 0;
    DialogTexts texts;
    copyEntryText(texts.mnemonic, mnemonic, kEntryMnemonicLength);
    const uint16_t r = runDialog(ladder, dialog, block, tables, view, session, texts);
    if (r != 1) return r;
    const int16_t s = block.currentStatement;
    std::memset(block.statementTexts[s], 0, 16);
    win_close(dialog);
    char name[8] = {};
    if (calledBlockName(block.image[s], name) == 0) {
        showMessage(kMsgLine, msg::kLadOpInvalidBlock, texts.operand);
        return 0;
    }
    putMapEntry(tables, s, column, row);
    return transferBlockFile(kTransferCallParameters, block, session, name);
}

// --- operand lists ----------------------------------------------------------

bool isListStop(uint16_t rowKind) { return rowKind == kRungHead || rowKind == kListRow || rowKind == kEnd; }

uint32_t operandKey(const Statement& st) { return static_cast<uint32_t>((st.code & 0xFC) << 16 | st.operand); }

bool gridRowEmpty(const EditorTables& tables, int row) {
    for (int w = 0; w < kLineTableWords; ++w)
        if (gridWord(tables, row, w) != 0) return false;
    return true;
}

// Whether the statement's code word carries an address operand that an
// operand list may name.
bool listable(const BlockContext& block, int s) {
    const uint8_t kind = block.statementKinds[s][0];
    const uint16_t opcode = block.image[s].code & 0xFC00;
    if (kind >= 3) return false;
    if (kind == 0) return opcode != 0x7C00 && opcode < 0xB800;
    return opcode != 0xC000;
}

class OperandLists {
public:
    OperandLists(BlockContext& block, EditorTables& tables, LadderView& view)
        : block_(block), tables_(tables), view_(view) {}

    // Rebuilds the list of the rung holding `row`: false when the work
    // must stop (an inconsistent list, a full grid).
    bool rebuild(int row);

private:
    uint16_t kindOf(int row) const { return gridWord(tables_, row, 0); }
    void writeRow(int row, uint16_t line, uint16_t link);
    void moved(int row, int n);

    BlockContext& block_;
    EditorTables& tables_;
    LadderView& view_;
};

void OperandLists::writeRow(int row, uint16_t line, uint16_t link) {
    for (int w = 0; w < kLineTableWords; ++w) setGridWord(tables_, row, w, 0);
    setGridWord(tables_, row, 0, kListRow);
    setGridWord(tables_, row, 1, line);
    setGridWord(tables_, row, kFirstLinkWord, link);
}

// Rows inserted (n > 0) or deleted (n < 0) at `row`: the cursor row moves
// with them when they lie above it.
void OperandLists::moved(int row, int n) {
    if (n > 0 && row <= view_.scan.row) view_.scan.row = static_cast<int16_t>(view_.scan.row + n);
    if (n < 0 && row - n <= view_.scan.row) view_.scan.row = static_cast<int16_t>(view_.scan.row + n);
}

bool OperandLists::rebuild(int row) {
    // The rung: from the row behind its head (or behind the list of the
    // rung above) down to the first head, list or end row.
    int stop = row;
    while (stop <= kLastRow && !isListStop(kindOf(stop))) ++stop;
    if (stop > kLastRow) {
        showMessage(kMsgLine, msg::kLadInternalError, msg::kLadOpListLocation);
        return false;
    }
    int first = row;
    while (first > 0 && !isListStop(kindOf(first - 1))) --first;

    // Its allocated operands in the order the scan lists them.
    std::vector<uint16_t> entries;
    for (int r = first; r < stop; ++r) {
        if (kindOf(r) != kJunction && gridWord(tables_, r, 1) != kBoxText) continue;
        for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w) {
            const uint16_t s = gridWord(tables_, r, w);
            if (s == 0 || s >= kStatementMapEntries || s >= block_.statementCount) continue;
            uint16_t entry = 0;
            if (findOperandEntry(block_.image[s], block_, entry, 0) != 1) continue;
            const uint32_t key = operandKey(block_.image[s]);
            const bool named = std::any_of(entries.begin(), entries.end(),
                                           [&](uint16_t t) { return operandKey(block_.image[t]) == key; });
            if (!named) entries.push_back(s);
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [&](uint16_t a, uint16_t b) {
        return operandKey(block_.image[a]) < operandKey(block_.image[b]);
    });
    const int needed = entries.empty() ? 0 : static_cast<int>(entries.size()) + 2;

    int listRow = stop;
    if (kindOf(stop) == kListRow) {
        // The list there: head, entries, foot.
        if (gridWord(tables_, stop, 1) != kListTop) {
            showMessage(kMsgLine, msg::kLadInternalError, msg::kLadOpListLocation);
            return false;
        }
        int foot = stop + 1;
        while (foot <= kLastRow && kindOf(foot) == kListRow && gridWord(tables_, foot, 1) == kListOperand) ++foot;
        if (foot > kLastRow || kindOf(foot) != kListRow || gridWord(tables_, foot, 1) != kListBottom) {
            showMessage(kMsgLine, msg::kLadInternalError, msg::kLadOpListLocation);
            return false;
        }
        const int have = foot - stop + 1;
        if (needed > have) {
            if (ladInsertRows(block_, tables_, static_cast<int16_t>(foot), static_cast<int16_t>(needed - have)) == 0)
                return false;
            moved(foot, needed - have);
        } else if (needed < have) {
            if (ladDeleteRows(block_, tables_, static_cast<int16_t>(stop), static_cast<int16_t>(have - needed)) == 0)
                return false;
            moved(stop, needed - have);
        }
    } else {
        if (needed == 0) return true;
        // No list yet: the empty rows above the stop row take it first.
        int empty = 0;
        while (empty < needed && stop - empty - 1 > first && gridRowEmpty(tables_, stop - empty - 1)) ++empty;
        if (empty < needed) {
            if (ladInsertRows(block_, tables_, static_cast<int16_t>(stop), static_cast<int16_t>(needed - empty)) == 0)
                return false;
            moved(stop, needed - empty);
        }
        listRow = stop - empty;
    }
    if (needed == 0) return true;
    writeRow(listRow, kListTop, 0);
    for (size_t i = 0; i < entries.size(); ++i)
        writeRow(listRow + 1 + static_cast<int>(i), kListOperand, entries[i]);
    writeRow(listRow + needed - 1, kListBottom, 0);
    return true;
}

}  // namespace

uint16_t openOperandWindow(int16_t window, EditorTables& tables, LadderView& view, int16_t& handle,
                           int16_t rowOffset, int16_t placement) {
    WindowInfo info{};
    win_getInfo(window, &info);
    const int x = info.x;
    const int y = info.y;
    const int column = view.scan.column;
    const int row = view.scan.row - tables.firstLine;
    int left = placement == 0 ? x - 3 + kCellColumns * column : x + 20;
    int top = placement == 0 ? y + row + 3 - rowOffset : y + row + 1;
    if (left + kOperandWindowWidth > x + info.width) left = x + info.width - kOperandWindowWidth;
    if (top + kOperandWindowHeight > y + info.height) top = y + info.height - kOperandWindowHeight;
    left = std::max(left, 0);
    top = std::max(top, 0);
    uint16_t request = kWinOnTop;
    if (setwindow(&request, g_colorEditorPassive, 1, g_colorEditorPassive, static_cast<int16_t>(left),
                  static_cast<int16_t>(top), kOperandWindowWidth, kOperandWindowHeight) != 1) {
        showMessage(kMsgLine, msg::kLadNoMoreWindows);
        clearPendingKey();
        return 0;
    }
    handle = static_cast<int16_t>(request);
    if (gridWord(tables, view.scan.row, 0) == kJunction) {
        const char arrow[] = {'\x18', '\0'};
        win_writeText(handle, static_cast<int16_t>(x + kCellColumns * column - left), 0, kAttrWindow, arrow);
    }
    win_show(handle);
    win_setCursor(handle, 1, 1);
    return 1;
}

uint16_t calledBlockName(const Statement& call, char* name) {
    name[0] = '\0';
    char mnemonic[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    decodeInstruction(call, mnemonic, area, indirect, 0);
    if (std::strcmp(mnemonic, "CAL") != 0 && std::strcmp(mnemonic, "CALC") != 0) return 0;
    uint16_t type = 0;
    if (std::strcmp(area, "FB") == 0) type = kBlockFB;
    if (std::strcmp(area, "SB") == 0) type = kBlockSB;
    if (std::strcmp(area, "PB") == 0) type = kBlockPB;
    if (type == 0 || indirect != 0 || call.operand > 255) return 0;
    formatBlockName(static_cast<uint16_t>(type | call.operand), name);
    return 1;
}

uint16_t kGetAdr(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view, SessionRecord& session) {
    const EntryKey entryKey;
    const int16_t column = view.scan.column;
    const int16_t row = view.scan.row;
    DialogTexts texts;
    int16_t dialog = -1;
    if (view.operandPending != 0) {
        const uint16_t cls = view.pendingClass;
        const int16_t s = block.currentStatement;
        if (cls == 72 || cls == 73) {
            view.operandPending = 0;
            return enterCallOperand(window, block, tables, view, session, cls == 72 ? "CAL" : "CALC");
        }
        int16_t group = 0;
        if (cls == 130 || cls == 131) {
            copyEntryText(texts.mnemonic, parameterSizeLetter(block.statementKinds[s][1]), kEntryMnemonicLength);
            group = block.statementKinds[s][1];
        } else if (const ClassMnemonic* c = findClass(std::begin(kElementClasses), std::end(kElementClasses), cls)) {
            copyEntryText(texts.mnemonic, c->mnemonic, kEntryMnemonicLength);
            group = c->group;
            setGridWord(tables, row - 2, kFirstLinkWord + column / 2, static_cast<uint16_t>(s));
        } else {
            return enterBoxOperand(window, block, tables, view, session);
        }
        view.operandPending = 0;
        putMapEntry(tables, s, column, row);
        if (cls != 130 && cls != 131 && !newElementPermitted(texts.mnemonic)) return 0;
        if (gridWord(tables, row, 0) == kJunction && group != kNoOperandGroup &&
            openOperandWindow(window, tables, view, dialog, 2, 0) == 0)
            return 0;
    } else {
        // An element that is there: the cursor stands on its link row.
        uint16_t link = 0;
        int16_t placement = -1;
        switch (gridWord(tables, row, 0)) {
            case kJunction:
                link = columnLink(tables, row, column);
                placement = 0;
                break;
            case kBoxSide:
                if (column == 1 && gridWord(tables, row, 1) != kBoxSide) link = gridWord(tables, row, kFirstLinkWord);
                placement = 1;
                break;
            case kCallRow:
                if ((column == 1 || column == 2) && gridWord(tables, row, column) == kCallParameter)
                    link = gridWord(tables, row, kFirstLinkWord + column);
                break;
            default:
                break;
        }
        if (link == 0 || link >= block.statementCount || link >= kStatementMapEntries) {
            clearPendingKey();
            return 0;
        }
        block.currentStatement = static_cast<int16_t>(link);
        textsOfStatement(block, session, block.currentStatement, texts);
        if (placement >= 0 && openOperandWindow(window, tables, view, dialog, 0, placement) == 0) return 0;
    }
    const uint16_t r = runDialog(window, dialog, block, tables, view, session, texts);
    if (r != 1) return r;
    return closeStored(window, dialog, block, tables, view);
}

uint16_t enterBoxOperand(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                         SessionRecord& session) {
    const uint16_t cls = view.pendingClass;
    const ClassMnemonic* c = findClass(std::begin(kBoxClasses), std::end(kBoxClasses), cls);
    if (c == nullptr) {
        // Nothing to enter for a class without a mnemonic: the statement
        // stays as it is and no dialog opens.
        showMessage(kMsgLine, msg::kLadInternalError);
        return 0;
    }
    const int16_t s = block.currentStatement;
    const int16_t row = view.scan.row;
    if (cls >= 82 && cls <= 85) setGridWord(tables, row, 2, kExitArrow);
    if (cls == 86) block.image[s].code = kByteLoadCode;
    int16_t dialog = -1;
    if (openOperandWindow(window, tables, view, dialog, 0, 1) == 0) return 0;
    setGridWord(tables, row, kFirstLinkWord + view.scan.column / 2, static_cast<uint16_t>(s));
    putMapEntry(tables, s, 1, row);
    view.operandPending = 0;
    DialogTexts texts;
    copyEntryText(texts.mnemonic, c->mnemonic, kEntryMnemonicLength);
    const uint16_t r = runDialog(window, dialog, block, tables, view, session, texts);
    if (r != 1) return r;
    return closeStored(window, dialog, block, tables, view);
}

void updateOperandLists(BlockContext& block, EditorTables& tables, LadderView& view) {
    if (view.session == nullptr || view.session->longTextDisplay == 0) return;
    if (tables.lineTable == nullptr || tables.statementMap == nullptr || block.sectionTable == nullptr) return;
    const int current = block.currentStatement;
    const int start = std::max<int32_t>(blockCodeStart(block), 0);
    const int count = std::min<int>(block.statementCount, kStatementMapEntries);
    if (current < start || current >= count || !listable(block, current)) return;
    const uint32_t key = operandKey(block.image[current]);
    OperandLists lists(block, tables, view);
    // The rung of every statement with this operand, the current one among
    // them; the statement map follows every row inserted or deleted.
    for (int s = start; s < count; ++s) {
        if (!listable(block, s) || operandKey(block.image[s]) != key) continue;
        const uint16_t r = tables.statementMap[s][1];
        if (tables.statementMap[s][0] > kLastCell || r >= kRows) continue;
        if (!lists.rebuild(r)) return;
    }
}
