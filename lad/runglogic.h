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
#include <memory>
#include <vector>

struct BlockContext;
struct EditorTables;

// One T per thread, kept from one use to the next so that its memory is
// reserved once: a holder takes it when no other holder has it, else it
// makes a T of its own.
template <class T>
class ThreadSpare {
public:
    ThreadSpare() : own_(taken() ? std::make_unique<T>() : nullptr) {
        if (!own_) taken() = true;
    }
    ~ThreadSpare() {
        if (!own_) taken() = false;
    }
    ThreadSpare(const ThreadSpare&) = delete;
    ThreadSpare& operator=(const ThreadSpare&) = delete;
    T& operator*() const { return own_ ? *own_ : spare(); }
    T* operator->() const { return &**this; }

private:
    static T& spare() {
        static thread_local T kept;
        return kept;
    }
    static bool& taken() {
        static thread_local bool held = false;
        return held;
    }
    std::unique_ptr<T> own_;
};

// Boolean functions as shared, reduced decision diagrams.  Nodes live until
// clear(), which sets how many nodes may be made and how many steps of the
// operations may be taken until the next clear; past either, overflowed()
// is set and results mean nothing.  The tables are sized for the limits
// and kept between diagrams: clearing costs as much as the nodes made
// since the last clear, and a diagram of the same limits allocates
// nothing.
class DecisionDiagram {
public:
    using Ref = uint32_t;
    static constexpr Ref kFalse = 0;
    static constexpr Ref kTrue = 1;

    DecisionDiagram() { clear(0, 0); }
    ~DecisionDiagram();
    DecisionDiagram(const DecisionDiagram&) = delete;
    DecisionDiagram& operator=(const DecisionDiagram&) = delete;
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
    size_t nodeCount() const { return count_ - 2; }
    size_t steps() const { return steps_; }

private:
    struct Node {
        uint32_t variable;
        Ref low;
        Ref high;
        uint32_t bucket;  // where the unique table holds it
    };
    struct Memo {
        Ref a;
        Ref b;
        Ref result;
        uint32_t stamp;
    };
    struct Tables {
        std::vector<Node> nodes;
        std::vector<Ref> buckets;  // node indices by (variable, low, high); 0 = free
        std::vector<Memo> memo;    // results of apply, valid for the current stamp
        uint32_t stamp = 0;
    };
    static constexpr size_t kMinBuckets = 256;
    Ref node(uint32_t variable, Ref low, Ref high);
    Ref apply(bool conjunction, Ref a, Ref b);
    // Frees the buckets of the nodes made, so that every bucket is free
    // when the next diagram takes the tables.
    void emptyBuckets();

    ThreadSpare<Tables> tables_;
    // The tables in use, as far as this diagram's limits reach: a limit
    // decides alone which results are remembered, whatever larger
    // diagrams the tables held before.
    Node* nodes_ = nullptr;
    Ref* buckets_ = nullptr;
    Memo* memo_ = nullptr;
    size_t mask_ = 0;  // the buckets and the memo slots in use, less one
    uint32_t stamp_ = 0;
    size_t count_ = 2;  // nodes made, the terminals included
    size_t nodeLimit_ = 0;
    size_t stepLimit_ = 0;
    size_t steps_ = 0;
    bool overflowed_ = false;
};

class RungLogic {
public:
    static constexpr int kDrawnRight = -1;
    // What the logic of one rung may spend: a rung whose logic needs more
    // is refused, so that no rung makes a scan slow.  Each rung has the
    // whole budget, so that a rung is decided as it is alone, whatever
    // other rungs its block holds.
    static constexpr size_t kNodeBudget = size_t{1} << 15;
    static constexpr size_t kStepBudget = size_t{1} << 17;

    // Every rung of contacts of the grid as it stands (as the ladder editor
    // has patched it): firstMismatch of each, its statements found by the
    // links of its rows.  kDrawnRight when all agree.
    int gridMismatch(const BlockContext& block, const EditorTables& tables);

    // The statements the rows of the rung between head row `head` and row
    // `next` link (an operand list only names statements linked
    // elsewhere): the lowest and the highest; highest is -1 when none.
    struct LinkRange {
        int lowest;
        int highest;
    };
    static LinkRange rungLinks(const BlockContext& block, const EditorTables& tables, int head, int next);

    // The statements first..end-1 form one rung of contacts whose rows
    // begin at grid row rungRow.  The first statement whose drawing gives
    // another value than the statements: an output drawn in cell 15 whose
    // coil is not powered as the result of logic operation at it says, a
    // CALC whose enable line differs, or a contact, compare or output that
    // is not drawn where its map entry names; kDrawnRight when every one
    // agrees.  Outputs behind a call box are fed by the box, not by the
    // rung, and are not compared.  A rung whose logic needs more than the
    // budget of one rung is refused at the output being compared when it
    // ran out.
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

    // The rung's operands in the order of their first use: an open
    // addressing table by operand key, emptied for each rung by a new
    // stamp.  A rung names at most one operand per statement slot.
    struct Variable {
        uint32_t key;
        uint32_t place;
        uint32_t stamp;
    };
    struct Workspace {
        std::vector<Variable> variables;
        uint32_t stamp = 0;
        uint32_t count = 0;
        std::vector<int> top;  // per (row, junction column): the top row of its vertical line
        std::vector<Ref> power;  // per (top row, junction column): when power reaches it
    };
    void clearVariables();

    DecisionDiagram diagram_;
    ThreadSpare<Workspace> work_;
    const BlockContext* block_ = nullptr;
    const EditorTables* tables_ = nullptr;
    int rungRow_ = 0;
    int rows_ = 0;
    bool gridDrawn_ = false;
};
