// Random deletions of contacts and compares on random drawable blocks,
// forty without NOPs and twenty with NOPs in their logic (empty branches
// behind O alone, wires and slots): after every deletion the patched grid
// agrees with the statements and gives their logic, that logic is the
// logic before with the deleted element wired through or its line gone,
// and the statements still draw.  The deletions patch the grid one after
// the other, as the editor does between two scans.  A failure names the
// seed (ZLKVG_SEED repeats it) and the step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lad/editor.h"
#include "lad/grid.h"
#include "laddercleanup.h"
#include "ladderedits.h"
#include "laddergen.h"
#include "ladderinvariants.h"
#include "lang/lang.h"
#include "programkind.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;

class LadderDeleteRandom : public LadderDeleteFixture {
protected:
    void SetUp() override {
        LadderDeleteFixture::SetUp();
        applyOperandTables(kFs);
    }
    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }

    std::mt19937 random_;
    ProgramKind kind_{kFs};
};

TEST_F(LadderDeleteRandom, DeletionsKeepGridAndLogicInStep) {
    const uint32_t seed = randomTestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    random_.seed(seed);
    for (int block = 0; block < 60 && !HasFailure(); ++block) {
        // A block the scan draws, whose drawing keeps the rules of the grid.
        GeneratedBlock generated;
        do {
            generated = generateLadderBlock(random_, 4, block >= 40);
            put(generated.statements);
        } while (scan() != 1);
        SCOPED_TRACE("block " + std::to_string(block) + ": " + joinTexts(generated.texts));
        ASSERT_EQ(ladderViolation(context(), tables()), "") << "as scanned";
        openLadder();
        for (int step = 0; step < 12 && !HasFailure(); ++step) {
            const std::vector<int> elements = elementStatements();
            if (elements.empty()) break;
            const int target = elements[static_cast<size_t>(pick(0, static_cast<int>(elements.size()) - 1))];
            SCOPED_TRACE("step " + std::to_string(step) + ": statement " + std::to_string(target - start()) +
                         " of " + statementsText());
            cursorOnStatement(target);
            clearMessageLines();
            // The last element of a rung asks whether the whole rung goes: Yes.
            feedKeys({keys::kYes, keys::kEnter});
            deleteContact();
            const std::string story = "before: " + textBefore + "\nafter:  " + statementsText() + "\ngrid before:\n" +
                                      gridBefore + "grid after:\n" + dump();
            ASSERT_EQ(ladderViolation(context(), tables()), "") << story;
            ASSERT_EQ(ladderLogicMismatch(context(), tables(), start(), context().statementCount), "") << story;
            ASSERT_EQ(ladBlockDrawable(context(), view), 1) << "the statements no longer draw\n" << story;
            ASSERT_TRUE(keepsLogicLessTheElement());
        }
        win_close(ladderWindow);
        ladderWindow = -1;
    }
}

}  // namespace
