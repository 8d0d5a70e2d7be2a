// The ladder grid of a block and its builder: the records the ladder
// functions share (LadderScanState, LadderView), the cell codes of the
// grid, the scan `kscan` that turns a block's statements into the grid and
// its statement map, and the placement rules it hands each statement to.
// Private to lad/: the rest of the program reaches the ladder editor
// through lad/lad.h.
//
// The grid is the line table of the EditorTables: up to 1250 rows of 26
// words.  Words 0-15 of a row are its cells (even cells junctions, odd
// cells element slots, cell 0 the left rail, outputs in cell 15); words
// 16-23 are the statement links of the element row two rows below (word
// 16 + k for pair k, word 23 for the output), or in box, jump, segment and
// operand-list rows the row's own statement in word 16, and in call-box
// rows the statements in words 17 and 18.  200 in word 0 ends the grid.
// The statement map gives each statement's column and row.
#pragma once

#include <cstdint>
#include <type_traits>

#include "lang/statement.h"

struct BlockContext;
struct EditorTables;
struct SessionRecord;

namespace ladgrid {

inline constexpr int kRows = 1250;
inline constexpr int kLastRow = 1249;        // the last row a rule may advance to
inline constexpr int kCells = 16;
inline constexpr int kLastCell = 15;         // outputs
inline constexpr int kLastElementCell = 14;  // advance right stops here
inline constexpr int kFirstLinkWord = 16;
inline constexpr int kOutputLinkWord = 23;
inline constexpr int kBoxStartLimit = 1246;  // a box needs three rows below its head
inline constexpr int kStackDepth = 8;
inline constexpr uint16_t kMaxCallParameters = 64;
// Statement map entries of statements the scan did not reach.
inline constexpr uint16_t kNoEntry = 0xFFFF;
// The pending-OR mark: an OR of AND terms (O alone) is open.
inline constexpr uint16_t kPendingOr = 82;

// Cell codes.
inline constexpr uint16_t kCallTop = 101;
inline constexpr uint16_t kCallInstruction = 102;  // word 17 the call
inline constexpr uint16_t kCallName = 103;         // word 17 the call, word 18 the header
inline constexpr uint16_t kCallLine1 = 104;
inline constexpr uint16_t kCallLine2 = 105;
inline constexpr uint16_t kCallLine3 = 106;
inline constexpr uint16_t kCallBlank = 107;
inline constexpr uint16_t kCallParameter = 108;    // cell 1 left (word 17), cell 2 right (word 18)
inline constexpr uint16_t kCallBottom = 109;
inline constexpr uint16_t kSegment = 116;
inline constexpr uint16_t kJunction = 151;         // also the rail in cell 0
inline constexpr uint16_t kContactOpen = 152;
inline constexpr uint16_t kContactClosed = 153;
inline constexpr uint16_t kCompareGreater = 154;
inline constexpr uint16_t kCompareGreaterEqual = 155;
inline constexpr uint16_t kCompareEqual = 156;
inline constexpr uint16_t kCompareLessEqual = 157;
inline constexpr uint16_t kCompareLess = 158;
inline constexpr uint16_t kCompareNotEqual = 159;
inline constexpr uint16_t kCoil = 160;
inline constexpr uint16_t kCoilNegated = 161;
inline constexpr uint16_t kCoilSet = 162;
inline constexpr uint16_t kCoilReset = 163;
inline constexpr uint16_t kCallConditionalElement = 172;  // the editor's, never the scan's
inline constexpr uint16_t kJumpConditional = 173;
inline constexpr uint16_t kWire = 176;
inline constexpr uint16_t kRungHead = 177;
inline constexpr uint16_t kBoxSide = 178;
inline constexpr uint16_t kBoxTop = 179;
inline constexpr uint16_t kBoxBottom = 180;
inline constexpr uint16_t kBoxText = 181;
inline constexpr uint16_t kCallRow = 182;
inline constexpr uint16_t kEnableWire = 183;
inline constexpr uint16_t kJump = 184;
inline constexpr uint16_t kExitArrow = 185;
inline constexpr uint16_t kCallOutputWire = 188;
inline constexpr uint16_t kListRow = 189;
inline constexpr uint16_t kListTop = 190;
inline constexpr uint16_t kListOperand = 191;
inline constexpr uint16_t kListBottom = 192;
inline constexpr uint16_t kEnd = 200;

// The element code of an instruction class, 0 for a class without one.
uint16_t elementCodeOf(int16_t instructionClass);

}  // namespace ladgrid

