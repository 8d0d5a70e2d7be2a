// The ladder cursor: a cell (column 0-15, grid row) of the view's scan
// state.  Keys move it by the kind of row it stands on (cell 0), a snap
// puts it on a position that means something for editing, and placing it
// derives the block's current statement and segment from the cell, keeps
// the row in the shown part of the window, shows the parameter info line,
// sets the console cursor and marks the soft keys.  The classification of
// the position before an insertion (the situation) lives here too.
//
// Every read of the grid goes through gridWord, which gives 0 outside the
// table, and every move ends with the position clamped into the grid, so a
// damaged grid or a stale statement map entry cannot lead the cursor out.
#include <algorithm>

#include "lad/grid.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "lang/classes.h"
#include "lang/lang.h"
#include "shell/blockimage.h"
#include "shell/records.h"
#include "ui/ui.h"

using namespace ladgrid;
using namespace ladcursor;

namespace {

// The last row a page down may reach.
constexpr int kPageLimitRow = 1248;
// Rows a page moves at most.
constexpr int kPageRows = 18;
// Rows above the cursor that a step down looks at for the end row.
constexpr int kEndRowLookBack = 17;
// A snap that has not settled after this many steps stops where it is: a
// sound grid needs a handful (a call box's rows, an operand list's edge).
constexpr int kSnapStepLimit = 64;
// Rows a rung needs: head, link row, text row, element row.
constexpr int kRungRows = 4;

constexpr uint16_t kCursorFirstColumn = 0;

// The range from kContactOpen to 175 is tested as one block, so a code renumbered into or out of
// it changes how both vertical steps treat that cell. Wires and junctions are tested apart from it
// by the callers.
bool isElement(uint16_t code) {
    return (code >= kContactOpen && code <= 175) || code == 186 || code == 187;
}
// Relies on the comparison codes being contiguous from kCompareGreater to kCompareNotEqual.
bool isCompare(uint16_t code) { return code >= kCompareGreater && code <= kCompareNotEqual; }

// A read view that keeps a reference to the tables, not a copy: words written through putKind or
// by an insertion are seen by the next read of the same Grid. It must not outlive the tables it
// was built on.
class Grid {
public:
    explicit Grid(const EditorTables& tables) : t_(tables) {}
    uint16_t at(int r, int w) const { return gridWord(t_, r, w); }
    uint16_t kind(int r) const { return at(r, 0); }
    uint16_t link(int r, int c) const { return columnLink(t_, r, c); }

private:
    const EditorTables& t_;
};

// The step functions and snap passes may leave a row or column past the edge, so callers run this
// before the position is used again.
void clampPosition(LadderScanState& s) {
    s.row = static_cast<int16_t>(std::clamp<int>(s.row, 0, kLastRow));
    s.column = static_cast<int16_t>(std::clamp<int>(s.column, 0, kLastCell));
}

// Writes cell 0 of a row that lies inside the grid.
void putKind(EditorTables& tables, int r, uint16_t value) {
    if (r >= 0 && r < kRows) tables.lineTable[r][0] = value;
}

// The value -1 stands for a window that gives no information. The paging, home/end and segment
// moves test for it first and return before they change the position.
int16_t windowHeight(int16_t window) {
    WindowInfo info{};
    return win_getInfo(window, &info) == 0 ? int16_t{-1} : static_cast<int16_t>(info.height);
}

// The first shown row a window of this height may have at most.
int lastFirstLine(int height) { return std::max(kPageLimitRow - height, 0); }

// Moves down: the step table of direction 0.
void stepDown(const Grid& g, LadderScanState& s) {
    // The new row is worked out in r from the kind and cell under the cursor, and stored once at
    // the end, cut to the last row. The column changes in one case, a rung head standing directly
    // above a box.
    int r = s.row;
    const int c = s.column;
    const uint16_t kind = g.kind(r);
    const uint16_t cell = g.at(r, c);
    if (kind == kJunction && cell == 0) {
        // From an empty cell the walk goes down at most four rows, to the first occupied cell in
        // the column or to a segment or rung head row.
        int steps = 0;
        do {
            ++r;
            ++steps;
        } while (steps < 4 && g.at(r, c) == 0 && g.kind(r) != kSegment && g.kind(r) != kRungHead);
        const uint16_t reached = g.at(r, c);
        // An element has its link two rows above itself, so the cursor stops on that link row.
        // Starting at row 10 with an element on 13 (three steps) and a link on 11, it lands on 11.
        // The test for more than two steps guarantees that backing up two rows still leaves the
        // cursor below its start.
        if (isElement(reached) && g.link(r - 2, c) != 0 && steps > 2)
            r -= 2;
        else if (reached == kBoxTop || reached == kCallOutputWire)
            ++r;
    } else if (kind == kJunction && (isElement(cell) || cell == kWire || cell == kCallOutputWire)) {
        // An element four rows down is the same column of the next parallel branch. If that branch
        // has a link on the row between, the cursor takes that row, two down. Otherwise it walks
        // one to three rows, until it meets an occupied cell other than a rung head code, or a
        // segment row.
        if (isElement(g.at(r + 4, c))) {
            if (g.link(r + 2, c) == 0) {
                ++r;
                for (int steps = 1; steps < 3 && (g.at(r, c) == 0 || g.at(r, c) == kRungHead) &&
                                    g.kind(r) != kSegment;
                     ++steps)
                    ++r;
            } else {
                r += 2;
            }
        } else {
            // Without an element four rows down, the first of the next three rows that is a
            // segment row or has something in this column wins. A rung head code is passed over by
            // one row: found at r + 2, it gives r + 3. When all three are empty the step is a full
            // four rows.
            int landed = r + 4;
            for (int i = 1; i <= 3; ++i) {
                const uint16_t below = g.at(r + i, c);
                if (g.kind(r + i) == kSegment || (below != 0 && below != kRungHead)) {
                    landed = r + i;
                    break;
                }
                if (below == kRungHead) {
                    landed = r + i + 1;
                    break;
                }
            }
            r = landed;
        }
    } else if (kind == kJunction && cell == kJunction) {
        // Where the call box's output wire has the enable wire right below it, the next row is
        // already the target, and the line search below would run past it.
        if (g.at(r, 1) == kCallOutputWire && g.at(r + 1, 1) == kEnableWire) {
            ++r;
        } else {
            while (r < kLastRow && g.at(r + 1, c + 1) != 0) ++r;
            // The loop above follows the line while the cell to the right on the next row is
            // occupied. This step leaves its last row, and at most two more rows are passed while
            // the column holds a junction or nothing.
            ++r;
            for (int steps = 1; steps < 3 && (g.at(r, c) == kJunction || g.at(r, c) == 0); ++steps) ++r;
        }
    } else if (kind == kJunction && cell == kEnableWire) {
        r += 2;
    } else if (kind == kRungHead) {
        // A box below has its top edge on the next row, which holds nothing to edit, so the step
        // goes over it to the first inner row, column 1. The snap then decides whether column 1
        // may stay.
        if (g.at(r + 1, c) == kBoxSide) {
            r += 2;
            s.column = 1;
        } else {
            ++r;
        }
    } else if (kind == kCallRow) {
        const uint16_t line = g.at(r, 1);
        // Cell 1 tells which line of the call box this is. The instruction line skips three rows
        // and the name line two; the others go one row, and the snap carries on from there.
        r += line == kCallInstruction ? 3 : line == kCallName ? 2 : 1;
    } else {
        ++r;
    }
    s.row = static_cast<int16_t>(std::min(r, kLastRow));
}

// Leaves a contact (or a box) upwards: one row up, then on while the cell
// is empty or a rung head and the row is no segment row.
void upOverEmpty(const Grid& g, int& r, int c, int moreSteps) {
    // moreSteps counts the rows after the first, so 2 means three rows at most. r can come out as
    // -1, which stepUp raises to 0 before storing it.
    --r;
    for (int steps = 0; steps < moreSteps && r >= 0 && (g.at(r, c) == 0 || g.at(r, c) == kRungHead) &&
                        g.kind(r) != kSegment;
         ++steps)
        --r;
}

// Up from an enable wire or a junction: along the line beside it.
void upBesideLine(const Grid& g, int& r, int c) {
    // Unless the call output wire is directly above, the climb follows the occupied cells to the
    // right up to the end of the line, leaves it by one row, and passes at most two more rows
    // where that neighbour is empty. Here too r may end at -1.
    if (r == 0 || g.at(r - 1, 1) != kCallOutputWire) {
        while (r > 0 && g.at(r, c + 1) != 0) --r;
        --r;
        for (int steps = 1; steps < 3 && r >= 0 && g.at(r, c + 1) == 0; ++steps) --r;
    } else {
        --r;
    }
}

// Moves up: the step table of direction 1.  False when no snap follows.
bool stepUp(const Grid& g, LadderScanState& s) {
    // Row and column are worked on as copies and stored at the end, the row raised to at least 0.
    // The result tells ladStepCursor whether to snap in the up direction afterwards.
    int r = s.row;
    int c = s.column;
    bool snap = true;
    const uint16_t kind = g.kind(r);
    const uint16_t cell = g.at(r, c);
    if (kind == kJunction && cell == 0) {
        // Without a link the step passes up to three rows while the column is empty and the row
        // still belongs to a rung. With a link it takes two rows, or one if the second is no
        // longer a rung row: from 12 to 10, or to 11 when row 10 is of another kind.
        if (r < 2 || g.link(r, c) == 0) {
            --r;
            for (int steps = 1; steps < 3 && r >= 0 && g.at(r, c) == 0 && g.kind(r) == kJunction; ++steps) --r;
        } else {
            r -= 2;
            if (g.kind(r) != kJunction) ++r;
        }
    } else if (kind == kJunction && isElement(cell)) {
        // The link two rows above belongs to this element, so the cursor moves onto that row. It
        // is an exact target, and the snap is suppressed so that the position stays as found.
        // Without a link the step leaves over the empty rows.
        if (r < 2 || g.link(r - 2, c) == 0) {
            upOverEmpty(g, r, c, 2);
        } else {
            r -= 2;
            snap = false;
        }
    } else if (kind == kJunction && cell == kWire) {
        upOverEmpty(g, r, c, 2);
    } else if (kind == kJunction && cell == kJunction && r != 0 && g.at(r, 1) == kCallOutputWire) {
        --r;
    } else if (kind == kJunction && (cell == kJunction || cell == kEnableWire)) {
        upBesideLine(g, r, c);
    } else if (kind == kBoxSide) {
        // The first inner row of a box is known by the row above being the top edge or no box row
        // at all. From there the step leaves the box; from any other row it goes up one line.
        if (r == 0 || g.kind(r - 1) != kBoxSide || g.at(r - 1, 1) == kBoxTop)
            upOverEmpty(g, r, c, 3);
        else
            --r;
        // The step may have landed on the top edge, which is not a cursor position, so it is
        // passed as well.
        if (g.at(r, 1) == kBoxTop && r > 0) --r;
    } else if (kind == kCallRow) {
        const uint16_t line = g.at(r, 1);
        if (line == 0 || line == kCallParameter) {
            // Parameter lines go up within their own column as long as a parameter is directly
            // above. From the first one the step skips a row, and a cursor in the right column
            // changes to the left one if the line has a left parameter.
            c = std::min(c, 2);
            if (g.at(r - 1, c) == kCallParameter) {
                --r;
            } else {
                if (line == kCallParameter && c == 2) c = 1;
                if (r > 1) r -= 2;
            }
        } else if (line == kCallTop || line == kCallInstruction) {
            --r;
        } else if (line == kCallName) {
            if (r > 1) r -= 2;
        } else if (line >= kCallLine1 && line <= kCallBlank) {
            if (r > 2) r -= 3;
        } else if (line == kCallBottom) {
            // The bottom edge goes to the last parameter line, which is one row up if either
            // column has a parameter there and two rows up otherwise. Column 2 is only a proposal;
            // the snap moves it to 1 if that line has no right parameter.
            r -= g.at(r - 1, 1) == kCallParameter || g.at(r - 1, 2) == kCallParameter ? 1 : 2;
            c = 2;
        } else {
            --r;
        }
    } else {
        --r;
    }
    s.row = static_cast<int16_t>(std::max(r, 0));
    s.column = static_cast<int16_t>(c);
    return snap;
}

void stepRight(const Grid& g, LadderScanState& s, bool tab) {
    const int r = s.row;
    int c = s.column;
    const uint16_t kind = g.kind(r);
    // These rows have a single position, so sideways keys leave the cursor where it is.
    if (kind == kSegment || kind == kJump || kind == kListRow) return;
    const uint16_t cell = g.at(r, c);
    // Tab goes straight to the output column, except in boxes and call boxes, where it acts like
    // the plain right key.
    if (tab && kind != kBoxSide && kind != kCallRow) {
        s.column = kLastCell;
        return;
    }
    if (kind == kJunction) {
        if (cell == 0 && g.link(r, c) == 0) {
            // Cells alternate between junctions in even columns and elements in odd ones. If the
            // next cell is empty too, both are passed; otherwise the cursor stops on the occupied
            // one.
            c += g.at(r, c + 1) == 0 ? 2 : 1;
        } else if (cell == 0) {
            // The cursor is on a link row above an element. With another link two columns on it
            // stays on that row; without one it drops two rows to the element row and goes one
            // column right, onto the line behind the element.
            if (g.link(r, c + 2) == 0) {
                c += 1;
                s.row = static_cast<int16_t>(r + 2);
            } else {
                c += 2;
            }
        } else if ((cell >= kJunction && cell <= kCompareNotEqual) || cell == kWire || cell == kEnableWire ||
                   cell == kCallOutputWire) {
            c += 1;
        }
    } else if (kind == kBoxSide) {
        if (c == 0 && g.at(r, 1) == kBoxText) c = 1;
    } else if (kind == kCallRow) {
        if (g.at(r, 1) == kCallParameter) {
            // On a parameter line the order is left parameter, right parameter, then the output in
            // column 15 if the row has an output link.
            if (g.at(r, c + 1) == kCallParameter)
                c += 1;
            else if (g.at(r, kOutputLinkWord) != 0)
                c = kLastCell;
        }
    } else {
        c = std::min(c + 1, kLastCell);
    }
    // The column may be past the last cell here, for example 17 from an empty column 15.
    // ladStepCursor clamps it before the snap reads the grid.
    s.column = static_cast<int16_t>(c);
}

void stepLeft(const Grid& g, LadderScanState& s, bool shiftTab) {
    const int r = s.row;
    int c = s.column;
    const uint16_t kind = g.kind(r);
    if (kind == kSegment || kind == kJump || kind == kListRow) return;
    const uint16_t cell = g.at(r, c);
    // Unlike Tab to the right, this one also works inside a plain box, where column 0 is a valid
    // position. Call boxes are the one exception.
    if (shiftTab && kind != kCallRow) {
        s.column = kCursorFirstColumn;
        return;
    }
    if (kind == kJunction) {
        if (cell == 0 && g.link(r, c) == 0) {
            c -= g.at(r, c - 1) == 0 ? 2 : 1;
        } else if (cell == 0) {
            // Mirror of the step to the right: without a link two columns back, the cursor goes to
            // the parameter nearest on the left if the row carries a call box's parameters, and
            // otherwise drops two rows to the line before the element.
            if (g.link(r, c - 2) == 0) {
                if (g.at(r, 2) == kCallParameter) {
                    c = 2;
                } else if (g.at(r, 1) == kCallParameter) {
                    c = 1;
                } else {
                    c -= 1;
                    s.row = static_cast<int16_t>(r + 2);
                }
            } else {
                c -= 2;
            }
        } else if ((cell >= kJunction && cell <= kWire) || cell == kEnableWire || cell == 186 || cell == 187) {
            c -= 1;
        }
    } else if (kind == kBoxSide) {
        c = 0;
    } else if (kind == kCallRow) {
        // Within a call box there is just one move to the left, from a parameter to another one
        // directly beside it.
        if (cell == kCallParameter && g.at(r, c - 1) == kCallParameter) c -= 1;
    } else {
        c = std::max(c - 1, 0);
    }
    s.column = static_cast<int16_t>(c);
}

// The parameter line of a call box: the left (1) or the right (2)
// parameter, the left when the line has no right one.
void parameterLineRule(const Grid& g, LadderScanState& s) {
    // A column of 0 on a line with a right parameter is left as it is; statementUnderCursor puts
    // it on 2 when the cursor is placed.
    s.column = static_cast<int16_t>(std::min<int>(s.column, 2));
    if (g.at(s.row, 2) == 0) s.column = 1;
}

// One pass of the snap: true when it is done.
bool snapStep(const Grid& g, LadderScanState& s, int16_t mode) {
    // Step 1 corrects the row within a rung or box and step 2 picks the valid line of a call box
    // or operand list. A result of false asks ladSnapCursor for another pass, because the row just
    // entered may be of a different kind and needs its own rule.
    int r = s.row;
    const int c = s.column;
    // Step 1: by the kind of row.
    const uint16_t kind = g.kind(r);
    if (kind == kJunction && mode != kSnapNormalise && g.link(r, c) == 0) {
        // Element rows of parallel branches lie four rows apart, three rows
        // below the rung's start: the nearest one.
        int a = r - 1;
        while (a >= 0 && g.kind(a) == kJunction) --a;
        // a and b end up on the first rows outside the rung, above and below, so the rung covers a
        // + 1 to b - 1. Fewer than four such rows have no complete branch, and then the row is
        // left alone.
        int b = r + 1;
        while (b < kRows && g.kind(b) == kJunction) ++b;
        if (b - a > kRungRows) {
            // With a = 9 the element rows are 12, 16 and so on. Row 14 gives k = 2 and goes back
            // to 12; row 15 gives 3 and goes on to 16, or back to 12 if 16 is outside the rung.
            // For rows 10 and 11 the remainder is negative, -2 and -1, so subtracting it moves
            // them down to 12.
            const int k = (r - a - 3) % 4;
            if (k < 3)
                r -= k;
            else
                r = r + 1 < b ? r + 1 : r - 3;
            s.row = static_cast<int16_t>(std::clamp(r, 0, kLastRow));
        }
        // Down a vertical line to the branch row it feeds; only rows of the
        // rung itself, never its operand list below.
        for (int guard = 0; guard < kRows && s.row < kLastRow && g.kind(s.row + 1) == kJunction &&
                            g.at(s.row + 1, c + 1) != 0 && g.at(s.row, c) == kJunction &&
                            g.at(s.row + 1, c + 1) != kCallOutputWire;
             ++guard)
            ++s.row;
    } else if (kind == kBoxSide) {
        // Only a text row has a second position, in column 1; on the other box rows the column
        // falls back to 0.
        if (g.at(r, 1) != kBoxText)
            s.column = 0;
        else if (s.column >= 1)
            s.column = 1;
    } else if (kind == kBoxTop) {
        ++s.row;
    }
    clampPosition(s);
    // Step 1 may have moved the row, so it is read again before the kind and line are looked up
    // for step 2.
    r = s.row;

    // Step 2: by the mode.
    const uint16_t rowKind = g.kind(r);
    const uint16_t line = g.at(r, 1);
    // Moving down, the passes run on through the box until they reach the instruction, a
    // parameter, the output wire or the bottom edge. The top edge, for example, steps one row and
    // asks for another pass, which ends if that row is the instruction line.
    if (mode == kDown) {
        if (rowKind == kCallRow) {
            switch (line) {
                case 0: s.column = 2; return true;
                case kCallTop: case kCallLine1: case kCallLine2: case kCallLine3: case kCallBlank:
                    s.column = 1; ++s.row; return false;
                case kCallInstruction: case kCallBottom: s.column = 1; return true;
                case kCallName: case kEnableWire: s.column = 1; s.row += 2; return false;
                case kCallParameter: parameterLineRule(g, s); return true;
                case kCallOutputWire: s.column = 14; return true;
                default: return true;
            }
        }
        if (rowKind == kListRow) {
            s.column = 0;
            if (line == kListOperand) return true;
            ++s.row;
            return false;
        }
        return true;
    }
    // Moving up, the name and the lines below it lead back towards the instruction. The top edge
    // and the enable wire instead send the cursor out of the box, to column 7 of the row above.
    if (mode == kUp) {
        if (rowKind == kCallRow) {
            switch (line) {
                case 0: s.column = 2; return true;
                case kCallTop: case kEnableWire: s.column = 7; --s.row; return false;
                case kCallInstruction: case kCallBottom: s.column = 1; return true;
                case kCallName: s.column = 1; --s.row; return false;
                case kCallLine1: case kCallLine2: case kCallLine3: case kCallBlank:
                    s.column = 1; s.row -= 2; return false;
                case kCallParameter: parameterLineRule(g, s); return true;
                case kCallOutputWire: s.column = 14; return true;
                default: return true;
            }
        }
        if (rowKind == kListRow) {
            s.column = 1;
            if (line == kListOperand) return true;
            --s.row;
            return false;
        }
        return true;
    }
    // Normalising has no direction of travel, so lines without a position of their own go to the
    // nearest meaningful one: the top edge down to the instruction, name and text lines up to it,
    // and both edges of an operand list inwards to an operand.
    if (mode == kSnapNormalise) {
        if (rowKind == kCallRow) {
            // On the output (column 15) the position is kept.
            if (line != 0 && s.column >= kLastCell) return true;
            switch (line) {
                case 0: s.column = 2; return true;
                case kCallTop: s.column = 1; ++s.row; return false;
                case kCallInstruction: case kCallBottom: s.column = 1; return true;
                case kCallName: s.column = 1; --s.row; return false;
                case kCallLine1: case kCallLine2: case kCallLine3: case kCallBlank:
                    s.column = 1; s.row -= 2; return false;
                case kCallParameter: parameterLineRule(g, s); return true;
                case kEnableWire: s.column = 7; --s.row; return false;
                case kCallOutputWire: s.column = 14; return true;
                default: return true;
            }
        }
        if (rowKind == kListRow) {
            switch (line) {
                case kListTop: ++s.row; s.column = 1; return false;
                case kListOperand: s.column = 1; return true;
                case kListBottom: --s.row; s.column = 1; return false;
                default: return true;
            }
        }
        return true;
    }
    // With any other mode, such as a sideways step, the position after step 1 stands.
    return true;
}

// The console column of the cursor cell in the window.
int consoleColumn(const Grid& g, const LadderScanState& s) {
    const int r = s.row;
    const int c = s.column;
    const uint16_t kind = g.kind(r);
    const uint16_t cell = g.at(r, c);
    // Two cells share ten console columns: cells 1 and 2 give 0, 3 and 4 give 10, 15 gives 70.
    // ladCursorFromScreen turns the console column back into a cell at the next key, so an offset
    // changed here must still map to the same cell: a contact in cell 5 is shown at 23, and 23
    // reads back as 2 * 2 + 1 = 5.
    const int slot = 10 * ((c - 1) / 2);
    switch (kind) {
        case kSegment: return 16;
        case kJunction:
            if (cell == 0 && g.link(r, c) == 0) return 10 * (c / 2) + (c % 2 != 0 ? 3 : 0);
            if (cell == 0) return slot + 1;
            if (cell == kJunction) return 10 * (c / 2);
            if (cell == kContactOpen || cell == kContactClosed || (cell >= kCoil && cell <= kWire) || cell == 186 ||
                cell == 187)
                return slot + 3;
            if (isCompare(cell)) return slot + 2;
            return slot + 1;
        case kBoxSide: {
            const uint16_t line = g.at(r, 1);
            if (line == kBoxTop || line == kBoxBottom) return 1;
            if (g.at(r, 2) == kExitArrow && c == 1) return 53;
            if (c != 0 && line != kBoxSide) return 23;
            return 1;
        }
        case kCallRow: {
            const uint16_t line = g.at(r, 1);
            if (line == 0) return g.at(r, 2) != 0 ? 44 : 1;
            if (line == kCallTop || line == kCallBottom || line == kEnableWire) return 34;
            if (line >= kCallInstruction && line <= kCallBlank) return 30;
            // The two values lie on either side of column 35, where ladCursorFromScreen separates
            // the left parameter from the right one.
            if (line == kCallParameter) return c != 1 ? 44 : 0;
            if (line == kCallOutputWire) return 70;
            return 0;
        }
        case kJump: return 53;
        case kListRow: return 3;
        default: return c % 2 == 0 ? 10 * (c / 2) : slot + 3;
    }
}

// The statement of the cell under the cursor, 0 for none; on a call box's
// parameter line the column settles on 1 or 2.
int16_t statementUnderCursor(const Grid& g, LadderScanState& s, int count) {
    const int r = s.row;
    const int c = s.column;
    uint16_t link = 0;
    switch (g.kind(r)) {
        case kSegment:
        case kJump: link = g.at(r, kFirstLinkWord); break;
        case kJunction:
            // An occupied cell takes the link stored two rows above it, in the same column, when
            // there is one. An empty cell, or one without such a link, uses the link of its own
            // row.
            if (r >= 2 && g.at(r, c) != 0 && g.link(r - 2, c) != 0)
                link = g.link(r - 2, c);
            else
                link = g.link(r, c);
            break;
        case kBoxSide:
            if (g.at(r, 1) == kBoxText) link = g.at(r, kFirstLinkWord);
            break;
        case kCallRow:
            if (g.at(r, 1) == kCallParameter || g.at(r, 2) == kCallParameter) {
                // Words 17 and 18 of the row are the links of the left and the right parameter.
                // Every column other than 1 counts as the right one, and the column is rewritten
                // to match, so this has to run before the console column is computed.
                if (c != 1) {
                    link = g.at(r, 18);
                    s.column = 2;
                } else {
                    link = g.at(r, 17);
                }
            }
            break;
        case kListRow:
            if (g.at(r, 1) == kListOperand) link = g.at(r, kFirstLinkWord);
            break;
        default: break;
    }
    // A link past the block names nothing.
    return static_cast<int16_t>(link < count ? link : 0);
}

// The row of the nearest rung head at or above the row, 0 for none.
int16_t rungHeadAbove(const Grid& g, int row) {
    // The result 0 is also what a rung head on row 0 itself gives.
    for (int r = row; r >= 0; --r)
        if (g.kind(r) == kRungHead) return static_cast<int16_t>(r);
    return 0;
}

// Sets the column to 1, snaps with the direction and places: the common
// end of operations 2 to 4.
void settle(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view, int16_t direction) {
    // The order matters: the snap picks a valid cell, and placing then derives the statement, the
    // scrolling and the console cursor from that cell.
    view.scan.column = 1;
    ladSnapCursor(tables, view, direction);
    ladPlaceCursor(window, block, tables, view);
}

}  // namespace

