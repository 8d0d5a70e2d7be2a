/*
 * Checks a scanned ladder grid against the statements it was drawn from and describes the first
 * disagreement found. The checks run from form to meaning: first the end mark, then the links with
 * the statement map, the operand lists and the rail, and last the logic under varied inputs. The
 * end row and the table of linked statements that the early checks fill are what the later ones
 * work with. A finding is returned with a dump of the grid, and an empty string means that the
 * checks passed.
 */
#include "ladderinvariants.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "lad/grid.h"
#include "lang/alloctable.h"
#include "lang/classes.h"
#include "laddergrid.h"
#include "ladderlogic.h"
#include "shell/blockimage.h"
#include "shell/records.h"

namespace testing_support {

namespace {

using namespace ladgrid;

// Twelve variables already make 4096 evaluations of grid and statements. With more, only the first
// twelve vary and the mask bits of the others stay 0.
constexpr size_t kMostVariables = 12;

// Statements that draw nothing of their own: brackets, O alone, NOPs and
// empty statements.
bool drawsNothing(int16_t cls) {
    const int16_t group = getClassAttribute(cls);
    return group == 0 || group == 2 || group == 4 || group == 6 || group == 8 || group == 17;
}

class Checker {
public:
    // The count is clamped because statement numbers below it index linked_, which has
    // kMaxStatements entries.
    Checker(const BlockContext& block, const EditorTables& tables)
        : block_(block), tables_(tables), start_(blockCodeStart(block)),
          count_(std::clamp<int>(block.statementCount, 0, kMaxStatements)) {}

    std::string run() {
        // The order matters, as the chain stops at the first failure: links() needs the end row
        // that endMark() finds, and unlinked() needs the table that links() fills. The logic is
        // evaluated only on a grid whose form holds.
        if (!endMark() || !links() || !unlinked() || !operandLists() || !rail()) return out_.str();
        logic();
        return out_.str();
    }

private:
    uint16_t word(int r, int w) const { return tables_.lineTable[r][w]; }
    std::string name(int s) const { return "s" + std::to_string(s - start_); }

    // Returns false so that a check can note its finding and end in one statement.
    bool fail(const std::string& what) {
        out_ << what << '\n';
        return false;
    }

    bool endMark() {
        end_ = -1;
        for (int r = 0; r < kRows; ++r) {
            if (word(r, 0) != kEnd) continue;
            if (end_ >= 0) return fail("a second end mark in row " + std::to_string(r));
            end_ = r;
        }
        if (end_ < 0) return fail("no end mark");
        // Link words are looked at as well as cells, so a leftover link from a longer earlier grid
        // is found even where the cells were cleared.
        for (int r = end_ + 1; r < kRows; ++r)
            for (int w = 0; w < kLineTableWords; ++w)
                if (word(r, w) != 0) return fail("row " + std::to_string(r) + " behind the end mark is not empty");
        return true;
    }

    // Where statement s is expected: its map entry and, for an element,
    // the cell and its code.
    bool expect(int s, int column, int row, int r, int w) {
        // r and w name the place of the link, column and row the cell it stands for. They differ
        // for elements, whose link row lies two rows above the drawn cell.
        const std::string at = " (row " + std::to_string(r) + ", word " + std::to_string(w) + ")";
        if (linked_[s] >= 0)
            return fail(name(s) + " is linked twice: rows " + std::to_string(linked_[s]) + " and " +
                        std::to_string(r));
        // Noting the row here lets a second link to the same statement be reported with both rows,
        // and lets unlinked() find the statements left over.
        linked_[s] = r;
        const uint16_t* entry = tables_.statementMap[s];
        if (entry[0] != column || entry[1] != row)
            return fail("map of " + name(s) + " is " + std::to_string(entry[0]) + "," + std::to_string(entry[1]) +
                        ", its cell is " + std::to_string(column) + "," + std::to_string(row) + at);
        return true;
    }