// The state of one scan, which the placement rules work on.
//
// rungRow has two meanings.  During a scan it is the first row after the
// current rung's head row (the rung's first link row).  While the ladder
// editor works on the grid it is the head row itself.  placeCallBox and
// setGridElement, which both use, do not read it.
struct LadderScanState {
    int16_t column = 0;       // current cell
    int16_t row = 0;          // current row
    uint16_t linkWord = 0;    // the word (16-23) that receives the next link
    int16_t linkRow = 0;      // the row that receives the next link
    int16_t rungRow = 0;
    int16_t cls = 0;          // class of the current statement
    int16_t previousClass = 0;
    int16_t group = 0;        // attribute group of the current statement; 127 before the first
    int16_t previousGroup = 0;  // the last non-zero group seen
    uint16_t transitionKey = 0;  // previous group * 256 + group
    // Entry 0 the innermost: the statement that opened each open bracket.
    uint16_t bracketStack[ladgrid::kStackDepth] = {};
    // Parallel to the bracket stack: kPendingOr while an OR of AND terms
    // (O alone) is open at that bracket level.
    uint16_t pendingOrStack[ladgrid::kStackDepth] = {};
};

// What the ladder editor, the renderer and the printout pass along: the
// scan state first, then the editor's fields.  The undo pointers stay null
// until the editor allocates its buffers.
struct LadderView {
    LadderScanState scan;
    uint16_t pendingClass = 0;      // class of the element being inserted
    uint16_t pendingElement = 0;    // cell code of the element being inserted
    uint16_t operandPending = 0;    // an inserted element waits for its operand
    uint16_t tagDisplay = 0;        // 0 operands, 1 tags under the elements
    Statement* undoStatements = nullptr;       // 521 units
    char (*undoTexts)[16] = nullptr;           // 521 texts
    char (*undoFields)[5] = nullptr;           // 521 fields
    uint8_t (*undoKinds)[4] = nullptr;         // 521 kind entries
    uint16_t (*undoGrid)[26] = nullptr;        // 1250 rows
    uint16_t (*undoMap)[2] = nullptr;          // 521 entries
    uint16_t undoCount = 0;                    // statement count of the copy
    SessionRecord* session = nullptr;          // its longTextDisplay turns the operand lists on
    uint16_t infoLine = 0xFFFF;                // 0xFFFF: no info line
    uint16_t softKeys = 0xFFFF;                // 0xFFFF: no soft-key bar
};

// The placement rules reach the view (its session) from the scan state it
// begins with: a scan state handed to them always lies at the head of a
// LadderView.
static_assert(std::is_standard_layout_v<LadderScanState> && std::is_standard_layout_v<LadderView>);
inline LadderView& viewOf(LadderScanState& state) { return reinterpret_cast<LadderView&>(state); }

namespace ladgrid {
// Grid words read with a bounds check: 0 for a row outside 0-1249 or a
// word outside 0-25, so that a damaged grid or a stale map entry never
// reads past the table.
uint16_t gridWord(const EditorTables& tables, int row, int word);
// The write that goes with it: nothing is written outside the table.
void setGridWord(EditorTables& tables, int row, int word, uint16_t value);
// The statement link of column c in row r (word 16 + c / 2).
inline uint16_t columnLink(const EditorTables& tables, int row, int column) {
    return column < 0 ? 0 : gridWord(tables, row, kFirstLinkWord + column / 2);
}
// The first row holding the end mark (searched from row 0), -1 for none.
int endRow(const EditorTables& tables);
// The row of the nearest rung head at or above `row` (row 0 for none).
int rungHeadAbove(const EditorTables& tables, int row);
}  // namespace ladgrid

// ---------------------------------------------------------------------------
// The cursor: a cell (column 0-15, grid row) of the view's scan state that
// rests only where editing means something.  Every move ends by placing
// it: the block's current statement and segment follow the cell, the
// window scrolls, the info line and the soft keys follow.
// ---------------------------------------------------------------------------