uint16_t ladgrid::gridWord(const EditorTables& tables, int row, int word) {
    // The limit is the full row width, not the 16 cells, because links and other words follow the
    // cells. Since 0 also means empty, a loop that searches for an occupied row needs its own
    // bound or it would run on outside the table.
    if (tables.lineTable == nullptr || row < 0 || row >= kRows || word < 0 || word >= kLineTableWords) return 0;
    return tables.lineTable[row][word];
}

void ladgrid::setGridWord(EditorTables& tables, int row, int word, uint16_t value) {
    // A write outside the table is dropped without notice, the counterpart of gridWord reading 0
    // there.
    if (tables.lineTable == nullptr || row < 0 || row >= kRows || word < 0 || word >= kLineTableWords) return;
    tables.lineTable[row][word] = value;
}

int ladgrid::endRow(const EditorTables& tables) {
    // The first end mark counts. Callers have to handle -1: home/end falls back to the last row,
    // and the segment search treats it as having nothing below.
    for (int r = 0; r < kRows; ++r)
        if (gridWord(tables, r, 0) == kEnd) return r;
    return -1;
}

int ladgrid::rungHeadAbove(const EditorTables& tables, int row) {
    // Returns 0 both for a head on row 0 and when there is none, and accepts a row outside the
    // grid.
    int r = std::clamp(row, 0, kRows - 1);
    while (r > 0 && gridWord(tables, r, 0) != kRungHead) --r;
    return r;
}

