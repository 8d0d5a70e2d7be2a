// Outputs and call boxes of the ladder editor.  An output goes into cell 15
// of a rung: below the outputs the rung has (four rows apart), or in place
// of the output under the cursor.  A CALC output, and a CAL that opens a
// rung of its own, become a call box: the called block's name is asked
// for, its parameter lines follow the call in the block, the grid makes
// room for the box (outputs of the rung below the call move under it) and
// the parameters are entered field by field, left column first.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "lang/classes.h"
#include "lang/lang.h"
#include "platform/calltrace.h"
#include "shell/blockimage.h"
#include "shell/records.h"
#include "shell/shell.h"
#include "ui/menubar.h"
#include "ui/popupmenu.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

using namespace ladgrid;

namespace {

// The output menu, and the soft keys while an output is chosen.
constexpr uint16_t kOutOutputMenu = 535;
constexpr uint16_t kOutChoosingKeys = 0x201;
constexpr uint16_t kOutAllKeys = 0x3FF;

constexpr int16_t kOutClassCal = 72;
constexpr int16_t kOutClassCalc = 73;
constexpr int16_t kOutClassBlockEnd = 77;
constexpr uint8_t kOutKindLeft = 1;
constexpr uint8_t kOutKindRight = 2;

// Rows of a call box above its first parameter row, counted from the row
// above the box top (or from the enable wire): the seven rows placeCallBox
// writes above the parameters, in every program kind.
constexpr int kOutBoxRowsAboveParameters = 8;

// The outputs the menu offers: the chosen item (instruction class) and
// the element it draws.
struct OutOutput {
    int16_t cls;
    uint16_t code;
};
constexpr OutOutput kOutOutputs[] = {
    {10, kCoil}, {21, kCoilNegated}, {12, kCoilSet}, {20, kCoilReset}, {13, 164}, {14, 165},
    {15, 166},   {16, 167},          {17, 168},      {18, 170},        {19, 171}, {kOutClassCalc, kCallConditionalElement},
    {81, kJumpConditional},          {75, 174},      {76, 175},        {63, 186}, {64, 187},
};

bool outIsOutput(uint16_t code) {
    return std::any_of(std::begin(kOutOutputs), std::end(kOutOutputs),
                       [code](const OutOutput& o) { return o.code == code; });
}

uint16_t outCell(const EditorTables& tables, int row, int column) { return gridWord(tables, row, column); }

int outCount(const BlockContext& block) { return std::clamp<int>(block.statementCount, 0, kMaxStatements); }

int16_t outClass(const BlockContext& block, int s) {
    if (s < 0 || s >= outCount(block)) return 0;
    return rgetlsym(block, static_cast<int16_t>(s));
}

// Whether a BE stands in front of index s: statements there would lie
// where the controller never runs them.
bool outBehindBlockEnd(const BlockContext& block, int s) {
    for (int i = std::max<int>(blockCodeStart(block), 0); i < s && i < outCount(block); ++i)
        if (outClass(block, i) == kOutClassBlockEnd) return true;
    return false;
}

// The number of parameter lines of the call at s (the operand of its
// header), 0 when no header follows it.
int outParameterLines(const BlockContext& block, int s) {
    if (s + 1 >= outCount(block) || block.statementKinds[s + 1][0] != 3) return 0;
    return std::min<int>(block.image[s + 1].operand, outCount(block) - s - 2);
}

void outSoftKeys(int16_t softKeys, uint16_t mask) {
    if (softKeys >= 0) drawFunctionKeyBar(softKeys, ladcursor::kKeyBarContext, mask);
}

// The cursor normalised with the row `row` as its row, then back on
// (column, back).
void outNormaliseAt(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view, int row,
                    int16_t column, int16_t back) {
    view.scan.row = static_cast<int16_t>(std::max(row, 0));
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
    view.scan.column = column;
    view.scan.row = back;
}

// The output the user chooses: the key the editor pushed takes its
// pending output, F10 the output menu.  1 chosen (the view's pending
// element and class set), 0 left with Esc, or the hotkey that left.
uint16_t outChooseOutput(LadderView& view) {
    for (;;) {
        const uint16_t key = rkeyin();
        if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key)); hotkey != 0) return hotkey;
        if (key == kKeyEsc) return 0;
        if (key == ladeditor::kStartedByKey) {
            if (outIsOutput(view.pendingElement)) return 1;
            continue;
        }
        if (key != kKeyF10) continue;
        int16_t x = 0;
        int16_t y = 0;
        win_getScreenCursor(&x, &y);
        ScreenInfo screen{};
        win_getScreenInfo(&screen);
        const auto column = static_cast<int16_t>(x >= screen.columns / 2 ? 0 : screen.columns - 19);
        const int16_t item = popupMenu(0, column, static_cast<int16_t>(screen.rows - 25), kOutOutputMenu);
        if (mainMenuHotkey(item) != 0) {
            pushKey(static_cast<uint16_t>(item));
            continue;
        }
        for (const OutOutput& o : kOutOutputs)
            if (o.cls == item) {
                view.pendingElement = o.code;
                view.pendingClass = static_cast<uint16_t>(o.cls);
                return 1;
            }
    }
}

}  // namespace