namespace ladcursor {
// Operations of ladMoveCursor.
inline constexpr int16_t kNormalise = 0;
inline constexpr int16_t kStep = 1;
inline constexpr int16_t kPage = 2;
inline constexpr int16_t kFirstOrEnd = 3;
inline constexpr int16_t kSegmentStep = 4;
// Directions of a step (operation 1).
inline constexpr int16_t kDown = 0;
inline constexpr int16_t kUp = 1;
inline constexpr int16_t kRight = 2;
inline constexpr int16_t kLeft = 3;
inline constexpr int16_t kToFirstColumn = 4;  // Shift+Tab
inline constexpr int16_t kToLastColumn = 5;   // Tab
// Directions of operations 2 to 4.
inline constexpr int16_t kForward = 0;   // down, end row, next segment
inline constexpr int16_t kBackward = 1;  // up, first row, previous segment
// The snap mode of a normalisation.
inline constexpr int16_t kSnapNormalise = 10;
// The soft-key context of the ladder editor's bar.
inline constexpr uint16_t kKeyBarContext = 931;

// Situations of ladClassifySituation.
inline constexpr uint16_t kNoInsertion = 0;
inline constexpr uint16_t kOnWire = 1;        // a 176 wire slot
inline constexpr uint16_t kBesideJunction = 2;
inline constexpr uint16_t kOnContact = 3;
inline constexpr uint16_t kNewRung = 4;
inline constexpr uint16_t kOnCompare = 5;
inline constexpr uint16_t kInBox = 6;         // a text or blank box row
inline constexpr uint16_t kOnBoxBottom = 7;
inline constexpr uint16_t kOutputColumn = 8;
}  // namespace ladcursor

