#include "lad/runglogic.h"

#include <algorithm>
#include <array>

#include "lad/grid.h"
#include "lang/classes.h"
#include "lang/editortables.h"
#include "shell/blockimage.h"
#include "shell/records.h"

using namespace ladgrid;

namespace {

// The terminals stand below every variable.
constexpr uint32_t kTerminal = 0;
// The operand key of a compare: one per compare class, since no word
// operation can stand inside a rung of contacts and all its compares
// compare the same accumulators.
constexpr uint32_t kCompareKey = 0x80000000u;
constexpr int kJunctionColumns = 8;  // cells 0, 2, ..., 14
// At least twice the statement slots: a rung's operands, one per statement
// at most, fill half the table or less.
constexpr size_t kVariableSlots = 2048;
static_assert(kVariableSlots >= 2 * kStatementSlots);

bool isCompare(int cls) { return cls >= iclass::kFirstCompare && cls <= iclass::kLastCompare; }
// L, LF, LN, LNF and the compares start a new term.
bool isLoad(int cls) {
    return cls == iclass::kLoad || cls == iclass::kLoadEdge || cls == iclass::kLoadNot ||
           cls == iclass::kLoadNotEdge || isCompare(cls);
}
bool isContact(int cls) { return (cls >= iclass::kLoad && cls <= iclass::kOrNot) || cls == iclass::kLoadNotEdge; }
bool isNegated(int cls) {
    return cls == iclass::kLoadNot || cls == iclass::kAndNot || cls == iclass::kOrNot || cls == iclass::kLoadNotEdge;
}
// The statements drawn as a coil in cell 15 behind logic (=, S, SI to SA,
// ZV, ZR, R, =N, SLV, SRV, BEB, BEBN and SPB): every element that is not a
// contact or a compare.
bool isOutput(int cls) {
    return elementCodeOf(static_cast<int16_t>(cls)) != 0 && !isContact(cls) && !isCompare(cls);
}

uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}

// The tables of the diagrams are searched on every step: a product by an
// odd constant, its upper half, spreads their keys well enough at a
// fraction of the cost of mix().
constexpr uint64_t kOdd1 = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kOdd2 = 0xC2B2AE3D27D4EB4Full;
size_t spread(uint64_t product) { return static_cast<size_t>(product >> 32); }

}  // namespace

// ---------------------------------------------------------------------------
// Decision diagrams
// ---------------------------------------------------------------------------

DecisionDiagram::~DecisionDiagram() { emptyBuckets(); }

void DecisionDiagram::emptyBuckets() {
    for (size_t n = 2; n < count_; ++n) buckets_[nodes_[n].bucket] = 0;
    count_ = 2;
}

void DecisionDiagram::clear(size_t nodeLimit, size_t stepLimit) {
    // The buckets of the nodes made before, and only those: the tables are
    // sized for many nodes, a rung of a few contacts makes a few.
    emptyBuckets();
    Tables& t = *tables_;
    nodeLimit_ = nodeLimit + 2;
    stepLimit_ = stepLimit;
    steps_ = 0;
    // At most half the buckets taken, so that a search ends soon; as many
    // remembered results, or large diagrams would be worked out again and
    // again.
    size_t buckets = kMinBuckets;
    while (buckets < 2 * nodeLimit) buckets *= 2;
    if (t.nodes.size() < nodeLimit_) t.nodes.resize(nodeLimit_);
    // Every bucket is free between diagrams.
    if (t.buckets.size() < buckets) t.buckets.assign(buckets, 0);
    if (t.memo.size() < buckets) t.memo.assign(buckets, Memo{});
    // A new stamp makes every remembered result stale; when the stamps
    // come round, the memo is emptied for real.
    if (++t.stamp == 0) {
        std::fill(t.memo.begin(), t.memo.end(), Memo{});
        t.stamp = 1;
    }
    nodes_ = t.nodes.data();
    buckets_ = t.buckets.data();
    memo_ = t.memo.data();
    mask_ = buckets - 1;
    stamp_ = t.stamp;
    nodes_[kFalse] = Node{kTerminal, kFalse, kFalse, 0};
    nodes_[kTrue] = Node{kTerminal, kTrue, kTrue, 0};
    overflowed_ = false;
}

DecisionDiagram::Ref DecisionDiagram::literal(uint32_t variable, bool negated) {
    return negated ? node(variable + 1, kTrue, kFalse) : node(variable + 1, kFalse, kTrue);
}

