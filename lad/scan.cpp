// The ladder scan `kscan`: a state machine over the statements of a block.
// Every statement has an attribute group (from its instruction class); the
// pair (group of the previous statement, group of this one) chooses the
// placement rule that draws it.  A pair without a rule means that the
// block cannot be drawn in ladder diagram.
#include <algorithm>
#include <array>
#include <cstring>

#include "lad/placement.h"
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
                case 2:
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

// An O or ON behind ")" is joined at the end of the first line of its
// branch start (the rule that draws it walks that line), by a vertical
// line down to the new contact: true when a line drawn in between goes
// on right of that join, so that the new contact would be joined inside
// it and feed what follows there.
bool orJoinEndsInsideALine(const BlockContext& block, const Placement& placement) {
    int16_t column0 = 0;
    int16_t row0 = 0;
    const uint16_t start = findBranchStart(block);
    if (start == 0 || !placement.mapEntry(start, column0, row0)) return false;
    int join = column0 + 1;
    while (join + 1 < kCells && placement.cell(row0, join + 1) != 0) join += 2;
    // The lines below the branch start, four rows apart, down to the first
    // free one, where the new contact goes.
    for (int row = row0 + 4; row < kRows && !placement.rowEmpty(row, column0); row += 4)
        if (placement.cell(row, join + 1) != 0) return true;
    return false;
}

// How many brackets are open.
int bracketDepth(const LadderScanState& s) {
    int depth = 0;
    while (depth < kStackDepth && s.bracketStack[depth] != 0) ++depth;
    return depth;
}

// A position the scan left, remembered until the scan stands elsewhere.
struct Spot {
    int16_t column = -1;
    int16_t row = -1;
    void take(const LadderScanState& s) {
        column = s.column;
        row = s.row;
    }
    bool holds(const LadderScanState& s) const { return column == s.column && row == s.row; }
};


// The shapes that the placement rules draw with another logic than the
// statements', refused before the rule of a statement runs.
class ShapeCheck {
public:
    ShapeCheck(const BlockContext& block, const Placement& placement) : block_(block), placement_(placement) {}

    // Before the rule of the current statement runs, with the group of the
    // statement scanned just before it (0 behind a NOP) and whether an OR
    // of AND terms was open at its bracket level: true refuses it.
    bool refuses(const LadderScanState& s, int16_t lastGroup, bool orTermOpen) {
        depth_ = bracketDepth(s);
        closed_ = s.bracketStack[0];
        closesOrBracket_ = s.group == 17 && closed_ != 0 &&
                           rgetlsym(block_, static_cast<int16_t>(closed_)) == kOrBracketClass;
        return orShapeRefused(s, orTermOpen) || nopShapeRefused(s, lastGroup, orTermOpen);
    }

    // After the rule placed the statement.
    void placed(const LadderScanState& s) {
        // A bracket opened here starts its own terms.
        if (bracketDepth(s) > depth_) orClosedInTerm_[static_cast<size_t>(bracketDepth(s))] = false;
        // Only an O alone and the ")" of L( or U( leave the scan where it
        // stood; everything else places or joins elsewhere.
        if (s.group != 8 && !(s.group == 17 && !closesOrBracket_)) emptyBranch_ = emptyOrBranch_ = orBracketJoin_ = Spot{};
        if (s.group == 0 && (s.previousGroup == 5 || s.previousGroup == 8)) emptyBranch_.take(s);
        if (s.group == 0 && s.previousGroup == 6) emptyOrBranch_.take(s);
        if (closesOrBracket_) orBracketJoin_.take(s);
    }

private:
    // OR of AND terms.  An O, ON or O( inside the AND term behind an O
    // alone (not directly behind it) closes the whole OR of AND terms and
    // is drawn parallel to it: the statements' logic, as long as only
    // further parallels follow it.  Refused behind it:
    // - a U, UN or U( that ANDs with the term: it is drawn behind the whole
    //   group instead of inside the term;
    // - an O or ON behind the ")" of a bracket whose line reaches past the
    //   end of the term's first line: the O is joined at that end, inside
    //   the bracket's line.
    // Refused as well:
    // - a U( behind a bracket of the term while the OR of AND terms is
    //   still open: the term's start is searched past the O alone, and the
    //   bracket is put behind the first term (a U or UN there follows the
    //   bracket's line and is drawn right);
    // - the ")" of an O( whose OR of AND terms is open while the scan still
    //   stands where the join of an inner O( left it: the bracket is
    //   joined from inside that O('s branch, and the group's first term is
    //   joined nowhere.  An O alone inside O( is drawn otherwise.
    bool orShapeRefused(const LadderScanState& s, bool orTermOpen) {
        const size_t depth = static_cast<size_t>(depth_);
        const bool orInTerm = orTermOpen && (s.group == 5 || s.group == 6) && s.previousGroup != 8;
        const bool behindOrInTerm = orClosedInTerm_[depth] || orInTerm;
        if (orInTerm)
            orClosedInTerm_[depth] = true;
        else if (s.group != 0 && s.group != 5 && s.group != 6 && s.group != 11 && s.group != 17)
            orClosedInTerm_[depth] = false;
        return (behindOrInTerm &&
                (s.group == 3 || s.group == 4 ||
                 (s.group == 5 && s.previousGroup == 17 && orJoinEndsInsideALine(block_, placement_)))) ||
               (orTermOpen && s.group == 4 && s.previousGroup == 17) ||
               (closesOrBracket_ && orTermOpen && orBracketJoin_.holds(s));
    }