uint16_t ladPlaceOutput(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                        int16_t softKeys, SessionRecord& session) {
    plat::noteCall("ladPlaceOutput");
    int16_t r = view.scan.row;
    auto drop = [] {
        clearPendingKey();
        return uint16_t{0};
    };
    if ((view.scan.column != kLastElementCell && view.scan.column != kLastCell) ||
        outCell(tables, r, kLastElementCell) != kJunction)
        return drop();
    view.scan.column = kLastCell;

    bool replace = false;
    int s = 0;
    if (outIsOutput(outCell(tables, r, kLastCell))) {
        replace = true;
        s = columnLink(tables, r - 2, kLastCell);
    } else {
        int q = r;
        bool found = false;
        for (; q >= view.scan.rungRow + 3 && q >= 0; --q) {
            if (outIsOutput(outCell(tables, q, kLastCell))) {
                s = columnLink(tables, q - 2, kLastCell);
                found = true;
                break;
            }
            if (outCell(tables, q, kLastElementCell) == kEnableWire) {
                s = gridWord(tables, q + 2, kFirstLinkWord + 1);
                found = true;
                break;
            }
        }
        if (!found) q = view.scan.rungRow + 3;
        if (outCell(tables, r, 13) != kCallOutputWire && outIsOutput(outCell(tables, q, kLastCell))) {
            const int d = (r - q) / 4 * 4;
            r = static_cast<int16_t>(q + (d == 0 ? 4 : d));
        }
        // The snapped row must itself be free: an output there would lose
        // its place to the new one.
        if (outCell(tables, r, kLastCell) != 0 || outCell(tables, r, kLastElementCell) != kJunction) return drop();
        for (int below = r + 1; below <= r + 3; ++below)
            if (outCell(tables, below, kLastCell) != 0) return drop();
        view.scan.row = r;
    }

    if (replace && (s < std::max<int>(blockCodeStart(block), 0) || s >= outCount(block))) {
        clearPendingKey();
        showMessage(kMsgLine, msg::kLadInternalError);
        return 0;
    }
    if (!replace) {
        if (s == 0) {
            const int16_t rungRow = view.scan.rungRow;
            const int16_t cursorRow = view.scan.row;
            int next = rungRow + 1;
            while (next < kLastRow && outCell(tables, next, 0) != kRungHead && outCell(tables, next, 0) != kEnd) ++next;
            view.scan.row = static_cast<int16_t>(next);
            view.scan.rungRow = static_cast<int16_t>(next);
            s = ladNewRungIndex(block, tables, view);
            view.scan.rungRow = rungRow;
            view.scan.row = cursorRow;
            if (s == 0) {
                clearPendingKey();
                showMessage(kMsgLine, msg::kLadInternalError);
                return 0;
            }
        } else {
            const int16_t cls = outClass(block, s);
            s = cls == kOutClassCalc || cls == kOutClassCal ? s + outParameterLines(block, s) + 2 : s + 1;
        }
    }
    // Nothing goes behind a BE: the controller would never run it.
    if (outBehindBlockEnd(block, s)) {
        clearPendingKey();
        showMessage(kMsgStandingPrompt, msg::kLadNoInsertionHere);
        return 0;
    }

    ladSaveUndo(block, tables, view);
    outSoftKeys(softKeys, kOutChoosingKeys);
    auto restore = [&](uint16_t result) {
        view.operandPending = 0;
        ladRestoreUndo(window, block, tables, view);
        ladRedraw(window, block, tables, view, static_cast<int16_t>(std::max(r - 4, 0)), ladrender::kToWindowEnd,
                  ladrender::kPlainColours);
        outSoftKeys(softKeys, kOutAllKeys);
        return result;
    };
    if (const uint16_t chosen = outChooseOutput(view); chosen != 1) return restore(chosen);

    if (view.pendingElement == kCallConditionalElement) {
        if (replace) {
            if (ladDeleteStatements(block, tables, static_cast<int16_t>(s), 1) == 0) return restore(0);
            setGridWord(tables, r, kLastCell, 0);
            setGridWord(tables, r - 2, kOutputLinkWord, 0);
        }
        showMessage(kMsgStandingPrompt, msg::kLadEnterCalledBlock);
        if (ladInsertStatement(block, tables, static_cast<int16_t>(s)) == 0) return restore(0);
        block.currentStatement = static_cast<int16_t>(s);
        view.pendingClass = kOutClassCalc;
        const uint16_t result = ladInsertCallBox(window, block, tables, view, session, r, 1);
        showMessage(kMsgRemoveByFlags, 0);
        if (result != 1) return restore(mainMenuHotkey(static_cast<int16_t>(result)));
    } else {
        if (!replace && ladInsertStatement(block, tables, static_cast<int16_t>(s)) == 0) return restore(0);
        setGridWord(tables, r, kLastCell, view.pendingElement);
        int16_t index = static_cast<int16_t>(s);
        uint16_t wrap = 0;
        if (ladElementToInstruction(block, tables, view, index, 0, wrap) == 0) return restore(0);
        view.operandPending = 1;
        block.currentStatement = index;
        setGridWord(tables, r - 2, kOutputLinkWord, static_cast<uint16_t>(index));
        ladRedraw(window, block, tables, view, static_cast<int16_t>(std::max(r - 2, 0)), ladrender::kFourLines,
                  ladrender::kPlainColours);
        outNormaliseAt(window, block, tables, view, r - 2, kLastCell, r);
        block.currentStatement = index;
        const uint16_t result = kGetAdr(window, block, tables, view, session);
        const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(result));
        if (result == 0 || hotkey != 0) return restore(hotkey);
        view.operandPending = 0;
        ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
        ladRedraw(window, block, tables, view, static_cast<int16_t>(std::max(r - 2, 0)), ladrender::kToWindowEnd,
                  ladrender::kPlainColours);
    }
    outSoftKeys(softKeys, kOutAllKeys);
    return 1;
}

