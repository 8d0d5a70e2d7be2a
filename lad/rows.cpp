// Reshaping the ladder grid and placing whole structures: opening empty
// rows in a rung (F5) and a blank row in a box (key I), shifting a rung
// line right (F6), boxes and jump rungs from the operations menu, and
// inserting or deleting segment starts and whole segments.  Rows that
// move take their statement map entries with them; an opening or a shift
// leaves the statements untouched until an element is placed.
#include <algorithm>
#include <cstring>
#include <string>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "lang/classes.h"
#include "lang/lang.h"
#include "platform/calltrace.h"
#include "shell/blockimage.h"
#include "shell/records.h"
#include "ui/menubar.h"
#include "ui/ui.h"

using namespace ladgrid;

namespace {

constexpr int kRowsBytes = kLineTableWords * sizeof(uint16_t);
// The last row the end mark may be moved to by an opening.
constexpr int kLastOpenRow = 1248;
// How far down F5 looks for an element in an empty column.
constexpr int kColumnSearch = 4;
// Rows redrawn above the cursor after an opening that is not drawn whole.
constexpr int kRedrawAbove = 6;

uint16_t rowCell(const EditorTables& tables, int row, int column) { return gridWord(tables, row, column); }

void putRowCell(EditorTables& tables, int row, int column, uint16_t value) {
    if (row < 0 || row >= kRows || column < 0 || column >= kCells) return;
    tables.lineTable[row][column] = value;
}

bool emptyRow(const EditorTables& tables, int row) {
    for (int c = 0; c < kCells; ++c)
        if (rowCell(tables, row, c) != 0) return false;
    return true;
}

// The first row above `row` whose cell 0 is not `code` (not above row 0).
int aboveRun(const EditorTables& tables, int row, uint16_t code) {
    int r = row;
    while (r > 0 && rowCell(tables, r, 0) == code) --r;
    return r;
}

// Where F5 on an operand list opens its rows.
int listOpeningRow(const EditorTables& tables, int row) {
    int first = row;
    while (first > 0 && rowCell(tables, first - 1, 0) == kListRow) --first;
    const int above = first - 1;
    if (above <= 0) return std::max(above, 0);
    const uint16_t cell = rowCell(tables, above, 0);
    if (cell == kJunction) return first;
    if (cell == kCallRow) {
        const int overBox = aboveRun(tables, above, kCallRow);
        return rowCell(tables, overBox, 0) == kJunction ? first : rungHeadAbove(tables, overBox);
    }
    if (emptyRow(tables, above)) return above;
    return rungHeadAbove(tables, above);
}

}  // namespace

