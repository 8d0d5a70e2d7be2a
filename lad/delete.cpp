// Del in the ladder editor: what lies under the cursor is classified and
// removed, the statements through the statement operations and the grid
// patched in place.  Every deletion tests the statements it is about to
// remove before it touches the grid: a refusal (a parameter line, a call
// header, the block's head) shows its message and leaves statements, grid
// and map as they were.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "lang/classes.h"
#include "lang/editortables.h"
#include "lang/lang.h"
#include "platform/calltrace.h"
#include "shell/blockimage.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "shell/shell.h"
#include "ui/ui.h"

using namespace ladgrid;

namespace {

constexpr uint8_t kDelHeaderKind = 3;  // kind byte 0 of a call-parameter header

uint16_t delCell(const EditorTables& tables, int row, int column) { return gridWord(tables, row, column); }
void delPut(EditorTables& tables, int row, int column, uint16_t value) { setGridWord(tables, row, column, value); }
int delCount(const BlockContext& block) { return std::clamp<int>(block.statementCount, 0, kMaxStatements); }

// The row after the last row of the grid that may be looked at: the end
// mark, or the grid's size without one.
int delEnd(const EditorTables& tables) {
    const int end = endRow(tables);
    return end < 0 ? kRows : end;
}

// Whether statements first .. first + n - 1 may go: inside the block, not
// in front of the code, and none of them a parameter line or call header
// on its own.  Shows 901 or 223 when not.
bool delMayRemove(const BlockContext& block, int first, int n) {
    if (first < 0 || n < 0 || first + n > delCount(block)) {
        showMessage(kMsgLine, msg::kLadInternalError);
        return false;
    }
    if (n == 0) return true;
    if (!ladStatementDeletable(block, first)) {
        showMessage(kMsgLine, msg::kLadDeletionRefused);
        return false;
    }
    return true;
}

// The same for single statements anywhere in the block.
bool delMayRemoveEach(const BlockContext& block, const std::vector<int>& statements) {
    return std::all_of(statements.begin(), statements.end(), [&](int s) { return delMayRemove(block, s, 1); });
}

// Clears every link of the grid that names one of statements lo .. hi.
void delClearLinks(EditorTables& tables, int lo, int hi) {
    const int end = delEnd(tables);
    for (int r = 0; r < end; ++r)
        for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w) {
            const uint16_t link = tables.lineTable[r][w];
            if (link != 0 && link >= lo && link <= hi) tables.lineTable[r][w] = 0;
        }
}

// Removes statements already tested with delMayRemove(Each), each once,
// from the highest down so that the indices still to come stay valid.
void delRemoveEach(BlockContext& block, EditorTables& tables, std::vector<int> statements) {
    std::sort(statements.begin(), statements.end());
    statements.erase(std::unique(statements.begin(), statements.end()), statements.end());
    for (auto it = statements.rbegin(); it != statements.rend(); ++it) {
        delClearLinks(tables, *it, *it);
        ladDeleteStatements(block, tables, static_cast<int16_t>(*it), 1);
    }
}

void delRemoveRange(BlockContext& block, EditorTables& tables, int first, int n) {
    if (n <= 0) return;
    delClearLinks(tables, first, first + n - 1);
    ladDeleteStatements(block, tables, static_cast<int16_t>(first), static_cast<int16_t>(n));
}

// The statements are gone: the current statement stays inside the block.
void delKeepCurrent(BlockContext& block) {
    const int count = delCount(block);
    if (block.currentStatement >= count) block.currentStatement = static_cast<int16_t>(std::max(count - 1, 0));
}

void delFinish(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view, bool statementsGone) {
    delKeepCurrent(block);
    if (statementsGone) updateOperandLists(block, tables, view);
    ladRedraw(window, block, tables, view, 0, ladrender::kWholeWindow, ladrender::kPlainColours);
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
}

// The grid built again from the statements, where a patch cannot follow
// what the statements became.
void delRebuild(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view, int keep) {
    const int count = delCount(block);
    const int16_t cursorRow = view.scan.row;
    block.currentStatement = static_cast<int16_t>(std::clamp(keep, 0, std::max(count - 1, 0)));
    const int16_t current = block.currentStatement;
    kscan(block, tables, view);
    block.currentStatement = current;
    updateOperandLists(block, tables, view);
    ladRedraw(window, block, tables, view, 0, ladrender::kWholeWindow, ladrender::kPlainColours);
    view.scan.row = std::min<int16_t>(cursorRow, static_cast<int16_t>(std::max(delEnd(tables), 0)));
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
}

