// The ladder editor changes the block's statement list and the grid that
// shows it at once.  Between two scans these primitives keep both in step:
// every statement link of the grid names the statement it named before,
// every statement map entry names the cell of its statement.  They insert
// and delete statements (renumbering the links behind them), insert and
// remove grid rows (moving the map entries with the rows), translate an
// element code into an instruction class, find where a new rung's
// statements go and which statements neighbour an element, turn a rung's
// first statement into its series form, check the bracket depth, and keep
// the one undo set that an insertion takes before it changes anything.
#include <algorithm>
#include <cstring>

#include "lad/grid.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "lang/classes.h"
#include "lang/codec.h"
#include "shell/blockimage.h"
#include "shell/records.h"
#include "ui/runstate.h"
#include "ui/ui.h"

using namespace ladgrid;

namespace {

constexpr int kTextBytes = 16;
constexpr int kFieldBytes = 5;
constexpr int kKindBytes = 4;
constexpr int kMapBytes = 2 * sizeof(uint16_t);
constexpr int kRowBytes = kLineTableWords * sizeof(uint16_t);

constexpr uint16_t kAndBracketCode = 0x1200;   // U(
constexpr uint16_t kBracketCloseCode = 0x4C00; // )
constexpr uint16_t kAndOpcode = 0x1000;        // U, with the operand bits of L or LN
constexpr uint16_t kOperandBits = 0x03FF;


// Bracket depth allowed by the program kind.
constexpr int kFailSafeDepth = 3;
constexpr int kStandardDepth = 8;

bool compareClass(int16_t cls) { return cls >= iclass::kFirstCompare && cls <= iclass::kLastCompare; }

void internalError() { showMessage(kMsgLine, msg::kLadInternalError); }

int countOf(const BlockContext& block) { return std::clamp<int>(block.statementCount, 0, kMaxStatements); }

// Moves the per-statement entries [from, from + n) to `to` in the five
// arrays, the statement map among them.
void moveEntries(BlockContext& block, EditorTables& tables, int to, int from, int n) {
    if (n <= 0) return;
    const auto count = static_cast<std::size_t>(n);
    std::memmove(block.image + to, block.image + from, count * sizeof(Statement));
    std::memmove(block.statementTexts[to], block.statementTexts[from], count * kTextBytes);
    std::memmove(block.statementKinds[to], block.statementKinds[from], count * kKindBytes);
    std::memmove(block.statementFields[to], block.statementFields[from], count * kFieldBytes);
    std::memmove(tables.statementMap[to], tables.statementMap[from], count * kMapBytes);
}

void clearEntries(BlockContext& block, EditorTables& tables, int at, int n) {
    if (n <= 0) return;
    const auto count = static_cast<std::size_t>(n);
    std::fill(block.image + at, block.image + at + n, Statement{});
    std::memset(block.statementTexts[at], 0, count * kTextBytes);
    std::memset(block.statementKinds[at], 0, count * kKindBytes);
    std::memset(block.statementFields[at], 0, count * kFieldBytes);
    std::memset(tables.statementMap[at], 0, count * kMapBytes);
}

// A statement map entry that names a row of the grid (not the scan's mark
// for a statement it never reached).
bool mapRowSet(const EditorTables& tables, int s) { return tables.statementMap[s][1] < kRows; }

void setMapToCursor(EditorTables& tables, const LadderView& view, int s) {
    tables.statementMap[s][0] = static_cast<uint16_t>(view.scan.column);
    tables.statementMap[s][1] = static_cast<uint16_t>(view.scan.row);
}

// An empty statement at index turned into `code`, its map entry (column,
// row): false when the insertion was refused.
bool insertCode(BlockContext& block, EditorTables& tables, int index, uint16_t code, uint16_t column, uint16_t row) {
    if (ladInsertStatement(block, tables, static_cast<int16_t>(index)) == 0) return false;
    block.image[index].code = code;
    tables.statementMap[index][0] = column;
    tables.statementMap[index][1] = row;
    return true;
}

}  // namespace

uint16_t ladInsertStatement(BlockContext& block, EditorTables& tables, int16_t index) {
    const int count = countOf(block);
    if (index < 0 || index > count) {
        internalError();
        return 0;
    }
    if (index < kMaxStatements && block.statementKinds[index][0] != 0) {
        showMessage(kMsgLine, msg::kLadInsertionRefused);
        return 0;
    }
    if (count >= kMaxStatements) {
        showMessage(kMsgStandingPrompt, msg::kLadBlockFull);
        return 0;
    }
    // Every link to the statement at index or behind it follows it.
    for (int r = 0; r < kRows; ++r)
        for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w) {
            uint16_t& link = tables.lineTable[r][w];
            if (link != 0 && static_cast<int16_t>(link) >= index) ++link;
        }
    moveEntries(block, tables, index + 1, index, count - index);
    block.statementCount = static_cast<int16_t>(count + 1);
    // A new statement owes nothing to the one that stood here: no kind, no
    // stamp or approval word of a call, no name, no text.
    clearEntries(block, tables, index, 1);
    block.image[index] = Statement{kEmptyStatementCode, 0};
    return 1;
}

