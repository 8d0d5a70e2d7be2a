/*
 * Runs the editor's deletion on a ladder block and judges the result by its logic as well as by
 * its text. deleteContact() first records the grid, the statements and the outputs they give with
 * the element conducting and open, and only then deletes. keepsLogicLessTheElement() and check()
 * read these records, so they belong after it. The scan in check() replaces the patched grid, so
 * anything else a test wants to see of that grid must be looked at before.
 */
#include "laddercleanup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "lad/editor.h"
#include "lad/grid.h"
#include "ladderedits.h"
#include "laddergen.h"
#include "ladderinvariants.h"
#include "ladderlogic.h"
#include "lang/lang.h"
#include "shell/shell.h"

namespace testing_support {

::testing::AssertionResult LadderDeleteFixture::statementsAre(const std::vector<const char*>& texts) {
    const std::vector<Statement> expected = stlBody(texts);
    // Call-parameter headers and lines stand with their call.
    std::vector<Statement> actual;
    for (int s = start(); s < context().statementCount; ++s)
        if (context().statementKinds[s][0] == 0) actual.push_back(context().image[s]);
    bool same = expected.size() == actual.size();
    // Only code and operand are compared; the sizes were compared first, so the index stays within
    // both lists.
    for (std::size_t i = 0; same && i < expected.size(); ++i)
        same = actual[i].code == expected[i].code && actual[i].operand == expected[i].operand;
    if (same) return ::testing::AssertionSuccess();
    std::string want;
    for (const char* t : texts) want += std::string(want.empty() ? "" : ", ") + t;
    return ::testing::AssertionFailure() << "statements " << statementsText() << "\nexpected   " << want
                                         << "\nbefore     " << textBefore;
}

void LadderDeleteFixture::cursorOnStatement(int s) {
    cursorAt(static_cast<int16_t>(tables().statementMap[s][0]), static_cast<int16_t>(tables().statementMap[s][1]), s);
}

namespace {

// The map yields its entries by ascending statement number. The numbers are dropped because a
// deletion shifts them: outputs at 5 and 9 must still match the same outputs at 4 and 8.
std::vector<bool> inOrder(const std::map<int, bool>& outputs) {
    std::vector<bool> values;
    for (const auto& [statement, value] : outputs) values.push_back(value);
    return values;
}

}  // namespace

void LadderDeleteFixture::deleteContact() {
    gridBefore = dump();
    textBefore = statementsText();
    // The element's statement reads an operand of its own (E 7.7, which
    // the generated blocks do not use) for a moment (a compare becomes a
    // load of it): the statements' outputs with that operand conducting
    // and not are the logic with the element wired through and with its
    // line gone.
    open_.clear();
    conducting_.clear();
    assignments_.clear();
    // A local copy: the correction below must not move the cursor that ladDeleteContact gets.
    int row = view.scan.row;
    const int column = view.scan.column;
    if (column > 0 && column < 14 && row >= 0 && row + 2 < ladgrid::kRows && tables().lineTable[row][column] == 0 &&
        tables().lineTable[row][ladgrid::kFirstLinkWord + column / 2] != 0)
        row += 2;  // the cursor on the operand above the element
    // An element's statement number stands two rows above it, and two neighbouring columns share a
    // link word: for row 8, column 5 (or 4) it is read from row 6, word kFirstLinkWord + 2. Zero
    // stands for no statement.
    const int s = column > 0 && column < 14 && row >= 2 && row < ladgrid::kRows
                      ? tables().lineTable[row - 2][ladgrid::kFirstLinkWord + column / 2]
                      : 0;
    const int16_t cls = s >= start() && s < context().statementCount ? rgetlsym(context(), static_cast<int16_t>(s)) : 0;
    LadderVariable own = 0;
    if (s != 0 && ladderVariableOf(context().image[s], cls, own)) {
        const Statement element = context().image[s];
        const Statement alone = ladderStatement("L E 7.7");
        const bool compare = cls >= iclass::kFirstCompare && cls <= iclass::kLastCompare;
        // A compare takes the whole load instruction, while any other element keeps its own code
        // and changes only its operand.
        context().image[s] = Statement{compare ? alone.code : element.code, alone.operand};
        // Collected after the exchange, so that the borrowed operand is among the variables.
        variablesBefore_ = ladderVariables(context(), start(), context().statementCount);
        LadderVariable fresh = 0;
        ladderVariableOf(context().image[s], rgetlsym(context(), static_cast<int16_t>(s)), fresh);
        const auto at = std::find(variablesBefore_.begin(), variablesBefore_.end(), fresh);
        // A variable's place in the list is its bit in an assignment, so this bit switches the
        // borrowed operand.
        const uint32_t bit = 1u << (at - variablesBefore_.begin());
        const size_t n = variablesBefore_.size();
        std::mt19937 random(12345);
        // Up to seven variables every combination is tried; beyond that 128 are drawn, from a
        // fixed seed so that a failure repeats. The limit of 31 keeps the shift within 32 bits.
        for (uint32_t i = 0; i < (n <= 7 ? (1u << n) : 128u); ++i) {
            const uint32_t v = (n <= 7 ? i : static_cast<uint32_t>(random()) & ((1u << std::min<size_t>(n, 31)) - 1));
            // Values with the bit set are skipped, as the pair v and v | bit covers them. With
            // three variables and bit 2, the values 0, 1, 4 and 5 remain.
            if ((v & bit) != 0) continue;
            assignments_.push_back(v);
            open_.push_back(inOrder(stlOutputs(context(), start(), context().statementCount, {variablesBefore_, v})));
            conducting_.push_back(
                inOrder(stlOutputs(context(), start(), context().statementCount, {variablesBefore_, v | bit})));
        }
        // The block must be whole again before the deletion, which has to work on the real
        // element.
        context().image[s] = element;
    }
    ladDeleteContact(ladderWindow, context(), tables(), view);
}

::testing::AssertionResult LadderDeleteFixture::keepsLogicLessTheElement() {
    // Unchanged statements count as a refused deletion; no assignments means that the cursor stood
    // on no element whose operand could be exchanged.
    if (statementsText() == textBefore || assignments_.empty()) return ::testing::AssertionSuccess();
    bool asWired = true;
    bool asGone = true;
    uint32_t wrong = 0;
    for (size_t i = 0; i < assignments_.size() && (asWired || asGone); ++i) {
        const LadderAssignment values{variablesBefore_, assignments_[i]};
        const std::vector<bool> after = inOrder(stlOutputs(context(), start(), context().statementCount, values));
        // The whole rung went: its outputs with it.
        if (after.size() != open_[i].size()) return ::testing::AssertionSuccess();
        // One of the two readings must hold for all assignments: a result that matches the wired
        // logic for some and the open logic for the others fails. The assignment that refuted the
        // later of the two is reported.
        if (after != conducting_[i] && asWired) {
            asWired = false;
            wrong = assignments_[i];
        }
        if (after != open_[i] && asGone) {
            asGone = false;
            wrong = assignments_[i];
        }
    }
    if (asWired || asGone) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the statements after the deletion give neither the logic with the "
                                            "element wired through nor that with its line gone (assignment "
                                         << wrong << ")\nbefore: " << textBefore << "\nafter:  " << statementsText()
                                         << "\ngrid before:\n" << gridBefore;
}

void LadderDeleteFixture::check(const std::string& what) {
    SCOPED_TRACE(what);
    const std::string patched = dump();
    // Put together before the scan below, which overwrites the grid shown here as the one after
    // the deletion.
    const std::string story = "before: " + textBefore + "\nafter:  " + statementsText() + "\ngrid before:\n" +
                              gridBefore + "grid after:\n" + patched;
    EXPECT_EQ(ladderViolation(context(), tables()), "") << story;
    EXPECT_EQ(ladderLogicMismatch(context(), tables(), start(), context().statementCount), "") << story;
    // The current statement is kept across the scan, so that the test goes on with the one the
    // deletion chose.
    const int16_t current = context().currentStatement;
    // A failed scan ends the check here, since there is then no new grid to compare.
    ASSERT_EQ(scan(), 1) << "the statements no longer draw\n" << story;
    context().currentStatement = current;
    EXPECT_EQ(ladderLogicMismatch(context(), tables(), start(), context().statementCount), "")
        << story << "rescanned:\n" << dump();
}

}  // namespace testing_support