uint16_t ladOpenRows(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view, int16_t n) {
    plat::noteCall("ladOpenRows " + std::to_string(n));
    if (n <= 0) return 0;
    int row = view.scan.row;
    // On the output wire under a call box the call box's rows decide.
    const bool underCall = rowCell(tables, row, 1) == kCallOutputWire;
    if (underCall && row > 0) --row;

    bool extend = true;
    bool redrawWhole = false;
    int r = row;
    const uint16_t first = rowCell(tables, row, 0);
    if (first == kSegment) {
        r = row - 1;
        extend = false;
    } else if (first == kJunction && rowCell(tables, row, 1) != kCallOutputWire) {
        const int column = view.scan.column;
        if (rowCell(tables, row, column) == 0) {
            int empty = 0;
            while (empty < kColumnSearch && rowCell(tables, row + empty, column) == 0) ++empty;
            if (empty == kColumnSearch) {
                showMessage(kMsgStandingPrompt, msg::kLadNoElementToMakeRoomFor);
                return 0;
            }
            row += empty;
        }
        r = row - 2;
        if (r < view.scan.rungRow + 2) {
            r = view.scan.rungRow;
            extend = false;
        }
    } else if (first == kJunction) {
        r = row;
    } else if (first == kBoxSide) {
        if (n > 1) r = aboveRun(tables, row, kBoxSide);
        extend = false;
        redrawWhole = true;
    } else if (first == kCallRow) {
        r = aboveRun(tables, row, kCallRow);
        redrawWhole = true;
    } else if (first == kListRow) {
        if (n > 1) r = listOpeningRow(tables, row);
        extend = false;
        redrawWhole = true;
    } else {
        extend = false;
    }

    const int end = endRow(tables);
    if (end < 0 || end + 1 > kLastOpenRow - n) {
        showMessage(kMsgStandingPrompt, msg::kLadDiagramFull);
        return 0;
    }
    r = std::clamp(r, 0, end);
    std::memmove(tables.lineTable[r + n], tables.lineTable[r], static_cast<std::size_t>(end - r + 1) * kRowsBytes);
    std::memset(tables.lineTable[r], 0, static_cast<std::size_t>(n) * kRowsBytes);

    if (extend) {
        const int below = r + n;
        const bool enable = rowCell(tables, below, kLastElementCell) == kEnableWire;
        for (int c = 0; c < kCells; ++c) {
            const bool line = rowCell(tables, below, c) == kJunction ||
                              (enable && (c == 0 || c == kLastElementCell));
            if (!line) continue;
            for (int q = std::max(r - 1, 0); q < below; ++q) putRowCell(tables, q, c, kJunction);
        }
    }

    // The cursor's element and every entry from the opened row on move down
    // with their rows.
    view.scan.row = static_cast<int16_t>(row + n + (underCall ? 1 : 0));
    if (view.scan.rungRow >= r) view.scan.rungRow = static_cast<int16_t>(view.scan.rungRow + n);
    const int count = std::clamp<int>(block.statementCount, 0, kMaxStatements);
    for (int s = std::max<int>(blockCodeStart(block), 0); s < count; ++s) {
        uint16_t& mapRow = tables.statementMap[s][1];
        if (mapRow < kRows && mapRow >= r) mapRow = static_cast<uint16_t>(mapRow + n);
    }

    if (redrawWhole)
        ladRedraw(window, block, tables, view, 0, ladrender::kWholeWindow, ladrender::kPlainColours);
    else
        ladRedraw(window, block, tables, view, static_cast<int16_t>(std::max(view.scan.row - kRedrawAbove, 0)),
                  ladrender::kToWindowEnd, ladrender::kPlainColours);
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
    return 1;
}

uint16_t ladInsertBoxRow(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    plat::noteCall("ladInsertBoxRow");
    const int cursorRow = view.scan.row;
    int textRow = cursorRow;
    if (rowCell(tables, textRow, 1) == kBoxBottom) --textRow;
    const uint16_t link = gridWord(tables, textRow, kFirstLinkWord);
    if (link != 0 && link < static_cast<uint16_t>(std::clamp<int>(block.statementCount, 0, kMaxStatements)) &&
        rgetlsym(block, static_cast<int16_t>(link)) == iclass::kBlockEnd) {
        showMessage(kMsgStandingPrompt, msg::kLadNoBoxRowBelowEnd);
        return 0;
    }
    if (ladOpenRows(window, block, tables, view, 1) == 0) return 0;
    const int row = cursorRow;
    view.scan.column = 1;
    view.scan.row = static_cast<int16_t>(row);
    putRowCell(tables, row, 0, kBoxSide);
    putRowCell(tables, row, 1, kBoxSide);
    ladRedraw(window, block, tables, view, static_cast<int16_t>(row), ladrender::kFourLines,
              ladrender::kPlainColours);
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
    return 1;
}