uint16_t ladMoveCursor(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                       int16_t operation, int16_t direction) {
    // Every operation that completes ends in ladPlaceCursor, so statement, segment and screen
    // agree afterwards. An unknown operation does nothing, and the result is 0 in every case.
    switch (operation) {
        case kNormalise:
            clampPosition(view.scan);
            ladSnapCursor(tables, view, kSnapNormalise);
            ladPlaceCursor(window, block, tables, view);
            break;
        case kStep: ladStepCursor(window, block, tables, view, direction); break;
        case kPage: ladPageCursor(window, block, tables, view, direction); break;
        case kFirstOrEnd: ladCursorHomeEnd(window, block, tables, view, direction); break;
        case kSegmentStep: ladCursorToSegment(window, block, tables, view, direction); break;
        default: break;
    }
    return 0;
}

void ladStepCursor(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                   int16_t direction) {
    // A step starts from where the console cursor stands, not from the stored position, so a
    // cursor moved on the screen in the meantime is respected. If the window gives no information,
    // nothing happens.
    if (ladCursorFromScreen(window, tables, view) == 0) return;
    const Grid g(tables);
    LadderScanState& s = view.scan;
    bool snap = true;
    switch (direction) {
        case kDown:
            // Finding the end mark at or shortly above the cursor means there is nothing further
            // down. From row 20 the rows 20 to 3 are examined; row 0 counts only when the cursor
            // is on it.
            for (int r = s.row; r >= 0 && r >= s.row - kEndRowLookBack; --r) {
                if (r == 0 && r != s.row) break;
                if (g.kind(r) == kEnd) {
                    showMessage(kMsgStandingPrompt, msg::kLadEndOfBlock);
                    return;
                }
            }
            stepDown(g, s);
            break;
        case kUp: snap = stepUp(g, s); break;
        case kRight:
        case kToLastColumn: stepRight(g, s, direction == kToLastColumn); break;
        case kLeft:
        case kToFirstColumn: stepLeft(g, s, direction == kToFirstColumn); break;
        default: showMessage(kMsgLine, msg::kLadInternalError); return;
    }
    // The step functions may leave the column at -1 or 17 or the row past the end, so the clamp
    // comes before the snap. When the snap is skipped, this is the last correction before placing.
    clampPosition(s);
    if (snap) ladSnapCursor(tables, view, direction);
    ladPlaceCursor(window, block, tables, view);
}

