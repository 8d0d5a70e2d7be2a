// The deletion of ladder elements called as the editor calls it, on the
// block of a LadderEditorFixture with its ladder window open: the cursor
// put on an element, the deletion run, and the result checked the way
// every deletion test checks it (the grid against the block, the logic of
// the patched grid and of a grid scanned anew against the statements).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "laddereditor.h"

namespace testing_support {

class LadderDeleteFixture : public LadderEditorFixture {
protected:
    // The statements from the code start equal those typed (a call's
    // parameter header and lines not counted).
    ::testing::AssertionResult statementsAre(const std::vector<const char*>& texts);
    // The cursor on the element of statement s (its map entry), s current.
    void cursorOnStatement(int s);
    // ladDeleteContact at the cursor; the grid dump and statements before
    // are kept for the messages of check(), and the outputs the statements
    // before give with the element conducting and not, for
    // keepsLogicLessTheElement().
    void deleteContact();
    // The statements after the deletion give every output, under every
    // assignment (128 drawn ones past seven variables), the value the
    // statements before gave it with the deleted element conducting (it
    // stood in series on its line and became wire), or all of them the
    // value with it open (its line went with it).  A deletion refused, or
    // one that took the whole rung, passes.
    ::testing::AssertionResult keepsLogicLessTheElement();
    // The patched grid consistent and giving the statements' logic, then
    // a scan of the statements that succeeds and gives the same logic.
    // The grid is the scanned one afterwards.
    void check(const std::string& what);

    std::string gridBefore;
    std::string textBefore;

private:
    // Per assignment tried, the outputs' values in statement order.
    std::vector<uint32_t> variablesBefore_;
    std::vector<uint32_t> assignments_;
    std::vector<std::vector<bool>> conducting_;
    std::vector<std::vector<bool>> open_;
};

}  // namespace testing_support
