#include "laddercleanup.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "lad/editor.h"
#include "lad/grid.h"
#include "ladderedits.h"
#include "ladderinvariants.h"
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

void LadderDeleteFixture::deleteContact() {
    gridBefore = dump();
    textBefore = statementsText();
    ladDeleteContact(ladderWindow, context(), tables(), view);
}

void LadderDeleteFixture::check(const std::string& what) {
    SCOPED_TRACE(what);
    const std::string patched = dump();
    const std::string story = "before: " + textBefore + "\nafter:  " + statementsText() + "\ngrid before:\n" +
                              gridBefore + "grid after:\n" + patched;
    EXPECT_EQ(ladderViolation(context(), tables()), "") << story;
    EXPECT_EQ(ladderLogicMismatch(context(), tables(), start(), context().statementCount), "") << story;
    const int16_t current = context().currentStatement;
    ASSERT_EQ(scan(), 1) << "the statements no longer draw\n" << story;
    context().currentStatement = current;
    EXPECT_EQ(ladderLogicMismatch(context(), tables(), start(), context().statementCount), "")
        << story << "rescanned:\n" << dump();
}

}  // namespace testing_support