void ladPageCursor(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                   int16_t direction) {
    const int16_t height = windowHeight(window);
    if (height < 0) return;
    const Grid g(tables);
    LadderScanState& s = view.scan;
    clampPosition(s);
    int first = tables.firstLine;
    if (direction == kForward) {
        if (g.kind(s.row) == kEnd) {
            showMessage(kMsgStandingPrompt, msg::kLadEndOfBlock);
            return;
        }
        int steps = 0;
        // The cursor goes down row by row so that it stops on the end mark or on row 1248, and the
        // count of rows really moved is then used for the window too.
        while (steps < kPageRows && s.row < kPageLimitRow && g.kind(s.row) != kEnd) {
            ++s.row;
            ++steps;
        }
        if (s.row > kPageLimitRow - 1) showMessage(kMsgLine, msg::kLadGridFull);
        // Shifting the window by the same number of rows keeps the cursor on its screen line until
        // the window reaches its last allowed first row.
        first = std::min(first + steps, lastFirstLine(height));
    } else {
        if (s.row < 2) {
            showMessage(kMsgStandingPrompt, msg::kLadEndOfBlock);
            return;
        }
        // Row 1 is the highest row a page up reaches: from row 5 it moves min(18, 4) = 4 rows,
        // from row 30 the full 18 to row 12.
        const int steps = std::min(kPageRows, s.row - 1);
        s.row = static_cast<int16_t>(s.row - steps);
        first = std::max(first - steps, 0);
    }
    tables.firstLine = static_cast<uint16_t>(std::max(first, 0));
    // The window is redrawn before settling, because placing the cursor may scroll and a scroll
    // builds on what is already shown.
    ladRedraw(window, block, tables, view, 0, ladrender::kWholeWindow, ladrender::kPlainColours);
    settle(window, block, tables, view, direction == kForward ? kDown : kUp);
}

