// Drawing parallel branches and new rungs.  F2 opens a branch below a
// rung line; the branch and a new rung from the rail are then drawn
// element by element with keys of their own, only on the grid, and made
// statements in one go when the branch is closed (F3) or the rung gets its
// output.  Each new statement asks for its operand at once; leaving any of
// these entries takes the whole drawing back through the undo set.
//
// Every walk over the grid reads through the bounds-checked accessor and
// stops at the grid's edges.
#include <algorithm>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/lad.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "lad/runglogic.h"
#include "lang/classes.h"
#include "lang/statementarrays.h"
#include "platform/calltrace.h"
#include "shell/blockimage.h"
#include "shell/records.h"
#include "shell/shell.h"
#include "ui/ui.h"

using namespace ladgrid;

namespace {

constexpr uint16_t kBrAndBracket = 0x1200;   // U(
constexpr uint16_t kBrOrBracket = 0x1600;    // O(
constexpr uint16_t kBrBracketClose = 0x4C00; // )
constexpr uint16_t kBrLoadOpcode = 0x0400;   // L, with bits 9-0 kept
constexpr uint16_t kBrOperandBits = 0x03FF;

// Attribute groups of the logic instructions.
constexpr int16_t kBrGroupLoad = 1;
constexpr int16_t kBrGroupLoadBracket = 2;
constexpr int16_t kBrGroupAnd = 3;
constexpr int16_t kBrGroupAndBracket = 4;
constexpr int16_t kBrGroupOr = 5;
constexpr int16_t kBrGroupOrBracket = 6;
constexpr int16_t kBrGroupCompare = 11;
constexpr int16_t kBrGroupClose = 17;

constexpr uint16_t kBrClassO = 6;
constexpr uint16_t kBrClassON = 7;
constexpr int16_t kBrClassCalc = 73;
constexpr int16_t kOutputMode = 1;

// Soft-key masks (F1 0x200 ... F10 0x001).
constexpr uint16_t kBranchStartKeys = 0x3CD;  // F1 F2 F3 F4 F7 F8 F10
constexpr uint16_t kBranchKeys = 0x2CD;       // the same without F2
constexpr uint16_t kRungKeys = 0x24D;         // F1 F4 F7 F8 F10
constexpr uint16_t kAllKeys = 0x3FF;

// The operations menu while drawing a branch and a new rung.
constexpr uint16_t kBranchMenu = 534;
constexpr uint16_t kRungMenu = 536;

// Rows a new branch needs below the line it hangs from.
constexpr int kBranchRows = 4;

uint16_t brCell(const EditorTables& tables, int row, int column) { return gridWord(tables, row, column); }

void brPut(EditorTables& tables, int row, int column, uint16_t value) {
    if (row < 0 || row >= kRows || column < 0 || column >= kCells) return;
    tables.lineTable[row][column] = value;
}

void brPutLink(EditorTables& tables, int row, int column, uint16_t statement) {
    if (row < 0 || row >= kRows || column < 0 || column > kLastCell) return;
    tables.lineTable[row][kFirstLinkWord + column / 2] = statement;
}

void brSetMap(EditorTables& tables, int s, int column, int row) {
    if (s < 0 || s >= kMaxStatements) return;
    tables.statementMap[s][0] = static_cast<uint16_t>(column);
    tables.statementMap[s][1] = static_cast<uint16_t>(row);
}

int brCodeStart(const BlockContext& block) { return std::max<int>(blockCodeStart(block), 0); }

int16_t brGroup(const BlockContext& block, int s) {
    if (s < brCodeStart(block) || s >= block.statementCount) return 0;
    return getClassAttribute(rgetlsym(block, static_cast<int16_t>(s)));
}

bool brOpens(int16_t group) {
    return group == kBrGroupLoadBracket || group == kBrGroupAndBracket || group == kBrGroupOrBracket;
}

bool brDepthHolds(const BlockContext& block) {
    int16_t lowest = 0;
    int16_t highest = 0;
    return ladCheckBracketDepth(block, lowest, highest) != 0;
}

// An empty statement inserted at index and turned into `code`, its map
// entry the cell given: false when refused.
bool brInsertCode(BlockContext& block, EditorTables& tables, int index, uint16_t code, int column, int row) {
    if (ladInsertStatement(block, tables, static_cast<int16_t>(index)) == 0) return false;
    block.image[index].code = code;
    brSetMap(tables, index, column, row);
    return true;
}

bool brIsContact(uint16_t code) { return code == kContactOpen || code == kContactClosed; }
bool brIsCompare(uint16_t code) { return code >= kCompareGreater && code <= kCompareNotEqual; }
// What a branch row holds of elements that become statements.
bool brIsLogic(uint16_t code) { return brIsContact(code) || brIsCompare(code); }
// The elements of a new rung that become statements.
bool brMakesStatement(uint16_t code) { return (code >= kContactOpen && code <= 175) || code == 186 || code == 187; }
bool brIsOutput(uint16_t code) { return (code >= kCoil && code <= 175 && code != 169) || code == 186 || code == 187; }

// The element code of an operations-menu item: compares everywhere,
// outputs only where `outputs` is set; 0 for any other item.
uint16_t brMenuElement(int16_t cls, bool outputs) {
    // CALC is drawn as the editor's call element, which the scan never makes.
    constexpr int16_t kClassCalc = 73;
    const uint16_t code = cls == kClassCalc ? kCallConditionalElement : elementCodeOf(cls);
    if (brIsCompare(code)) return code;
    return outputs && brIsOutput(code) ? code : 0;
}

// The operations menu where the drawing keys put it: its item, or -1 when
// nothing was chosen (a hotkey chosen is pushed back as the next key).
int16_t brMenu(uint16_t request) {
    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    int16_t x = 0;
    int16_t y = 0;
    win_getScreenCursor(&x, &y);
    const auto column = static_cast<int16_t>(x >= screen.columns / 2 ? 0 : screen.columns - 19);
    const int16_t item = popupMenu(0, column, static_cast<int16_t>(screen.rows - 25), request);
    if (const uint16_t hotkey = mainMenuHotkey(item); hotkey != 0) {
        pushKey(hotkey);
        return -1;
    }
    return item;
}

// The result of an operand entry as a drawing passes it on: the hotkey
// that ended it, 0 for Esc, 1 stored.
uint16_t brEntryResult(uint16_t result) {
    if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(result)); hotkey != 0) return hotkey;
    return result == 0 ? 0 : 1;
}