uint16_t ladDeleteSegmentStart(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                               SessionRecord& session) {
    const int count = std::clamp<int>(block.statementCount, 0, kMaxStatements);
    const int segment = block.workStatement;
    if (segment < std::max<int>(blockCodeStart(block), 0) || segment >= count ||
        rgetlsym(block, static_cast<int16_t>(segment)) != iclass::kSegmentOrLabel) {
        showMessage(kMsgStandingPrompt, msg::kLadNoSegmentStartToDelete);
        return 1;
    }
    if (runSegmentLabelOperation(1, block, session, static_cast<int16_t>(segment)) == 0) return 1;
    const int segmentRow = tables.statementMap[segment][1];
    const int firstCleared = std::max(segmentRow - 1, 0);
    if (segmentRow < kRows && endRow(tables) > segmentRow)
        std::memset(tables.lineTable[firstCleared], 0, static_cast<std::size_t>(segmentRow - firstCleared + 1) * kRowsBytes);
    ladDeleteStatements(block, tables, static_cast<int16_t>(segment), 1);
    const int left = std::clamp<int>(block.statementCount, 0, kMaxStatements);
    if (block.currentStatement >= left) block.currentStatement = static_cast<int16_t>(std::max(left - 1, 0));
    ladRedraw(window, block, tables, view, static_cast<int16_t>(std::max(firstCleared - 1, 0)), ladrender::kToWindowEnd,
              ladrender::kPlainColours);
    if (block.currentStatement != 0) ladCursorToStatement(window, block, tables, view);
    return 1;
}

// ---------------------------------------------------------------------------
// Boxes and jumps from the operations menu.  The undo set is taken before
// the situation is looked at (which may open rows for a new rung), so that
// a refused or cancelled box leaves grid, statements and map as they were.
// ---------------------------------------------------------------------------

