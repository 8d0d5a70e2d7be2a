// Random Del sequences through the real ladder editor on random drawable
// blocks (the last four with NOPs in their logic), some with a box rung
// and a call box behind their rungs: the cursor starts on any statement's
// element (a contact, an output, a box row, a call) and moves a few cells
// (onto a rail, a wire, a junction or the rows between), then Del; the
// whole-rung and call-box questions are answered Yes.  Every step is one
// run of the editor: at its first wait the grid scanned from the block, at
// its last the grid as the deletion patched it; both agree with the block
// and give its logic, and the block still draws afterwards.  A failure
// names the seed (ZLKVG_SEED repeats it) and the step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "lad/grid.h"
#include "lad/messages.h"
#include "laddereditor.h"
#include "ladderedits.h"
#include "laddergen.h"
#include "laddergrid.h"
#include "ladderinvariants.h"
#include "lang/lang.h"
#include "programkind.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kRandomDel = nav(83);
constexpr uint16_t kWholeRungQuestion = 43;
constexpr uint16_t kCallBoxQuestion = 306;

class LadderDeleteKeysRandom : public LadderRandomEditFixture {
protected:

    // A drawable block: random rungs (with NOPs in their logic when
    // `nops`), sometimes a box rung and a call box with one parameter line
    // behind them.
    void putBlock(bool nops) {
        for (;;) {
            GeneratedBlock generated = generateLadderBlock(random_, 3, nops);
            std::vector<Statement> body = generated.statements;
            body.pop_back();  // BE
            std::vector<uint8_t> kinds(body.size(), 0);
            texts_ = joinTexts(generated.texts);
            if (pick(0, 1) == 0) {
                for (const char* t : {"L MW 10.0", "T MW 12.0"}) body.push_back(stl(t));
                kinds.insert(kinds.end(), 2, 0);
                texts_ += " + box";
            }
            if (pick(0, 1) == 0) {
                for (const Statement& s : {stl("L E 1.0"), stl("CALC FB 2"), callHeader(1), parameterLine()})
                    body.push_back(s);
                for (const uint8_t k : {0, 0, 3, 1}) kinds.push_back(k);
                texts_ += " + call";
            }
            body.push_back(stl("BE"));
            kinds.push_back(0);
            put(body, kinds);
            // Every block the scan draws is used: its drawing is checked
            // at the first wait of each step.
            if (scan() == 1) return;
        }
    }

    // The statements a cursor can start on: instructions, not the block end.
    std::vector<int> startStatements() {
        std::vector<int> out;
        for (int s = start(); s + 1 < context().statementCount; ++s)
            if (context().statementKinds[s][0] == 0) out.push_back(s);
        return out;
    }

    // One step: the cursor on a statement's element, a few moves, Del,
    // Yes to a question, and the checks at the first and last wait.
    std::string step(int number) {
        const std::vector<int> starts = startStatements();
        const int target = starts[static_cast<size_t>(pick(0, static_cast<int>(starts.size()) - 1))];
        static const plat::InputEvent moves[] = {kLeft, kRight, kUp, kDown};
        Keys keys;
        const int n = pick(0, 2);
        for (int i = 0; i < n; ++i) keys.push_back(moves[pick(0, 3)]);
        keys.push_back(kRandomDel);
        const std::string what = "step " + std::to_string(number) + ": " + std::to_string(n) +
                                 " moves from statement " + std::to_string(target - start()) + ", Del";
        SCOPED_TRACE(what + " on " + statementsText());

        context().currentStatement = static_cast<int16_t>(target);
        std::deque<plat::InputEvent> queue(keys.begin(), keys.end());
        bool first = true;
        bool answered = false;
        bool checked = false;
        auto check = [&](const char* when) {
            EXPECT_EQ(ladderViolation(context(), tables()), "") << when << "\n" << statementsText();
            EXPECT_EQ(ladderLogicMismatch(context(), tables(), start(), context().statementCount), "")
                << when << "\n" << dumpLadderGrid(tables(), start(), context().statementCount);
        };
        const uint16_t result = runDriven([&]() -> plat::InputEvent {
            if (first) {
                first = false;
                check("scanned");
            }
            if (!queue.empty()) {
                const plat::InputEvent k = queue.front();
                queue.pop_front();
                return k;
            }
            const uint16_t shown = lastMessageNumber();
            if (!answered && (shown == kWholeRungQuestion || shown == kCallBoxQuestion)) {
                answered = true;
                queue.push_back(kEnter);
                return kYes;
            }
            if (!checked) {
                checked = true;
                check("patched");
            }
            return kEsc;
        });
        EXPECT_EQ(result, 1) << "the block could not be drawn again";
        return what;
    }

    std::string texts_;
};

TEST_F(LadderDeleteKeysRandom, DelKeepsGridAndLogicInStep) {
    const uint32_t seed = randomTestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    random_.seed(seed);
    // Eight blocks, then four with NOPs.
    for (int block = 0; block < 12 && !HasFailure(); ++block) {
        putBlock(block >= 8);
        SCOPED_TRACE("block " + std::to_string(block) + ": " + texts_);
        for (int s = 0; s < 8 && !HasFailure(); ++s) {
            if (startStatements().empty()) break;
            const std::string what = step(s);
            // The block the step left draws again and keeps its logic.
            ASSERT_EQ(scan(), 1) << what << "\n" << statementsText();
            EXPECT_EQ(ladderLogicMismatch(context(), tables(), start(), context().statementCount), "")
                << what << "\n" << dump();
        }
    }
}

}  // namespace