// The operand entry of statement s, the element at (column, row): the
// cursor is normalised on the link row above for the window to follow,
// then put back on the element.
uint16_t brAskOperand(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                      SessionRecord& session, int s, int column, int row) {
    view.scan.column = static_cast<int16_t>(column);
    view.scan.row = static_cast<int16_t>(std::max(row - 2, 0));
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
    view.scan.column = static_cast<int16_t>(column);
    view.scan.row = static_cast<int16_t>(row);
    view.operandPending = 1;
    block.currentStatement = static_cast<int16_t>(s);
    const uint16_t result = brEntryResult(kGetAdr(window, block, tables, view, session));
    view.operandPending = 0;
    return result;
}

// The row of the line that a branch drawn from (c0, r0) hangs from.
int brUpperRow(const EditorTables& tables, int c0, int r0) {
    int u = r0;
    while (u > 0 && brCell(tables, u - 1, c0 - 1) == kJunction) --u;
    while (u < r0 && brCell(tables, u, c0) == 0) ++u;
    if (u < r0 && brCell(tables, u, c0 + 1) == 0) ++u;
    return u;
}

// The column left of which elements may be drawn on a branch from (c0,
// r0): where the row is taken or no line above can be joined.
int brLimit(const EditorTables& tables, int c0, int r0, int upper) {
    int c = c0;
    while (c < kLastElementCell && brCell(tables, r0, c) == 0) ++c;
    while (c > 0 &&
           ladFindBranchRow(tables, static_cast<int16_t>(c), static_cast<int16_t>(r0), static_cast<int16_t>(upper),
                            static_cast<int16_t>(c0)) == 0)
        c -= 2;
    return std::max(c, 0);
}

// The top row of the vertical line in `column` from `row` upwards.
int brLineTop(const EditorTables& tables, int column, int row) {
    int r = row;
    while (r > 0 && brCell(tables, r - 1, column) == kJunction) --r;
    return r;
}

enum class ScanVerdict { Same, Elsewhere, Refused, NoMemory };

// What an element slot shows: a wire slot counts as empty, since the wire
// that leads a line on to its join is the scan's to lay.
uint16_t brSlotElement(uint16_t code) { return code == kWire ? 0 : code; }

