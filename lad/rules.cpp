// The placement rules of the ladder scan: how rungs are opened and closed,
// contacts put in series and in parallel, brackets joined, outputs, boxes,
// jumps and segment rows laid out.  Every rule works on the current
// statement and the scan state and returns true (placed) or false
// (refused: the block cannot be drawn in ladder diagram).
//
// Geometry: a rung begins with a head row (177 in cell 0); its first line
// of elements lies two rows below its rung row; every line of elements is
// a link row, a second text row and an element row; parallel branches lie
// four rows below each other; cell 0 of every row of a rung of contacts is
// the rail (151); elements take odd cells 1-13, junctions even cells,
// outputs cell 15 with their link in word 23.
#include <algorithm>

#include "lad/placement.h"
#include "lang/classes.h"
#include "lang/editortables.h"
#include "shell/blockimage.h"
#include "shell/records.h"

using namespace ladgrid;

namespace {

// A walk along the grid that makes this many passes has lost its way: no
// walk over a grid of 1250 rows of 16 cells needs more.
constexpr int kWalkPasses = kRows * kCells;

bool isJumpBoxClass(int cls) { return cls >= 82 && cls <= 85; }

}  // namespace

// ---------------------------------------------------------------------------
// The grid
// ---------------------------------------------------------------------------

uint16_t Placement::run(Rule rule) {
    fault_ = false;
    const bool placed = (this->*rule)();
    return placed && !fault_ ? 1 : 0;
}

void Placement::runUnchecked(Rule rule) {
    const bool fault = fault_;
    (this->*rule)();
    fault_ = fault;
}

uint16_t Placement::cell(int r, int c) const {
    if (r < 0 || r >= kRows || c < 0 || c >= kCells) return 0;
    return tables_.lineTable[r][c];
}

void Placement::putCell(int r, int c, uint16_t value) {
    if (r < 0 || r >= kRows || c < 0 || c >= kCells) {
        fault_ = true;
        return;
    }
    tables_.lineTable[r][c] = value;
}

uint16_t Placement::link(int r, int w) const {
    if (r < 0 || r >= kRows || w < kFirstLinkWord || w > kOutputLinkWord) return 0;
    return tables_.lineTable[r][w];
}

void Placement::putLink(int r, int w, uint16_t value) {
    if (r < 0 || r >= kRows || w < kFirstLinkWord || w > kOutputLinkWord) {
        fault_ = true;
        return;
    }
    tables_.lineTable[r][w] = value;
}

bool Placement::rowEmpty(int r, int from, int to) const {
    for (int c = from; c <= to; ++c)
        if (cell(r, c) != 0) return false;
    return true;
}

bool Placement::mapEntry(int s, int16_t& column, int16_t& row) const {
    if (s < 0 || s >= kStatementMapEntries) return false;
    const uint16_t c = tables_.statementMap[s][0];
    const uint16_t r = tables_.statementMap[s][1];
    if (c >= kCells || r >= kRows) return false;
    column = static_cast<int16_t>(c);
    row = static_cast<int16_t>(r);
    return true;
}

void Placement::setMapEntry(int s, int column, int row) {
    if (s < 0 || s >= kStatementMapEntries || column < 0 || row < 0) return;
    tables_.statementMap[s][0] = static_cast<uint16_t>(column);
    tables_.statementMap[s][1] = static_cast<uint16_t>(row);
}

int Placement::group(int s) const { return getClassAttribute(rgetlsym(block_, static_cast<int16_t>(s))); }