    // A NOP (any statement of group 0) in an OR is drawn as an empty
    // parallel slot directly behind O or ON, as an empty branch directly
    // behind an O alone or O(, and the scan stands there.  Refused, as what
    // follows would be joined to nothing or hung below the wrong line:
    // - behind such a slot or branch of an O, ON or O alone: an O or ON
    //   that starts the next AND term (joined at the empty branch), the ")"
    //   of an O( (the bracket joined from it), and an O( inside a bracket
    //   or an OR of AND terms (opened on it, its join ends on its row,
    //   which the joins around it then take for the line before it);
    // - an O( directly behind a NOP directly behind O( inside a further
    //   bracket or an OR of AND terms, for the same reason;
    // - an O( directly behind a NOP directly behind L( or U(: the NOP is a
    //   wire in the bracket's first slot, and the O( would hang its branch
    //   below that wire, parallel to it.
    // The rules' searches refuse, besides, a term or branch that would
    // start on such a NOP (Placement::refuseEmptyStarts).
    bool nopShapeRefused(const LadderScanState& s, int16_t lastGroup, bool orTermOpen) const {
        if (emptyBranch_.holds(s) &&
            ((s.group == 5 && s.previousGroup == 8) || closesOrBracket_ ||
             (s.group == 6 && (depth_ > 0 || orTermOpen))))
            return true;
        if (s.group == 6 && emptyOrBranch_.holds(s) && (depth_ > 1 || orTermOpen)) return true;
        return s.group == 6 && lastGroup == 0 && (s.previousGroup == 2 || s.previousGroup == 4);
    }

    const BlockContext& block_;
    const Placement& placement_;
    int depth_ = 0;
    size_t closed_ = 0;
    bool closesOrBracket_ = false;
    // Per bracket depth: an O, ON or O( stood inside the AND term behind an
    // O alone, and only further parallels have followed it.
    std::array<bool, kStackDepth + 1> orClosedInTerm_{};
    // Where the last empty slot or branch of a NOP behind O, ON or O alone,
    // the last empty branch of a NOP behind O(, and the last join of an O(
    // left the scan.
    Spot emptyBranch_;
    Spot emptyOrBranch_;
    Spot orBracketJoin_;
};

}  // namespace

uint16_t kscan(BlockContext& block, EditorTables& tables, LadderView& view) {
    LadderScanState& s = view.scan;
    // Step 1: the grid cleared, every statement without a place yet.
    std::memset(tables.lineTable, 0, sizeof(uint16_t) * kRows * kLineTableWords);
    for (int i = 0; i < kStatementMapEntries; ++i) tables.statementMap[i][0] = tables.statementMap[i][1] = kNoEntry;
    s = LadderScanState{};
    Placement placement(block, tables, s);
    placement.refuseEmptyStarts = true;

    const int16_t entryStatement = block.currentStatement;
    const int count = std::clamp<int>(block.statementCount, 0, kStatementMapEntries);
    block.currentStatement = static_cast<int16_t>(blockCodeStart(block));
    s.group = kStartGroup;
    g_consecutiveOrCount = 0;
    ShapeCheck shapes(block, placement);

    for (;;) {
        // The index is tested before the statement is classified: the slot
        // behind the block holds whatever was there before.
        if (block.currentStatement >= count) break;
        s.previousClass = s.cls;
        s.cls = rgetlsym(block, block.currentStatement);
        if (!screenStatement(block, s, count)) return 0;
        if (block.currentStatement >= count) break;

        // The group of the statement scanned just before (0 for a NOP).
        const int16_t lastGroup = s.group;
        if (s.group != 0) s.previousGroup = s.group;
        s.group = getClassAttribute(s.cls);
        if (s.group == kShiftGroup) s.group = shiftGroup(s);
        s.transitionKey = static_cast<uint16_t>(s.previousGroup * 256 + s.group);
        const bool orTermOpen = s.pendingOrStack[0] != 0;
        if (s.pendingOrStack[0] != 0 && s.group != 0 && s.group != 3 && s.group != 4 &&
            !((s.group == 1 || s.group == 2) && s.previousGroup == 8))
            placement.runUnchecked(&Placement::closeOrGroup);
        if (s.group == 8) s.pendingOrStack[0] = kPendingOr;

        const Rule rule = shapes.refuses(s, lastGroup, orTermOpen) ? nullptr : ruleFor(s.previousGroup, s.group);
        placement.callBoxPlaced = false;
        if (rule == nullptr || placement.run(rule) == 0) {
            if (s.row >= 0 && s.row < kRows) tables.lineTable[s.row][0] = kEnd;
            return 0;
        }
        shapes.placed(s);
        // A call box has recorded its statements itself.
        if (!placement.callBoxPlaced) {
            const bool box = s.row >= 0 && s.row < kRows && tables.lineTable[s.row][0] == kBoxSide;
            placement.setMapEntry(block.currentStatement, s.column, box ? s.row - 1 : s.row);
        }
        ++block.currentStatement;
    }

    // The last rung: closed, its operand list behind it, then the end mark
    // in the first free row.
    const uint16_t closed = placement.run(&Placement::closeRung);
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