DecisionDiagram::Ref DecisionDiagram::node(uint32_t variable, Ref low, Ref high) {
    if (low == high) return low;
    size_t at = spread(((uint64_t{low} << 32) | high) * kOdd1 ^ uint64_t{variable} * kOdd2) & mask_;
    while (buckets_[at] != 0) {
        const Node& x = nodes_[buckets_[at]];
        if (x.variable == variable && x.low == low && x.high == high) return buckets_[at];
        at = (at + 1) & mask_;
    }
    if (count_ >= nodeLimit_) {
        overflowed_ = true;
        return kFalse;
    }
    const Ref made = static_cast<Ref>(count_++);
    nodes_[made] = Node{variable, low, high, static_cast<uint32_t>(at)};
    buckets_[at] = made;
    return made;
}

DecisionDiagram::Ref DecisionDiagram::apply(bool conjunction, Ref a, Ref b) {
    if (overflowed_) return kFalse;
    if (conjunction) {
        if (a == kFalse || b == kFalse) return kFalse;
        if (a == kTrue) return b;
        if (b == kTrue) return a;
    } else {
        if (a == kTrue || b == kTrue) return kTrue;
        if (a == kFalse) return b;
        if (b == kFalse) return a;
    }
    if (a == b) return a;
    if (++steps_ > stepLimit_) {
        overflowed_ = true;
        return kFalse;
    }
    if (a > b) std::swap(a, b);
    const Ref key = a | (conjunction ? 0x80000000u : 0u);
    Memo& memo = memo_[spread(((uint64_t{key} << 32) | b) * kOdd1) & mask_];
    if (memo.stamp == stamp_ && memo.a == key && memo.b == b) return memo.result;
    // The nodes stay where they are: the tables never move while in use.
    const Node& x = nodes_[a];
    const Node& y = nodes_[b];
    const uint32_t variable = std::max(x.variable, y.variable);
    const Ref low = apply(conjunction, x.variable == variable ? x.low : a, y.variable == variable ? y.low : b);
    const Ref high = apply(conjunction, x.variable == variable ? x.high : a, y.variable == variable ? y.high : b);
    const Ref result = node(variable, low, high);
    memo = Memo{key, b, result, stamp_};
    return result;
}

// ---------------------------------------------------------------------------
// A rung of contacts
// ---------------------------------------------------------------------------

void RungLogic::clearVariables() {
    Workspace& w = *work_;
    if (w.variables.empty()) w.variables.assign(kVariableSlots, Variable{});
    w.count = 0;
    if (++w.stamp == 0) {
        std::fill(w.variables.begin(), w.variables.end(), Variable{});
        w.stamp = 1;
    }
}

RungLogic::Ref RungLogic::literalOf(const BlockContext& block, int statement, int cls, bool negated) {
    const Statement& st = block.image[statement];
    const uint32_t key = isCompare(cls) ? kCompareKey | static_cast<uint32_t>(cls)
                                        : (static_cast<uint32_t>(st.code & 0xFC) << 16) | st.operand;
    Workspace& w = *work_;
    size_t at = mix(key) & (kVariableSlots - 1);
    while (w.variables[at].stamp == w.stamp && w.variables[at].key != key) at = (at + 1) & (kVariableSlots - 1);
    Variable& v = w.variables[at];
    if (v.stamp != w.stamp) v = Variable{key, w.count++, w.stamp};
    return diagram_.literal(v.place, negated);
}

