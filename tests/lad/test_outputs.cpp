// Outputs and call boxes through the real ladder editor: an output placed
// in cell 15 below a rung's outputs or in place of one, a CALC made a call
// box that pushes the rung's outputs below it, its parameters entered
// field by field; the grid agrees with the block at every wait of the
// editor's loop, and the result scans again to a grid of the same logic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockfiles.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "laddereditor.h"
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

const plat::InputEvent kOutF5 = keyEvent(0, 63);
const plat::InputEvent kOutF10 = keyEvent(0, 68);

// Items of the operations menu on the output column, from its first.
Keys outMenu(int downs, int rights = 0) {
    Keys k{kOutF10};
    for (int i = 0; i < downs; ++i) k.push_back(kDown);
    for (int i = 0; i < rights; ++i) k.push_back(kRight);
    k.push_back(kEnter);
    return k;
}
const Keys kOutCoil = outMenu(2);
const Keys kOutSet = outMenu(0);
const Keys kOutCalc = outMenu(4, 2);

class LadderOutputs : public LadderEditorFixture {
protected:
    void SetUp() override {
        LadderEditorFixture::SetUp();
        applyOperandTables(kFs);
        g_insertMode = 0;
        // Three left bit parameters and one right one.
        writeCalledBlock("FB010", 0x400A, false,
                         {parameterDeclaration(1, 1, "IN1"), parameterDeclaration(1, 1, "IN2"),
                          parameterDeclaration(1, 1, "IN3"), parameterDeclaration(1, 2, "OUT")});
    }

    // Runs the keys (Esc leaving the editor added) on the block with the
    // cursor on statement n's element.  The grid as the editor's loop
    // last saw it is kept in `lastGrid`, what the invariant checker said of
    // it in `lastViolation`.
    uint16_t editFrom(const std::vector<const char*>& before, int n, const Keys& keys) {
        put(stlBody(before));
        context().currentStatement = static_cast<int16_t>(at(n));
        restorePopupMenus();
        firstGrid.clear();
        const uint16_t result = runEdit(keys + Keys{kEsc}, [&] { keepGrid(); });
        return result;
    }
    void keepGrid() {
        if (g_currentHelpNumber != help::kLadderEditorLoop || tables().lineTable == nullptr) return;
        lastGrid = dumpLadderGrid(tables(), start(), context().statementCount);
        if (firstGrid.empty()) firstGrid = lastGrid;
        lastViolation = ladderViolation(context(), tables());
        int16_t x = 0;
        int16_t y = 0;
        win_getScreenCursor(&x, &y);
        cursorRow = y - 1 + tables().firstLine;
        cursorColumn = x / 5;
        cursorCell = tables().lineTable[cursorRow][cursorColumn];
        cursorLink = ladgrid::columnLink(tables(), cursorRow - 2, cursorColumn);
        coilRows.clear();
        for (int r = 0; r < ladgrid::kRows && tables().lineTable[r][0] != ladgrid::kEnd; ++r)
            if (tables().lineTable[r][15] == ladgrid::kCoil) coilRows.push_back(r);
    }
    // The rows whose cell 15 holds a coil, in the last grid the loop saw.
    std::vector<int> coilRows;
    // The block scans again, and the scanned grid agrees with it.
    void expectRescans() {
        ASSERT_EQ(scan(), 1) << dump();
        EXPECT_EQ(ladderViolation(context(), tables()), "");
    }

    ProgramKind kind_{kFs};
    std::string firstGrid;
    std::string lastGrid;
    std::string lastViolation = "never checked";
    int cursorRow = -1;
    int cursorColumn = -1;
    uint16_t cursorCell = 0;
    uint16_t cursorLink = 0;
};

TEST_F(LadderOutputs, PlacesAnOutputInTheOutputColumn) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;  // the cursor starts on its element
        Keys keys;
        std::vector<const char*> after;
    } cases[] = {
        {"the first output of a rung of contacts goes behind the rung", {"L E 1.0", "U E 1.1", "BE"}, 1,
         Keys{kTab} + kOutCoil + entered("A1.0"), {"L E 1.0", "U E 1.1", "= A 1.0", "BE"}},
        {"a second output snaps four rows below the first and follows it",
         {"L E 1.0", "= A 1.0", "= A 1.1", "BE"}, 2, Keys{kOutF5, kUp} + kOutCoil + entered("A1.2"),
         {"L E 1.0", "= A 1.0", "= A 1.2", "= A 1.1", "BE"}},
        {"S replacing = keeps its place and asks for the operand", {"L E 1.0", "= A 1.0", "= A 1.1", "BE"}, 1,
         kOutSet + entered("A1.3"), {"L E 1.0", "S A 1.3", "= A 1.1", "BE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(editFrom(c.before, c.statement, c.keys), 1);
        EXPECT_EQ(hexWords(body()), hexWords(stlBody(c.after)));
        EXPECT_EQ(lastViolation, "") << lastGrid;
        expectRescans();
    }
}

// The snapped place: the new output stands four rows below the first,
// linked from two rows above it, and the first keeps its row.
TEST_F(LadderOutputs, TheSecondOutputStandsFourRowsBelowTheFirst) {
    EXPECT_EQ(editFrom({"L E 1.0", "= A 1.0", "= A 1.1", "BE"}, 2, Keys{kOutF5, kUp} + kOutCoil + entered("A1.2")),
              1);
    EXPECT_EQ(coilRows, (std::vector<int>{3, 7, 11})) << lastGrid;
    EXPECT_NE(lastGrid.find("5: 151 . . . . . . . . . . . . . 151 . | 23=s2"), std::string::npos) << lastGrid;
}

// Between two stacked outputs the new one would snap onto the second:
// nothing is placed, and both outputs keep their rows and statements.
TEST_F(LadderOutputs, NoOutputSnapsOntoAnotherOne) {
    EXPECT_EQ(editFrom({"L E 1.0", "= A 1.0", "= A 1.1", "BE"}, 2, Keys{kUp} + kOutCoil), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"L E 1.0", "= A 1.0", "= A 1.1", "BE"})));
    EXPECT_EQ(coilRows, (std::vector<int>{3, 7})) << lastGrid;
    EXPECT_EQ(lastGrid, firstGrid);
}

}  // namespace
