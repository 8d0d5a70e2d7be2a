// Reshaping the ladder grid: opening empty rows in a rung (F5) and a
// blank row in a box (key I).  The rows below the opening move down with
// their statement map entries; the statements themselves are untouched
// until an element is placed into the new space.
#include <algorithm>
#include <cstring>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "lang/classes.h"
#include "lang/lang.h"
#include "platform/calltrace.h"
#include "shell/blockimage.h"
#include "shell/records.h"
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

// The row of the nearest rung head at or above `row` (row 0 for none).
int rungHeadAbove(const EditorTables& tables, int row) {
    int r = row;
    while (r > 0 && rowCell(tables, r, 0) != kRungHead) --r;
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