// The power flow of the rung's rows: the rail (cell 0) is powered; an
// element slot between two junctions passes power to the right when it is
// a wire, or a contact or compare whose operand lets it (a closed contact
// when its operand is 0); junctions of one even cell in adjacent rows are
// one vertical line.  Power only flows rightwards, so the lines are worked
// out column by column.
void RungLogic::drawGrid() {
    const BlockContext& block = *block_;
    const EditorTables& tables = *tables_;
    gridDrawn_ = true;
    // The rung's rows: down to the next row that is no row of a rung of
    // contacts (a rung head, a call box, an operand list, the end mark),
    // or that is empty, which no line crosses.
    rows_ = 0;
    for (int r = rungRow_; r < kRows; ++r, ++rows_) {
        const uint16_t rail = gridWord(tables, r, 0);
        if (rail != kJunction && rail != 0) break;
        bool empty = true;
        for (int c = 0; c < kCells && empty; ++c) empty = gridWord(tables, r, c) == 0;
        if (empty) break;
    }
    const size_t cells = static_cast<size_t>(rows_) * kJunctionColumns;
    std::vector<int>& top = work_->top;
    std::vector<Ref>& power = work_->power;
    top.assign(cells, 0);
    power.assign(cells, DecisionDiagram::kFalse);
    auto junction = [&](int r, int k) { return gridWord(tables, rungRow_ + r, 2 * k) == kJunction; };
    auto at = [](int r, int k) { return static_cast<size_t>(r) * kJunctionColumns + static_cast<size_t>(k); };
    for (int r = 0; r < rows_; ++r)
        for (int k = 0; k < kJunctionColumns; ++k)
            top[at(r, k)] = r > 0 && junction(r, k) && junction(r - 1, k) ? top[at(r - 1, k)] : r;
    for (int r = 0; r < rows_; ++r)
        if (junction(r, 0)) power[at(top[at(r, 0)], 0)] = DecisionDiagram::kTrue;
    for (int k = 1; k < kJunctionColumns; ++k) {
        for (int r = 0; r < rows_; ++r) {
            if (!junction(r, k - 1) || !junction(r, k)) continue;
            const Ref from = power[at(top[at(r, k - 1)], k - 1)];
            if (from == DecisionDiagram::kFalse) continue;
            const int slot = 2 * k - 1;
            const uint16_t code = gridWord(tables, rungRow_ + r, slot);
            Ref passes = DecisionDiagram::kFalse;
            if (code == kWire) {
                passes = DecisionDiagram::kTrue;
            } else if (code >= kContactOpen && code <= kCompareNotEqual) {
                const int s = columnLink(tables, rungRow_ + r - 2, slot);
                if (s >= blockCodeStart(block) && s < block.statementCount) {
                    const int cls = rgetlsym(block, static_cast<int16_t>(s));
                    if (isContact(cls) || isCompare(cls)) passes = literalOf(block, s, cls, code == kContactClosed);
                }
            }
            Ref& to = power[at(top[at(r, k)], k)];
            to = diagram_.either(to, diagram_.both(from, passes));
        }
    }
}

RungLogic::Ref RungLogic::energised(int row) {
    const EditorTables& tables = *tables_;
    if (row < 0 || row >= rows_ || gridWord(tables, rungRow_ + row, kLastElementCell) != kJunction)
        return DecisionDiagram::kFalse;
    const int k = kJunctionColumns - 1;
    const std::vector<int>& top = work_->top;
    const std::vector<Ref>& power = work_->power;
    return power[static_cast<size_t>(top[static_cast<size_t>(row) * kJunctionColumns + k]) * kJunctionColumns + k];
}

int RungLogic::firstMismatch(const BlockContext& block, const EditorTables& tables, int first, int end,
                             int rungRow) {
    // Each contact, compare and output drawn where the statement map names
    // it, its link above it: a drawing that lost one shows another rung,
    // whatever its logic (an operand used twice can hide the loss).  Up to
    // a call box, which is fed by the rung and feeds what follows it.
    bool anyOutput = false;
    for (int s = first; s < end; ++s) {
        const int cls = rgetlsym(block, static_cast<int16_t>(s));
        if (cls == iclass::kCall || cls == iclass::kCallConditional) {
            anyOutput = anyOutput || cls == iclass::kCallConditional;
            break;
        }
        const bool output = isOutput(cls);
        if (!output && !isContact(cls) && !isCompare(cls)) continue;
        anyOutput = anyOutput || output;
        const int column = tables.statementMap[s][0];
        const int row = tables.statementMap[s][1];
        const bool inPlace = output ? column == kLastCell && gridWord(tables, row, column) != 0 &&
                                          gridWord(tables, row - 2, kOutputLinkWord) == s
                                    : column % 2 == 1 && column < kLastElementCell &&
                                          gridWord(tables, row, column) == elementCodeOf(static_cast<int16_t>(cls)) &&
                                          columnLink(tables, row - 2, column) == s;
        if (!inPlace) return s;
    }
    // A rung without an output or CALC has no logic to show.
    if (!anyOutput) return kDrawnRight;

    diagram_.clear(kNodeBudget, kStepBudget);
    clearVariables();
    block_ = &block;
    tables_ = &tables;
    rungRow_ = rungRow;
    gridDrawn_ = false;
    return compareRung(first, end);
}