namespace {

// The row the parameter fields of the box around `row` are counted from:
// up while the rows are box rows, then onto the enable wire when there is
// one.  Its first parameter row lies below it by the rows above the
// parameters.
int outFirstParameterRow(const EditorTables& tables, int row) {
    int top = row;
    while (top > 0 && outCell(tables, top, 0) == kCallRow) --top;
    if (outCell(tables, top + 1, 1) == kEnableWire) ++top;
    return top + kOutBoxRowsAboveParameters;
}

// Puts the cursor on the parameter field (column, row) and makes its
// statement current.
void outToField(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view, int column, int row) {
    view.scan.column = static_cast<int16_t>(column);
    view.scan.row = static_cast<int16_t>(row);
    ladMoveCursor(window, block, tables, view, ladcursor::kNormalise, 0);
    view.scan.column = static_cast<int16_t>(column);
    view.scan.row = static_cast<int16_t>(row);
    const uint16_t link = gridWord(tables, row, kFirstLinkWord + column);
    if (link != 0 && link < outCount(block)) block.currentStatement = static_cast<int16_t>(link);
}

// The parameters of the box entered field by field, down the left column,
// then down the right one.  Leaving a field with Esc or a hotkey keeps the
// box; a hotkey is pushed back for the editor.
void outEnterParameters(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                        SessionRecord& session) {
    int row = outFirstParameterRow(tables, view.scan.row);
    int column = 0;
    if (outCell(tables, row, 1) == kCallParameter)
        column = 1;
    else if (outCell(tables, row, 2) == kCallParameter)
        column = 2;
    if (column == 0) {
        showMessage(kMsgLine, msg::kLadInternalError);
        return;
    }
    outToField(window, block, tables, view, column, row);
    for (;;) {
        uint16_t key = 0;
        for (;;) {
            key = rkeyin();
            if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key)); hotkey != 0) {
                pushKey(hotkey);
                return;
            }
            if (key == kKeyEsc) return;
            if (key < 0x100) key = static_cast<uint16_t>(std::toupper(key));
            if ((key >= 'A' && key <= 'Z') || key == '.') break;
            showMessage(kMsgLine, msg::kLadParameterNeedsOperand);
        }
        pushKey(key);
        view.operandPending = 1;
        view.pendingClass = static_cast<uint16_t>(outClass(block, block.currentStatement));
        const uint16_t result = kGetAdr(window, block, tables, view, session);
        view.operandPending = 0;
        if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(result)); hotkey != 0) {
            pushKey(hotkey);
            return;
        }
        if (result == 0) return;
        if (outCell(tables, row + 1, column) == kCallParameter) {
            ++row;
        } else if (column == 1 && outCell(tables, outFirstParameterRow(tables, row), 2) == kCallParameter) {
            row = outFirstParameterRow(tables, row);
            column = 2;
        } else {
            return;
        }
        outToField(window, block, tables, view, column, row);
    }
}

}  // namespace