// The row after the rung that begins at head row h: the next rung head or
// the end mark below h + 1.
int delRungEnd(const EditorTables& tables, int h) {
    int e = h + 2;
    while (e < kLastRow && delCell(tables, e, 0) != kRungHead && delCell(tables, e, 0) != kEnd) ++e;
    return e;
}

// Cells 1 to 13 of the row are all line or wire, with no line going down
// from any of them: a first line without logic.
bool delWireOnly(const EditorTables& tables, int row) {
    for (int c = 1; c <= 13; ++c) {
        const uint16_t code = delCell(tables, row, c);
        if (code != kJunction && code != kWire) return false;
        if (delCell(tables, row + 1, c) == kJunction) return false;
    }
    return true;
}

// Row r holds the only output of the rung of head h, and the rung feeds
// no box, call or enable wire besides it.
bool delOnlyOutput(const EditorTables& tables, int h, int r) {
    const int e = delRungEnd(tables, h);
    for (int q = h + 1; q < e; ++q) {
        const uint16_t rail = delCell(tables, q, 0);
        if (rail != 0 && rail != kJunction) return false;
        if (q != r && delCell(tables, q, 15) != 0) return false;
        for (int c = 12; c <= 14; ++c)
            if (delCell(tables, q, c) == kEnableWire) return false;
    }
    return true;
}

// The output in row r closes the block's logic: only the block end or
// nothing follows it, so the rung stays open to be completed.
bool delLastLogic(BlockContext& block, const EditorTables& tables, int r) {
    const int next = gridWord(tables, r - 2, kOutputLinkWord) + 1;
    return next >= delCount(block) || rgetlsym(block, static_cast<int16_t>(next)) == iclass::kBlockEnd;
}

// Marks the block modified when the deletion ends, unless it was refused
// for what it would have left: a refusal leaves the block as it was, so
// leaving the editor then asks nothing.
class ModifiedMark {
public:
    ModifiedMark() = default;
    ModifiedMark(const ModifiedMark&) = delete;
    ModifiedMark& operator=(const ModifiedMark&) = delete;
    ~ModifiedMark() {
        if (armed_) markBlockModified();
    }
    // Refused, or handed to a deletion that marks the block itself.
    void drop() { armed_ = false; }

private:
    bool armed_ = true;
};

bool delRowEmpty(const EditorTables& tables, int row, int from, int to) {
    for (int c = from; c <= to; ++c)
        if (delCell(tables, row, c) != 0) return false;
    return true;
}

}  // namespace

int16_t ladClassifyDeletion(EditorTables& tables, LadderView& view) {
    LadderScanState& s = view.scan;
    const int r = s.row;
    switch (delCell(tables, r, 0)) {
        case 0:
            return 1;
        case kBoxSide:
            return 2;
        case kCallRow:
            return 3;
        case kJump:
            return 9;
        case kJunction:
            break;
        default:
            return 0;
    }
    const int h = s.rungRow;
    if (s.column == 0 && (delCell(tables, r - 1, 0) == kRungHead || delCell(tables, r - 2, 0) == kRungHead ||
                          delCell(tables, r - 3, 0) == kRungHead))
        return 4;
    if (s.column == 14 || s.column == 15) return 5;
    if (r == h + 3 && delWireOnly(tables, r)) return 4;
    // A junction in a horizontal line stands for the wire beside it.
    if (s.column > 0 && delCell(tables, r, s.column) == kJunction && delCell(tables, r - 1, s.column) == 0 &&
        delCell(tables, r + 1, s.column) == 0) {
        if (delCell(tables, r, s.column + 1) == kWire)
            ++s.column;
        else if (delCell(tables, r, s.column - 1) == kWire)
            --s.column;
    }
    const uint16_t code = delCell(tables, r, s.column);
    if (code == 0 || code == kJunction) return 6;
    if (code == kWire) return 7;
    return 8;
}