bool ladStatementDeletable(const BlockContext& block, int index) {
    return index >= blockCodeStart(block) && index < countOf(block) && index < kMaxStatements &&
           block.statementKinds[index][0] == 0;
}

uint16_t ladDeleteStatements(BlockContext& block, EditorTables& tables, int16_t index, int16_t n) {
    const int count = countOf(block);
    if (index < 0 || n < 0 || index + n > count) {
        internalError();
        return 0;
    }
    if (index < blockCodeStart(block) || (index < count && !ladStatementDeletable(block, index))) {
        showMessage(kMsgLine, msg::kLadDeletionRefused);
        return 0;
    }
    const int end = endRow(tables);
    const int rows = end < 0 ? kRows : end;
    for (int r = 0; r < rows; ++r)
        for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w) {
            uint16_t& link = tables.lineTable[r][w];
            if (static_cast<int16_t>(link) > index) link = static_cast<uint16_t>(link - n);
        }
    moveEntries(block, tables, index, index + n, count - index - n);
    block.statementCount = static_cast<int16_t>(count - n);
    clearEntries(block, tables, count - n, n);
    return 1;
}

uint16_t ladInsertRows(BlockContext& block, EditorTables& tables, int16_t row, int16_t n) {
    const int end = endRow(tables);
    if (end < 0 || row < 0 || n < 0) {
        internalError();
        return 0;
    }
    if (row < end) {
        if (end + n >= kRows) {
            showMessage(kMsgLine, msg::kLadGridFull);
            return 0;
        }
        std::memmove(tables.lineTable[row + n], tables.lineTable[row], static_cast<std::size_t>(end - row + 1) * kRowBytes);
        std::memset(tables.lineTable[row], 0, static_cast<std::size_t>(n) * kRowBytes);
        // The row itself moves: its entries (a box text, a jump) go with it.
        const int count = countOf(block);
        for (int s = std::max<int>(blockCodeStart(block), 0); s < count; ++s)
            if (mapRowSet(tables, s) && tables.statementMap[s][1] >= row)
                tables.statementMap[s][1] = static_cast<uint16_t>(tables.statementMap[s][1] + n);
    } else {
        if (row + n >= kRows) {
            showMessage(kMsgLine, msg::kLadGridFull);
            return 0;
        }
        tables.lineTable[end][0] = 0;
        tables.lineTable[row + n][0] = kEnd;
    }
    return 1;
}

uint16_t ladDeleteRows(BlockContext& block, EditorTables& tables, int16_t firstRow, int16_t count) {
    const int end = endRow(tables);
    if (end < 0) {
        internalError();
        return 0;
    }
    if (firstRow < 0 || count <= 0 || firstRow >= end) return 0;
    // The end mark itself stays: at most the rows up to it go.
    const int n = std::min<int>(count, end - firstRow);
    std::memmove(tables.lineTable[firstRow], tables.lineTable[firstRow + n],
                 static_cast<std::size_t>(end - firstRow - n + 1) * kRowBytes);
    std::memset(tables.lineTable[end - n + 1], 0, static_cast<std::size_t>(n) * kRowBytes);
    const int statements = countOf(block);
    for (int s = std::max<int>(blockCodeStart(block), 0); s < statements; ++s) {
        if (!mapRowSet(tables, s)) continue;
        const int r = tables.statementMap[s][1];
        // An entry in a removed row is left on the first row behind them,
        // never above the removed rows.
        if (r > firstRow) tables.statementMap[s][1] = static_cast<uint16_t>(std::max(r - n, int{firstRow}));
    }
    return 1;
}

