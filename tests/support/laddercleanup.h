// The deletion of ladder elements called as the editor calls it, on the
// block of a LadderEditorFixture with its ladder window open: the cursor
// put on an element, the deletion run, and the result checked the way
// every deletion test checks it (the grid against the block, the logic of
// the patched grid and of a grid scanned anew against the statements).
#pragma once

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
    // are kept for the messages of check().
    void deleteContact();
    // The patched grid consistent and giving the statements' logic, then
    // a scan of the statements that succeeds and gives the same logic.
    // The grid is the scanned one afterwards.
    void check(const std::string& what);

    std::string gridBefore;
    std::string textBefore;
};

}  // namespace testing_support
