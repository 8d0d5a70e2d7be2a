// The ladder scan `kscan`: a state machine over the statements of a block.
// Every statement has an attribute group (from its instruction class); the
// pair (group of the previous statement, group of this one) chooses the
// placement rule that draws it.  A pair without a rule means that the
// block cannot be drawn in ladder diagram.  So does a rung of contacts
// that the rules draw with another logic than its statements': each such
// rung is compared with its statements when it is complete (RungLogic).
#include <algorithm>
#include <cstring>

#include "lad/placement.h"
#include "lad/runglogic.h"
#include "lang/classes.h"
#include "lang/editortables.h"
#include "shell/blockimage.h"
#include "shell/records.h"

using namespace ladgrid;

uint16_t g_consecutiveOrCount = 0;

namespace {

constexpr int16_t kStartGroup = 127;
constexpr int16_t kOrClass = 6;
constexpr int16_t kOrBracketClass = 27;
constexpr int16_t kShiftGroup = 24;

using Rule = Placement::Rule;

// The transition table: the rule for a statement of `group` behind one of
// `previous`; nullptr when the pair has none.
Rule ruleFor(int previous, int group) {
    using P = Placement;
    switch (previous) {
        case 1:  // L
        case 3:  // U
        case 11:  // a compare, but for what follows below
            switch (group) {
                case 0: return &P::placeWireAfterContact;
                case 1: return &P::openContactRung;
                case 2: return &P::openBracketRung;
                case 3: return &P::placeSeriesContact;
                case 4: return &P::openAndBracket;
                case 5: return &P::placeParallelContact;
                case 6: return &P::pushBracket;
                case 8: return &P::accept;
                case 9:
                case 13: return previous == 11 ? &P::placeOutputAfterCompare : &P::placeOutput;
                case 15: return previous == 11 ? &P::placeCallAfterCompare : &P::placeCallAfterLogic;
                case 17: return &P::closeBracket;
                case 19: return &P::openBoxRung;
                default: return nullptr;
            }
        case 2:  // L(
        case 4:  // U(
        case 6: {  // O(
            // The first element inside a bracket.
            const Rule first = previous == 2   ? &P::placeContactInSlot
                               : previous == 4 ? &P::placeContactAfterAndBracket
                                               : &P::placeContactAfterOrBracket;
            switch (group) {
                case 0:
                    return previous == 2   ? &P::placeWireAfterLoadBracket
                           : previous == 4 ? &P::placeWireAfterAndBracket
                                           : &P::placeEmptyBranch;
                case 1:
                case 3:
                case 5:
                case 11: return first;
                case 2:
                case 4: return previous == 6 ? &P::placeBracketAfterOrBracket : &P::pushBracket;
                case 6: return &P::pushBracket;
                case 8: return &P::accept;
                case 17: return &P::closeBracket;
                case 19: return &P::openBoxRung;
                default: return nullptr;
            }
        }
        case 5:  // O
            switch (group) {
                case 0: return &P::placeEmptyOrAfterOr;
                case 1: return &P::openContactRung;
                case 2: return &P::openBracketRung;
                case 3: return &P::placeAndAfterOr;
                case 4: return &P::placeAndBracketAfterOr;
                case 5: return &P::placeOrAfterOr;
                case 6: return &P::pushBracket;
                case 8: return &P::accept;
                case 9:
                case 13: return &P::placeOutput;
                case 15: return &P::placeCallAfterLogic;
                case 17: return &P::closeBracket;
                case 19: return &P::openBoxRung;
                default: return nullptr;
            }
        case 8:  // O alone
            switch (group) {
                case 0: return &P::placeEmptyBranch;
                // L( behind O alone has no rule: the block check does not
                // let the two follow each other, the statements read either
                // as a new load or as one more AND term, and the bracket
                // would be drawn below the group joined to nothing.
                case 4: return &P::placeBracketAfterOrGroup;
                case 3: return &P::placeAndAfterOrGroup;
                case 5: return &P::placeParallelContact;
                case 8: return &P::accept;
                case 17: return &P::closeBracket;
                case 19: return &P::openBoxRung;
                default: return nullptr;
            }
        case 9:   // an output
        case 13:  // SPB
            switch (group) {
                case 0: return &P::placeEmptyOutput;
                case 1:
                case 11: return &P::openContactRung;
                case 2: return &P::openBracketRung;
                case 9:
                case 13: return &P::placeNextOutput;
                case 10:
                case 19: return &P::openBoxRung;
                case 12: return &P::openJumpRung;
                case 15: return &P::placeCallAfterOutput;
                case 23: return &P::placeSegmentRow;
                default: return nullptr;
            }
        case 10:  // a box
            switch (group) {
                case 0:
                case 10: return &P::extendBox;
                case 1:
                case 11: return &P::openContactRung;
                case 2: return &P::openBracketRung;
                case 9:
                case 13: return &P::openOutputRung;
                case 12: return &P::openJumpRung;
                case 15: return &P::openCallRung;
                case 19: return &P::openBoxRung;
                case 23: return &P::placeSegmentRow;
                default: return nullptr;
            }
        case 12:  // SPA
            switch (group) {
                case 0:
                case 10:
                case 19: return &P::openBoxRung;
                case 1: return &P::openContactRung;
                case 2: return &P::openBracketRung;
                case 9:
                case 13: return &P::openOutputRung;
                case 12: return &P::openJumpRung;
                case 15: return &P::openCallRung;
                case 23: return &P::placeSegmentRow;
                default: return nullptr;
            }
        case 15:  // CAL, CALC
            switch (group) {
                case 0: return &P::accept;
                case 1: return &P::openContactRung;
                case 9:
                case 13: return &P::placeOutputAfterCall;
                case 10:
                case 19: return &P::openBoxRung;
                case 12: return &P::openJumpRung;
                case 15: return &P::placeCallAfterCall;
                case 23: return &P::placeSegmentRow;
                default: return nullptr;
            }
        case 17:  // )
            switch (group) {
                case 0: return &P::placeWireAfterBracket;
                case 1: return &P::openContactRung;
                case 2: return &P::openBracketRung;
                case 3: return &P::placeAndAfterBracket;
                case 4: return &P::placeAndBracketAfterBracket;
                case 5: return &P::placeOrAfterBracket;
                case 6: return &P::pushBracket;
                case 8: return &P::accept;
                case 9:
                case 13: return &P::placeOutputAfterBracket;
                case 15: return &P::placeCallAfterLogic;
                case 17: return &P::closeBracket;
                case 19: return &P::openBoxRung;
                default: return nullptr;
            }
        case 19:  // BE: only what does nothing may follow
            return group == 0 ? &P::accept : nullptr;
        case 23:  // a segment or label
        case kStartGroup:  // as after a segment: a block that begins with U or UN is refused
            switch (group) {
                case 0: return &P::accept;
                case 1:
                case 11: return &P::openContactRung;
                case 2: return &P::openBracketRung;
                case 9:
                case 13: return &P::openOutputRung;
                case 10:
                case 19: return &P::openBoxRung;
                case 12: return &P::openJumpRung;
                case 15: return &P::openCallRung;
                case 23: return &P::placeSegmentRow;
                default: return nullptr;
            }
        default: return nullptr;
    }
}

// The group of SLV and SRV: drawn as a coil behind logic, as a box
// elsewhere; behind a call a coil only behind CALC.  24 (no rule) behind
// anything else.
int16_t shiftGroup(const LadderScanState& s) {
    switch (s.previousGroup) {
        case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 11: case 17: return 9;
        case 10: case 12: case 13: case 23: case kStartGroup: return 10;
        case 15: return s.previousClass == iclass::kCallConditional ? 9 : 10;
        default: return kShiftGroup;
    }
}

// The pre-filter, with the class of the current statement and the group
// still that of the statement before (0 behind a NOP): false refuses the
// block.  Empty statements are passed over, except directly behind O(,
// where one stands for an empty branch; the first statement behind them
// is screened as if they were not there.  An O( directly behind two or
// more O is refused; behind ON, or O and ON, it is drawn.
bool screenStatement(BlockContext& block, LadderScanState& s, int count) {
    if (s.cls == iclass::kEmptyStatement) {
        if (s.group == 6) return true;
        while (block.currentStatement < count && s.cls == iclass::kEmptyStatement) {
            ++block.currentStatement;
            if (block.currentStatement < count) s.cls = rgetlsym(block, block.currentStatement);
        }
        if (block.currentStatement >= count) return true;
    }
    if (s.cls == kOrClass) {
        ++g_consecutiveOrCount;
        return true;
    }
    if (s.cls == kOrBracketClass && g_consecutiveOrCount >= 2) return false;
    g_consecutiveOrCount = 0;
    return true;
}

// The block refused for a rung drawn with another logic than its
// statements': the statement named is the one whose drawing differs (an
// output, a CALC whose enable line differs, or an element not drawn in its
// place), the grid ends on its row (the rung's first line for a CALC),
// and no statement behind it keeps a place.
uint16_t refuseForLogic(BlockContext& block, EditorTables& tables, LadderScanState& s, int statement, int rungRow) {
    int row = rungRow + 2;
    int column = kLastCell;
    if (tables.statementMap[statement][0] < kCells && tables.statementMap[statement][1] < kRows) {
        column = tables.statementMap[statement][0];
        row = tables.statementMap[statement][1];
    }
    s.row = static_cast<int16_t>(std::clamp(row, 0, kLastRow));
    s.column = static_cast<int16_t>(column);
    tables.lineTable[s.row][0] = kEnd;
    for (int i = statement + 1; i < kStatementMapEntries; ++i) tables.statementMap[i][0] = tables.statementMap[i][1] = kNoEntry;
    block.currentStatement = static_cast<int16_t>(statement);
    return 0;
}

// The scan; with `checkLogic` every rung of contacts must draw the logic
// of its statements.
uint16_t scanBlock(BlockContext& block, EditorTables& tables, LadderView& view, bool checkLogic) {
    LadderScanState& s = view.scan;
    // Step 1: the grid cleared, every statement without a place yet.
    std::memset(tables.lineTable, 0, sizeof(uint16_t) * kRows * kLineTableWords);
    for (int i = 0; i < kStatementMapEntries; ++i) tables.statementMap[i][0] = tables.statementMap[i][1] = kNoEntry;
    s = LadderScanState{};
    Placement placement(block, tables, s);

    const int16_t entryStatement = block.currentStatement;
    const int count = std::clamp<int>(block.statementCount, 0, kStatementMapEntries);
    block.currentStatement = static_cast<int16_t>(blockCodeStart(block));
    s.group = kStartGroup;
    g_consecutiveOrCount = 0;
    // The rung being drawn: its rung row, and its first statement when it
    // is a rung of contacts (-1 otherwise).  Its logic is compared when the
    // next rung opens, or at the block end: only then is its drawing whole.
    RungLogic logic;
    int rungRow = s.rungRow;
    int rungFirst = -1;

    for (;;) {
        // The index is tested before the statement is classified: the slot
        // behind the block holds whatever was there before.
        if (block.currentStatement >= count) break;
        s.previousClass = s.cls;
        s.cls = rgetlsym(block, block.currentStatement);
        if (!screenStatement(block, s, count)) return 0;
        if (block.currentStatement >= count) break;

        if (s.group != 0) s.previousGroup = s.group;
        s.group = getClassAttribute(s.cls);
        if (s.group == kShiftGroup) s.group = shiftGroup(s);
        s.transitionKey = static_cast<uint16_t>(s.previousGroup * 256 + s.group);
        if (s.pendingOrStack[0] != 0 && s.group != 0 && s.group != 3 && s.group != 4 &&
            !((s.group == 1 || s.group == 2) && s.previousGroup == 8))
            placement.runUnchecked(&Placement::closeOrGroup);
        if (s.group == 8) s.pendingOrStack[0] = kPendingOr;

        const Rule rule = ruleFor(s.previousGroup, s.group);
        // A call box moves the current statement to its last statement.
        const int placing = block.currentStatement;
        placement.callBoxPlaced = false;
        if (rule == nullptr || placement.run(rule) == 0) {
            if (s.row >= 0 && s.row < kRows) tables.lineTable[s.row][0] = kEnd;
            return 0;
        }
        if (s.rungRow != rungRow) {
            if (checkLogic && rungFirst >= 0) {
                const int wrong = logic.firstMismatch(block, tables, rungFirst, placing, rungRow);
                if (wrong != RungLogic::kDrawnRight) return refuseForLogic(block, tables, s, wrong, rungRow);
            }
            rungRow = s.rungRow;
            rungFirst = rule == &Placement::openContactRung || rule == &Placement::openBracketRung ? placing : -1;
        }
        // A call box has recorded its statements itself.
        if (!placement.callBoxPlaced) {
            const bool box = s.row >= 0 && s.row < kRows && tables.lineTable[s.row][0] == kBoxSide;
            placement.setMapEntry(block.currentStatement, s.column, box ? s.row - 1 : s.row);
        }
        ++block.currentStatement;
    }

    // The last rung: closed and its logic compared, its operand list
    // behind it, then the end mark in the first free row.
    const uint16_t closed = placement.run(&Placement::closeRung);
    if (checkLogic && closed != 0 && rungFirst >= 0) {
        const int wrong = logic.firstMismatch(block, tables, rungFirst, count, rungRow);
        if (wrong != RungLogic::kDrawnRight) return refuseForLogic(block, tables, s, wrong, rungRow);
    }
    bool rowsLeft = true;
    if (view.session != nullptr && view.session->longTextDisplay != 0)
        rowsLeft = placement.run(&Placement::freeRow) && placement.run(&Placement::appendOperandList);
    int end = std::clamp<int>(s.row, 0, kLastRow);
    while (end <= kLastRow && tables.lineTable[end][0] != 0) ++end;
    if (!rowsLeft || end > kLastRow) {
        // No row left for the end mark: the last row takes it, as the
        // statement-list layout does.
        tables.lineTable[kLastRow][0] = kEnd;
        block.currentStatement = static_cast<int16_t>(std::max<int>(count - 1, blockCodeStart(block)));
        return 0;
    }
    tables.lineTable[end][0] = kEnd;

    if (s.bracketStack[0] != 0) {
        // A bracket still open at the block end: the refused statement is
        // the bracket that was never closed.
        block.currentStatement = static_cast<int16_t>(s.bracketStack[0]);
        return 0;
    }
    block.currentStatement = entryStatement;
    return closed;
}

}  // namespace