    bool links() {
        linked_.assign(kMaxStatements, -1);
        for (int r = 0; r < end_; ++r) {
            const uint16_t kind = word(r, 0);
            for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w) {
                // A word of 0 means no link, so it is passed over before the range test.
                const int s = word(r, w);
                if (s == 0) continue;
                if (s < start_ || s >= count_)
                    return fail("row " + std::to_string(r) + " word " + std::to_string(w) + " links " +
                                std::to_string(s) + ", outside " + std::to_string(start_) + ".." +
                                std::to_string(count_ - 1));
                if (kind == kListRow) continue;  // the operand lists name statements linked elsewhere
                bool ok = true;
                // The statement of a segment or jump row belongs to the row itself, so its map
                // entry is column 0 of this same row, not a cell two rows down.
                if ((kind == kSegment || kind == kJump) && w == kFirstLinkWord) {
                    ok = expect(s, 0, r, r, w);
                } else if (kind == kBoxSide && w == kFirstLinkWord) {
                    ok = word(r, 1) == kBoxText ? expect(s, 1, r, r, w)
                                                : fail("a link on box row " + std::to_string(r) + " without text");
                } else if (kind == kCallRow && (w == 17 || w == 18)) {
                    const uint16_t line = word(r, 1);
                    // This repeated link is compared with the row above instead of going through
                    // expect(), which would report the call as linked twice.
                    if (line == kCallName && w == 17) {
                        // The name row repeats the call of the row above.
                        if (r == 0 || word(r - 1, 1) != kCallInstruction || word(r - 1, 17) != s)
                            ok = fail("the name row " + std::to_string(r) + " names " + name(s) +
                                      ", not the call above it");
                    } else {
                        // The right parameter stands in column 2; the call,
                        // its header and a left parameter in column 1.
                        const bool right = line != kCallName && w == 18;
                        ok = expect(s, right ? 2 : 1, r, r, w);
                    }
                } else {
                    // Link words go with the odd cells: word 16 belongs to column 1, word 17 to
                    // column 3, word 18 to column 5. The output link goes with the last cell.
                    const int column = w == kOutputLinkWord ? kLastCell : 2 * (w - kFirstLinkWord) + 1;
                    const int16_t cls = rgetlsym(block_, static_cast<int16_t>(s));
                    // A class without an element code is expected to be drawn as a wire.
                    const uint16_t code = elementCodeOf(cls) != 0 ? elementCodeOf(cls) : kWire;
                    // A link row too close to the bottom of the table has no cell two rows down; 0
                    // is taken then instead of reading outside the table.
                    const uint16_t drawn = r + 2 < kRows ? word(r + 2, column) : 0;
                    ok = expect(s, column, r + 2, r, w);
                    // A NOP's cell is a wire, or empty where it stands for
                    // an empty slot or branch or follows an output, or a
                    // junction where the join of an empty branch behind
                    // O( lays its wire from the odd cell on.
                    const bool emptyNop = drawsNothing(cls) && (drawn == 0 || drawn == kJunction);
                    if (ok && drawn != code && !emptyNop)
                        ok = fail("the cell " + std::to_string(column) + "," + std::to_string(r + 2) + " of " + name(s) +
                                  " holds " + std::to_string(drawn) + ", not " + std::to_string(code));
                }
                if (!ok) return false;
            }
        }
        return true;
    }

    bool unlinked() {
        for (int s = start_; s < count_; ++s) {
            if (linked_[s] >= 0) continue;
            const int16_t cls = rgetlsym(block_, static_cast<int16_t>(s));
            // Brackets, lone O and NOPs may lack a link, as the scan can express them through
            // wiring alone. For other classes a missing link means that the statement is not in
            // the diagram.
            if (!drawsNothing(cls))
                return fail(name(s) + " (class " + std::to_string(cls) + ") draws something but has no link");
        }
        return true;
    }