uint16_t ladElementToInstruction(BlockContext& block, EditorTables& tables, LadderView& view, int16_t& index,
                                 int16_t firstForm, uint16_t& wrap) {
    if (index < 0 || index >= kMaxStatements) {
        internalError();
        return 0;
    }
    setMapToCursor(tables, view, index);
    const uint16_t code = view.pendingElement;
    int16_t cls = 0;
    switch (code) {
        case kContactOpen: cls = firstForm != 0 ? 1 : 4; break;
        case kContactClosed: cls = firstForm != 0 ? 3 : 5; break;
        case kCompareGreater: cls = 40; break;
        case kCompareGreaterEqual: cls = 41; break;
        case kCompareEqual: cls = 42; break;
        case kCompareLessEqual: cls = 44; break;
        case kCompareLess: cls = 43; break;
        case kCompareNotEqual: cls = 45; break;
        case kCoil: cls = 10; break;
        case kCoilNegated: cls = 21; break;
        case kCoilSet: cls = 12; break;
        case kCoilReset: case 169: cls = 20; break;
        case 164: case 165: case 166: case 167: case 168: cls = static_cast<int16_t>(13 + (code - 164)); break;
        case 170: cls = 18; break;
        case 171: cls = 19; break;
        case kCallConditionalElement: cls = 73; break;
        case kJumpConditional: cls = 81; break;
        case 174: cls = 75; break;
        case 175: cls = 76; break;
        case 186: cls = 63; break;
        case 187: cls = 64; break;
        default:
            wrap = 0;
            return 0;
    }
    view.pendingClass = static_cast<uint16_t>(cls);
    if (!compareClass(cls)) {
        wrap = 0;
        return 1;
    }
    if (wrap == 0) return 1;
    // The compare goes inside "U(" ... ")".
    const auto column = static_cast<uint16_t>(view.scan.column);
    const auto row = static_cast<uint16_t>(view.scan.row);
    if (!insertCode(block, tables, index, kAndBracketCode, column, row)) return 0;
    ++index;
    if (!insertCode(block, tables, index + 1, kBracketCloseCode, column, row)) return 0;
    int16_t lowest = 0;
    int16_t highest = 0;
    return ladCheckBracketDepth(block, lowest, highest);
}

uint16_t ladCheckBracketDepth(const BlockContext& block, int16_t& lowest, int16_t& highest) {
    int depth = 0;
    int low = 0;
    int high = 0;
    const int count = countOf(block);
    for (int s = std::max<int>(blockCodeStart(block), 0); s < count; ++s) {
        const int16_t cls = rgetlsym(block, static_cast<int16_t>(s));
        if (cls == iclass::kLoadBracket || cls == iclass::kAndBracket || cls == iclass::kOrBracket)
            ++depth;
        else if (cls == iclass::kBracketClose)
            --depth;
        low = std::min(low, depth);
        high = std::max(high, depth);
    }
    lowest = static_cast<int16_t>(low);
    highest = static_cast<int16_t>(high);
    const int limit = g_programKind == 2 ? kFailSafeDepth : g_programKind == 3 ? kStandardDepth : -1;
    return limit >= 0 && low >= 0 && high <= limit ? 1 : 0;
}

int16_t ladNewRungIndex(BlockContext& block, EditorTables& tables, LadderView& view) {
    const int start = std::max<int>(blockCodeStart(block), 0);
    const int count = countOf(block);
    auto word = [&tables](int r, int w) { return gridWord(tables, r, w); };
    if (word(view.scan.rungRow, 0) == kEnd) {
        // Behind all code, before the empty statements at the end.
        int s = count - 1;
        while (s >= start && rgetlsym(block, static_cast<int16_t>(s)) == iclass::kEmptyStatement) --s;
        return static_cast<int16_t>(std::max(s + 1, start));
    }
    int head = std::clamp<int>(view.scan.row, 0, kLastRow);
    while (head > 0 && word(head, 0) != kRungHead) --head;
    // Rung by rung upwards: behind the highest statement of the nearest
    // rung above that has one.
    while (head > 0) {
        int previous = head - 1;
        while (previous > 0 && word(previous, 0) != kRungHead) --previous;
        uint16_t highest = 0;
        for (int r = previous; r < head; ++r)
            for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w) highest = std::max(highest, word(r, w));
        if (highest != 0) return static_cast<int16_t>(std::clamp<int>(highest + 1, start, std::max(count, start)));
        head = previous;
    }
    return static_cast<int16_t>(start);
}

uint16_t ladFindLeftElement(EditorTables& tables, LadderView& view, uint16_t& link, uint16_t& viaBranch,
                            int16_t lowestColumn) {
    auto cell = [&tables](int r, int c) { return gridWord(tables, r, c); };
    int r = view.scan.row;
    viaBranch = 0;
    for (int c = view.scan.column - 1; c >= lowestColumn && c >= 0; --c) {
        const uint16_t code = cell(r, c);
        if ((code >= kContactOpen && code <= kCompareNotEqual) || (code == kWire && columnLink(tables, r - 2, c) != 0)) {
            link = columnLink(tables, r - 2, c);
            return 1;
        }
        if (code == kJunction && cell(r + 1, c) == kJunction) {
            // A branch joins here from below: its last element is the
            // statement in front.
            if (c == 0) return 0;
            viaBranch = 1;
            while (r < kLastRow && cell(r + 1, c) == kJunction) ++r;
            while (r > 0 && cell(r, c - 1) == 0) --r;
        }
    }
    return 0;
}