int RungLogic::compareRung(int first, int end) {
    const BlockContext& block = *block_;
    const EditorTables& tables = *tables_;
    // The statements, left to right: per bracket level the OR of the AND
    // terms that O alone closed, the result of logic operation of the term
    // being built, and whether the next operation opens a term.
    struct Level {
        Ref closed = DecisionDiagram::kFalse;
        Ref rlo = DecisionDiagram::kFalse;
        bool first = true;
        int opener = 0;
    };
    std::array<Level, kStackDepth + 1> levels{};
    int depth = 0;
    auto result = [&](const Level& l) { return diagram_.either(l.closed, l.rlo); };
    for (int s = first; s < end; ++s) {
        const int cls = rgetlsym(block, static_cast<int16_t>(s));
        Level& level = levels[static_cast<size_t>(depth)];
        if (isContact(cls) || isCompare(cls)) {
            const Ref v = literalOf(block, s, cls, isNegated(cls));
            if (isLoad(cls)) {
                level.closed = DecisionDiagram::kFalse;
                level.rlo = v;
            } else if (cls == iclass::kAnd || cls == iclass::kAndNot) {
                level.rlo = level.first ? v : diagram_.both(level.rlo, v);
            } else {
                level.rlo = level.first ? v : diagram_.either(level.rlo, v);
            }
            level.first = false;
        } else if (cls == iclass::kOrAlone) {
            level.closed = result(level);
            level.rlo = DecisionDiagram::kFalse;
            level.first = true;
        } else if (cls >= iclass::kLoadBracket && cls <= iclass::kOrBracket) {
            if (depth == kStackDepth) return s;
            levels[static_cast<size_t>(++depth)] = Level{DecisionDiagram::kFalse, DecisionDiagram::kFalse, true, cls};
        } else if (cls == iclass::kBracketClose) {
            if (depth == 0) return s;
            const Ref inner = result(level);
            const int opener = level.opener;
            Level& outer = levels[static_cast<size_t>(--depth)];
            if (opener == iclass::kLoadBracket) {
                outer.closed = DecisionDiagram::kFalse;
                outer.rlo = inner;
            } else if (opener == iclass::kAndBracket) {
                outer.rlo = outer.first ? inner : diagram_.both(outer.rlo, inner);
            } else {
                outer.rlo = outer.first ? inner : diagram_.either(outer.rlo, inner);
            }
            outer.first = false;
        } else if (cls == iclass::kCallConditional) {
            // The enable line runs down cell 14 from the rung's first line.
            return drawnRight(result(level), 2) ? kDrawnRight : s;
        } else if (cls == iclass::kCall) {
            return kDrawnRight;
        } else if (isOutput(cls)) {
            if (!drawnRight(result(level), tables.statementMap[s][1] - rungRow_)) return s;
        }
    }
    return kDrawnRight;
}

bool RungLogic::drawnRight(Ref expected, int row) {
    if (!gridDrawn_) drawGrid();
    const Ref drawn = energised(row);
    return !diagram_.overflowed() && drawn == expected;
}

// The rungs of a grid: a rung head (177) and the rows down to the next
// one.  Its statements are those its rows link (an operand list only names
// statements linked elsewhere), from the lowest to the highest, with the
// brackets in front of the lowest that open the rung and draw nothing.  A
// rung whose first statement loads a contact, a compare or L( is a rung
// of contacts.
RungLogic::LinkRange RungLogic::rungLinks(const BlockContext& block, const EditorTables& tables, int head,
                                          int next) {
    const int start = std::max<int>(blockCodeStart(block), 0);
    const int count = std::clamp<int>(block.statementCount, 0, kMaxStatements);
    LinkRange range{count, -1};
    for (int r = head + 1; r < next; ++r) {
        if (gridWord(tables, r, 0) == kListRow) continue;
        for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w) {
            const int link = gridWord(tables, r, w);
            if (link < start || link >= count) continue;
            range.lowest = std::min(range.lowest, link);
            range.highest = std::max(range.highest, link);
        }
    }
    return range;
}

int RungLogic::gridMismatch(const BlockContext& block, const EditorTables& tables) {
    const int start = static_cast<int>(blockCodeStart(block));
    int end = endRow(tables);
    if (end < 0) end = kRows;
    for (int head = 0; head < end; ++head) {
        if (gridWord(tables, head, 0) != kRungHead) continue;
        int next = head + 1;
        while (next < end && gridWord(tables, next, 0) != kRungHead) ++next;
        const auto [lowest, highest] = rungLinks(block, tables, head, next);
        if (highest < 0) continue;
        int first = lowest;
        while (first > start && rgetlsym(block, static_cast<int16_t>(first - 1)) >= iclass::kLoadBracket &&
               rgetlsym(block, static_cast<int16_t>(first - 1)) <= iclass::kOrBracket)
            --first;
        const int cls = rgetlsym(block, static_cast<int16_t>(first));
        if (!isLoad(cls) && cls != iclass::kLoadBracket) continue;
        const int wrong = firstMismatch(block, tables, first, highest + 1, head + 1);
        if (wrong != kDrawnRight) return wrong;
    }
    return kDrawnRight;
}
