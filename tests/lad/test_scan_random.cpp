// The ladder scan on random code words: any class in any order, call
// headers with up to 70 parameter lines, parameter lines running past the
// block end.  Every scan ends with 0 or 1, within the grid and the arrays,
// and keeps the contract on the current statement.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "lad/grid.h"
#include "laddergen.h"
#include "laddergrid.h"
#include "lang/lang.h"
#include "programkind.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using testing_support::kSt;
using testing_support::ProgramKind;

class LadderScanRandom : public testing_support::LadderScanFixture {
protected:
    ProgramKind kind_{kSt};
};

TEST_F(LadderScanRandom, AnyStatementsEndWithAResultAndKeepTheCurrentStatement) {
    const uint32_t seed = testing_support::randomTestSeed();
    std::mt19937 random(seed);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    // Code words that make the drawn classes likely, beside any word.
    const uint16_t common[] = {0x0400, 0x0401, 0x1000, 0x1001, 0x1400, 0x1401, 0x4800, 0x0600, 0x1200,
                               0x1600, 0x4C00, 0x0800, 0x0801, 0x2002, 0x4002, 0xA000, 0xA800, 0xB000,
                               0x8000, 0xD400, 0xD402, 0xD800, 0xEC00, 0xEC02, 0xF400, 0xFA01, 0xF820,
                               0x0000, 0xFFFF, 0xC8E8, 0xF002, 0xF003};
    session().longTextDisplay = 1;
    addEntry("U E 1.0", "START");
    for (int round = 0; round < 300; ++round) {
        const int statements = pick(0, kMaxStatements - start());
        std::vector<Statement> body;
        std::vector<uint8_t> kinds;
        // Half the blocks begin with drawable rungs, so that the scan gets
        // deep before the random words.
        while (round % 2 == 0 && static_cast<int>(body.size()) < statements * 3 / 4) {
            const testing_support::GeneratedBlock rungs = testing_support::generateLadderBlock(random, 4);
            body.insert(body.end(), rungs.statements.begin(), rungs.statements.end() - 1);
            kinds.resize(body.size(), 0);
        }
        while (static_cast<int>(body.size()) < statements) {
            const int roll = pick(0, 9);
            if (roll == 0) {
                // A call, its header and up to 70 lines, cut where the block ends.
                body.push_back(Statement{static_cast<uint16_t>(pick(0, 1) ? 0xEC00 : 0xEC02), 1});
                kinds.push_back(0);
                const int lines = pick(0, 70);
                body.push_back(Statement{0x3A17, static_cast<uint16_t>(lines)});
                kinds.push_back(3);
                for (int l = 0; l < lines && static_cast<int>(body.size()) < statements; ++l) {
                    body.push_back(Statement{0xC120, 32});
                    kinds.push_back(static_cast<uint8_t>(pick(1, 2)));
                }
            } else {
                const uint16_t code = roll <= 6 ? common[pick(0, std::size(common) - 1)] : static_cast<uint16_t>(pick(0, 0xFFFF));
                body.push_back(Statement{code, static_cast<uint16_t>(pick(0, 0x00FF))});
                kinds.push_back(static_cast<uint8_t>(pick(0, 40) == 0 ? pick(1, 3) : 0));
            }
        }
        body.resize(static_cast<size_t>(statements));
        kinds.resize(static_cast<size_t>(statements));
        put(body, kinds);
        const int entry = start() + (statements > 0 ? pick(0, statements - 1) : 0);
        context().currentStatement = static_cast<int16_t>(entry);
        const uint16_t result = scan();
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        ASSERT_TRUE(result == 0 || result == 1);
        if (result == 1) {
            EXPECT_EQ(context().currentStatement, entry);
        } else {
            EXPECT_GE(context().currentStatement, start());
            EXPECT_LE(context().currentStatement, std::max(start(), context().statementCount - 1));
        }
    }
}

}  // namespace