    bool operandLists() {
        for (int r = 0; r < end_; ++r) {
            if (word(r, 0) != kListRow || word(r, 1) != kListTop) continue;
            uint32_t previous = 0;
            // The flag spares the first row the comparison, which a key of 0 would otherwise fail
            // against the starting value.
            bool first = true;
            int l = r + 1;
            // l is declared outside the loop because the row where the run of operands stops must
            // be the bottom edge. A list with no operands passes if that edge follows the top
            // directly.
            for (; l < end_ && word(l, 0) == kListRow && word(l, 1) == kListOperand; ++l) {
                const int s = word(l, kFirstLinkWord);
                if (s < start_ || s >= count_) return fail("operand list row " + std::to_string(l) + " names nothing");
                const Statement& st = block_.image[s];
                uint16_t entry = 0;
                if (findOperandEntry(st, block_, entry, 0) != 1)
                    return fail("operand list row " + std::to_string(l) + " names " + name(s) +
                                ", whose operand has no entry");
                // The key puts code bits 2 to 7 above the operand, so the list is ordered by those
                // bits first. Codes 0x40 and 0x41 with operand 0x0010 both give 0x400010 and count
                // as a repeat, since the two lowest bits are dropped.
                const uint32_t key = static_cast<uint32_t>((st.code & 0xFC) << 16 | st.operand);
                if (!first && key <= previous)
                    return fail("operand list row " + std::to_string(l) +
                                (key == previous ? " repeats an operand" : " is out of order"));
                previous = key;
                first = false;
            }
            if (word(l, 0) != kListRow || word(l, 1) != kListBottom)
                return fail("the operand list from row " + std::to_string(r) + " has no bottom edge");
        }
        return true;
    }

    bool rail() {
        // A junction in cell 0 continues the rail from above, so the row over it must be another
        // junction, a rung head or a call row. Row 0 has nothing above it and is not tested.
        for (int r = 1; r < end_; ++r) {
            if (word(r, 0) != kJunction) continue;
            const uint16_t above = word(r - 1, 0);
            if (above != kJunction && above != kRungHead && above != kCallRow)
                return fail("the rail breaks above row " + std::to_string(r));
        }
        return true;
    }

    void logic() {
        const auto variables = ladderVariables(block_, start_, count_);
        // With no variables the loop still runs once, for v = 0, so rungs without inputs are
        // compared too.
        const size_t varied = std::min(variables.size(), kMostVariables);
        for (uint32_t v = 0; v < (1u << varied); ++v) {
            const LadderAssignment values{variables, v};
            const auto grid = gridOutputs(tables_, block_, values);
            const auto stl = stlOutputs(block_, start_, count_, values);
            if (grid != stl) {
                out_ << "the grid and the statements give different outputs for assignment " << v << ":";
                // Each output is printed as statement value, then grid value: s3=1/0 means that
                // the statements set it and the grid does not, and a dash that the grid has no
                // such output. An output found only in the grid also makes the maps differ but is
                // not listed.
                for (const auto& [s, value] : stl) {
                    const auto drawn = grid.find(s);
                    out_ << ' ' << name(s) << '=' << value << '/'
                         << (drawn == grid.end() ? std::string("-") : std::to_string(drawn->second));
                }
                out_ << '\n';
                return;
            }
        }
    }

    const BlockContext& block_;
    const EditorTables& tables_;
    const int start_;
    const int count_;
    int end_ = -1;
    // For each statement, by its absolute index, the row that holds its link, or -1 while none has
    // been found.
    std::vector<int> linked_;
    std::ostringstream out_;
};

}  // namespace

// The dump is added only to a finding, so an empty result can be tested as success.
std::string ladderViolation(const BlockContext& block, const EditorTables& tables) {
    std::string found = Checker(block, tables).run();
    if (found.empty()) return found;
    return found + dumpLadderGrid(tables, blockCodeStart(block), block.statementCount);
}

::testing::AssertionResult ladderConsistent(const BlockContext& block, const EditorTables& tables) {
    const std::string found = ladderViolation(block, tables);
    if (found.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << found;
}

}  // namespace testing_support