namespace {

constexpr int16_t kBoxInNewRung = 0;
constexpr int16_t kBoxInExistingBox = 1;
constexpr int16_t kBoxAsJump = 2;

constexpr int16_t kClassJumpAlways = 80;
constexpr int16_t kFirstJumpBoxClass = 82;  // SPZ, SPN, SPM, SPP
constexpr int16_t kLastJumpBoxClass = 85;

bool rowsBoxClass(int16_t cls) {
    return (cls >= 30 && cls <= 33) || cls == 50 || cls == 51 || (cls >= 53 && cls <= 66) || cls == 71 || cls == 74 ||
           (cls >= 82 && cls <= 95) || cls == 100 || cls == 101;
}

bool rowsConditionalJump(uint16_t cls) { return cls >= kFirstJumpBoxClass && cls <= kLastJumpBoxClass; }

int rowsStatementCount(const BlockContext& block) { return std::clamp<int>(block.statementCount, 0, kMaxStatements); }
int rowsCodeStart(const BlockContext& block) { return std::max<int>(blockCodeStart(block), 0); }

// A BE stands in front of index: statements there would never run.
bool blockEndInFront(const BlockContext& block, int index) {
    for (int s = rowsCodeStart(block); s < std::min(index, rowsStatementCount(block)); ++s)
        if (rgetlsym(block, static_cast<int16_t>(s)) == iclass::kBlockEnd) return true;
    return false;
}

// Nothing but empty statements from index on.
bool onlyEmptyFrom(const BlockContext& block, int index) {
    for (int s = std::max(index, rowsCodeStart(block)); s < rowsStatementCount(block); ++s)
        if (rgetlsym(block, static_cast<int16_t>(s)) != iclass::kEmptyStatement) return false;
    return true;
}

// Moves the end mark from `from` to `to`.
void rowsMoveEndMark(EditorTables& tables, int from, int to) {
    putRowCell(tables, from, 0, 0);
    putRowCell(tables, to, 0, kEnd);
}

// Going up over empty rows from `row`: the end mark reached there moves to
// `to`.
void endMarkBelow(EditorTables& tables, int row, int to) {
    int q = row;
    while (q > 0 && emptyRow(tables, q)) --q;
    if (rowCell(tables, q, 0) == kEnd && q != to) rowsMoveEndMark(tables, q, to);
}

// The cursor as it was when the box was chosen.
struct KeptCursor {
    int16_t column;
    int16_t row;
    int16_t rungRow;
    int16_t linkRow;
};

KeptCursor keepCursor(const LadderView& view) {
    return {view.scan.column, view.scan.row, view.scan.rungRow, view.scan.linkRow};
}

// Everything back as the undo set holds it, the cursor where it was.
void takeBackBox(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                 const KeptCursor& kept) {
    view.operandPending = 0;
    view.scan.column = kept.column;
    view.scan.row = kept.row;
    view.scan.rungRow = kept.rungRow;
    view.scan.linkRow = kept.linkRow;
    ladRestoreUndo(window, block, tables, view);
}

// The statement index a new statement of the box row `row` goes to: in
// front of the next text row of the box, else behind the nearest one
// above; -1 when the box has no text row.
int boxInsertionIndex(const EditorTables& tables, int row) {
    for (int q = row + 1; q < kRows && rowCell(tables, q, 0) == kBoxSide && rowCell(tables, q, 1) != kBoxBottom; ++q)
        if (rowCell(tables, q, 1) == kBoxText && gridWord(tables, q, kFirstLinkWord) != 0)
            return gridWord(tables, q, kFirstLinkWord);
    for (int q = row - 1; q >= 0 && rowCell(tables, q, 0) == kBoxSide && rowCell(tables, q, 1) != kBoxTop; --q)
        if (rowCell(tables, q, 1) == kBoxText && gridWord(tables, q, kFirstLinkWord) != 0)
            return gridWord(tables, q, kFirstLinkWord) + 1;
    return -1;
}

// Places the box or jump with the undo set taken: 1 entered, 0 refused or
// cancelled (everything taken back), or the hotkey that ended the entry.
uint16_t placeBoxAfterUndo(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                           SessionRecord& session, int16_t mode, const KeptCursor& kept) {
    LadderScanState& s = view.scan;
    auto refuse = [&](uint16_t message, int16_t kind) -> uint16_t {
        if (message != 0) showMessage(kind, message);
        takeBackBox(window, block, tables, view, kept);
        return 0;
    };
    int row = s.row;
    bool inserting = false;
    if (mode == kBoxInNewRung) {
        row = std::max(row, 2);
        // The head, the box's three rows and the end mark below them.
        if (row + 2 > kLastRow) return refuse(msg::kLadGridFull, kMsgLine);
        endMarkBelow(tables, row + 2, row + 2);
        if (!emptyRow(tables, row + 1)) --row;
        if (row < 2) return refuse(msg::kLadNoInsertionHere, kMsgStandingPrompt);
        putRowCell(tables, row - 2, 0, kRungHead);
        s.rungRow = static_cast<int16_t>(row - 2);
        const uint16_t sides[] = {kBoxTop, kBoxText, kBoxBottom};
        for (int i = 0; i < 3; ++i) {
            putRowCell(tables, row - 1 + i, 0, kBoxSide);
            putRowCell(tables, row - 1 + i, 1, sides[i]);
        }
        putRowCell(tables, row, 2, rowsConditionalJump(view.pendingClass) ? kExitArrow : 0);
    } else if (mode == kBoxInExistingBox) {
        inserting = rowCell(tables, row, 1) == kBoxSide && gridWord(tables, row, kFirstLinkWord) == 0;
        putRowCell(tables, row, 1, kBoxText);
        putRowCell(tables, row, 2, rowsConditionalJump(view.pendingClass) ? kExitArrow : 0);
    } else {
        if (emptyRow(tables, row)) --row;
        row = std::max(row, 2);
        if (row + 1 > kLastRow) return refuse(msg::kLadGridFull, kMsgLine);
        endMarkBelow(tables, row, row + 1);
        putRowCell(tables, row - 1, 0, kRungHead);
        s.rungRow = static_cast<int16_t>(row - 1);
        putRowCell(tables, row, 0, kJump);
        putRowCell(tables, row, 1, kJump);
    }
    s.row = static_cast<int16_t>(row);
    view.operandPending = 1;
    s.column = 1;

    int index = 0;
    if (mode == kBoxInExistingBox && !inserting) {
        index = gridWord(tables, row, kFirstLinkWord);
    } else {
        index = mode == kBoxInExistingBox ? boxInsertionIndex(tables, row)
                                          : ladNewRungIndex(block, tables, view);
        if (index < rowsCodeStart(block) || index > rowsStatementCount(block)) return refuse(0, 0);
        // Nothing goes behind a BE, and a BE goes behind everything.
        if (blockEndInFront(block, index)) return refuse(msg::kLadNoInsertionHere, kMsgStandingPrompt);
        if (view.pendingClass == iclass::kBlockEnd && !onlyEmptyFrom(block, index))
            return refuse(msg::kLadNoBoxRowBelowEnd, kMsgStandingPrompt);
        if (ladInsertStatement(block, tables, static_cast<int16_t>(index)) == 0) return refuse(0, 0);
    }

    s.column = static_cast<int16_t>(mode == kBoxAsJump ? 0 : 1);
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
    s.row = static_cast<int16_t>(row);
    s.column = 0;
    ladRedraw(window, block, tables, view, static_cast<int16_t>(std::max(row - 1, 0)), ladrender::kToWindowEnd,
              ladrender::kPlainColours);

    block.currentStatement = static_cast<int16_t>(index);
    const uint16_t result = enterBoxOperand(window, block, tables, view, session);
    const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(result));
    if (result == 0 || hotkey != 0) {
        takeBackBox(window, block, tables, view, kept);
        return hotkey;
    }
    view.operandPending = 0;
    // The operand entry names column 1 of a box row; a jump is drawn from
    // cell 0 of its row, where the scan also puts its map entry.
    const int entered = block.currentStatement;
    if (mode == kBoxAsJump && entered >= 0 && entered < kMaxStatements) tables.statementMap[entered][0] = 0;
    return 1;
}

}  // namespace