// Whether the branch just made on `row` may stay: the grid as it stands
// must give the statements' logic, and the block's statements, scanned
// anew (the scan checks every rung's logic), must draw; else it is
// refused.  Same: the scan draws the rung's lines with every element and
// every statement link where the grid holds them now, row for row, no line
// more or less (the wiring may differ: the scan may join a line to the one
// above further along a wire than F3 did).  Elsewhere: the scan lays the
// same logic out otherwise, as a third contact drawn under the lower one
// of a parallel pair, whose OR term the statements put before that
// contact's.  The rung is found in the scan by the first statement linked
// in its lines.  With no memory for the scan (message 900 shown) nothing
// can be told.
ScanVerdict brScannedAsDrawn(BlockContext& block, const EditorTables& tables, const LadderView& view, int row) {
    if (brCell(tables, row, 0) != kJunction) return ScanVerdict::Refused;
    int top = row;
    while (top > 0 && brCell(tables, top - 1, 0) == kJunction) --top;
    int end = row + 1;
    while (end < kRows && brCell(tables, end, 0) == kJunction) ++end;
    int anchor = 0;
    int anchorRow = -1;
    for (int r = top; r < end && anchorRow < 0; ++r)
        for (int w = kFirstLinkWord; w <= kOutputLinkWord && anchorRow < 0; ++w)
            if (const uint16_t link = gridWord(tables, r, w); link != 0 && link < kMaxStatements) {
                anchor = link;
                anchorRow = r;
            }
    if (anchorRow < 0) return ScanVerdict::Refused;
    if (RungLogic().gridMismatch(block, tables) != RungLogic::kDrawnRight) return ScanVerdict::Refused;

    EditorTables scratch{};
    if (allocEditorTables(scratch, 0) == 0) return ScanVerdict::NoMemory;
    LadderView scan{};
    scan.session = view.session;
    const int16_t current = block.currentStatement;
    const bool drawn = kscan(block, scratch, scan) != 0;
    block.currentStatement = current;
    bool same = drawn;
    if (same) {
        // A link names the element two rows below it.
        const int offset = static_cast<int>(scratch.statementMap[anchor][1]) - 2 - anchorRow;
        same = top + offset >= 1 && end + offset < kRows &&
               scratch.lineTable[top + offset - 1][0] != kJunction && scratch.lineTable[end + offset][0] != kJunction;
        for (int r = top; same && r < end; ++r) {
            const uint16_t* patched = tables.lineTable[r];
            const uint16_t* scanned = scratch.lineTable[r + offset];
            same = scanned[0] == kJunction &&
                   std::equal(patched + kFirstLinkWord, patched + kOutputLinkWord + 1, scanned + kFirstLinkWord);
            for (int c = 1; same && c <= kLastCell; c += 2)
                same = brSlotElement(patched[c]) == brSlotElement(scanned[c]);
        }
    }
    freeEditorTables(scratch, 0);
    if (!drawn) return ScanVerdict::Refused;
    return same ? ScanVerdict::Same : ScanVerdict::Elsewhere;
}

}  // namespace

uint16_t ladBlockDrawable(BlockContext& block, const LadderView& view) {
    EditorTables scratch{};
    if (allocEditorTables(scratch, 0) == 0) return 1;
    LadderView scan{};
    scan.session = view.session;
    const int16_t current = block.currentStatement;
    const uint16_t drawn = kscan(block, scratch, scan);
    block.currentStatement = current;
    freeEditorTables(scratch, 0);
    return drawn != 0 ? 1 : 0;
}

uint16_t ladFindBranchRow(const EditorTables& tables, int16_t column, int16_t row, int16_t topRow,
                          int16_t startColumn) {
    if (column < 0 || column > kLastCell || row <= 0 || row >= kRows) return 0;
    const int top = std::max<int>(topRow, 0);
    int r = row - 1;
    while (r > top && brCell(tables, r, column) == 0) --r;
    if (brCell(tables, r, column) == 0) return 0;
    for (; r >= top; --r) {
        while (r > top && brCell(tables, r - 1, column) == kJunction && brCell(tables, r, column) == 0) --r;
        if (brCell(tables, r, column) == 0) return 0;
        bool joins = true;
        for (int c = std::max<int>(startColumn, 0); c < column && joins; ++c)
            joins = brCell(tables, r, c) != 0 && brCell(tables, r - 2, c) == 0;
        if (joins) return 1;
    }
    return 0;
}

namespace {

// The element a drawing key draws: the element that started the drawing
// (F7 or F8 pushed by the editor), a wire, an open or a closed contact; 0
// for any other key.
uint16_t brDrawingKeyElement(uint16_t key, const LadderView& view) {
    switch (key) {
        case ladeditor::kStartedByKey: return view.pendingElement;
        case kKeyF4: return kWire;
        case kKeyF7: return kContactOpen;
        case kKeyF8: return kContactClosed;
        default: return 0;
    }
}

}  // namespace

