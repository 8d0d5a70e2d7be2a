// The label table operations: the lookup of a label by its text, the
// removal of an entry and the purge of unresolved labels that no jump
// names, which keep every jump naming the same label text as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "blockfixture.h"
#include "lang/lang.h"
#include "lang/segments.h"
#include "programkind.h"
#include "shell/shell.h"
#include "stlblock.h"

namespace {

using testing_support::BlockFixture;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::stl;

// What each jump of the block names: the segment number, or the text of
// the unresolved label.
std::vector<std::string> jumpTargets(const BlockContext& context) {
    std::vector<std::string> targets;
    for (int s = blockCodeStart(context); s < context.statementCount; ++s) {
        if (!isJumpStatement(context, static_cast<int16_t>(s))) continue;
        const auto operand = static_cast<int16_t>(context.image[s].operand);
        if (operand >= 0) {
            targets.push_back("segment " + std::to_string(operand));
        } else {
            const int entry = -operand - 1;
            targets.push_back(entry < countLabelEntries(context) ? context.labelNames[entry] : "<none>");
        }
    }
    return targets;
}

// Every unresolved label i carries the number -(i + 1).
bool unresolvedNumbersMatch(const BlockContext& context) {
    for (int i = 0; i < countLabelEntries(context); ++i) {
        const auto n = static_cast<int16_t>(context.labelNumbers[i]);
        if (n < 0 && n != -(i + 1)) return false;
    }
    return true;
}

class Labels : public ::testing::Test {
protected:
    void SetUp() override {
        context().statementTexts = texts_;
        context().statementFields = fields_;
        context().statementKinds = kinds_;
    }
    ProgramKind kind_{kSt};
    BlockFixture block_{{}, {}};
    char texts_[kStatementSlots][16] = {};
    char fields_[kStatementSlots][5] = {};
    uint8_t kinds_[kStatementSlots][4] = {};
    BlockContext& context() { return block_.context; }

    // A random table of up to 100 labels, some on segments, the others
    // unresolved, and a block whose jumps name some of them.
    void randomTable(std::mt19937& random) {
        const int labels = static_cast<int>(random() % 101);
        std::vector<Statement> statements;
        for (int i = 0; i < labels; ++i) {
            std::snprintf(context().labelNames[i], 16, "L%d", i);
            const bool resolved = random() % 3 == 0;
            context().labelNumbers[i] = static_cast<uint16_t>(resolved ? static_cast<int>(random() % 64) : -(i + 1));
            if (!resolved && random() % 2 == 0)
                statements.push_back(Statement{stl("SPA 0").code, context().labelNumbers[i]});
        }
        std::memset(context().labelNames[labels], 0, 16);
        context().labelNumbers[labels] = kLabelEndMark;
        for (int j = 0; j < 5; ++j) statements.push_back(Statement{stl("SPB 0").code, static_cast<uint16_t>(random() % 64)});
        std::shuffle(statements.begin(), statements.end(), random);
        statements.push_back(stl("BE"));
        testing_support::putImage(context(), testing_support::stlImage(statements));
    }
};

TEST_F(Labels, PurgeKeepsUnresolvedLabelsAndTheirJumpsTogether) {
    std::mt19937 random(17);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        randomTable(random);
        const std::vector<std::string> before = jumpTargets(context());
        purgeUnusedLabels(context());
        EXPECT_EQ(jumpTargets(context()), before);
        EXPECT_TRUE(unresolvedNumbersMatch(context()));
        // Every unresolved label left is named by a jump.
        for (int i = 0; i < countLabelEntries(context()); ++i) {
            if (static_cast<int16_t>(context().labelNumbers[i]) < 0) {
                EXPECT_GT(countJumpsTo(context(), context().labelNumbers[i], -1), 0) << context().labelNames[i];
            }
        }
    }
}

TEST_F(Labels, RemovingAnEntryThatNoJumpNamesKeepsTheOthersTogether) {
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        randomTable(random);
        const int count = countLabelEntries(context());
        if (count == 0) continue;
        // An entry that no jump names.
        int entry = -1;
        for (int i = 0; i < count && entry < 0; ++i)
            if (countJumpsTo(context(), static_cast<uint16_t>(-(i + 1)), -1) == 0) entry = i;
        if (entry < 0) continue;
        const std::string removed = context().labelNames[entry];
        const std::vector<std::string> before = jumpTargets(context());
        removeLabelEntry(context(), static_cast<int16_t>(entry));
        EXPECT_EQ(jumpTargets(context()), before);
        EXPECT_TRUE(unresolvedNumbersMatch(context()));
        EXPECT_EQ(countLabelEntries(context()), count - 1);
        EXPECT_EQ(findLabelByText(context(), removed.c_str()), -1);
        EXPECT_EQ(context().labelNumbers[count - 1], kLabelEndMark);
    }
}

TEST_F(Labels, LookupByTextAndModeFourOfTheSegmentOperation) {
    std::strcpy(context().labelNames[0], "LOOP");
    context().labelNumbers[0] = 2;
    std::strcpy(context().labelNames[1], "GONE");
    context().labelNumbers[1] = static_cast<uint16_t>(-2);
    context().labelNumbers[2] = kLabelEndMark;
    testing_support::putImage(context(), testing_support::stlImage({stl("BE")}));
    EXPECT_EQ(findLabelByText(context(), "LOOP"), 0);
    EXPECT_EQ(findLabelByText(context(), "GONE"), 1);
    EXPECT_EQ(findLabelByText(context(), "LOO"), -1);
    SessionRecord session;
    // Mode 4 purges: GONE is named by no jump.
    EXPECT_EQ(runSegmentLabelOperation(4, context(), session, 0), 1);
    EXPECT_EQ(countLabelEntries(context()), 1);
    EXPECT_EQ(findLabelByText(context(), "GONE"), -1);
}

}  // namespace