uint16_t ladPlaceBox(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                     SessionRecord& session, int16_t mode) {
    const KeptCursor kept = keepCursor(view);
    ladSaveUndo(block, tables, view);
    return placeBoxAfterUndo(window, block, tables, view, session, mode, kept);
}

uint16_t ladInsertBox(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                      SessionRecord& session, int16_t instructionClass) {
    plat::noteCall("ladInsertBox " + std::to_string(instructionClass));
    const int16_t cls = instructionClass;
    if (cls != iclass::kBlockEnd && cls != kClassJumpAlways && !rowsBoxClass(cls)) {
        showMessage(kMsgLine, msg::kLadKeyNotValidHere);
        return 0;
    }
    const KeptCursor kept = keepCursor(view);
    ladSaveUndo(block, tables, view);
    const uint16_t situation = ladClassifySituation(window, block, tables, view);
    if (cls == iclass::kBlockEnd && situation != ladcursor::kNewRung) {
        showMessage(kMsgStandingPrompt, msg::kLadNoBoxRowBelowEnd);
        return 0;
    }
    int16_t mode = kBoxInNewRung;
    if (cls == kClassJumpAlways) {
        if (situation != ladcursor::kNewRung) {
            showMessage(kMsgStandingPrompt, msg::kLadJumpNeedsOwnRung);
            return 0;
        }
        mode = kBoxAsJump;
        view.pendingClass = static_cast<uint16_t>(cls);
        view.pendingElement = kJump;
    } else {
        view.pendingClass = static_cast<uint16_t>(cls);
        view.pendingElement = kBoxSide;
        if (situation == ladcursor::kInBox) {
            mode = kBoxInExistingBox;
        } else if (situation == ladcursor::kOnBoxBottom) {
            showMessage(kMsgStandingPrompt, msg::kLadNoBoxOnBottomEdge);
            return 1;
        } else if (situation != ladcursor::kNewRung) {
            return 1;
        }
    }
    const uint16_t hotkey =
        mainMenuHotkey(static_cast<int16_t>(placeBoxAfterUndo(window, block, tables, view, session, mode, kept)));
    return hotkey != 0 ? hotkey : 1;
}

// ---------------------------------------------------------------------------
// Segment starts.
// ---------------------------------------------------------------------------

namespace {

constexpr uint16_t kSegmentStatementCode = 0xFA00;
// The last row a segment start's end mark may move from.
constexpr int kLastSegmentRow = 1248;

// The statement index a new rung with its head on `row` would get,
// without changing the grid for good.
int rungIndexAt(BlockContext& block, EditorTables& tables, LadderView& view, int row) {
    const uint16_t cell = rowCell(tables, row, 0);
    const int16_t rungRow = view.scan.rungRow;
    const int16_t cursorRow = view.scan.row;
    putRowCell(tables, row, 0, kRungHead);
    view.scan.rungRow = static_cast<int16_t>(row);
    view.scan.row = static_cast<int16_t>(row);
    const int index = ladNewRungIndex(block, tables, view);
    putRowCell(tables, row, 0, cell);
    view.scan.rungRow = rungRow;
    view.scan.row = cursorRow;
    return index;
}

}  // namespace