void ladCursorHomeEnd(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                      int16_t direction) {
    const int16_t height = windowHeight(window);
    if (height < 0) return;
    const uint16_t before = tables.firstLine;
    if (direction == kForward) {
        const int end = endRow(tables);
        view.scan.row = static_cast<int16_t>(end < 0 ? kLastRow : end);
        // The end mark is put in the middle of the window: end row 100 and height 25 give 100 - 12
        // = 88. Near the top of the grid the first row stays 0.
        tables.firstLine = static_cast<uint16_t>(std::max(view.scan.row - height / 2, 0));
    } else {
        tables.firstLine = 0;
        view.scan.row = 1;
    }
    // If the first row is unchanged the window already shows the right rows and needs no redraw.
    if (tables.firstLine != before)
        ladRedraw(window, block, tables, view, 0, ladrender::kWholeWindow, ladrender::kPlainColours);
    settle(window, block, tables, view, direction == kForward ? kDown : kUp);
}

void ladCursorToSegment(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                        int16_t direction) {
    if (windowHeight(window) < 0) return;
    const Grid g(tables);
    LadderScanState& s = view.scan;
    clampPosition(s);
    if (direction == kForward) {
        const int end = endRow(tables);
        // A grid without an end mark gives end = -1, so this also ends the search with the
        // message.
        if (s.row >= end) {
            showMessage(kMsgStandingPrompt, msg::kLadNoSegmentBelow);
            return;
        }
        // The first row is taken unconditionally so that a segment the cursor already stands on is
        // not found again. Without a further segment the search stops at the end mark; the upward
        // search stops at row 0 in the same way.
        ++s.row;
        while (s.row < end && g.kind(s.row) != kSegment) ++s.row;
    } else {
        if (s.row == 0) {
            showMessage(kMsgStandingPrompt, msg::kLadNoSegmentAbove);
            return;
        }
        --s.row;
        while (s.row != 0 && g.kind(s.row) != kSegment) --s.row;
    }
    settle(window, block, tables, view, direction == kForward ? kDown : kUp);
}