void ladDeleteElement(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    plat::noteCall("ladDeleteElement");
    const int16_t deletion = ladClassifyDeletion(tables, view);
    // A call box, a line, a wire column and a contact can be refused for
    // what their deletion would leave: they mark the block themselves
    // unless they refuse.  Every other Del marks it, whatever it does.
    if (deletion != 3 && deletion != 6 && deletion != 7 && deletion != 8) markBlockModified();
    switch (deletion) {
        case 0:
            return;
        case 1:
            ladDeleteEmptyRows(window, block, tables, view);
            return;
        case 2:
            ladDeleteBoxRow(window, block, tables, view);
            return;
        case 3:
            ladDeleteCallBox(window, block, tables, view);
            return;
        case 4:
            ladDeleteRung(window, block, tables, view);
            return;
        case 5:
            ladDeleteOutput(window, block, tables, view);
            return;
        case 6:
            ladDeleteLine(window, block, tables, view);
            return;
        case 7:
            ladDeleteWireColumn(window, block, tables, view);
            return;
        case 8:
            ladDeleteContact(window, block, tables, view);
            return;
        case 9:
            ladDeleteJumpRung(window, block, tables, view);
            return;
        default:
            showMessage(kMsgLine, msg::kLadInternalError);
            return;
    }
}

void ladDeleteEmptyRows(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    plat::noteCall("ladDeleteEmptyRows");
    const int r = view.scan.row;
    int top = r;
    while (top > 0 && delCell(tables, top - 1, 0) == 0) --top;
    int bottom = r;
    while (bottom < kRows && delCell(tables, bottom, 0) == 0) ++bottom;
    // A line in the output column passes: one row stays at each end.
    if (delCell(tables, r, 14) != 0) {
        ++top;
        --bottom;
    }
    if (bottom - top <= 0) return;
    if (ladDeleteRows(block, tables, static_cast<int16_t>(top), static_cast<int16_t>(bottom - top)) == 0) return;
    delFinish(window, block, tables, view, false);
}

void ladDeleteBoxRow(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    plat::noteCall("ladDeleteBoxRow");
    const int r = view.scan.row;
    if (delCell(tables, r, 1) == kBoxTop || delCell(tables, r, 1) == kBoxBottom) return;
    int top = r;
    while (top > 0 && delCell(tables, top, 1) != kBoxTop && delCell(tables, top, 0) == kBoxSide) --top;
    int bottom = top + 1;
    int texts = 0;
    while (bottom < kLastRow && delCell(tables, bottom, 0) == kBoxSide && delCell(tables, bottom, 1) != kBoxBottom) {
        if (delCell(tables, bottom, 1) == kBoxText) ++texts;
        ++bottom;
    }
    if (texts == 0 || (texts == 1 && delCell(tables, r, 1) == kBoxText)) {
        // The whole box with its rung head and the empty rows above it.
        int s = top - 1;
        while (s > 1 && delCell(tables, s - 1, 0) == 0) --s;
        std::vector<int> statements;
        for (int q = std::max(s, 0); q < bottom; ++q)
            if (const uint16_t link = gridWord(tables, q, kFirstLinkWord); link != 0) statements.push_back(link);
        if (!delMayRemoveEach(block, statements)) return;
        const int e = delRungEnd(tables, bottom - 1);
        delRemoveEach(block, tables, statements);
        ladDeleteRows(block, tables, static_cast<int16_t>(std::max(s, 0)), static_cast<int16_t>(e - std::max(s, 0)));
    } else {
        const uint16_t link = gridWord(tables, r, kFirstLinkWord);
        if (link != 0) {
            if (!delMayRemove(block, link, 1)) return;
            delRemoveEach(block, tables, {link});
        }
        ladDeleteRows(block, tables, static_cast<int16_t>(r), 1);
    }
    delFinish(window, block, tables, view, true);
}

void ladDeleteCallBox(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    plat::noteCall("ladDeleteCallBox");
    ModifiedMark mark;
    if (showMessage(kMsgQuestionYes, msg::kLadDeleteCallBoxQuestion) != kAnswerYes) return;
    const int r = view.scan.row;
    int top = r;
    while (top > 0 && delCell(tables, top - 1, 0) == kCallRow) --top;
    int bottom = r;
    while (bottom < kLastRow && delCell(tables, bottom + 1, 0) == kCallRow) ++bottom;

    // The call, its header and the header's n parameter lines: n comes
    // from a file and is trusted only inside the block.
    const int call = gridWord(tables, top + 2, 17);
    const int count = delCount(block);
    if (call <= 0 || call + 1 >= count || block.statementKinds[call + 1][0] != kDelHeaderKind ||
        call + 2 + static_cast<int>(block.image[call + 1].operand) > count) {
        showMessage(kMsgLine, msg::kLadInternalError);
        return;
    }
    const int n = block.image[call + 1].operand + 2;
    if (!delMayRemove(block, call, n)) return;

    const int above = top - 1;
    if (delCell(tables, above, 1) == kEnableWire || delCell(tables, above, 0) != kRungHead) {
        // Fed from a box or a rung above: what stays of the rung is drawn
        // again from its statements.  Should they no longer draw, the
        // block stays as it was.
        ladSaveUndo(block, tables, view);
        delRemoveRange(block, tables, call, n);
        if (ladBlockDrawable(block, view) == 0) {
            ladRestoreUndo(window, block, tables, view);
            showMessage(kMsgStandingPrompt, msg::kLadNothingToDeleteHere);
            mark.drop();
            return;
        }
        delRebuild(window, block, tables, view, call - 1);
        return;
    }
    // A box in a rung of its own: its head and rows go with it.
    const int e = delRungEnd(tables, above);
    delRemoveRange(block, tables, call, n);
    ladDeleteRows(block, tables, static_cast<int16_t>(above), static_cast<int16_t>(e - above));
    delFinish(window, block, tables, view, true);
}