uint16_t ladInsertSegmentStart(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                               SessionRecord& session) {
    plat::noteCall("ladInsertSegmentStart");
    const int row = std::clamp<int>(view.scan.row, 0, kLastRow);
    const uint16_t kind = rowCell(tables, row, 0);
    if (kind == kEnd && row >= kLastSegmentRow) {
        showMessage(kMsgLine, msg::kLadNoRoomForSegmentStart);
        return 0;
    }
    if (kind != kEnd && kind != kRungHead && !emptyRow(tables, row)) {
        showMessage(kMsgStandingPrompt, msg::kLadNoInsertionHere);
        return 0;
    }
    // A segment behind a BE would never run.
    if (blockEndInFront(block, rungIndexAt(block, tables, view, row))) {
        showMessage(kMsgStandingPrompt, msg::kLadNoInsertionHere);
        return 0;
    }
    if (kind == kEnd) rowsMoveEndMark(tables, row, row + 2);

    int16_t open = 0;
    if (kind == kRungHead)
        open = 2;
    else if (emptyRow(tables, row) && !emptyRow(tables, row + 1))
        open = 1;
    if (open != 0 && ladInsertRows(block, tables, static_cast<int16_t>(row), open) == 0) return 0;
    ladRedraw(window, block, tables, view, static_cast<int16_t>(row), ladrender::kToWindowEnd,
              ladrender::kPlainColours);
    endMarkBelow(tables, row, row + 2);
    putRowCell(tables, row, 0, kRungHead);
    view.scan.rungRow = static_cast<int16_t>(row);
    view.scan.row = static_cast<int16_t>(row);

    const int index = ladNewRungIndex(block, tables, view);
    if (ladInsertStatement(block, tables, static_cast<int16_t>(index)) == 0) return 0;
    block.currentStatement = static_cast<int16_t>(index);
    block.image[index] = Statement{kSegmentStatementCode, 0};
    if (runSegmentLabelOperation(0, block, session, static_cast<int16_t>(index)) == 0) {
        // No number left for it: the statement and the rows go again.
        ladDeleteStatements(block, tables, static_cast<int16_t>(index), 1);
        putRowCell(tables, row, 0, 0);
        if (open != 0) ladDeleteRows(block, tables, static_cast<int16_t>(row), open);
        ladRedraw(window, block, tables, view, static_cast<int16_t>(std::max(row - 2, 0)),
                  ladrender::kToWindowEnd, ladrender::kPlainColours);
        ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
        return 0;
    }
    if (index == rowsStatementCount(block) - 1) ladInsertStatement(block, tables, static_cast<int16_t>(index + 1));
    block.workStatement = static_cast<int16_t>(index);
    const int segmentRow = row + 1;
    putRowCell(tables, segmentRow, 0, kSegment);
    putRowCell(tables, segmentRow, 1, kSegment);
    if (segmentRow < kRows) tables.lineTable[segmentRow][kFirstLinkWord] = static_cast<uint16_t>(index);
    tables.statementMap[index][0] = 0;
    tables.statementMap[index][1] = static_cast<uint16_t>(segmentRow);
    ladRedraw(window, block, tables, view, static_cast<int16_t>(std::max(row - 2, 0)), ladrender::kToWindowEnd,
              ladrender::kPlainColours);
    ladCursorToStatement(window, block, tables, view);
    return 1;
}