uint16_t ladOpenBranch(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    plat::noteCall("ladOpenBranch");
    int row = view.scan.row;
    const int16_t oldColumn = view.scan.column;
    if (row < 0 || row >= kRows || oldColumn < 0 || oldColumn > kLastCell) return 0;

    // Under a call box: the box's output wire to the output column.
    if (brCell(tables, row, oldColumn) == kCallBottom) {
        if (brCell(tables, row + 1, 1) == kCallOutputWire) return 0;
        if (row + 1 >= kLastRow || ladInsertRows(block, tables, static_cast<int16_t>(row + 1), 1) == 0) return 0;
        for (int c = 1; c < kLastElementCell; ++c) brPut(tables, row + 1, c, kCallOutputWire);
        brPut(tables, row + 1, kLastElementCell, kJunction);
        brPut(tables, row + 1, 0, kJunction);
        ladRedraw(window, block, tables, view, static_cast<int16_t>(row), ladrender::kToWindowEnd,
                  ladrender::kPlainColours);
        view.scan.row = static_cast<int16_t>(row + 1);
        view.scan.column = kLastElementCell;
        ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
        return 4;
    }

    const int column = oldColumn & ~1;
    auto refuse = [&](uint16_t message) -> uint16_t {
        view.scan.column = oldColumn;
        showMessage(kMsgStandingPrompt, message);
        return 0;
    };
    if (brCell(tables, row, column) != kJunction || row + kBranchRows + 1 >= kLastRow)
        return refuse(msg::kLadNoBranchHere);

    // Four free rows below the line: rows are opened in front of the
    // first that is taken by anything but a rung line.
    for (int q = row + 1; q <= row + kBranchRows; ++q) {
        const uint16_t kind = brCell(tables, q, 0);
        const bool enable = brCell(tables, q, 1) == kEnableWire;
        if ((kind == 0 || kind == kJunction) && !enable) continue;
        const int n = row - q + kBranchRows + 1 + (enable ? 1 : 0);
        if (ladInsertRows(block, tables, static_cast<int16_t>(row + 1), static_cast<int16_t>(n)) == 0) return 0;
        if (enable)
            for (int k = row + 1; k <= row + n; ++k) {
                brPut(tables, k, kLastElementCell, kJunction);
                brPut(tables, k, 0, kJunction);
            }
        break;
    }
    if (column != 0 && brCell(tables, row + kBranchRows, column) != 0) return 2;
    uint16_t result = 1;
    if (column == kLastElementCell) {
        if (brCell(tables, row, kLastCell) == kCallConditionalElement) return refuse(msg::kLadNoBranchFromCall);
        result = 3;
    }
    if (brCell(tables, row, 2) == 0 && brCell(tables, row, 0) != kJunction && row > 0) --row;
    for (int q = row + 1; q <= row + kBranchRows; ++q) {
        brPut(tables, q, column, kJunction);
        brPut(tables, q, 0, kJunction);
    }
    ladRedraw(window, block, tables, view, static_cast<int16_t>(row), ladrender::kToWindowEnd,
              ladrender::kPlainColours);
    view.scan.row = static_cast<int16_t>(row + kBranchRows);
    view.scan.column = static_cast<int16_t>(column + 1);
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
    return result;
}

// ---------------------------------------------------------------------------
// A branch drawn below a line.
// ---------------------------------------------------------------------------