uint16_t ladFindRightElement(EditorTables& tables, int16_t column, int16_t row, uint16_t& link,
                             int16_t highestColumn) {
    auto cell = [&tables](int r, int c) { return gridWord(tables, r, c); };
    for (int c = column + 1; c <= highestColumn && c <= kLastCell; ++c) {
        const uint16_t code = cell(row, c);
        if (code == kJunction && cell(row - 1, c) == kJunction) return 0;
        if ((code >= kContactOpen && code <= 175) || (code == kWire && columnLink(tables, row - 2, c) != 0)) {
            link = columnLink(tables, row - 2, c);
            return 1;
        }
    }
    return 0;
}

uint16_t ladMakeSeriesStart(BlockContext& block, EditorTables& tables, LadderView& view, int16_t index,
                            uint16_t& wrapped, int16_t allowWrap) {
    wrapped = 0;
    if (index < 0 || index >= countOf(block)) {
        internalError();
        return 0;
    }
    const int16_t cls = rgetlsym(block, index);
    Statement& statement = block.image[index];
    if (cls == iclass::kLoad || cls == iclass::kLoadNot) {
        statement.code = static_cast<uint16_t>(kAndOpcode | (statement.code & kOperandBits));
        return 1;
    }
    if (cls == iclass::kLoadBracket) {
        statement.code = kAndBracketCode;
        return 1;
    }
    const int16_t rungStart = ladNewRungIndex(block, tables, view);
    if (cls == iclass::kLoadEdge || cls == iclass::kLoadNotEdge || compareClass(cls)) {
        if (index != rungStart + 1) return 2;
        if (allowWrap == 0) return 1;
        wrapped = 1;
        const uint16_t column = tables.statementMap[index][0];
        const uint16_t row = tables.statementMap[index][1];
        if (!insertCode(block, tables, index, kAndBracketCode, column, row)) return 0;
        if (!insertCode(block, tables, index + 2, kBracketCloseCode, column, row)) return 0;
        return 1;
    }
    return index == rungStart ? 1 : 2;
}

void ladSaveUndo(BlockContext& block, EditorTables& tables, LadderView& view) {
    if (view.undoStatements == nullptr || view.undoTexts == nullptr || view.undoKinds == nullptr ||
        view.undoFields == nullptr || view.undoGrid == nullptr || view.undoMap == nullptr)
        return;
    std::memcpy(view.undoStatements, block.image, kMaxStatements * sizeof(Statement));
    std::memcpy(view.undoTexts, block.statementTexts, kMaxStatements * kTextBytes);
    std::memcpy(view.undoKinds, block.statementKinds, kMaxStatements * kKindBytes);
    std::memcpy(view.undoFields, block.statementFields, kMaxStatements * kFieldBytes);
    std::memcpy(view.undoGrid, tables.lineTable, kRows * kRowBytes);
    std::memcpy(view.undoMap, tables.statementMap, kMaxStatements * kMapBytes);
    view.undoCount = static_cast<uint16_t>(countOf(block));
}

void ladRestoreUndo(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    if (view.undoStatements == nullptr || view.undoTexts == nullptr || view.undoKinds == nullptr ||
        view.undoFields == nullptr || view.undoGrid == nullptr || view.undoMap == nullptr)
        return;
    std::memcpy(block.image, view.undoStatements, kMaxStatements * sizeof(Statement));
    std::memcpy(block.statementTexts, view.undoTexts, kMaxStatements * kTextBytes);
    std::memcpy(block.statementKinds, view.undoKinds, kMaxStatements * kKindBytes);
    std::memcpy(block.statementFields, view.undoFields, kMaxStatements * kFieldBytes);
    std::memcpy(tables.lineTable, view.undoGrid, kRows * kRowBytes);
    std::memcpy(tables.statementMap, view.undoMap, kMaxStatements * kMapBytes);
    block.statementCount = static_cast<int16_t>(std::min<int>(view.undoCount, kMaxStatements));
    if (block.currentStatement >= block.statementCount)
        block.currentStatement = static_cast<int16_t>(std::max(block.statementCount - 1, 0));
    ladRedraw(window, block, tables, view, 0, ladrender::kWholeWindow, ladrender::kPlainColours);
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
}