uint16_t ladDeleteSegment(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                          SessionRecord& session) {
    plat::noteCall("ladDeleteSegment");
    const int count = rowsStatementCount(block);
    const int first = std::max<int>(block.workStatement, rowsCodeStart(block));
    if (first >= count) return 1;
    auto segmentAt = [&](int s) { return rgetlsym(block, static_cast<int16_t>(s)) == iclass::kSegmentOrLabel; };
    int last = first;
    while (last + 1 < count && !segmentAt(last + 1)) ++last;

    // Its rows: from the rung head over its first statement to the first
    // row below its last statement that is empty, a rung head or the end.
    // Statements the grid does not show (empty ones at the end) have no
    // row of their own.
    int16_t firstColumn = 0;
    int16_t firstRow = 0;
    ladStatementCell(block, tables, first, firstColumn, firstRow);
    const int top = rungHeadAbove(tables, firstRow);
    int lowest = top;
    for (int s = first; s <= last; ++s)
        if (tables.statementMap[s][1] < kRows) lowest = std::max<int>(lowest, tables.statementMap[s][1]);
    const int end = endRow(tables);
    int bottom = lowest + 1;
    while (bottom < end && !emptyRow(tables, bottom) && rowCell(tables, bottom, 0) != kRungHead) ++bottom;
    bottom = std::clamp(bottom, top, std::max(end, top));

    if (!segmentAt(first)) {
        if (ladDeleteStatements(block, tables, static_cast<int16_t>(first), static_cast<int16_t>(last - first + 1)) == 0)
            return 1;
    } else {
        if (last > first &&
            ladDeleteStatements(block, tables, static_cast<int16_t>(first + 1), static_cast<int16_t>(last - first)) == 0)
            return 1;
        if (runSegmentLabelOperation(1, block, session, static_cast<int16_t>(first)) == 0) return 1;
        ladDeleteStatements(block, tables, static_cast<int16_t>(first), 1);
    }
    if (bottom > top) std::memset(tables.lineTable[top], 0, static_cast<std::size_t>(bottom - top) * kRowsBytes);
    ladDeleteElement(window, block, tables, view);
    const int left = rowsStatementCount(block);
    block.currentStatement = static_cast<int16_t>(std::clamp(first, 0, std::max(left - 1, 0)));
    ladRedraw(window, block, tables, view, 0, ladrender::kWholeWindow, ladrender::kPlainColours);
    ladCursorToStatement(window, block, tables, view);
    return 1;
}

// ---------------------------------------------------------------------------
// Shifting a rung line right (F6): the elements from the cursor move one
// column pair to the right into the first wire slot behind them, the lines
// that branch off behind the cursor with them.  Every walk reads the grid
// through the bounds-checked accessor and gives up at the grid's edges.
// ---------------------------------------------------------------------------

namespace {

constexpr int kShiftLastColumn = 13;  // the cursor must stand left of it

// Moves the element of (row, column - 2) to (row, column): its old place
// becomes a wire slot, its link and map column follow it.
void shiftElement(BlockContext& block, EditorTables& tables, int row, int column) {
    putRowCell(tables, row, column, rowCell(tables, row, column - 2));
    putRowCell(tables, row, column - 2, kWire);
    const uint16_t link = columnLink(tables, row - 2, column - 2);
    if (link == 0 || row < 2) return;
    tables.lineTable[row - 2][kFirstLinkWord + (column - 2) / 2] = 0;
    tables.lineTable[row - 2][kFirstLinkWord + column / 2] = link;
    if (link < rowsStatementCount(block)) tables.statementMap[link][0] = static_cast<uint16_t>(tables.statementMap[link][0] + 2);
}

}  // namespace