void ladDeleteRung(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    plat::noteCall("ladDeleteRung");
    if (showMessage(kMsgQuestionYes, msg::kLadDeleteRungQuestion) != kAnswerYes) return;
    const int h = view.scan.rungRow;
    if (delCell(tables, h, 0) != kRungHead) return;
    const int e = delRungEnd(tables, h);
    uint16_t lowest = 0xFFFF;
    uint16_t highest = 0;
    for (int r = h; r < e; ++r)
        for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w) {
            const uint16_t link = gridWord(tables, r, w);
            if (link == 0) continue;
            lowest = std::min(lowest, link);
            highest = std::max(highest, link);
        }
    int first = lowest;
    if (highest != 0) {
        // Brackets that open the rung draw nothing: they go with it, and so
        // do the NOPs among them that a contact drawn over them left
        // without a link.  The statements of the rungs above stay.
        const int start = std::max<int>(ladNewRungIndex(block, tables, view), blockCodeStart(block));
        while (first - 1 >= start && first - 1 < delCount(block)) {
            const int16_t cls = rgetlsym(block, static_cast<int16_t>(first - 1));
            if (cls != iclass::kLoadBracket && cls != iclass::kAndBracket && cls != iclass::kOrBracket &&
                !iclass::isNop(cls))
                break;
            --first;
        }
        // Nor do the brackets that close a rung without an output, with
        // the NOPs among them.
        int last = highest;
        for (int k = highest + 1; k < delCount(block); ++k) {
            const int16_t cls = rgetlsym(block, static_cast<int16_t>(k));
            if (cls == iclass::kBracketClose)
                last = k;
            else if (!iclass::isNop(cls))
                break;
        }
        if (!delMayRemove(block, first, last - first + 1)) return;
        delRemoveRange(block, tables, first, last - first + 1);
    }
    ladDeleteRows(block, tables, static_cast<int16_t>(h), static_cast<int16_t>(e - h));
    if (highest != 0) block.currentStatement = static_cast<int16_t>(first);
    delFinish(window, block, tables, view, highest != 0);
}