// Moves the cursor: operation 0 normalises (snap mode 10, then place), 1
// steps, 2 pages, 3 goes to the first or the end row, 4 to the previous
// or next segment (see ladcursor for the directions).  0; an unknown
// operation does nothing.
uint16_t ladMoveCursor(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                       int16_t operation, int16_t direction);
// One step by a cursor key (ladcursor::kDown ... kToLastColumn), from the
// position the console cursor shows; dropped when the window does not
// exist, message 221 down on the end row, 901 for an unknown direction.
void ladStepCursor(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                   int16_t direction);
// A page down (forward) or up; message 221 on the end row or within the
// first two rows, 224 when row 1248 is reached.
void ladPageCursor(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                   int16_t direction);
// To the end row (forward) or to row 1 (backward).
void ladCursorHomeEnd(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                      int16_t direction);
// To the next (forward) or previous segment row; message 225 at or below
// the end row, 226 on row 0.
void ladCursorToSegment(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                        int16_t direction);
// Snaps the cursor onto a position that means something, by the row it
// stands on and the direction of the move before (ladcursor directions,
// or kSnapNormalise).  Stops after a bounded number of steps on a grid
// that never settles; the cursor stays inside the grid.
void ladSnapCursor(EditorTables& tables, LadderView& view, int16_t mode);
// Places the cursor after a move: the current statement and segment from
// the cell, the window scrolled to keep the row in view, the info line,
// the console cursor, the rung row and the soft keys.  0.
uint16_t ladPlaceCursor(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
// Column and row of the view from the console cursor in the window: 1, or
// 0 when the window does not exist.  A console cursor outside the window
// leaves the view's position as it is.
uint16_t ladCursorFromScreen(int16_t window, EditorTables& tables, LadderView& view);
// Draws the soft-key bar with the keys that make sense at the cursor;
// nothing when the view has no bar (0xFFFF).
void ladUpdateKeyBar(BlockContext& block, EditorTables& tables, LadderView& view);
// The mask ladUpdateKeyBar draws (F1 0x200 ... F10 0x001).
uint16_t ladKeyBarMask(const EditorTables& tables, const LadderView& view);
// Writes the parameter line of the current statement into row 0 of the
// info-line window.
void ladShowParameterLine(int16_t infoWindow, BlockContext& block);
// What the cursor position allows to insert (ladcursor situations); may
// move the cursor, insert grid rows for a new rung and show message 503.
uint16_t ladClassifySituation(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);

// The cell of statement s from the statement map.  An entry the scan never
// set, or one outside the grid, gives way to that of the nearest earlier
// statement that has one; row 1, column 1 when none has.
void ladStatementCell(const BlockContext& block, const EditorTables& tables, int s, int16_t& column,
                      int16_t& row);
// Puts the cursor on the current statement's cell (ladStatementCell) and
// normalises it.
uint16_t ladCursorToStatement(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
// Shows the statement Locate found (the current statement): the cursor on
// its cell, normalised, four lines redrawn around it (highlighted when
// `highlight` is set) and the found statement current again.  The screen
// row of the statement's element.
int16_t ladCursorToLocatedStatement(int16_t window, BlockContext& block, EditorTables& tables,
                                    LadderView& view, uint16_t highlight);

// ---------------------------------------------------------------------------
// Statements and grid kept in step between two scans, and the undo set.
// ---------------------------------------------------------------------------

// Inserts an empty statement at index (at most the count): every link at
// or above the index moves up by one, the statement map with the arrays.
// 1; 0 after message 901 (index beyond the count), 222 (in front of a
// parameter line or call-parameter header) or 218 (the block is full).
uint16_t ladInsertStatement(BlockContext& block, EditorTables& tables, int16_t index);
// Deletes n statements at index; links above the index move down by n,
// the freed entries behind the new count are zero.  1; 0 after message 901
// (range beyond the count) or 223 (a parameter line, a call-parameter
// header, or before the code start).
uint16_t ladDeleteStatements(BlockContext& block, EditorTables& tables, int16_t index, int16_t n);
// Whether ladDeleteStatements would take the statement at index: inside the
// block, not in front of the code, and no parameter line or call header.
bool ladStatementDeletable(const BlockContext& block, int index);
// Inserts n empty grid rows at `row`: above the end row the rows from
// `row` to the end row move down and the map entries at or below `row`
// with them; at or below the end row only the end mark moves.  1; 0 after
// message 901 (no end row) or 224 (the grid would reach 1250 rows).
uint16_t ladInsertRows(BlockContext& block, EditorTables& tables, int16_t row, int16_t n);
// Removes `count` grid rows at `firstRow` above the end mark, the rows
// behind moving up and the map entries with them.  1; 0 after message 901
// (no end row) or when there is nothing to remove.
uint16_t ladDeleteRows(BlockContext& block, EditorTables& tables, int16_t firstRow, int16_t count);
// Sets the view's pending class from its pending element code (firstForm:
// L and LN rather than U and UN) and gives statement `index` the cursor as
// its map entry.  A compare with `wrap` set on entry is put in a bracket
// ("U(" at index, ")" behind it; index then names the compare).  1, or 0
// for a code without an instruction, a failed insertion or a bracket depth
// past the limit.
uint16_t ladElementToInstruction(BlockContext& block, EditorTables& tables, LadderView& view, int16_t& index,
                                 int16_t firstForm, uint16_t& wrap);
// The lowest and highest bracket depth of the block's statements: 1 within
// the program kind's limit (3 FS, 8 ST), 0 otherwise and without a kind.
uint16_t ladCheckBracketDepth(const BlockContext& block, int16_t& lowest, int16_t& highest);
// The statement index at which the statements of a new rung at the cursor
// go (at least the code start).
int16_t ladNewRungIndex(BlockContext& block, EditorTables& tables, LadderView& view);
// The statement of the element left of the cursor, following a branch
// that joins from below (viaBranch set), not left of lowestColumn: 1 with
// its link, 0 when there is none.
uint16_t ladFindLeftElement(EditorTables& tables, LadderView& view, uint16_t& link, uint16_t& viaBranch,
                            int16_t lowestColumn);
// The statement of the element right of (column, row), up to
// highestColumn; a line joining from above ends the search.  1 with its
// link, 0 when there is none.
uint16_t ladFindRightElement(EditorTables& tables, int16_t column, int16_t row, uint16_t& link,
                             int16_t highestColumn);
// Turns statement index, a rung's first statement, into its series form
// (L to U, LN to UN, L( to U(; a first compare, LF or LNF into a bracket
// when allowWrap is set, `wrapped` then 1).  1 done, 2 the statement is not
// where a rung's first statement is expected, 0 a failed insertion.
uint16_t ladMakeSeriesStart(BlockContext& block, EditorTables& tables, LadderView& view, int16_t index,
                            uint16_t& wrapped, int16_t allowWrap);
// The one undo set: the statement arrays, the grid, the statement map and
// the count copied into the view's undo buffers (nothing without them).
void ladSaveUndo(BlockContext& block, EditorTables& tables, LadderView& view);
// Copies the undo set back, keeps the current statement inside the block,
// redraws the window and normalises the cursor.
void ladRestoreUndo(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);

// Consecutive "O" statements (class 6) seen by the scan's pre-filter.
extern uint16_t g_consecutiveOrCount;

// Builds the grid and the statement map of the block: 1 when every
// statement was placed and every rung of contacts draws the logic of its
// statements, 0 when the block cannot be drawn in ladder diagram (its
// current statement then names the statement that could not be placed,
// or the output whose drawing gives another value than its statements).
// On success the current statement is what it was on entry.  Shows
// nothing.
uint16_t kscan(BlockContext& block, EditorTables& tables, LadderView& view);
// The same scan without comparing the logic of the rungs: the drawing of
// the placement rules alone, which kscan keeps exactly when every rung of
// it has its statements' logic.  The ladder tests compare the two.
uint16_t ladScanByRules(BlockContext& block, EditorTables& tables, LadderView& view);

// Writes the call box of the current statement (a CAL or CALC, its
// parameter header and parameter lines) from the current row on: 1, or 0
// when the call cannot be drawn (more than 64 parameter lines, lines past
// the block end, no parameter header, no rows left).  The current
// statement becomes the box's last statement.
uint16_t placeCallBox(BlockContext& block, EditorTables& tables, LadderScanState& state);
// Writes the element code of the current statement's class into cell (row,
// column) and the statement's index into (link row, link word): 1, or 0
// when either lies outside the grid.
uint16_t setGridElement(BlockContext& block, EditorTables& tables, LadderScanState& state);

// The placement rules, each on the current statement: 1 placed, 0 refused.
using PlacementRule = uint16_t (*)(BlockContext&, EditorTables&, LadderScanState&);
uint16_t closeRung(BlockContext&, EditorTables&, LadderScanState&);
uint16_t openContactRung(BlockContext&, EditorTables&, LadderScanState&);
uint16_t openBracketRung(BlockContext&, EditorTables&, LadderScanState&);
uint16_t openOutputRung(BlockContext&, EditorTables&, LadderScanState&);
uint16_t openBoxRung(BlockContext&, EditorTables&, LadderScanState&);
uint16_t extendBox(BlockContext&, EditorTables&, LadderScanState&);
uint16_t openJumpRung(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeSegmentRow(BlockContext&, EditorTables&, LadderScanState&);
uint16_t openCallRung(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeCallAfterCall(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeOutputAfterCall(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeSeriesContact(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeWireAfterContact(BlockContext&, EditorTables&, LadderScanState&);
uint16_t openAndBracket(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeContactInSlot(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeWireAfterLoadBracket(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeContactAfterAndBracket(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeWireAfterAndBracket(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeParallelContact(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeOrAfterOr(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeEmptyOrAfterOr(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeAndAfterOr(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeAndBracketAfterOr(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeContactAfterOrBracket(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeBracketAfterOrBracket(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeEmptyBranch(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeAndAfterOrGroup(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeBracketAfterOrGroup(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeWireAfterBracket(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeAndAfterBracket(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeAndBracketAfterBracket(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeOrAfterBracket(BlockContext&, EditorTables&, LadderScanState&);
uint16_t pushBracket(BlockContext&, EditorTables&, LadderScanState&);
uint16_t closeBracket(BlockContext&, EditorTables&, LadderScanState&);
uint16_t closeOrGroup(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeOutput(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeOutputAfterBracket(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeOutputAfterCompare(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeNextOutput(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeEmptyOutput(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeCallAfterLogic(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeCallAfterCompare(BlockContext&, EditorTables&, LadderScanState&);
uint16_t placeCallAfterOutput(BlockContext&, EditorTables&, LadderScanState&);

// Joins the ends of two branches (cell A on row A above, cell B on row B)
// at a common junction column: 1, 0 when the column would pass cell 14.
uint16_t joinBranchEnds(EditorTables& tables, LadderScanState& state, int16_t cA, int16_t rA, int16_t cB,
                        int16_t rB);

// The backward searches for where a parallel branch attaches: a statement
// index, 0 for none.  Each walk begins at `from` (the statement before the
// current one when not given) and examines statements down to and
// including the code start.
uint16_t findTermStart(const BlockContext& block, int from = -1);
uint16_t findOrGroupStart(const BlockContext& block, int from = -1);
uint16_t findBranchStart(const BlockContext& block, int from = -1);