void ladShiftRight(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    plat::noteCall("ladShiftRight");
    LadderScanState& s = view.scan;
    if (s.column >= kShiftLastColumn || rowCell(tables, s.row, 0) != kJunction) {
        showMessage(kMsgStandingPrompt, msg::kLadNothingToShift);
        return;
    }
    if (s.column == 0) {
        s.column = 1;
        ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
        if (s.column >= kShiftLastColumn || rowCell(tables, s.row, 0) != kJunction) {
            showMessage(kMsgStandingPrompt, msg::kLadNothingToShift);
            return;
        }
    }
    const int cursorRow = s.row;
    const int cursorColumn = s.column;
    auto cell = [&](int r, int c) { return rowCell(tables, r, c); };
    auto rungLine = [&](int r) { return cell(r, 0) == kJunction; };
    int top = cursorRow - 1;
    while (top > 0 && rungLine(top)) --top;
    int bottom = cursorRow + 1;
    while (bottom < kLastRow && rungLine(bottom)) ++bottom;

    int remembered[kCells];
    int lowest[kCells] = {};
    std::fill(std::begin(remembered), std::end(remembered), -1);
    int wireColumn = 0;
    int wireRow = kRows;

    // The walk to the first wire slot, along the line and down the lines
    // that branch off it.
    bool found = false;
    int r = cursorRow;
    for (int c = cursorColumn; c < kLastElementCell && !found; ++c) {
        const uint16_t code = cell(r, c);
        if (code == kJunction) {
            if (remembered[c] < 0 && cell(r + 1, c) == kJunction) {
                while (cell(r + 1, c) == kJunction && r + 1 < bottom) ++r;
            } else if (remembered[c] >= 0) {
                r = remembered[c];
                remembered[c] = -1;
            }
            while (cell(r - 1, c) == kJunction && r - 1 > top && cell(r, c + 1) == 0) --r;
            if (cell(r - 1, c) == kJunction) remembered[c] = r - 1;
            lowest[c] = std::max(lowest[c], r);
        } else if (code == kWire) {
            wireColumn = std::max(wireColumn, c);
            wireRow = std::min(wireRow, r);
            int k = 0;
            while (k < kLastElementCell + 1 && k < kCells && remembered[k] < 0) ++k;
            if (k <= kLastElementCell && k < kCells) {
                r = remembered[k];
                if (k > 0) lowest[k - 1] = std::max(lowest[k - 1], r);
                c = k - 1;
            } else {
                found = true;
            }
        } else {
            lowest[c] = std::max(lowest[c], r);
        }
    }
    if (!found) {
        showMessage(kMsgStandingPrompt, msg::kLadNothingToShift);
        return;
    }

    lowest[wireColumn] = wireRow;
    int e = wireColumn;
    for (int c = cursorColumn; c < wireColumn; ++c)
        if (cell(cursorRow - 1, c) != 0 || cell(cursorRow + 1, c) != 0) {
            e = c;
            break;
        }
    if (wireColumn % 2 != 0 && wireColumn + 1 < kCells) {
        ++wireColumn;
        lowest[wireColumn] = lowest[wireColumn - 1];
    }

    // The lines behind the cursor, column by column from the wire slot.
    for (int c = wireColumn; c >= e + 2 && c >= 2; --c) {
        for (int row = wireRow; row <= lowest[c] && row < kRows; ++row) {
            if (cell(row, c) == kJunction) {
                for (int q = row; q < kRows && cell(q, c - 2) == kJunction; ++q) {
                    if (cell(q, c - 3) == 0 || cell(q, c - 1) != 0) {
                        putRowCell(tables, q, c, kJunction);
                        if (cell(q, c - 1) == 0) putRowCell(tables, q, c - 2, 0);
                    } else {
                        putRowCell(tables, q, c - 1, kWire);
                        putRowCell(tables, q, c, kJunction);
                    }
                    if (cell(q, c - 1) == kWire && cell(q, c - 3) == 0) {
                        putRowCell(tables, q, c - 2, 0);
                        putRowCell(tables, q, c - 1, 0);
                    }
                }
                continue;
            }
            lowest[c] = std::max(lowest[c], lowest[c - 2]);
            if (cell(row, c) == kWire && cell(row, c - 2) != 0)
                shiftElement(block, tables, row, c);
            else if (cell(row, c) == kWire)
                putRowCell(tables, row, c, 0);
        }
    }
    // The cursor's own line up to the first branch.
    for (int c = e + 1; c >= cursorColumn + 2; --c)
        if (cell(cursorRow, c - 2) != kJunction) shiftElement(block, tables, cursorRow, c);

    s.column = static_cast<int16_t>(cursorColumn + 2);
    ladRedraw(window, block, tables, view, 0, ladrender::kWholeWindow, ladrender::kPlainColours);
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
}
