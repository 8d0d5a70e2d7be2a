/*
 * Evaluates a ladder block's logic twice, so that tests can compare the results. One evaluator
 * walks the statements with a stack of bracket levels, the other spreads power through the drawn
 * grid until nothing changes. Both obtain variables through ladderVariableOf and read them from
 * the same LadderAssignment, and both key their results by statement index, which makes the two
 * maps directly comparable. Neither changes the block or the tables.
 */
#include "ladderlogic.h"

#include <algorithm>
#include <numeric>

#include "lad/grid.h"
#include "lang/classes.h"
#include "lang/editortables.h"
#include "shell/records.h"

namespace testing_support {

namespace {

// Operand variables reach at most 0x00FCFFFF, so bit 31 keeps compares from colliding with them:
// class 42 becomes 0x8000002A.
constexpr LadderVariable kCompareTag = 0x80000000u;

bool isLoad(int cls) { return cls == 1 || cls == 2 || cls == 3 || cls == 9 || (cls >= 40 && cls <= 45); }
bool isNegated(int cls) { return cls == 3 || cls == 5 || cls == 7 || cls == 9; }
bool isOutput(int cls) {
    return cls == 10 || (cls >= 12 && cls <= 21) || cls == 75 || cls == 76 || cls == 81 || cls == 63 || cls == 64;
}

// One bracket level of the statement list: the OR of the AND terms closed
// by O alone, the RLO of the term being built, whether the next operation
// opens a term, and the bracket that opened the level.
struct Level {
    bool closedTerms = false;
    bool rlo = false;
    // Set while the term has no operand yet. The next operand then replaces rlo, because ANDing
    // with the initial false could never give true.
    bool first = true;
    int opener = 0;
    bool result() const { return closedTerms || rlo; }
};

}  // namespace

// The variable carries no negation, so a contact and its negated form on the same operand share
// one variable; callers apply the negation themselves. Code 0x1234 with operand 5 gives
// 0x00340005. On false, `variable` is left untouched.
bool ladderVariableOf(const Statement& statement, int16_t cls, LadderVariable& variable) {
    if (cls >= 40 && cls <= 45) {
        variable = kCompareTag | static_cast<LadderVariable>(cls);
        return true;
    }
    if ((cls >= 1 && cls <= 7) || cls == 9) {
        variable = static_cast<LadderVariable>((statement.code & 0xFC) << 16 | statement.operand);
        return true;
    }
    return false;
}

// A variable's position in the result is its bit number in LadderAssignment::values, so duplicates
// are dropped and the order must not be changed afterwards.
std::vector<LadderVariable> ladderVariables(const BlockContext& block, int from, int to) {
    std::vector<LadderVariable> variables;
    for (int s = from; s < to; ++s) {
        LadderVariable v = 0;
        if (!ladderVariableOf(block.image[s], rgetlsym(block, static_cast<int16_t>(s)), v)) continue;
        if (std::find(variables.begin(), variables.end(), v) == variables.end()) variables.push_back(v);
    }
    return variables;
}

// A variable missing from the list reads as false. The list must not exceed 32 entries, the width
// of `values`.
bool LadderAssignment::valueOf(LadderVariable variable) const {
    const auto at = std::find(variables.begin(), variables.end(), variable);
    if (at == variables.end()) return false;
    return (values >> (at - variables.begin())) & 1u;
}

std::map<int, bool> stlOutputs(const BlockContext& block, int from, int to, const LadderAssignment& values) {
    std::map<int, bool> outputs;
    std::vector<Level> levels(1);
    for (int s = from; s < to; ++s) {
        const int cls = rgetlsym(block, static_cast<int16_t>(s));
        Level& level = levels.back();
        LadderVariable variable = 0;
        bool v = false;
        // The inequality acts as an exclusive or: a negated class inverts the variable's value.
        if (ladderVariableOf(block.image[s], static_cast<int16_t>(cls), variable))
            v = values.valueOf(variable) != isNegated(cls);
        if (isLoad(cls)) {
            level.closedTerms = false;
            level.rlo = v;
            level.first = false;
        } else if (cls == 4 || cls == 5) {
            level.rlo = level.first ? v : level.rlo && v;
            level.first = false;
        } else if (cls == 6 || cls == 7) {
            level.rlo = level.first ? v : level.rlo || v;
            level.first = false;
        } else if (cls == 8) {
            // Banks the finished AND term and starts a new one. For U a, U b, O, U c with a=1,
            // b=0, c=1, the bank holds 0, c opens a term with 1, and the result is 1.
            level.closedTerms = level.result();
            level.rlo = false;
            level.first = true;
        } else if (cls >= 25 && cls <= 27) {
            levels.push_back(Level{});
            levels.back().opener = cls;
        } else if (cls == 28) {
            // A closing bracket without an opener is skipped, so the outermost level is never
            // popped.
            if (levels.size() < 2) continue;
            // The result and opener are copied out before pop_back, which destroys the level that
            // `level` refers to.
            const bool inner = level.result();
            const int opener = level.opener;
            levels.pop_back();
            Level& outer = levels.back();
            if (opener == 25) {
                outer.closedTerms = false;
                outer.rlo = inner;
            } else if (opener == 26) {
                outer.rlo = outer.first ? inner : outer.rlo && inner;
            } else {
                outer.rlo = outer.first ? inner : outer.rlo || inner;
            }
            outer.first = false;
        } else if (isOutput(cls)) {
            // An output leaves the level as it is, so consecutive outputs see the same result.
            outputs[s] = cls == 21 ? !level.result() : level.result();
        }
    }
    return outputs;
}

// Joins vertically adjacent junctions into nodes first, then powers the rail nodes, spreads the
// power and finally reads the coils. The order matters because power is stored at a node's root,
// and a later join could change that root.
std::map<int, bool> gridOutputs(const EditorTables& tables, const BlockContext& block, const LadderAssignment& values) {
    constexpr int kRows = ladgrid::kRows;
    constexpr int kColumns = 8;  // even cells 0, 2, ..., 14
    int rows = 0;
    while (rows < kRows && tables.lineTable[rows][0] != ladgrid::kEnd) ++rows;
    auto junction = [&](int r, int c) { return tables.lineTable[r][c] == ladgrid::kJunction; };
    // Nodes: the junctions of one even column in adjacent rows.
    std::vector<int> parent(static_cast<size_t>(rows * kColumns));
    std::iota(parent.begin(), parent.end(), 0);
    // Union-find lookup that shortens the path as it climbs.
    auto find = [&](int n) {
        while (parent[static_cast<size_t>(n)] != n) n = parent[static_cast<size_t>(n)] = parent[static_cast<size_t>(parent[static_cast<size_t>(n)])];
        return n;
    };
    // Even columns are numbered 0 to 7, so row 3, column 6 is cell 27 before the lookup of its
    // root.
    auto node = [&](int r, int c) { return find(r * kColumns + c / 2); };
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c < 16; c += 2)
            if (junction(r, c) && junction(r + 1, c)) parent[static_cast<size_t>(node(r, c))] = node(r + 1, c);