void ladSnapCursor(EditorTables& tables, LadderView& view, int16_t mode) {
    const Grid g(tables);
    clampPosition(view.scan);
    // A pass may move the row by two, so the position is clamped after each one before the next
    // pass reads the grid. The step limit ends the case where two rows send the cursor back and
    // forth.
    for (int step = 0; step < kSnapStepLimit; ++step) {
        const bool done = snapStep(g, view.scan, mode);
        clampPosition(view.scan);
        if (done) return;
    }
}

uint16_t ladCursorFromScreen(int16_t window, EditorTables& tables, LadderView& view) {
    WindowInfo info{};
    // This is the one failure reported as 0. A cursor that cannot be read still returns 1, with
    // the stored position unchanged.
    if (win_getInfo(window, &info) == 0) return 0;
    int16_t x = 0;
    int16_t y = 0;
    // A console cursor elsewhere (a message, a dialog) says nothing about
    // the ladder: the view keeps its position.
    if (win_getCursor(window, &x, &y) == 0) return 1;
    const Grid g(tables);
    LadderScanState& s = view.scan;
    s.row = static_cast<int16_t>(std::clamp<int>(tables.firstLine + y, 0, kLastRow));
    // The row comes from the first shown row plus the window line; the kind of line in cell 1 then
    // decides how the console column is read. Box and call lines have fixed texts, so the
    // ten-column spacing of a rung does not apply to them.
    const uint16_t line = g.at(s.row, 1);
    int c = 0;
    if ((line >= kCallTop && line <= kCallBlank) || line == kCallBottom || line == kJump)
        c = 1;
    else if (line == kCallParameter)
        c = x < 35 ? 1 : x < 70 ? 2 : kLastCell;
    else if ((line >= kBoxSide && line <= kBoxBottom) || (line >= kListTop && line <= kListBottom))
        c = 0;
    else if (line == kBoxText)
        c = x > 20 ? 1 : 0;
    else if (line == kCallOutputWire)
        c = x < 71 ? 14 : kLastCell;
    else
        c = 2 * (x / 10) + (x % 10 >= 1 ? 1 : 0);
    // On rung lines the first of each ten console columns is the junction and the other nine are
    // the element: 20 gives cell 4, 23 gives 5. Columns from 80 on would give 16 or more and are
    // cut to 15.
    s.column = static_cast<int16_t>(std::clamp(c, 0, int{kLastCell}));
    return 1;
}

uint16_t ladPlaceCursor(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    WindowInfo info{};
    if (win_getInfo(window, &info) == 0) return 0;
    const Grid g(tables);
    LadderScanState& s = view.scan;
    // From here the order is fixed: the cell settles first, since finding the statement may change
    // the column, then the window scrolls, and only then is the console cursor set, as its line
    // depends on the final first row.
    clampPosition(s);
    // The top edge of a box holds nothing: the cursor stands on the row
    // below, and the statement is that row's.
    if (g.kind(s.row) == kBoxSide && g.at(s.row, 1) == kBoxTop && s.row < kLastRow) ++s.row;

    // The count is limited to the table size, so a link that passes the test against it can serve
    // as a statement index.
    const int count = std::clamp<int>(block.statementCount, 0, kMaxStatements);
    block.currentStatement = statementUnderCursor(g, s, count);

    // The start of the code is the default. The nearest segment row at or above the cursor
    // replaces it, provided its link lies inside the block; the search ends at that row either
    // way.
    block.workStatement = static_cast<int16_t>(blockCodeStart(block));
    for (int r = s.row; r >= 1; --r) {
        if (g.kind(r) == kSegment) {
            const uint16_t segment = g.at(r, kFirstLinkWord);
            if (segment < count) block.workStatement = static_cast<int16_t>(segment);
            break;
        }
    }

    // Scrolling: the cursor row stays two rows inside the window.
    const int height = info.height;
    const int first = tables.firstLine;
    if (first != 0 && s.row < first + 2) {
        const int next = std::max(s.row - 4, 0);
        tables.firstLine = static_cast<uint16_t>(next);
        ladRedraw(window, block, tables, view, static_cast<int16_t>(first - next), ladrender::kScrollDown,
                  ladrender::kPlainColours);
    } else if (s.row >= first + height - 2) {
        const int next = std::min(s.row - height + 4, lastFirstLine(height));
        if (next > first) {
            tables.firstLine = static_cast<uint16_t>(next);
            ladRedraw(window, block, tables, view, static_cast<int16_t>(next - first), ladrender::kScrollUp,
                      ladrender::kPlainColours);
        }
    }

    // The info line: the parameter of a call box with long texts on.
    const int current = block.currentStatement;
    const bool parameter = current > 0 && current < kMaxStatements && block.statementKinds != nullptr &&
                           block.statementKinds[current][0] != 0;
    if (parameter && view.session != nullptr && view.session->longTextDisplay != 0) {
        ladShowParameterLine(static_cast<int16_t>(view.infoLine), block);
        win_show(static_cast<int16_t>(view.infoLine));
    } else {
        win_hide(static_cast<int16_t>(view.infoLine));
    }

    const int x = consoleColumn(g, s);
    // Kept in the scan state with the position, so that it matches the row just placed.
    s.rungRow = rungHeadAbove(g, s.row);
    win_setCursor(window, static_cast<int16_t>(x), static_cast<int16_t>(s.row - tables.firstLine));
    ladUpdateKeyBar(block, tables, view);
    return 0;
}