void ladDeleteOutput(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    plat::noteCall("ladDeleteOutput");
    LadderScanState& v = view.scan;
    v.column = 15;
    int r = v.row;
    const int h = v.rungRow;
    if (r == h + 3 && delWireOnly(tables, r) && delCell(tables, r + 1, 14) != kJunction) {
        ladDeleteRung(window, block, tables, view);
        return;
    }
    if (delCell(tables, r, 15) == 0 && gridWord(tables, r + 2, kOutputLinkWord) != 0) {
        r += 2;
        v.row = static_cast<int16_t>(r);
    }
    if (delCell(tables, r, 14) == 0) return;
    // The rung's only output: its logic would feed nothing and the rung
    // could not be drawn any more, so the rung goes as a whole or not at
    // all.
    if (delCell(tables, r, 15) != 0 && delOnlyOutput(tables, h, r) && !delLastLogic(block, tables, r)) {
        ladDeleteRung(window, block, tables, view);
        return;
    }

    // Cell 15 as it is once the output under the cursor is gone.
    auto out = [&](int q) -> uint16_t { return q == r ? 0 : delCell(tables, q, 15); };
    int top = h;
    while (top < kLastRow && delCell(tables, top, 13) == 0) ++top;
    int a = r;
    while (out(a) == 0 && a > top && delCell(tables, a - 1, 14) != 0) --a;
    int b = r;
    while (b < kLastRow && delCell(tables, b + 1, 14) != 0 && out(b) == 0) ++b;

    std::vector<int> statements;
    const uint16_t own = gridWord(tables, r - 2, kOutputLinkWord);
    if (delCell(tables, r, 15) != 0 && own != 0) statements.push_back(own);
    for (int q = a; q <= b - 3; ++q)
        if (const uint16_t link = gridWord(tables, q, kOutputLinkWord); link != 0) statements.push_back(link);
    if (!delMayRemoveEach(block, statements)) return;

    if (delCell(tables, r, 15) != 0) {
        delPut(tables, r - 2, kOutputLinkWord, 0);
        delPut(tables, r, 15, 0);
    }
    delRemoveEach(block, tables, statements);

    // The outputs below close up, four rows apart.
    if (delCell(tables, a, 15) != 0) a += 4;
    while (b < kLastRow && delCell(tables, b, 14) != 0) {
        if (b != a) {
            const uint16_t code = delCell(tables, b, 15);
            const uint16_t link = gridWord(tables, b - 2, kOutputLinkWord);
            delPut(tables, a, 15, code);
            delPut(tables, a - 2, kOutputLinkWord, link);
            delPut(tables, b, 15, 0);
            delPut(tables, b - 2, kOutputLinkWord, 0);
            if (link != 0 && link < delCount(block)) tables.statementMap[link][1] = static_cast<uint16_t>(a);
        }
        ++a;
        ++b;
    }
    int e = b - 1;
    if (delCell(tables, b - 1, 14) != kEnableWire) {
        while (e > top && delCell(tables, e, 15) == 0 && delCell(tables, e, 13) == 0) {
            delPut(tables, e, 14, 0);
            --e;
        }
    }
    int stop = b - 1;
    while (stop > e && delRowEmpty(tables, stop, 1, 15)) --stop;
    if (b - 1 > stop) ladDeleteRows(block, tables, static_cast<int16_t>(stop + 1), static_cast<int16_t>(b - 1 - stop));
    delFinish(window, block, tables, view, !statements.empty());
}

void ladDeleteLine(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    plat::noteCall("ladDeleteLine");
    ModifiedMark mark;
    const int c = view.scan.column;
    const int r = view.scan.row;
    auto beside = [&](int q) {
        return (c > 0 && delCell(tables, q, c - 1) != 0) || delCell(tables, q, c + 1) != 0;
    };
    if (delCell(tables, r, c) == kJunction) {
        int q = r;
        while (q < kLastRow && delCell(tables, q, c) != 0 && !beside(q)) {
            if (delCell(tables, q + 1, c) != kJunction) {
                // A piece of vertical line with nothing beside it.
                for (int p = q; p >= 0 && delCell(tables, p, c) == kJunction; --p) {
                    if (c == 0 ? !delRowEmpty(tables, p, 1, 15) : beside(p)) break;
                    delPut(tables, p, c, 0);
                }
                delFinish(window, block, tables, view, false);
                return;
            }
            ++q;
        }
    }
    // Two lines of elements too far apart close up to four rows.
    auto line = [&](int q) {
        for (int k = 1; k <= 13; k += 2)
            if (delCell(tables, q, k) != 0) return true;
        return false;
    };
    int top = r;
    while (top > 0 && delCell(tables, top, 0) == kJunction && !line(top)) --top;
    int bottom = r;
    while (bottom < kLastRow && delCell(tables, bottom, 0) == kJunction && !line(bottom)) ++bottom;
    if (delCell(tables, top, 0) != kJunction || delCell(tables, bottom, 0) != kJunction || bottom - top < 8) {
        mark.drop();
        ladDeleteWireColumn(window, block, tables, view);
        return;
    }
    const int n = bottom - top - 4;
    bool outputs = false;
    for (int q = top + 1; q < bottom; ++q)
        if (delCell(tables, q, 15) != 0) outputs = true;
    if (!outputs) {
        ladDeleteRows(block, tables, static_cast<int16_t>(top + 2), static_cast<int16_t>(n));
        delFinish(window, block, tables, view, false);
        return;
    }
    // The outputs stay; the logic below the upper line moves up to the end
    // of the rung, the rail staying beside the outputs.
    int last = bottom;
    while (last + 1 < kLastRow && delCell(tables, last + 1, 0) == kJunction) ++last;
    const int count = delCount(block);
    for (int q = top + 2; q <= last; ++q) {
        const int from = q + n;
        for (int k = 0; k <= 13; ++k) delPut(tables, q, k, from <= last ? delCell(tables, from, k) : 0);
        for (int w = kFirstLinkWord; w < kOutputLinkWord; ++w) {
            const uint16_t link = from <= last ? gridWord(tables, from, w) : 0;
            delPut(tables, q, w, link);
            if (link != 0 && link < count) tables.statementMap[link][1] = static_cast<uint16_t>(tables.statementMap[link][1] - n);
        }
        if (from > last) delPut(tables, q, 0, kJunction);
    }
    delFinish(window, block, tables, view, false);
}