uint16_t kscan(BlockContext& block, EditorTables& tables, LadderView& view) {
    return scanBlock(block, tables, view, true);
}

uint16_t ladScanByRules(BlockContext& block, EditorTables& tables, LadderView& view) {
    return scanBlock(block, tables, view, false);
}

// The rules as the editor calls them, each a run of its own.
#define LAD_RULE(name)                                                               \
    uint16_t name(BlockContext& block, EditorTables& tables, LadderScanState& state) { \
        return Placement(block, tables, state).run(&Placement::name);                 \
    }
LAD_RULE(closeRung)
LAD_RULE(openContactRung)
LAD_RULE(openBracketRung)
LAD_RULE(openOutputRung)
LAD_RULE(openBoxRung)
LAD_RULE(extendBox)
LAD_RULE(openJumpRung)
LAD_RULE(placeSegmentRow)
LAD_RULE(openCallRung)
LAD_RULE(placeCallAfterCall)
LAD_RULE(placeOutputAfterCall)
LAD_RULE(placeSeriesContact)
LAD_RULE(placeWireAfterContact)
LAD_RULE(openAndBracket)
LAD_RULE(placeContactInSlot)
LAD_RULE(placeWireAfterLoadBracket)
LAD_RULE(placeContactAfterAndBracket)
LAD_RULE(placeWireAfterAndBracket)
LAD_RULE(placeParallelContact)
LAD_RULE(placeOrAfterOr)
LAD_RULE(placeEmptyOrAfterOr)
LAD_RULE(placeAndAfterOr)
LAD_RULE(placeAndBracketAfterOr)
LAD_RULE(placeContactAfterOrBracket)
LAD_RULE(placeBracketAfterOrBracket)
LAD_RULE(placeEmptyBranch)
LAD_RULE(placeAndAfterOrGroup)
LAD_RULE(placeBracketAfterOrGroup)
LAD_RULE(placeWireAfterBracket)
LAD_RULE(placeAndAfterBracket)
LAD_RULE(placeAndBracketAfterBracket)
LAD_RULE(placeOrAfterBracket)
LAD_RULE(pushBracket)
LAD_RULE(closeBracket)
LAD_RULE(closeOrGroup)
LAD_RULE(placeOutput)
LAD_RULE(placeOutputAfterBracket)
LAD_RULE(placeOutputAfterCompare)
LAD_RULE(placeNextOutput)
LAD_RULE(placeEmptyOutput)
LAD_RULE(placeCallAfterLogic)
LAD_RULE(placeCallAfterCompare)
LAD_RULE(placeCallAfterOutput)
#undef LAD_RULE

uint16_t joinBranchEnds(EditorTables& tables, LadderScanState& state, int16_t cA, int16_t rA, int16_t cB,
                        int16_t rB) {
    // The join reads and writes the grid only.
    static BlockContext none;
    Placement placement(none, tables, state);
    return placement.joinBranchEnds(cA, rA, cB, rB) ? 1 : 0;
}