uint16_t ladInsertCallBox(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                          SessionRecord& session, int16_t row, int16_t mode) {
    plat::noteCall("ladInsertCallBox " + std::to_string(mode));
    const bool outputMode = mode != 0;
    const int call = block.currentStatement;
    if (call < std::max<int>(blockCodeStart(block), 0) || call >= outCount(block)) {
        showMessage(kMsgLine, msg::kLadInternalError);
        return 0;
    }
    // A call behind a BE would never run.  On the message line: the
    // prompt for the called block goes when the box is given up.
    if (outBehindBlockEnd(block, call)) {
        showMessage(kMsgLine, msg::kLadNoInsertionHere);
        return 0;
    }
    // The first row of the box area.
    int r = row;
    if (outputMode) {
        while (r < kLastRow && outCell(tables, r, 0) == kJunction) ++r;
    } else {
        while (r < kLastRow && outCell(tables, r, 0) != kRungHead && outCell(tables, r, 0) != kEnd) ++r;
    }
    if (r >= kLastRow || r < 0) {
        showMessage(kMsgLine, msg::kLadGridFull);
        return 0;
    }

    // The called block: its parameter lines follow the call.
    const int countBefore = outCount(block);
    view.operandPending = 1;
    const uint16_t named = kGetAdr(window, block, tables, view, session);
    view.operandPending = 0;
    if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(named)); hotkey != 0) return hotkey;
    if (named == 0) return 0;
    block.currentStatement = static_cast<int16_t>(call);
    const int n = outParameterLines(block, call);
    if (outCount(block) - countBefore != n + 1) {
        showMessage(kMsgLine, msg::kLadInternalError);
        return 0;
    }
    int left = 0;
    int right = 0;
    for (int p = call + 2; p < call + n + 2; ++p) {
        if (block.statementKinds[p][0] == kOutKindLeft) ++left;
        if (block.statementKinds[p][0] == kOutKindRight) ++right;
    }
    const bool railAbove = outCell(tables, r - 1, 0) == kJunction && outCell(tables, r - 1, 1) != 0;
    // The rows placeCallBox writes: seven above the parameter rows and the
    // bottom row.
    int height = kOutBoxRowsAboveParameters + std::max(left, right);
    if (outputMode) height += 1 + (railAbove ? 1 : 0);

    // The outputs of the rung below the call move under the box.
    std::vector<int> outputs;
    int m = 0;
    bool bottomWire = false;
    if (outputMode) {
        for (int q = row; q < r; ++q)
            if (outIsOutput(outCell(tables, q, kLastCell))) outputs.push_back(q);
        m = 4 * static_cast<int>(outputs.size());
        if (m != 0) m -= 4;
        if (outCell(tables, r, 13) == kEnableWire || outCell(tables, r + 1, kLastElementCell) != 0 || m != 0 ||
            !outputs.empty()) {
            ++m;
            bottomWire = true;
        }
    }

    // Room: the rows of the box area must be free.
    const int last = r + height + m;
    for (int f = r; f <= last; ++f) {
        if (f > kLastRow) {
            showMessage(kMsgLine, msg::kLadGridFull);
            return 0;
        }
        bool used = false;
        for (int c = 0; c <= kLastCell && !used; ++c) used = outCell(tables, f, c) != 0;
        if (!used) continue;
        if (ladInsertRows(block, tables, static_cast<int16_t>(r), static_cast<int16_t>(m + height - (f - r))) == 0)
            return 0;
        break;
    }

    // The header and parameter lines moved the statements behind the
    // call: their links and map entries follow them.
    const int moved = n + 1;
    for (int g = 0; g < kRows; ++g)
        for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w) {
            uint16_t& link = tables.lineTable[g][w];
            if (link != 0 && static_cast<int>(link) > call) link = static_cast<uint16_t>(link + moved);
        }
    const int count = outCount(block);
    if (count - moved > call + 1)
        std::memmove(tables.statementMap[call + 1 + moved], tables.statementMap[call + 1],
                     static_cast<std::size_t>(count - moved - call - 1) * sizeof tables.statementMap[0]);

    int boxRow = r;
    if (outputMode) {
        view.scan.column = kLastElementCell;
        int q = row;
        for (; q < r; ++q) {
            setGridWord(tables, q, 0, kJunction);
            setGridWord(tables, q, kLastElementCell, kJunction);
        }
        if (railAbove) {
            setGridWord(tables, q, 0, kJunction);
            setGridWord(tables, q, kLastElementCell, kJunction);
            ++q;
        }
        for (int c = 1; c <= kLastElementCell; ++c) setGridWord(tables, q, c, kEnableWire);
        setGridWord(tables, q, 0, kCallRow);
        boxRow = q + 1;
    }
    view.scan.column = 1;
    view.scan.row = static_cast<int16_t>(boxRow);
    block.currentStatement = static_cast<int16_t>(call);
    if (placeCallBox(block, tables, view.scan) == 0) {
        showMessage(kMsgLine, msg::kLadInternalError);
        return 0;
    }
    block.currentStatement = static_cast<int16_t>(call);
    view.scan.row = static_cast<int16_t>(boxRow);

    const int below = r + height;
    if (!outputs.empty()) {
        int t = below;
        for (int q : outputs) {
            const uint16_t code = outCell(tables, q, kLastCell);
            const uint16_t link = gridWord(tables, q - 2, kOutputLinkWord);
            if (outCell(tables, t, kLastCell) != 0) {
                for (int k = 1; k <= 4; ++k) {
                    setGridWord(tables, t + k, 0, kJunction);
                    setGridWord(tables, t + k, kLastElementCell, kJunction);
                }
                t += 4;
            }
            setGridWord(tables, q, kLastCell, 0);
            setGridWord(tables, q - 2, kOutputLinkWord, 0);
            setGridWord(tables, t, kLastCell, code);
            setGridWord(tables, t - 2, kOutputLinkWord, link);
            if (link != 0 && link < outCount(block)) tables.statementMap[link][1] = static_cast<uint16_t>(t);
            setGridWord(tables, t, 0, kJunction);
            setGridWord(tables, t, kLastElementCell, kJunction);
        }
    }
    if (bottomWire) {
        for (int c = 1; c <= 13; ++c) setGridWord(tables, below, c, kCallOutputWire);
        setGridWord(tables, below, 0, kJunction);
        setGridWord(tables, below, kLastElementCell, kJunction);
    }
    ladRedraw(window, block, tables, view, 0, ladrender::kWholeWindow, ladrender::kPlainColours);

    if (n > 0) outEnterParameters(window, block, tables, view, session);
    return 1;
}