uint16_t ladDrawBranch(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                       int16_t softKeys, SessionRecord& session) {
    int column = view.scan.column;
    int row = view.scan.row;
    if (column < 1 || column > kLastElementCell || row < 1 || row >= kLastRow) {
        clearPendingKey();
        return 0;
    }
    const int upper = brUpperRow(tables, column, row);
    int limit = brLimit(tables, column, row, upper);
    const int startColumn = column;
    int startRow = row;
    ladSaveUndo(block, tables, view);

    auto keys = [&](uint16_t mask) { drawFunctionKeyBar(softKeys, ladcursor::kKeyBarContext, mask); };
    auto drawingKeys = [&] { keys(column == startColumn ? kBranchStartKeys : kBranchKeys); };
    auto undo = [&](uint16_t result) -> uint16_t {
        ladRestoreUndo(window, block, tables, view);
        keys(kAllKeys);
        return result;
    };
    auto show = [&] {
        view.scan.column = static_cast<int16_t>(column);
        view.scan.row = static_cast<int16_t>(row);
        ladRedraw(window, block, tables, view, static_cast<int16_t>(std::max(row - 2, 0)), ladrender::kFourLines,
                  ladrender::kPlainColours);
        ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
        view.scan.column = static_cast<int16_t>(column);
        view.scan.row = static_cast<int16_t>(row);
        drawingKeys();
    };
    drawingKeys();
    for (;;) {
        const uint16_t key = rkeyin();
        if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key)); hotkey != 0) return undo(hotkey);
        uint16_t element = brDrawingKeyElement(key, view);
        if (element == 0) switch (key) {
            case kKeyF10: {
                const int16_t item = brMenu(kBranchMenu);
                element = item < 0 ? 0 : brMenuElement(item, false);
                drawingKeys();
                break;
            }
            case kKeyF3: {
                if (ladFindBranchRow(tables, static_cast<int16_t>(column - 1), static_cast<int16_t>(row),
                                     static_cast<int16_t>(upper), static_cast<int16_t>(startColumn)) != 0) {
                    const int endColumn = column - 1;
                    int r = row - 1;
                    for (; r > 1 && brCell(tables, r, endColumn) == 0; --r) brPut(tables, r, endColumn, kJunction);
                    while (r > 1 && brCell(tables, r, endColumn - 1) == 0) --r;
                    const int closeRow = r;
                    const uint16_t result = ladConvertBranch(
                        window, block, tables, view, static_cast<int16_t>(startColumn), static_cast<int16_t>(startRow),
                        static_cast<int16_t>(endColumn), static_cast<int16_t>(closeRow),
                        static_cast<int16_t>(upper), session);
                    if (result != 1) return undo(brEntryResult(result));
                    // The branch stays only where the block, read again,
                    // draws it with its statements' logic, and it is shown
                    // as the block will be read the next time: a diagram
                    // of another logic, or none, is taken back.
                    const ScanVerdict verdict = brScannedAsDrawn(block, tables, view, startRow);
                    if (verdict == ScanVerdict::Refused || verdict == ScanVerdict::NoMemory) {
                        undo(0);
                        if (verdict == ScanVerdict::Refused)
                            showMessage(kMsgStandingPrompt, msg::kLadNoInsertionHere);
                        return 0;
                    }
                    if (verdict == ScanVerdict::Elsewhere) {
                        const int16_t current = block.currentStatement;
                        kscan(block, tables, view);
                        block.currentStatement = current;
                        ladRedraw(window, block, tables, view, 0, ladrender::kWholeWindow, ladrender::kPlainColours);
                        ladCursorToStatement(window, block, tables, view);
                        keys(kAllKeys);
                        return 1;
                    }
                    ladRedraw(window, block, tables, view, static_cast<int16_t>(closeRow), ladrender::kToWindowEnd,
                              ladrender::kPlainColours);
                    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
                    keys(kAllKeys);
                    return 1;
                }
                // No line to join yet: wire up to the last element cell,
                // never into the output column.
                if (column + 1 > kLastElementCell) {
                    showMessage(kMsgLine, msg::kLadNoFurtherElement);
                    return undo(0);
                }
                brPut(tables, row, column, kWire);
                brPut(tables, row, column + 1, kJunction);
                column += 2;
                pushKey(kKeyF3);
                continue;
            }
            case kKeyBackspace:
                if (column > startColumn) {
                    brPut(tables, row, column - 1, 0);
                    brPut(tables, row, column - 2, 0);
                    column -= 2;
                    show();
                }
                if (column <= startColumn) return undo(0);
                continue;
            case kKeyF2: {
                if (column != startColumn) continue;
                view.scan.column = static_cast<int16_t>(column - 1);
                view.scan.row = static_cast<int16_t>(row);
                const uint16_t opened = ladOpenBranch(window, block, tables, view);
                if (opened == 1) {
                    startRow += kBranchRows;
                    row = startRow;
                    limit = brLimit(tables, column, row, upper);
                } else if (opened == 2) {
                    showMessage(kMsgStandingPrompt, msg::kLadNoBranchHere);
                } else {
                    column = view.scan.column;
                    row = view.scan.row;
                }
                show();
                continue;
            }
            case kKeyEsc:
                return undo(0);
            default:
                continue;
        }
        if (element != kWire && !brIsLogic(element)) continue;
        if (limit <= column) {
            showMessage(kMsgLine, msg::kLadNoFurtherElement);
            return undo(0);
        }
        brPut(tables, row, column, element);
        brPut(tables, row, column + 1, kJunction);
        column += 2;
        view.pendingElement = 0;
        if (column > limit)
            pushKey(kKeyF3);
        else
            show();
    }
}