int Placement::previousNonZero(int s) const {
    const int start = blockCodeStart(block_);
    for (int i = s - 1; i >= start; --i)
        if (group(i) != 0) return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Shared steps
// ---------------------------------------------------------------------------

bool Placement::advanceRight() {
    if (s_.column >= kLastElementCell) return false;
    ++s_.column;
    return true;
}

bool Placement::stepLeft() {
    if (s_.column <= 0) return false;
    --s_.column;
    return true;
}

bool Placement::advanceDown() {
    if (s_.row >= kLastRow) return false;
    ++s_.row;
    return true;
}

bool Placement::fourDown() {
    for (int i = 0; i < 4; ++i)
        if (!advanceDown()) return false;
    return true;
}

bool Placement::placeElement() {
    s_.linkRow = static_cast<int16_t>(s_.row - 2);
    s_.linkWord = static_cast<uint16_t>(kFirstLinkWord + s_.column / 2);
    return setGridElement();
}

bool Placement::advanceWhileOccupied() {
    while (cell(s_.row, s_.column) != 0)
        if (!advanceRight()) return false;
    return true;
}

bool Placement::freeRow() {
    s_.row = s_.rungRow;
    while (!rowEmpty(s_.row))
        if (!advanceDown()) return false;
    return true;
}

bool Placement::rungHeadTop() {
    if (!closeRung()) return false;
    if (!freeRow()) return false;
    s_.column = 0;
    s_.linkWord = kFirstLinkWord;
    if (!appendOperandList()) return false;
    putCell(s_.row, 0, kRungHead);
    return true;
}

bool Placement::rungHead() {
    if (!rungHeadTop() || !advanceDown()) return false;
    s_.linkRow = s_.rungRow = s_.row;
    return true;
}

bool Placement::railRows() {
    putCell(s_.row, 0, kJunction);
    if (!advanceDown()) return false;
    putCell(s_.row, 0, kJunction);
    if (!advanceDown()) return false;
    putCell(s_.row, 0, kJunction);
    return true;
}

// From cell 14 leftwards: a junction, then wire and junction pairs until
// the cell left of the position is taken.
bool Placement::wireBackToLastElement() {
    if (!stepLeft()) return false;
    putCell(s_.row, s_.column, kJunction);
    while (cell(s_.row, s_.column - 1) == 0) {
        if (!stepLeft()) return false;
        putCell(s_.row, s_.column, kWire);
        if (!stepLeft()) return false;
        putCell(s_.row, s_.column, kJunction);
    }
    s_.column = kLastCell;
    return true;
}

bool Placement::outputAtFirstLine() {
    s_.linkRow = s_.rungRow;
    s_.row = static_cast<int16_t>(s_.rungRow + 2);
    s_.column = kLastCell;
    s_.linkWord = kOutputLinkWord;
    if (!setGridElement()) return false;
    return wireBackToLastElement();
}

// ---------------------------------------------------------------------------
// Rules that open a rung
// ---------------------------------------------------------------------------

bool Placement::closeRung() {
    if (cell(s_.rungRow, 0) != kJunction) return true;
    if (bracketOpen()) return false;
    runUnchecked(&Placement::closeOrGroup);
    // A rung without an output is wired out to cell 14 on its first line.
    const int r = s_.rungRow + 2;
    for (int c = kLastElementCell; c > 0 && cell(r, c) == 0; --c) putCell(r, c, c % 2 == 0 ? kJunction : kWire);
    return true;
}

bool Placement::openContactRung() { return rungHead() && railRows() && advanceRight() && placeElement(); }

bool Placement::openBracketRung() {
    if (!closeRung() || !pushBracket()) return false;
    if (!freeRow()) return false;
    s_.column = 0;
    s_.linkWord = kFirstLinkWord;
    if (!appendOperandList()) return false;
    putCell(s_.row, 0, kRungHead);
    if (!advanceDown()) return false;
    s_.linkRow = s_.rungRow = s_.row;
    return railRows() && advanceRight();
}

bool Placement::openOutputRung() {
    if (!rungHead()) return false;
    for (int i = 0; i < 2; ++i) {
        putCell(s_.row, 0, kJunction);
        if (!advanceDown()) return false;
    }
    for (int c = 0; c <= 13; ++c) putCell(s_.row, c, c % 2 == 0 ? kJunction : kWire);
    s_.column = kLastElementCell;
    s_.linkWord = kOutputLinkWord;
    s_.linkRow = static_cast<int16_t>(s_.row - 2);
    putCell(s_.row, kLastElementCell, kJunction);
    s_.column = kLastCell;
    return setGridElement();
}

bool Placement::openBoxRung() {
    if (!closeRung() || bracketOpen()) return false;
    if (!freeRow()) return false;
    s_.column = 0;
    s_.linkWord = kFirstLinkWord;
    if (!appendOperandList()) return false;
    putCell(s_.row, 0, kRungHead);
    s_.column = 1;
    if (!advanceDown()) return false;
    s_.rungRow = s_.row;
    s_.linkRow = static_cast<int16_t>(s_.row + 1);
    if (s_.row > kBoxStartLimit) return false;
    for (int r = s_.row; r <= s_.row + 2; ++r) putCell(r, 0, kBoxSide);
    putCell(s_.row, 1, kBoxTop);
    if (!advanceDown()) return false;
    putCell(s_.row, 1, kBoxText);
    if (isJumpBoxClass(s_.cls)) putCell(s_.row, 2, kExitArrow);
    if (!advanceDown()) return false;
    putCell(s_.row, 1, kBoxBottom);
    putLink(s_.linkRow, kFirstLinkWord, static_cast<uint16_t>(current()));
    return true;
}

bool Placement::extendBox() {
    putCell(s_.row, s_.column, s_.group != 0 ? kBoxText : kBoxSide);
    if (isJumpBoxClass(s_.cls)) putCell(s_.row, s_.column + 1, kExitArrow);
    if (s_.linkRow >= kLastRow) return false;
    ++s_.linkRow;
    putLink(s_.linkRow, s_.linkWord, static_cast<uint16_t>(current()));
    if (!advanceDown()) return false;
    putCell(s_.row, 0, kBoxSide);
    putCell(s_.row, s_.column, kBoxBottom);
    return true;
}

bool Placement::openJumpRung() {
    if (!rungHead() || bracketOpen()) return false;
    putCell(s_.row, 0, kJump);
    putCell(s_.row, 1, kJump);
    putLink(s_.linkRow, kFirstLinkWord, static_cast<uint16_t>(current()));
    return true;
}

bool Placement::placeSegmentRow() {
    if (!rungHead()) return false;
    putCell(s_.row, 0, kSegment);
    if (!advanceRight()) return false;
    putCell(s_.row, 1, kSegment);
    if (!stepLeft()) return false;
    putLink(s_.linkRow, kFirstLinkWord, static_cast<uint16_t>(current()));
    return true;
}

bool Placement::openCallRung() {
    if (!rungHeadTop()) return false;
    if (s_.cls == iclass::kCallConditional) {
        // The enable wire from the rail, down into the box top.
        if (!advanceDown()) return false;
        putCell(s_.row, 0, kJunction);
        if (!advanceDown()) return false;
        for (int c = 0; c <= 13; ++c) putCell(s_.row, c, c % 2 == 0 ? kJunction : kWire);
        putCell(s_.row, kLastElementCell, kJunction);
        if (!advanceDown()) return false;
        putCell(s_.row, kLastElementCell, kJunction);
        if (!advanceDown()) return false;
        for (int c = 1; c <= kLastElementCell; ++c) putCell(s_.row, c, kEnableWire);
        putCell(s_.row, 0, kCallRow);
    }
    if (!advanceDown()) return false;
    s_.linkRow = s_.rungRow = s_.row;
    return placeCallBox();
}

bool Placement::placeCallAfterCall() {
    if (s_.previousClass == iclass::kCall && s_.cls == iclass::kCallConditional) return false;
    if (!closeRung() || !freeRow()) return false;
    s_.column = 0;
    s_.linkWord = kFirstLinkWord;
    if (s_.cls == iclass::kCallConditional) {
        // The previous box's output feeds the new box: no head row, no
        // operand list between them.
        for (int c = 1; c <= 13; ++c) putCell(s_.row, c, kCallOutputWire);
        putCell(s_.row, kLastElementCell, kJunction);
        putCell(s_.row, 0, kJunction);
        if (!advanceDown()) return false;
        for (int c = 1; c <= kLastElementCell; ++c) putCell(s_.row, c, kEnableWire);
    } else {
        if (!appendOperandList()) return false;
        putCell(s_.row, 0, kRungHead);
    }
    if (!advanceDown()) return false;
    s_.linkRow = s_.rungRow = s_.row;
    return placeCallBox();
}

bool Placement::placeOutputAfterCall() {
    if (s_.previousClass != iclass::kCallConditional) return openOutputRung();
    if (!freeRow()) return false;
    s_.column = kLastCell;
    s_.linkWord = kOutputLinkWord;
    s_.linkRow = static_cast<int16_t>(s_.row - 2);
    for (int c = 1; c <= 13; ++c) putCell(s_.row, c, kCallOutputWire);
    putCell(s_.row, kLastElementCell, kJunction);
    putCell(s_.row, 0, kJunction);
    return setGridElement();
}

// ---------------------------------------------------------------------------
// Rules inside a rung of contacts
// ---------------------------------------------------------------------------

bool Placement::placeSeriesContact() {
    if (!advanceRight()) return false;
    putCell(s_.row, s_.column, kJunction);
    return advanceRight() && placeElement();
}

bool Placement::placeWireAfterContact() {
    if (!advanceRight()) return false;
    putCell(s_.row, s_.column, kJunction);
    if (!advanceRight()) return false;
    putCell(s_.row, s_.column, kWire);
    if (s_.linkWord >= kOutputLinkWord) return false;
    ++s_.linkWord;
    putLink(s_.linkRow, s_.linkWord, static_cast<uint16_t>(current()));
    return true;
}

bool Placement::openAndBracket() {
    if (!advanceRight() || !advanceRight()) return false;
    if (s_.linkWord >= kOutputLinkWord) return false;
    ++s_.linkWord;
    return pushBracket();
}

bool Placement::placeContactInSlot() { return placeElement(); }

bool Placement::placeWireAfterLoadBracket() {
    putCell(s_.row, s_.column, kWire);
    putLink(s_.linkRow, s_.linkWord, static_cast<uint16_t>(current()));
    return true;
}

bool Placement::placeContactAfterAndBracket() {
    if (s_.column <= 0 || s_.column >= kLastCell) return false;
    if (!stepLeft()) return false;
    putCell(s_.row, s_.column, kJunction);
    return advanceRight() && placeElement();
}

bool Placement::placeWireAfterAndBracket() {
    if (s_.column <= 0 || s_.column >= kLastCell) return false;
    if (!stepLeft()) return false;
    putCell(s_.row, s_.column, kJunction);
    if (!advanceRight()) return false;
    putCell(s_.row, s_.column, kWire);
    s_.linkRow = static_cast<int16_t>(s_.row - 2);
    s_.linkWord = static_cast<uint16_t>(kFirstLinkWord + s_.column / 2);
    putLink(s_.linkRow, s_.linkWord, static_cast<uint16_t>(current()));
    return true;
}

bool Placement::placeParallelContact() {
    const int column0 = s_.column;
    const int row0 = s_.row;
    const uint16_t start = findBranchStart(block_);
    if (start == 0) return false;
    int16_t startColumn = 0;
    int16_t startRow = 0;
    if (!mapEntry(start, startColumn, startRow)) return false;
    s_.column = startColumn;
    if (!fourDown()) return false;
    while (!rowEmpty(s_.row, s_.column))
        if (!fourDown()) return false;
    if (!stepLeft()) return false;
    for (int r = s_.row; r > 0 && cell(r, s_.column) == 0; --r) {
        putCell(r, s_.column, kJunction);
        putCell(r, 0, kJunction);
    }
    if (!advanceRight() || !placeElement()) return false;
    putCell(s_.row, column0 + 1, kJunction);
    for (int c = column0; cell(s_.row, c - 1) == 0; c -= 2) {
        if (c - 1 < 0) return false;
        putCell(s_.row, c, kWire);
        putCell(s_.row, c - 1, kJunction);
    }
    for (int r = row0 + 1; r <= s_.row; ++r) putCell(r, column0 + 1, kJunction);
    return true;
}

bool Placement::placeOrAfterOr() {
    if (!fourDown()) return false;
    const int top = std::max(0, s_.row - 3);
    for (int r = s_.row; r >= top; --r) {
        putCell(r, s_.column - 1, kJunction);
        putCell(r, 0, kJunction);
    }
    if (!placeElement()) return false;
    for (int r = s_.row; r >= top; --r) putCell(r, s_.column + 1, kJunction);
    return true;
}

bool Placement::placeEmptyOrAfterOr() {
    if (!fourDown()) return false;
    const int top = std::max(0, s_.row - 3);
    for (int r = s_.row; r >= top; --r) {
        putCell(r, s_.column - 1, kJunction);
        putCell(r, 0, kJunction);
    }
    putCell(s_.row, s_.column, 0);
    putLink(s_.row - 2, kFirstLinkWord + s_.column / 2, 0);
    for (int r = s_.row; r >= top; --r) putCell(r, s_.column + 1, kJunction);
    return true;
}

bool Placement::placeAndAfterOr() {
    const uint16_t start = findTermStart(block_);
    if (!mapEntry(start, s_.column, s_.row)) return false;
    if (!advanceWhileOccupied()) return false;
    putCell(s_.row, s_.column, kJunction);
    return advanceRight() && placeElement();
}

bool Placement::placeAndBracketAfterOr() {
    if (!pushBracket()) return false;
    const uint16_t start = findTermStart(block_);
    if (!mapEntry(start, s_.column, s_.row)) return false;
    if (!advanceWhileOccupied() || !advanceRight()) return false;
    s_.linkRow = static_cast<int16_t>(s_.row - 2);
    s_.linkWord = static_cast<uint16_t>(kFirstLinkWord + s_.column / 2);
    return true;
}

// The first element (or bracket) inside O(: a new branch below the
// element the O( attaches to.  The O( is the nearest earlier statement of
// a non-zero group; its own branch start is searched from the statement
// before it.
bool Placement::hangBranchBelow(int startStatement, bool placeIt) {
    if (startStatement == 0) return false;
    int16_t startColumn = 0;
    int16_t startRow = 0;
    if (!mapEntry(startStatement, startColumn, startRow)) return false;
    s_.column = startColumn;
    do {
        for (int i = 0; i < 4; ++i) {
            if (!advanceDown()) return false;
            putCell(s_.row, 0, kJunction);
        }
    } while (!rowEmpty(s_.row, s_.column));
    if (!stepLeft()) return false;
    for (int r = s_.row; r > 0 && cell(r, s_.column) == 0; --r) putCell(r, s_.column, kJunction);
    if (!advanceRight()) return false;
    return placeIt ? placeElement() : true;
}

bool Placement::placeContactAfterOrBracket() {
    const int orBracket = previousNonZero(current());
    if (orBracket < 0) return false;
    return hangBranchBelow(findBranchStart(block_, orBracket - 1), true);
}

bool Placement::placeBracketAfterOrBracket() {
    const int orBracket = previousNonZero(current());
    if (orBracket < 0) return false;
    return hangBranchBelow(findBranchStart(block_, orBracket - 1), false) && pushBracket();
}

// A group-0 statement right after O( or O alone, or the first contact of
// the next AND term after O alone: a branch down from the left of the
// element the group attaches to.
bool Placement::emptyBranchDown(bool placeIt) {
    const int previous = previousNonZero(current());
    if (previous < 0) return false;
    const uint16_t start = findBranchStart(block_, previous - 1);
    if (start == 0 || !mapEntry(start, s_.column, s_.row)) return false;
    if (!stepLeft()) return false;
    putCell(s_.row, s_.column, kJunction);
    do {
        for (int i = 0; i < 4; ++i) {
            if (!advanceDown()) return false;
            putCell(s_.row, s_.column, kJunction);
            putCell(s_.row, 0, kJunction);
        }
    } while (!rowEmpty(s_.row, s_.column + 1, kLastElementCell));
    if (!advanceRight()) return false;
    if (placeIt) return placeElement();
    s_.linkRow = static_cast<int16_t>(s_.row - 2);
    s_.linkWord = static_cast<uint16_t>(kFirstLinkWord + s_.column / 2);
    putLink(s_.linkRow, s_.linkWord, static_cast<uint16_t>(current()));
    return true;
}

bool Placement::placeEmptyBranch() { return emptyBranchDown(false); }

bool Placement::placeAndAfterOrGroup() { return emptyBranchDown(true); }

bool Placement::placeBracketAfterOrGroup() {
    if (!pushBracket()) return false;
    const int previous = previousNonZero(current());
    if (previous < 0) return false;
    const uint16_t start = findBranchStart(block_, previous - 1);
    if (start == 0 || !mapEntry(start, s_.column, s_.row)) return false;
    if (!stepLeft()) return false;
    do {
        for (int i = 0; i < 4; ++i) {
            putCell(s_.row, s_.column, kJunction);
            putCell(s_.row, 0, kJunction);
            if (!advanceDown()) return false;
        }
    } while (!(rowEmpty(s_.row, s_.column) && cell(s_.row + 1, s_.column) == 0));
    putCell(s_.row, s_.column, kJunction);
    putCell(s_.row, 0, kJunction);
    if (!advanceRight()) return false;
    s_.linkRow = static_cast<int16_t>(s_.row - 2);
    s_.linkWord = static_cast<uint16_t>(kFirstLinkWord + s_.column / 2);
    return true;
}

// The wire follows the term's row: behind its last element a junction and
// the wire in the slot after it.  A row that already ends on a junction
// (a line joined there) stops the walk on the slot behind that junction,
// and the wire takes that slot.
bool Placement::placeWireAfterBracket() {
    const uint16_t start = findTermStart(block_);
    if (!mapEntry(start, s_.column, s_.row)) return false;
    if (!advanceWhileOccupied()) return false;
    if (s_.column % 2 == 0) {
        putCell(s_.row, s_.column, kJunction);
        if (!advanceRight()) return false;
    }
    s_.linkRow = static_cast<int16_t>(s_.row - 2);
    s_.linkWord = static_cast<uint16_t>(kFirstLinkWord + s_.column / 2);
    putCell(s_.row, s_.column, kWire);
    putLink(s_.linkRow, s_.linkWord, static_cast<uint16_t>(current()));
    return true;
}

bool Placement::placeAndAfterBracket() {
    const uint16_t start = findBranchStart(block_);
    if (start == 0 || !mapEntry(start, s_.column, s_.row)) return false;
    if (!advanceWhileOccupied()) return false;
    if (cell(s_.row, s_.column - 1) == kJunction) {
        if (!stepLeft()) return false;
        while (cell(s_.row, s_.column) != 0) {
            if (s_.row <= 1) return false;
            --s_.row;
        }
    }
    putCell(s_.row, s_.column, kJunction);
    return advanceRight() && placeElement();
}

bool Placement::placeAndBracketAfterBracket() {
    if (!pushBracket()) return false;
    const uint16_t start = findTermStart(block_);
    if (!mapEntry(start, s_.column, s_.row)) return false;
    if (!advanceWhileOccupied()) return false;
    if (cell(s_.row, s_.column - 1) != kJunction) return advanceRight();
    if (!stepLeft()) return false;
    while (cell(s_.row, s_.column) != 0) {
        if (s_.row <= 1) return false;
        --s_.row;
    }
    return advanceRight();
}

bool Placement::placeOrAfterBracket() {
    const uint16_t start = findBranchStart(block_);
    int16_t column0 = 0;
    int16_t row0 = 0;
    if (start == 0 || !mapEntry(start, column0, row0)) return false;
    s_.column = column0;
    do {
        for (int i = 0; i < 4; ++i) {
            if (!advanceDown()) return false;
            putCell(s_.row, 0, kJunction);
        }
    } while (!rowEmpty(s_.row, s_.column));
    if (!stepLeft()) return false;
    for (int r = s_.row; r > 0 && cell(r, s_.column) == 0; --r) putCell(r, s_.column, kJunction);
    if (!advanceRight() || !placeElement()) return false;
    // The new branch is as long as the row of the branch start and joined
    // at its end.
    int c = column0 + 1;
    putCell(s_.row, c, kJunction);
    while (c < kCells && cell(row0, c + 1) != 0) {
        putCell(s_.row, c + 1, kWire);
        c += 2;
        putCell(s_.row, c, kJunction);
    }
    for (int r = row0 + 1; r <= s_.row; ++r) putCell(r, c, kJunction);
    return true;
}

// ---------------------------------------------------------------------------
// Brackets
// ---------------------------------------------------------------------------

bool Placement::pushBracket() {
    if (s_.bracketStack[kStackDepth - 1] != 0) return false;
    for (int i = kStackDepth - 1; i > 0; --i) {
        s_.bracketStack[i] = s_.bracketStack[i - 1];
        s_.pendingOrStack[i] = s_.pendingOrStack[i - 1];
    }
    s_.bracketStack[0] = static_cast<uint16_t>(current());
    s_.pendingOrStack[0] = 0;
    return true;
}

// The walks of step 2 and 3 move over cells 0-15 only: a walk that reaches
// cell 15 stops there, and a pass that moves neither row nor column, or
// that would leave the grid, refuses the bracket.
bool Placement::closeBracket() {
    if (s_.bracketStack[0] == 0) return false;
    const int opener = s_.bracketStack[0];
    if (rgetlsym(block_, static_cast<int16_t>(opener)) == 27) {
        int16_t mapColumn = 0;
        int16_t mapRow = 0;
        if (!mapEntry(opener, mapColumn, mapRow)) return false;
        int cA = mapColumn;
        int rA = mapRow;
        int cB = s_.column;
        int rB = s_.row;
        // (1) Left to the junction in front of the O('s position.
        while (cA > 0 && cell(rA, cA - 1) == 0) --cA;
        // An O( that follows a bracket joined on a group's junction line
        // stands right of that line: the group's end is up the line.  An
        // O( on an empty branch or slot beside the rail goes up the rail:
        // to the end of the rung's first line.
        if (cA > 0 && cell(rA, cA) == 0 && cell(rA, cA - 1) == kJunction && cell(rA - 1, cA - 1) == kJunction) --cA;
        // (2) Right past the elements of row A, up a junction line no
        // higher than the rung's first line: above it the rail runs on
        // into the rung's head, a segment row and the rungs before.
        const int top = firstLineRow();
        for (int pass = 0; cell(rA, cA) != 0; ++pass) {
            if (pass >= kWalkPasses) return false;
            const int oldC = cA;
            const int oldR = rA;
            if (rA > top && cell(rA - 1, cA) == kJunction) {
                while (cell(rA, cA) != 0 && rA > top) --rA;
                // A junction line that comes down from an element row
                // taken in this column (a wire passing through) leads
                // past it into the text rows above; the walk goes on
                // along that element row, so that later lines are still
                // counted in fours.
                const int fromFirstLine = rA - top;
                if (fromFirstLine % 4 != 0) {
                    const int below = rA + (4 - ((fromFirstLine % 4) + 4) % 4);
                    bool taken = true;
                    for (int r = rA + 1; r <= below && taken; ++r) taken = cell(r, cA) != 0;
                    if (taken) {
                        rA = below;
                        if (cA >= kLastCell) break;
                        ++cA;
                    }
                }
            } else {
                if (cA >= kLastCell) break;
                ++cA;
            }
            if (cA == oldC && rA == oldR) return false;
        }
        // (3) Right past the elements of row B, up along a junction line.
        for (int pass = 0; cell(rB, cB) != 0; ++pass) {
            if (pass >= kWalkPasses) return false;
            const int oldC = cB;
            const int oldR = rB;
            if (cell(rB - 1, cB) == kJunction) {
                while (cell(rB - 1, cB) == kJunction && rB > 0) --rB;
                if (cell(rB - 1, cB - 1) != 0) --rB;
                if (cell(rB, cB) == 0) --cB;
            } else {
                if (cB >= kLastCell) break;
                ++cB;
            }
            if (cB == oldC && rB == oldR) return false;
            if (rB < 0 || cB < 0) return false;
        }
        // (4) Back over empty cells.
        while (cB > 0 && cell(rB, cB - 1) == 0) --cB;
        // (5) Row B as long as row A.
        while (cB < cA && cB < 13) {
            putCell(rB, cB, kJunction);
            putCell(rB, cB + 1, kWire);
            cB += 2;
        }
        // (6) On until the column is free for the vertical line.
        for (;;) {
            bool free = true;
            for (int r = rA; r <= rB && free; ++r) free = cell(r, cB) == 0 || cell(r, cB) == kJunction;
            if (free || cB > 12) break;
            putCell(rB, cB, kJunction);
            putCell(rB, cB + 1, kWire);
            cB += 2;
        }
        // (7) Its outcome is not the bracket's.
        const bool fault = fault_;
        joinBranchEnds(cA, rA, cB, rB);
        fault_ = fault;
    }
    for (int i = 0; i < kStackDepth - 1; ++i) {
        s_.bracketStack[i] = s_.bracketStack[i + 1];
        s_.pendingOrStack[i] = s_.pendingOrStack[i + 1];
    }
    s_.bracketStack[kStackDepth - 1] = 0;
    s_.pendingOrStack[kStackDepth - 1] = 0;
    return true;
}

bool Placement::joinBranchEnds(int cA, int rA, int cB, int rB) {
    int c = cA;
    while (c < cB) {
        putCell(rA, c, kJunction);
        putCell(rA, c + 1, kWire);
        c += 2;
    }
    for (int d = cB; d < c; d += 2) {
        putCell(rB, d, kJunction);
        putCell(rB, d + 1, kWire);
    }
    if (c >= kLastCell) return false;
    s_.row = static_cast<int16_t>(rA);
    s_.column = static_cast<int16_t>(c + 1);
    for (int r = rA + 1; r <= rB; ++r)
        if (cell(r, c) == 0) putCell(r, c, kJunction);
    return true;
}

// Closes the OR of AND terms open at this bracket level: the end of the
// first term and the end of the last are joined.  Whenever it runs with
// the pending-OR entry set it ends with the column and row as on entry and
// the entry cleared, also when it refused or found no group start: an
// entry left set would run it again at every later statement.
bool Placement::closeOrGroup() {
    if (s_.pendingOrStack[0] == 0) return true;
    const int16_t column = s_.column;
    const int16_t row = s_.row;
    bool result = true;
    const uint16_t start = findOrGroupStart(block_);
    int16_t a = 0;
    int16_t rA = 0;
    if (start != 0) result = mapEntry(start, a, rA);
    if (start != 0 && result) {
        const int codeStart = blockCodeStart(block_);
        // Back to the first statement of the last AND term.
        int i = current() - 1;
        int depth = 0;
        for (; i >= codeStart; --i) {
            const int cls = rgetlsym(block_, static_cast<int16_t>(i));
            if (cls >= iclass::kLoadBracket && cls <= iclass::kOrBracket) {
                if (depth == 0) break;
                --depth;
            } else if (cls == iclass::kLoad || cls == iclass::kLoadEdge || cls == iclass::kOrAlone) {
                // A load inside a closed bracket is that bracket's first
                // statement; its opening bracket comes next.
                if (depth == 0) break;
            } else if (cls == iclass::kBracketClose) {
                ++depth;
            }
        }
        if (i < codeStart) result = false;
        if (result && rgetlsym(block_, static_cast<int16_t>(i)) == 8) {
            ++i;
            while (i < current() && group(i) == 0) ++i;
        }
        while (result) {
            const int cls = rgetlsym(block_, static_cast<int16_t>(i));
            if (cls != 8 && !(cls >= 25 && cls <= 28)) break;
            ++i;
            if (i >= current()) result = false;
        }
        int16_t b = 0;
        int16_t rB = 0;
        if (result) result = mapEntry(i, b, rB);
        if (result) {
            // Right past each term's elements, then back by one onto a
            // junction that a line comes down to.
            int cA = a;
            int cB = b;
            while (cA < kLastCell && cell(rA, cA) != 0) ++cA;
            if (cell(rA - 1, cA - 1) != 0) --cA;
            while (cB < kLastCell && cell(rB, cB) != 0) ++cB;
            if (cell(rB - 1, cB - 1) != 0) --cB;
            result = joinBranchEnds(cA, rA, cB, rB);
        }
    }
    s_.column = column;
    s_.row = row;
    s_.pendingOrStack[0] = 0;
    return result;
}

// ---------------------------------------------------------------------------
// Outputs and calls behind logic
// ---------------------------------------------------------------------------

bool Placement::placeOutput() {
    runUnchecked(&Placement::closeOrGroup);
    if (bracketOpen()) return false;
    return outputAtFirstLine();
}

bool Placement::placeOutputAfterBracket() {
    if (bracketOpen()) return false;
    return outputAtFirstLine();
}

bool Placement::placeOutputAfterCompare() {
    runUnchecked(&Placement::closeOrGroup);
    if (bracketOpen()) return false;
    ++s_.column;
    putCell(s_.row, s_.column, kJunction);
    while (s_.row > s_.rungRow + 3) {
        if (s_.row < 1) return false;
        --s_.row;
        putCell(s_.row, s_.column, kJunction);
    }
    return placeOutput();
}

bool Placement::placeNextOutput() {
    if (!stepLeft()) return false;
    for (int i = 0; i < 4; ++i) {
        if (!advanceDown()) return false;
        putCell(s_.row, 0, kJunction);
        putCell(s_.row, kLastElementCell, kJunction);
    }
    if (s_.column >= kLastCell) return false;
    ++s_.column;
    s_.linkRow = static_cast<int16_t>(s_.row - 2);
    s_.linkWord = kOutputLinkWord;
    return setGridElement();
}

bool Placement::placeEmptyOutput() {
    if (!stepLeft()) return false;
    for (int i = 0; i < 4; ++i) {
        if (!advanceDown()) return false;
        putCell(s_.row, 0, kJunction);
        putCell(s_.row, kLastElementCell, kJunction);
    }
    if (s_.column >= kLastCell) return false;
    ++s_.column;
    s_.linkRow = static_cast<int16_t>(s_.row - 2);
    s_.linkWord = kOutputLinkWord;
    putCell(s_.row, kLastCell, 0);
    putLink(s_.linkRow, kOutputLinkWord, static_cast<uint16_t>(current()));
    return true;
}

bool Placement::placeCallAfterLogic() {
    s_.linkRow = s_.rungRow;
    s_.row = static_cast<int16_t>(s_.rungRow + 2);
    s_.column = kLastCell;
    s_.linkWord = kOutputLinkWord;
    if (!wireBackToLastElement()) return false;
    return placeCallAfterOutput();
}

bool Placement::placeCallAfterCompare() {
    if (!advanceRight()) return false;
    putCell(s_.row, s_.column, kJunction);
    while (s_.row > s_.rungRow + 3) {
        if (s_.row <= 1) return false;
        --s_.row;
        putCell(s_.row, s_.column, kJunction);
    }
    return placeCallAfterLogic();
}

bool Placement::placeCallAfterOutput() {
    if (s_.cls == iclass::kCall) return openCallRung();
    if (!stepLeft()) return false;
    for (int pass = 0; cell(s_.row, 0) == kJunction; ++pass) {
        if (pass >= kRows) return false;
        putCell(s_.row, kLastElementCell, kJunction);
        if (!advanceDown()) return false;
    }
    if (cell(s_.row - 1, 1) != kCallOutputWire) {
        putCell(s_.row, 0, kJunction);
        putCell(s_.row, kLastElementCell, kJunction);
        if (!advanceDown()) return false;
    }
    for (int c = 1; c <= kLastElementCell; ++c) putCell(s_.row, c, kEnableWire);
    putCell(s_.row, 0, kCallRow);
    if (!advanceDown()) return false;
    return placeCallBox();
}