uint16_t ladKeyBarMask(const EditorTables& tables, const LadderView& view) {
    const Grid g(tables);
    const int r = view.scan.row;
    const int c = view.scan.column;
    const uint16_t kind = g.kind(r);
    const uint16_t cell = g.at(r, c);
    // Codes on the rung's line itself: junctions, contacts, comparisons and plain wire. Coils and
    // other output elements are not among them unless their code falls in that range.
    const bool lineCell = (cell >= kJunction && cell <= kCompareNotEqual) || cell == kWire;
    uint16_t mask = 0;
    // F2, open a branch.
    if (kind == kJunction && lineCell) {
        bool open = false;
        // A branch can open if one of the next three rows is no longer part of the rung, so
        // nothing hangs directly below.
        for (int i = 0; i < 4; ++i) open = open || g.kind(r + i) != kJunction;
        // The junction to the right closes the element: cell 5 uses column 6, an even cell uses
        // itself. Inside a larger rung a branch is still possible if nothing leads down from that
        // junction and there is no junction four rows below it.
        const int junction = c % 2 == 0 ? c : c + 1;
        if (g.at(r + 1, junction) == 0 && g.at(r + 4, junction) != kJunction) open = true;
        if (open) mask |= 0x100;
    }
    // F5 always; F6 on an occupied cell of a rung line.
    mask |= 0x020;
    if (kind == kJunction && cell != 0) mask |= 0x010;
    // F4, F7, F8.
    if (kind == 0 || kind == kRungHead || kind == kEnd) mask |= 0x04C;
    if (kind == kJunction) {
        // Besides occupied line cells, the empty cell right behind a junction qualifies, as long
        // as it is not a link cell.
        if (lineCell || (cell == 0 && c != 0 && g.at(r, c - 1) == kJunction && g.link(r, c) == 0)) mask |= 0x04C;
        // The bit for what the cell already holds is taken out again: 0x008 on an open contact,
        // 0x004 on a closed one, 0x040 on a plain wire.
        if (cell == kContactOpen) mask &= ~0x008;
        if (cell == kContactClosed) mask &= ~0x004;
        if (cell == kWire) mask &= ~0x040;
    }
    // F1, F9, F10 always; F3 never.
    return static_cast<uint16_t>(mask | 0x203);
}

void ladUpdateKeyBar(BlockContext&, EditorTables& tables, LadderView& view) {
    // 0xFFFF in softKeys means that there is no key bar to draw.
    if (view.softKeys == 0xFFFF) return;
    drawFunctionKeyBar(static_cast<int16_t>(view.softKeys), kKeyBarContext, ladKeyBarMask(tables, view));
}

void ladShowParameterLine(int16_t infoWindow, BlockContext& block) { showParameterLine(infoWindow, block); }

void ladStatementCell(const BlockContext& block, const EditorTables& tables, int s, int16_t& column,
                      int16_t& row) {
    // The start is clamped to the statement table, so the backward search below cannot use a
    // negative index.
    const int start = std::clamp<int>(blockCodeStart(block), 0, kMaxStatements - 1);
    // If the statement itself has no valid cell, the nearest earlier one in the block's code is
    // used: with an entry for 12 outside the grid, the one for 11 is tried next. Without a map, or
    // with s before the code start, the result is column 1, row 1.
    for (int t = std::min(s, kMaxStatements - 1); t >= start && tables.statementMap != nullptr; --t) {
        const uint16_t c = tables.statementMap[t][0];
        const uint16_t r = tables.statementMap[t][1];
        if (c <= kLastCell && r < kRows) {
            column = static_cast<int16_t>(c);
            row = static_cast<int16_t>(r);
            return;
        }
    }
    column = 1;
    row = 1;
}

uint16_t ladCursorToStatement(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    // The cell is written straight into the scan state and then normalised. Placing derives
    // currentStatement again from the final cell, so it can differ afterwards from the statement
    // asked for; a caller that needs the old value must save it.
    ladStatementCell(block, tables, block.currentStatement, view.scan.column, view.scan.row);
    return ladMoveCursor(window, block, tables, view, kNormalise, 0);
}

int16_t ladCursorToLocatedStatement(int16_t window, BlockContext& block, EditorTables& tables,
                                    LadderView& view, uint16_t highlight) {
    WindowInfo info{};
    if (win_getInfo(window, &info) == 0) return -1;
    // Saved because moving the cursor below overwrites currentStatement.
    const int16_t found = block.currentStatement;
    ladCursorToStatement(window, block, tables, view);
    const Grid g(tables);
    // On a rung the element's link and text rows are above it, so both the redraw and the returned
    // line start two rows higher.
    const int onRung = g.kind(view.scan.row) == kJunction ? 2 : 0;
    int16_t column = 0;
    int16_t row = view.scan.row;
    // The redraw follows the statement the cursor really landed on; if it landed on none, the
    // cursor's own row is used.
    if (block.currentStatement != 0) ladStatementCell(block, tables, block.currentStatement, column, row);
    ladRedraw(window, block, tables, view, static_cast<int16_t>(row - onRung), ladrender::kFourLines,
              highlight != 0 ? ladrender::kHighlightCurrent : ladrender::kPlainColours);
    // Restored only after the redraw, which therefore ran with the statement under the cursor. The
    // returned line is computed for the statement that was asked for.
    block.currentStatement = found;
    ladStatementCell(block, tables, found, column, row);
    // Converts the grid row to a screen line: row 12 with first row 4, window top 1 and an offset
    // of 2 gives 12 - 4 + 1 - 2 = 7.
    return static_cast<int16_t>(row - tables.firstLine + info.y - onRung);
}

// ---------------------------------------------------------------------------
// Situations
// ---------------------------------------------------------------------------