uint16_t ladConvertBranch(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                          int16_t startColumn, int16_t startRow, int16_t endColumn, int16_t closeRow,
                          int16_t upperRow, SessionRecord& session) {
    (void)upperRow;
    if (startColumn < 1 || endColumn > kLastCell || startColumn > endColumn || startRow < 2 || startRow >= kRows)
        return 0;
    const int line = std::max(brLineTop(tables, startColumn - 1, startRow), brLineTop(tables, endColumn, closeRow));
    uint16_t firstLink = 0;
    uint16_t lastLink = 0;
    uint16_t viaBranch = 0;
    if (ladFindRightElement(tables, static_cast<int16_t>(startColumn - 1), static_cast<int16_t>(line), firstLink,
                            endColumn) == 0)
        return 0;
    view.scan.column = endColumn;
    view.scan.row = static_cast<int16_t>(line);
    if (ladFindLeftElement(tables, view, lastLink, viaBranch, startColumn) == 0) return 0;
    int n = 0;
    for (int c = startColumn; c <= endColumn; ++c)
        if (brIsLogic(brCell(tables, startRow, c))) ++n;
    if (n == 0) return 0;
    int16_t first = static_cast<int16_t>(firstLink);
    int16_t last = static_cast<int16_t>(lastLink);
    if (first > last || ladBalanceRange(block, first, last) == 0) return 0;
    view.scan.column = startColumn;
    view.scan.row = startRow;
    const int p = ladNewRungIndex(block, tables, view);
    if (p == 0) return 0;

    // Logic in front of the segment on its line: the OR must join the
    // segment alone, so it goes into a bracket of its own.  A compare
    // opening the rung is logic as much as a contact is.
    bool wrap = false;
    int depth = 0;
    for (int i = first - 1; i >= p; --i) {
        const int16_t g = brGroup(block, i);
        if (depth == 0 && (g == kBrGroupLoad || g == kBrGroupAnd || g == kBrGroupOr || g == kBrGroupCompare)) {
            wrap = true;
            break;
        }
        if (brOpens(g)) {
            ++depth;
            if (depth == 0) wrap = true;
            if (depth >= 0) break;
        } else if (g == kBrGroupClose) {
            --depth;
        }
    }
    if (first == last && wrap && brGroup(block, first) == kBrGroupLoad) wrap = false;
    // A part that opens with an O contact is an OR term itself: the new
    // term is ORed beside it, where a bracket would AND it with the logic
    // in front instead.
    if (wrap && brGroup(block, first) == kBrGroupOr) wrap = false;
    if (wrap) {
        const uint16_t c0 = tables.statementMap[first][0];
        const uint16_t r0 = tables.statementMap[first][1];
        if (!brInsertCode(block, tables, first, kBrAndBracket, c0, r0)) return 0;
        ++first;
        ++last;
        const uint16_t c1 = tables.statementMap[last][0];
        const uint16_t r1 = tables.statementMap[last][1];
        if (!brInsertCode(block, tables, last + 1, kBrBracketClose, c1, r1)) return 0;
        if (!brDepthHolds(block)) {
            showMessage(kMsgLine, msg::kLadBranchTooDeep);
            return 0;
        }
        const int16_t g = brGroup(block, first);
        if (brOpens(g)) {
            int d = 0;
            int closing = -1;
            for (int i = first + 1; i <= last; ++i) {
                const int16_t gi = brGroup(block, i);
                if (brOpens(gi)) {
                    ++d;
                } else if (gi == kBrGroupClose) {
                    if (d == 0) {
                        closing = i;
                        break;
                    }
                    --d;
                }
            }
            if (closing < 0) {
                showMessage(kMsgLine, msg::kLadInternalError);
                return 0;
            }
            if (ladDeleteStatements(block, tables, static_cast<int16_t>(closing), 1) == 0 ||
                ladDeleteStatements(block, tables, first, 1) == 0)
                return 0;
            last = static_cast<int16_t>(last - 2);
        } else if (g == kBrGroupAnd || g == kBrGroupOr) {
            Statement& statement = block.image[first];
            statement.code = static_cast<uint16_t>(kBrLoadOpcode | (statement.code & kBrOperandBits));
        }
    }

    ladRedraw(window, block, tables, view, closeRow, ladrender::kToWindowEnd, ladrender::kPlainColours);
    int column = startColumn;
    while (column < endColumn && brCell(tables, startRow, column) == kWire) column += 2;
    view.scan.column = static_cast<int16_t>(column);
    view.scan.row = startRow;

    ++last;
    if (ladInsertStatement(block, tables, last) == 0) return 0;
    if (n == 1) {
        const uint16_t element = brCell(tables, startRow, column);
        if (brIsContact(element)) {
            view.pendingClass = element == kContactOpen ? kBrClassO : kBrClassON;
            return brAskOperand(window, block, tables, view, session, last, column, startRow);
        }
        // A compare alone goes into an O( term of its own.
        block.image[last].code = kBrOrBracket;
        brSetMap(tables, last, column, startRow);
        if (!brInsertCode(block, tables, last + 1, kBrBracketClose, column, startRow) ||
            ladInsertStatement(block, tables, static_cast<int16_t>(last + 1)) == 0)
            return 0;
        if (!brDepthHolds(block)) {
            showMessage(kMsgLine, msg::kLadBranchTooDeep);
            return 0;
        }
        view.pendingElement = element;
        int16_t compare = static_cast<int16_t>(last + 1);
        uint16_t wrapCompare = 0;
        if (ladElementToInstruction(block, tables, view, compare, 1, wrapCompare) == 0) return 0;
        brPutLink(tables, startRow - 2, column, static_cast<uint16_t>(compare));
        return brAskOperand(window, block, tables, view, session, compare, column, startRow);
    }

    // Several elements: an O( term, the first loaded, the others ANDed.
    block.image[last].code = kBrOrBracket;
    brSetMap(tables, last, column, startRow);
    if (!brInsertCode(block, tables, last + 1, kBrBracketClose, column, startRow)) return 0;
    if (!brDepthHolds(block)) {
        showMessage(kMsgLine, msg::kLadBranchTooDeep);
        return 0;
    }
    bool firstElement = true;
    for (int k = 0; k < n; ++k) {
        while (column < endColumn && !brIsLogic(brCell(tables, startRow, column))) column += 2;
        if (column >= endColumn) break;
        int16_t at = static_cast<int16_t>(last + 1);
        if (ladInsertStatement(block, tables, at) == 0) return 0;
        view.pendingElement = brCell(tables, startRow, column);
        view.scan.column = static_cast<int16_t>(column);
        view.scan.row = startRow;
        uint16_t wrapCompare = firstElement ? 0 : 1;
        if (ladElementToInstruction(block, tables, view, at, firstElement ? 1 : 0, wrapCompare) == 0) return 0;
        firstElement = false;
        brPutLink(tables, startRow - 2, column, static_cast<uint16_t>(at));
        last = static_cast<int16_t>(at + (wrapCompare != 0 ? 1 : 0));
        const uint16_t result = brAskOperand(window, block, tables, view, session, at, column, startRow);
        if (result != 1) return result;
        column += 2;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// A new rung drawn from the rail.
// ---------------------------------------------------------------------------

namespace {

// Whether a block end stands in front of statement `index`: what goes
// there would never run, and the block would no longer draw.
bool brBehindBlockEnd(const BlockContext& block, int index) {
    for (int s = brCodeStart(block); s < index && s < block.statementCount; ++s)
        if (rgetlsym(block, static_cast<int16_t>(s)) == iclass::kBlockEnd) return true;
    return false;
}

}  // namespace

uint16_t ladNewRung(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view, int16_t softKeys,
                    SessionRecord& session) {
    const int r = view.scan.row;
    if (r < 3 || r >= kLastRow) {
        clearPendingKey();
        return 0;
    }
    auto keys = [&](uint16_t mask) { drawFunctionKeyBar(softKeys, ladcursor::kKeyBarContext, mask); };
    ladSaveUndo(block, tables, view);
    auto undo = [&](uint16_t result) -> uint16_t {
        ladRestoreUndo(window, block, tables, view);
        keys(kAllKeys);
        return result;
    };
    if (brCell(tables, r, 0) == kEnd) {
        brPut(tables, r, 0, 0);
        brPut(tables, r + 1, 0, kEnd);
    }
    int column = 1;
    brPut(tables, r - 3, 0, kRungHead);
    view.scan.rungRow = static_cast<int16_t>(r - 3);
    for (int q = r - 2; q <= r; ++q) brPut(tables, q, 0, kJunction);
    view.scan.row = static_cast<int16_t>(r);
    view.scan.column = 1;
    if (brBehindBlockEnd(block, ladNewRungIndex(block, tables, view))) {
        clearPendingKey();
        undo(0);
        showMessage(kMsgStandingPrompt, msg::kLadNoInsertionHere);
        return 0;
    }
    keys(kRungKeys);

    auto show = [&](int from) {
        view.scan.column = static_cast<int16_t>(column);
        view.scan.row = static_cast<int16_t>(r);
        ladRedraw(window, block, tables, view, static_cast<int16_t>(from), ladrender::kToWindowEnd,
                  ladrender::kPlainColours);
        ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
        view.scan.column = static_cast<int16_t>(column);
        view.scan.row = static_cast<int16_t>(r);
        keys(kRungKeys);
    };
    show(r - 3);
    for (;;) {
        const uint16_t key = rkeyin();
        if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key)); hotkey != 0) return undo(hotkey);
        uint16_t element = brDrawingKeyElement(key, view);
        if (element == 0) switch (key) {
            case kKeyF10: {
                const int16_t item = brMenu(kRungMenu);
                element = item < 0 ? 0 : brMenuElement(item, true);
                keys(kRungKeys);
                break;
            }
            case kKeyBackspace:
                if (column > 1) {
                    brPut(tables, r, column - 1, 0);
                    brPut(tables, r, column - 2, 0);
                    column -= 2;
                    show(r - 2);
                }
                if (column < 2) {
                    for (int q = r - 3; q <= r; ++q) brPut(tables, q, 0, 0);
                    view.scan.column = 0;
                    ladRedraw(window, block, tables, view, static_cast<int16_t>(r - 3), ladrender::kToWindowEnd,
                              ladrender::kPlainColours);
                    keys(kAllKeys);
                    return 0;
                }
                continue;
            case kKeyEsc:
                return undo(0);
            default:
                continue;
        }
        if (brIsOutput(element)) {
            // The wire to the output column, the output, its statements.
            for (int c = column; c <= kLastElementCell; ++c) brPut(tables, r, c, (c % 2) != 0 ? kWire : kJunction);
            brPut(tables, r, kLastCell, element);
            column = kLastCell;
            show(r - 2);
            const uint16_t result = ladConvertRung(window, block, tables, view, session);
            if (result != 1) return undo(brEntryResult(result));
            keys(kAllKeys);
            return 1;
        }
        if (element != kWire && !brIsLogic(element)) continue;
        if (column < kLastElementCell) {
            brPut(tables, r, column, element);
            brPut(tables, r, column + 1, kJunction);
            column += 2;
            show(r - 2);
        } else {
            showMessage(kMsgLine, msg::kLadNoFurtherElement);
        }
        view.pendingElement = 0;
        view.pendingClass = 0;
    }
}

