// Whether a rung of contacts draws the logic of its statements.  The scan
// draws a block by its placement rules; where a drawing would give an
// output (or the enable of a CALC) another value than the statements give
// it, the block is refused, whatever shape led there.
//
// Both sides are worked out as functions of the rung's operands, as
// reduced ordered decision diagrams, the operand used last nearest the
// root: two such diagrams are the same node exactly when the functions
// agree under every assignment of the operands.  A rung of n operands so
// costs about as much as its elements, not 2^n assignments.
// Private to lad/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct BlockContext;
struct EditorTables;

// Boolean functions as shared, reduced decision diagrams.  Nodes live until
// clear(), which sets how many nodes may be made and how many steps of the
// operations may be taken until the next clear; past either, overflowed()
// is set and results mean nothing.
class DecisionDiagram {
public:
    using Ref = uint32_t;
    static constexpr Ref kFalse = 0;
    static constexpr Ref kTrue = 1;

    DecisionDiagram() { clear(0, 0); }
    void clear(size_t nodeLimit, size_t stepLimit);
    // Variable `variable`, or its negation.  A variable of a higher number
    // stands nearer the root: a function built left to right from
    // variables numbered in the order of their first use, as a rung's
    // logic is, then grows by each new operand's nodes alone.
    Ref literal(uint32_t variable, bool negated);
    Ref both(Ref a, Ref b) { return apply(true, a, b); }
    Ref either(Ref a, Ref b) { return apply(false, a, b); }
    bool overflowed() const { return overflowed_; }
    // Nodes made and steps taken since the last clear.
    size_t nodeCount() const { return nodes_.size() - 2; }
    size_t steps() const { return steps_; }

private:
    struct Node {
        uint32_t variable;
        Ref low;
        Ref high;
    };
    struct Memo {
        Ref a;
        Ref b;
        Ref result;
        uint32_t stamp;
    };
    Ref node(uint32_t variable, Ref low, Ref high);
    Ref apply(bool conjunction, Ref a, Ref b);
    void rehash(size_t buckets);

    std::vector<Node> nodes_;
    std::vector<Ref> buckets_;  // node indices by (variable, low, high); 0 = free
    std::vector<Memo> memo_;    // results of apply, valid for the current stamp
    uint32_t stamp_ = 0;
    size_t nodeLimit_ = 0;
    size_t stepLimit_ = 0;
    size_t steps_ = 0;
    bool overflowed_ = false;
};

class RungLogic {
public:
    static constexpr int kDrawnRight = -1;

    // Every rung of contacts of the grid as it stands (as the ladder editor
    // has patched it): firstMismatch of each, its statements found by the
    // links of its rows.  kDrawnRight when all agree.
    int gridMismatch(const BlockContext& block, const EditorTables& tables);

    // The statements first..end-1 form one rung of contacts whose rows
    // begin at grid row rungRow.  The first statement whose drawing gives
    // another value than the statements: an output drawn in cell 15 whose
    // coil is not powered as the result of logic operation at it says, a
    // CALC whose enable line differs, or a contact, compare or output that
    // is not drawn where its map entry names; kDrawnRight when every one
    // agrees.  Outputs behind a call box are fed by the box, not by the
    // rung, and are not compared.  A rung whose logic needs more than is
    // left of the budget of this object (one scan) is refused at the
    // output being compared when it ran out.
    int firstMismatch(const BlockContext& block, const EditorTables& tables, int first, int end, int rungRow);

private:
    using Ref = DecisionDiagram::Ref;
    int compareRung(int first, int end);
    Ref literalOf(const BlockContext& block, int statement, int instructionClass, bool negated);
    // The power flow of the rung's rows.
    void drawGrid();
    // When power reaches the junction in cell 14 of `row` (counted from
    // the rung row).
    Ref energised(int row);
    // The drawing gives the junction in cell 14 of `row` the function
    // `expected`.
    bool drawnRight(Ref expected, int row);

    DecisionDiagram diagram_;
    // What the rungs of one scan may spend together: a rung whose logic
    // needs more is refused, so that no block makes a scan slow.
    size_t nodesLeft_ = size_t{1} << 15;
    size_t stepsLeft_ = size_t{1} << 17;
    std::unordered_map<uint32_t, uint32_t> variables_;  // operand key to its place in the order
    const BlockContext* block_ = nullptr;
    const EditorTables* tables_ = nullptr;
    int rungRow_ = 0;
    int rows_ = 0;
    bool gridDrawn_ = false;
    std::vector<int> top_;  // per (row, junction column): the top row of its vertical line
    std::vector<Ref> power_;  // per (top row, junction column): when power reaches it
};