namespace {

// Prepares a new rung on an empty row: a gap of at least four empty rows
// around the cursor (rows inserted where fewer are free, the end mark moved
// below the gap), the cursor on the element row of the rung that would
// start at the gap's first row.  false when rows could not be inserted.
bool prepareNewRung(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    // The Grid reads the live table, so the end marks moved below are seen by the later tests in
    // this function.
    const Grid g(tables);
    LadderScanState& s = view.scan;
    if (s.row <= 2) {
        // Rows 0-3 make room for the first rung when they hold nothing or
        // only the end mark; a row with anything else in it is kept (its
        // statements would lose their place in the grid).
        int endAt = -1;
        bool otherUsed = false;
        for (int r = 3; r >= 0; --r) {
            if (g.kind(r) == kEnd && endAt < 0)
                endAt = r;
            else if (g.kind(r) != 0)
                otherUsed = true;
        }
        if (!otherUsed) {
            // A new mark is set on row 4 before rows 0 to 3 are cleared, which also removes the
            // old one.
            if (endAt >= 0) putKind(tables, 4, kEnd);
            for (int r = 0; r <= 3; ++r) putKind(tables, r, 0);
            s.row = 3;
            ladMoveCursor(window, block, tables, view, kNormalise, 0);
        }
    }
    const int cursorRow = s.row;
    // Upwards: an end mark at or above the cursor goes below it.
    int r = cursorRow;
    // At most four rows are examined, the cursor row included. With row 17 occupied and 18 to 20
    // free, a start at 20 stops on 17, and the correction after the loop makes 18 the first row of
    // the gap.
    for (int examined = 1;; ++examined) {
        if (g.kind(r) == kEnd) {
            putKind(tables, r, 0);
            putKind(tables, cursorRow + 1, kEnd);
        }
        if (g.kind(r) != 0 || examined == kRungRows || r == 0) break;
        --r;
    }
    if (g.kind(r) != 0) ++r;
    // Downwards: the gap's last empty row; an end mark in it moves down.
    int last = r;
    // An end mark is pushed down one row per pass, since the next pass meets it again, until it
    // lies below the four rows. Any other occupied row ends the gap.
    for (int row = r; row < r + kRungRows && row < kLastRow; ++row) {
        if (g.kind(row) == kEnd) {
            putKind(tables, row, 0);
            putKind(tables, row + 1, kEnd);
        }
        if (g.kind(row) != 0) break;
        last = row;
    }
    if (last - r < kRungRows - 1) {
        // Just the missing rows are inserted: a gap from 18 to 19 gives 18 - 19 + 3 = 2, which
        // makes four together with the two free ones.
        if (ladInsertRows(block, tables, static_cast<int16_t>(cursorRow), static_cast<int16_t>(r - last + 3)) == 0)
            return false;
        ladRedraw(window, block, tables, view, static_cast<int16_t>(cursorRow), ladrender::kToWindowEnd,
                  ladrender::kPlainColours);
    }
    // Three rows below the first row of the gap, past the head, link and text rows.
    s.row = static_cast<int16_t>(r + 3);
    s.column = 0;
    ladMoveCursor(window, block, tables, view, kNormalise, 0);
    return true;
}

// Nothing in column c of the rows above the cursor (row 0 not examined)
// nor in the rung-line rows from the cursor down.
bool columnFree(const Grid& g, int row, int c) {
    // From row 10 the rows 7 to 10 are examined first, then 10 to 13 as long as they belong to the
    // rung.
    for (int r = std::max(row - 3, 1); r <= row; ++r)
        if (g.at(r, c) != 0) return false;
    for (int r = row; r < row + 4 && g.kind(r) == kJunction; ++r)
        if (g.at(r, c) != 0) return false;
    return true;
}

}  // namespace

uint16_t ladClassifySituation(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view) {
    const Grid g(tables);
    LadderScanState& s = view.scan;
    clampPosition(s);
    const int16_t oldColumn = s.column;
    // An insertion concerns an element, so the column goes to the odd cell of its pair: 4 becomes
    // 5, and 5 and 15 stay. The old column is kept for putting back when the insertion is refused.
    s.column = static_cast<int16_t>(2 * (s.column / 2) + 1);
    auto refuse = [&]() -> uint16_t {
        showMessage(kMsgStandingPrompt, msg::kLadNoInsertionHere);
        s.column = oldColumn;
        return kNoInsertion;
    };
    // The accepted cases normalise the cursor before they report, so the caller finds statement
    // and segment set for the adjusted column.
    auto normalised = [&](uint16_t situation) -> uint16_t {
        ladMoveCursor(window, block, tables, view, kNormalise, 0);
        return situation;
    };
    const int r = s.row;
    const uint16_t kind = g.kind(r);
    // Tested before the cell's content, so that the output column counts as such whatever is in
    // it.
    if (s.column == kLastCell && kind == kJunction) return normalised(kOutputColumn);
    if (kind > kEnd) return refuse();
    if (kind == 0) {
        int above = r - 1;
        while (above > 0 && g.kind(above) == 0) --above;
        int below = r + 1;
        while (below < kRows && g.kind(below) == 0) ++below;
        // An empty row between a rung and the operand list below it is refused, since a new rung
        // there would separate the two. On row 0 the search above starts at -1, which the max
        // brings back to 0.
        if (g.kind(std::max(above, 0)) == kJunction && g.kind(below) == kListRow) return refuse();
        if (!prepareNewRung(window, block, tables, view)) {
            s.column = oldColumn;
            return kNoInsertion;
        }
        return kNewRung;
    }
    if (kind == kJunction) {
        const uint16_t cell = g.at(r, s.column);
        if (cell == kWire) return normalised(kOnWire);
        if (cell == 0) {
            // An empty cell is accepted only if its column is free over the branch's rows and the
            // cell to the left is occupied, so that the new element has a line to join.
            if (columnFree(g, r, s.column) && g.at(r, s.column - 1) != 0) return normalised(kBesideJunction);
            return refuse();
        }
        if (cell == kContactOpen || cell == kContactClosed) return normalised(kOnContact);
        if (isCompare(cell)) return normalised(kOnCompare);
        return refuse();
    }
    if (kind == kRungHead || kind == kEnd) {
        // Four rows are inserted at the cursor row, which pushes the rung head or the end mark
        // down; the new rung's element row is then r + 3. If the insertion fails, just the column
        // has to be put back.
        if (ladInsertRows(block, tables, static_cast<int16_t>(r), kRungRows) == 0) {
            s.column = oldColumn;
            return kNoInsertion;
        }
        ladRedraw(window, block, tables, view, static_cast<int16_t>(r), ladrender::kToWindowEnd,
                  ladrender::kPlainColours);
        s.row = static_cast<int16_t>(r + 3);
        s.column = 0;
        return normalised(kNewRung);
    }
    if (kind == kBoxSide) {
        // The top edge counts as the row below it, the same rule ladPlaceCursor applies.
        if (g.at(s.row, 1) == kBoxTop) ++s.row;
        const uint16_t line = g.at(s.row, 1);
        if (line == kBoxText || line == kBoxSide) return normalised(kInBox);
        if (line == kBoxBottom) return normalised(kOnBoxBottom);
        return kNoInsertion;
    }
    return refuse();
}
