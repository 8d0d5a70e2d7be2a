// Opening rows in the ladder editor: F5 opens four rows where the cursor's
// element or structure decides, the rows below moving down with their
// statement map entries; key I adds a blank row to a box.  Through the
// real editor, the invariant checker run at every wait.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/lad.h"
#include "lad/messages.h"
#include "lang/lang.h"
#include "shell/shell.h"
#include "laddereditor.h"
#include "programkind.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kF5 = keyEvent(0, 63);
const plat::InputEvent kInsertBoxRow = keyEvent('I');
const plat::InputEvent kF9 = keyEvent(0, 67);

class LadderRows : public LadderEditorFixture {
protected:
    void SetUp() override {
        LadderEditorFixture::SetUp();
        applyOperandTables(kFs);
        g_insertMode = 0;
    }
    std::pair<int, int> mapOf(int s) { return {tables().statementMap[s][0], tables().statementMap[s][1]}; }
    // The map entries of the first `n` body statements.
    std::vector<std::pair<int, int>> maps(int n) {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < n; ++i) out.push_back(mapOf(at(i)));
        return out;
    }
    std::vector<std::pair<int, int>> shifted(std::vector<std::pair<int, int>> m, int from, int by) {
        for (std::size_t i = static_cast<std::size_t>(from); i < m.size(); ++i) m[i].second += by;
        return m;
    }
    ProgramKind kind_{kFs};
};

// F5 on an element, a box row and a jump row: in the editor's grid the
// rows from the opening move down by four with their entries, those above
// stay; the cursor keeps its statement.
TEST_F(LadderRows, F5MovesTheRowsFromTheOpeningWithTheirEntries) {
    const struct {
        const char* what;
        std::vector<const char*> body;
        int cursorOn;
        int firstMoved;
    } cases[] = {
        {"first rung", {"L E 1.0", "U E 1.1", "= A 1.0", "L E 1.2", "= A 1.1", "BE"}, 0, 0},
        {"second rung", {"L E 1.0", "U E 1.1", "= A 1.0", "L E 1.2", "= A 1.1", "BE"}, 3, 3},
        {"box", {"L E 1.0", "= A 1.0", "L MW 10.0", "+", "T AW 4.0"}, 3, 2},
        {"jump", {"L E 1.0", "= A 1.0", "SPA 1"}, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(stlBody(c.body));
        ASSERT_EQ(scan(), 1);
        const int n = static_cast<int>(c.body.size());
        const auto expected = shifted(maps(n), c.firstMoved, 4);
        context().currentStatement = static_cast<int16_t>(at(c.cursorOn));
        std::vector<std::vector<std::pair<int, int>>> seenMaps;
        std::vector<int> current;
        EXPECT_EQ(runEdit({kF5, kEsc},
                          [&] {
                              seenMaps.push_back(maps(n));
                              current.push_back(context().currentStatement);
                          }),
                  1);
        EXPECT_EQ(callCount("ladOpenRows 4"), 1);
        ASSERT_EQ(seenMaps.size(), 2u);
        EXPECT_EQ(seenMaps[1], expected);
        EXPECT_EQ(current[1], at(c.cursorOn));
    }
}

// Refusals change nothing: an empty column with four empty rows below
// (502) and a grid that would pass its last row (501).
TEST_F(LadderRows, RefusedOpeningsLeaveTheGridAsItWas) {
    put(stlBody({"L E 1.0", "= A 1.0", "= A 1.1"}));
    openLadder();
    auto gridBytes = [&] { 
        return std::string(reinterpret_cast<const char*>(tables().lineTable),
                           sizeof(uint16_t) * ladgrid::kRows * kLineTableWords);
    };

    // Row 4, beside the line down to the second coil, is a rung line with
    // nothing in column 3 for four rows.
    cursorAt(3, 4, at(0));
    view.scan.rungRow = 0;
    std::string before = gridBytes();
    EXPECT_EQ(ladOpenRows(ladderWindow, context(), tables(), view, 4), 0);
    EXPECT_NE(screen().find("no element to make room for"), std::string::npos);
    EXPECT_EQ(gridBytes(), before);

    // The end mark three rows before the last row an opening may reach.
    const int end = ladgrid::endRow(tables());
    ASSERT_GT(end, 0);
    tables().lineTable[end][0] = 0;
    tables().lineTable[1246][0] = ladgrid::kEnd;
    cursorAt(1, 3, at(0));
    before = gridBytes();
    EXPECT_EQ(ladOpenRows(ladderWindow, context(), tables(), view, 4), 0);
    EXPECT_NE(screen().find("No more rows can be opened"), std::string::npos);
    EXPECT_EQ(gridBytes(), before);
}

// Key I on a box's text row opens a blank box row above it; the text rows
// from there move down with their statements.  Below a BE it is refused.
TEST_F(LadderRows, KeyIAddsABlankBoxRow) {
    put(stlBody({"L E 1.0", "= A 1.0", "L MW 10.0", "+", "T AW 4.0"}));
    ASSERT_EQ(scan(), 1);
    const auto expected = shifted(maps(5), 3, 1);
    const int plusRow = mapOf(at(3)).second;
    context().currentStatement = static_cast<int16_t>(at(3));
    std::vector<std::pair<int, int>> lastMaps;
    std::vector<uint16_t> blankRow;
    EXPECT_EQ(runEdit({kInsertBoxRow, kEsc},
                      [&] {
                          lastMaps = maps(5);
                          const uint16_t* row = tables().lineTable[plusRow];
                          blankRow = {row[0], row[1], row[ladgrid::kFirstLinkWord]};
                      }),
              1);
    EXPECT_EQ(callCount("ladInsertBoxRow"), 1);
    EXPECT_EQ(lastMaps, expected);
    EXPECT_EQ(blankRow, (std::vector<uint16_t>{ladgrid::kBoxSide, ladgrid::kBoxSide, 0}));

    put(stlBody({"L E 1.0", "= A 1.0", "BE"}));
    context().currentStatement = static_cast<int16_t>(at(2));
    EXPECT_EQ(runEdit({kInsertBoxRow, kEsc}), 1);
    EXPECT_TRUE(seen("no box row below BE"));
}

// "Delete segment start" on the second segment joins it to the first: its
// segment statement goes, the rungs keep their statements and the block
// draws as before without the segment row.  On a segment without a segment
// statement (the block's first) nothing changes.
TEST_F(LadderRows, DeletingASegmentStartRemovesItsStatementAndRow) {
    const std::vector<const char*> segments = {"*** 1", "L E 1.0", "= A 1.0", "*** 2", "L E 1.1", "= A 1.1"};
    put(stlBody(segments));
    context().currentStatement = static_cast<int16_t>(at(4));
    EXPECT_EQ(runEdit({kF9, keyEvent('D'), kEsc}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"*** 1", "L E 1.0", "= A 1.0", "L E 1.1", "= A 1.1"})));

    put(stlBody({"L E 1.0", "= A 1.0", "BE"}));
    const std::string before = statementBytes();
    context().currentStatement = static_cast<int16_t>(at(0));
    EXPECT_EQ(runEdit({kF9, keyEvent('D'), kEsc}), 1);
    EXPECT_TRUE(seen("no segment start to delete"));
    EXPECT_EQ(statementBytes(), before);
}

}  // namespace