void ladDeleteWireColumn(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    plat::noteCall("ladDeleteWireColumn");
    ModifiedMark mark;
    const int c = view.scan.column;
    const int r = view.scan.row;
    if (delCell(tables, r, c) == kJunction || delCell(tables, r, c) == 0) {
        showMessage(kMsgStandingPrompt, msg::kLadNothingToDeleteHere);
        return;
    }
    const int h = view.scan.rungRow;
    int e = h + 2;
    while (e < kLastRow && delCell(tables, e, 0) == kJunction) ++e;
    bool free = c > 0 && c < 14;
    for (int q = h; q < e && free; ++q) {
        const uint16_t code = delCell(tables, q, c);
        if (code != 0 && code != kWire) free = false;
    }
    if (!free) {
        mark.drop();
        ladDeleteContact(window, block, tables, view);
        return;
    }
    const int word = kFirstLinkWord + c / 2;
    std::vector<int> statements;
    for (int q = h; q < e; ++q)
        if (const uint16_t link = gridWord(tables, q, word); link != 0) statements.push_back(link);
    if (!delMayRemoveEach(block, statements)) return;

    const int count = delCount(block);
    for (int q = h; q < e; ++q) {
        delPut(tables, q, word, 0);
        const uint16_t left = delCell(tables, q, c - 1);
        const bool reachesOutputs = delCell(tables, q, 13) != 0 && delCell(tables, q, 14) == kJunction;
        // A line that runs on to the output column keeps reaching it; the
        // output column itself stays where it is.
        const int lastMoved = reachesOutputs ? 14 : 13;
        for (int k = c + 1; k <= lastMoved; ++k) delPut(tables, q, k - 2, delCell(tables, q, k));
        delPut(tables, q, 13, 0);
        if (!reachesOutputs) delPut(tables, q, 12, 0);
        if (reachesOutputs) {
            delPut(tables, q, 12, kJunction);
            delPut(tables, q, 13, kWire);
        }
        // The line on the left of the column stays, also in cell 12.
        if (left == kJunction || left == kRungHead) delPut(tables, q, c - 1, left);
        for (int w = word; w < kOutputLinkWord - 1; ++w) delPut(tables, q, w, gridWord(tables, q, w + 1));
        delPut(tables, q, kOutputLinkWord - 1, 0);
        for (int w = word; w < kOutputLinkWord; ++w)
            if (const uint16_t link = gridWord(tables, q, w); link != 0 && link < count)
                tables.statementMap[link][0] = static_cast<uint16_t>(tables.statementMap[link][0] - 2);
    }
    // The line in the output column ends at the last output, or turns into
    // the enable wire of a call box below it.
    int end = h + 3;
    while (end + 1 < kLastRow && delCell(tables, end + 1, 14) == kJunction) ++end;
    if (delCell(tables, end + 1, 12) == kEnableWire) {
        delPut(tables, end + 1, 13, kEnableWire);
        delPut(tables, end + 1, 14, kEnableWire);
    } else {
        for (int q = end; q > h + 3 && delCell(tables, q, 15) == 0 && delCell(tables, q, 13) == 0; --q)
            delPut(tables, q, 14, 0);
    }
    delRemoveEach(block, tables, statements);
    delFinish(window, block, tables, view, !statements.empty());
}

void ladDeleteJumpRung(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    plat::noteCall("ladDeleteJumpRung");
    const int r = view.scan.row;
    const uint16_t link = gridWord(tables, r, kFirstLinkWord);
    if (link != 0 && !delMayRemove(block, link, 1)) return;
    if (link != 0) delRemoveEach(block, tables, {link});
    const int first = delCell(tables, r - 1, 0) == kRungHead ? r - 1 : r;
    ladDeleteRows(block, tables, static_cast<int16_t>(first), static_cast<int16_t>(r + 1 - first));
    delFinish(window, block, tables, view, link != 0);
}