    std::vector<char> powered(parent.size(), 0);
    for (int r = 0; r < rows; ++r)
        if (junction(r, 0)) powered[static_cast<size_t>(node(r, 0))] = 1;

    auto conducts = [&](int r, int c) {
        const uint16_t code = tables.lineTable[r][c];
        if (code == ladgrid::kWire) return true;
        const bool contact = code == ladgrid::kContactOpen || code == ladgrid::kContactClosed;
        const bool compare = code >= ladgrid::kCompareGreater && code <= ladgrid::kCompareNotEqual;
        if (!contact && !compare) return false;
        // The link word sits two rows higher, at 16 + c / 2: column 1 uses word 16, column 13 word
        // 22.
        if (r < 2) return false;
        const uint16_t s = tables.lineTable[r - 2][16 + c / 2];
        if (s >= kStatementSlots) return false;
        LadderVariable variable = 0;
        if (!ladderVariableOf(block.image[s], rgetlsym(block, static_cast<int16_t>(s)), variable)) return false;
        const bool v = values.valueOf(variable);
        return code == ladgrid::kContactClosed ? !v : v;
    };
    // Repeats because a branch may lead up to a row already passed in this sweep. Each further
    // sweep needs a newly powered node, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (int r = 0; r < rows; ++r) {
            for (int c = 1; c < 15; c += 2) {
                if (!junction(r, c - 1) || !junction(r, c + 1)) continue;
                const int left = node(r, c - 1);
                const int right = node(r, c + 1);
                if (powered[static_cast<size_t>(left)] && !powered[static_cast<size_t>(right)] && conducts(r, c)) {
                    powered[static_cast<size_t>(right)] = 1;
                    changed = true;
                }
            }
        }
    }
    std::map<int, bool> outputs;
    for (int r = 2; r < rows; ++r) {
        const uint16_t code = tables.lineTable[r][15];
        const bool coil = (code >= ladgrid::kCoil && code <= 171) || (code >= ladgrid::kJumpConditional && code <= 175) ||
                          code == 186 || code == 187;
        if (!coil) continue;
        // A coil with no junction to its left counts as not energised.
        const bool energised = junction(r, 14) && powered[static_cast<size_t>(node(r, 14))];
        outputs[tables.lineTable[r - 2][ladgrid::kOutputLinkWord]] = code == ladgrid::kCoilNegated ? !energised : energised;
    }
    return outputs;
}

}  // namespace testing_support
