// One run of placement rules on a grid: the rules of lad/grid.h as members
// that share the block, the grid and the scan state, and the one
// bounds-checked way into the grid.  A read outside rows 0-1249 or the
// row's words gives 0; a write there marks the run faulted, and a rule
// that faulted is refused, whatever it returned.
#pragma once

#include <cstdint>

#include "lad/grid.h"
#include "shell/records.h"

class Placement {
public:
    Placement(BlockContext& block, EditorTables& tables, LadderScanState& state)
        : block_(block), tables_(tables), s_(state) {}

    using Rule = bool (Placement::*)();
    // Runs one rule: 1 placed, 0 refused or faulted.
    uint16_t run(Rule rule);
    // Set by placeCallBox: the box has recorded its statements' map entries.
    bool callBoxPlaced = false;

    // Grid access.
    uint16_t cell(int r, int c) const;
    void putCell(int r, int c, uint16_t value);
    uint16_t link(int r, int w) const;
    void putLink(int r, int w, uint16_t value);
    bool rowEmpty(int r, int from = 0, int to = ladgrid::kLastCell) const;
    // The statement map entry of a statement: false when it has none.
    bool mapEntry(int s, int16_t& column, int16_t& row) const;
    void setMapEntry(int s, int column, int row);

    int group(int s) const;
    int current() const { return block_.currentStatement; }
    // The nearest statement before `s` whose group is not 0 (-1 for none
    // down to the code start).
    int previousNonZero(int s) const;

    // Shared steps.
    bool advanceRight();
    bool stepLeft();
    bool advanceDown();
    bool fourDown();
    bool placeElement();
    bool advanceWhileOccupied();
    bool freeRow();
    bool rungHead();
    bool rungHeadTop();  // up to and including the head cell
    bool railRows();
    bool outputAtFirstLine();
    bool wireBackToLastElement();
    bool bracketOpen() const { return s_.bracketStack[0] != 0; }
    // The element row of the current rung's first line: the top of its
    // lines.  A walk up a junction line stops there, so that no join
    // reaches into the rung's link rows, its head or the rungs above.
    int firstLineRow() const { return s_.rungRow + 2; }
    // A rule whose outcome the caller does not check: its refusal and its
    // faults are dropped.
    void runUnchecked(Rule rule);

    // The rules.
    bool closeRung();
    bool openContactRung();
    bool openBracketRung();
    bool openOutputRung();
    bool openBoxRung();
    bool extendBox();
    bool openJumpRung();
    bool placeSegmentRow();
    bool openCallRung();
    bool placeCallAfterCall();
    bool placeOutputAfterCall();
    bool placeSeriesContact();
    bool placeWireAfterContact();
    bool openAndBracket();
    bool placeContactInSlot();
    bool placeWireAfterLoadBracket();
    bool placeContactAfterAndBracket();
    bool placeWireAfterAndBracket();
    bool placeParallelContact();
    bool placeOrAfterOr();
    bool placeEmptyOrAfterOr();
    bool placeAndAfterOr();
    bool placeAndBracketAfterOr();
    bool placeContactAfterOrBracket();
    bool placeBracketAfterOrBracket();
    bool placeEmptyBranch();
    bool placeAndAfterOrGroup();
    bool placeBracketAfterOrGroup();
    bool placeWireAfterBracket();
    bool placeAndAfterBracket();
    bool placeAndBracketAfterBracket();
    bool placeOrAfterBracket();
    bool pushBracket();
    bool closeBracket();
    bool closeOrGroup();
    bool joinBranchEnds(int cA, int rA, int cB, int rB);
    bool placeOutput();
    bool placeOutputAfterBracket();
    bool placeOutputAfterCompare();
    bool placeNextOutput();
    bool placeEmptyOutput();
    bool placeCallAfterLogic();
    bool placeCallAfterCompare();
    bool placeCallAfterOutput();
    bool placeCallBox();
    bool setGridElement();
    bool appendOperandList();
    bool accept() { return true; }

private:
    bool hangBranchBelow(int startStatement, bool placeIt);
    bool emptyBranchDown(bool placeIt);

    BlockContext& block_;
    EditorTables& tables_;
    LadderScanState& s_;
    bool fault_ = false;
};