uint16_t ladConvertRung(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                        SessionRecord& session) {
    const int r = view.scan.row;
    if (r < 2 || r >= kRows) return 0;
    int n = 0;
    for (int c = 0; c <= kLastCell; ++c)
        if (brMakesStatement(brCell(tables, r, c))) ++n;
    if (n == 0) return 0;
    int16_t s = ladNewRungIndex(block, tables, view);
    int column = 1;
    bool first = true;
    for (int k = 0; k < n; ++k) {
        while (column < kLastCell && !brMakesStatement(brCell(tables, r, column))) column += 2;
        if (column > kLastCell) break;
        const uint16_t element = brCell(tables, r, column);
        if (ladInsertStatement(block, tables, s) == 0) return 0;
        view.pendingElement = element;
        if (element == kCallConditionalElement) {
            brPut(tables, r, column, 0);
            view.pendingClass = kBrClassCalc;
            block.currentStatement = s;
            const uint16_t result = brEntryResult(
                ladInsertCallBox(window, block, tables, view, session, static_cast<int16_t>(r), kOutputMode));
            if (result != 1) return result;
            column += 2;
            continue;
        }
        view.scan.column = static_cast<int16_t>(column);
        view.scan.row = static_cast<int16_t>(r);
        uint16_t wrap = first ? 0 : 1;
        if (ladElementToInstruction(block, tables, view, s, first ? 1 : 0, wrap) == 0) return 0;
        first = false;
        brPutLink(tables, r - 2, column, static_cast<uint16_t>(s));
        const uint16_t result = brAskOperand(window, block, tables, view, session, s, column, r);
        if (result != 1) return result;
        column += 2;
        s = static_cast<int16_t>(s + 1 + (wrap != 0 ? 1 : 0));
    }
    view.scan.column = static_cast<int16_t>(std::max(column - 2, 1));
    view.scan.row = static_cast<int16_t>(r);
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
    ladRedraw(window, block, tables, view, static_cast<int16_t>(r - 2), ladrender::kToWindowEnd,
              ladrender::kPlainColours);
    return 1;
}
