// The ladder invariant checker: silent on the grids the scan draws, and
// each kind of damage reported with the grid dump.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "lad/grid.h"
#include "laddergrid.h"
#include "ladderinvariants.h"
#include "lang/lang.h"
#include "programkind.h"
#include "stlblock.h"

namespace {

using testing_support::kFs;
using testing_support::ladderViolation;
using testing_support::parameterDeclaration;
using testing_support::ProgramKind;
using testing_support::stlBody;

// Runs the checker against grids that the real scan has drawn, so the same tables serve as the
// good case and as the raw material for each damage.
class LadderInvariants : public testing_support::LadderScanFixture {
protected:
    void SetUp() override {
        LadderScanFixture::SetUp();
        // The block file has to exist before scanned() calls readCall for FB002; its three
        // parameters belong to the call box.
        writeCalledBlock("FB002", 0x4002, false,
                         {parameterDeclaration(1, 1, "IN1"), parameterDeclaration(1, 2, "OT1"),
                          parameterDeclaration(4, 2, "OT2")});
        // The three operands of the first rung get entries, while MW 10.0 gets none. The damage
        // case that expects "has no entry" relies on that gap.
        addEntry("U E 1.0", "START");
        addEntry("= A 1.0", "MOTOR");
        addEntry("U E 1.1", "STOP");
    }
    // A rung with a parallel branch and its operand list, a call box, a
    // box and a segment.
    void scanned() {
        session().longTextDisplay = 1;
        put(stlBody({"L E 1.1", "U E 1.0", "ON E 1.0", "= A 1.0", "*** 1", "L E 1.0", "CALC FB 2", "L MW 10.0",
                     "T AW 4.0", "BE"}));
        // Needs the statements already put, since at(6) is the CALC FB 2 among them, and comes
        // before the scan that draws its box.
        readCall(at(6), "FB002");
        ASSERT_EQ(scan(), 1);
    }
    // Hands out a reference, so a damage can write straight into the scanned grid. In row 1 the
    // links start at word 16: word 17 belongs to s1, which is why zeroing it is reported as s1
    // having no link.
    uint16_t& word(int r, int w) { return tables().lineTable[r][w]; }
    // Searches from the top and gives the first row whose word 0 is the kind. A first of 0 matches
    // whatever word 1 holds. The damages add offsets to the result unchecked, so the row they ask
    // for must be in the scanned grid.
    int rowWith(uint16_t kind, uint16_t first = 0) {
        for (int r = 0; r < kLineTableRows; ++r)
            if (word(r, 0) == kind && (first == 0 || word(r, 1) == first)) return r;
        return -1;
    }

    ProgramKind kind_{kFs};
};

TEST_F(LadderInvariants, ScannedGridsPass) {
    scanned();
    EXPECT_EQ(ladderViolation(context(), tables()), "");
    // The same block is scanned again under the other display setting; the checker has to accept
    // both layouts.
    session().longTextDisplay = 0;
    ASSERT_EQ(scan(), 1);
    EXPECT_EQ(ladderViolation(context(), tables()), "");
}

TEST_F(LadderInvariants, EachDamageIsReportedWithTheGrid) {
    const struct {
        const char* damage;
        // Runs only after scanned(), so rowWith and at() are evaluated on the finished grid and
        // not while the table of cases is built.
        std::function<void()> apply;
        const char* report;
    } cases[] = {
        {"a link past the count", [&] { word(1, 17) = static_cast<uint16_t>(context().statementCount + 2); },
         "outside"},
        {"a link below the code start", [&] { word(1, 17) = 2; }, "outside"},
        {"a doubled link", [&] { word(1, 18) = word(1, 16); }, "linked twice"},
        {"a map entry on the wrong row", [&] { ++tables().statementMap[at(1)][1]; }, "map of s1"},
        {"a map entry in the wrong column", [&] { tables().statementMap[at(3)][0] = 13; }, "map of s3"},
        {"an element cell of another code", [&] { word(3, 3) = ladgrid::kContactClosed; }, "holds 153, not 152"},
        {"an element without its link", [&] { word(1, 17) = 0; }, "s1 (class 4) draws something but has no link"},
        {"an unsorted operand list",
         [&] { std::swap(word(rowWith(ladgrid::kListRow, ladgrid::kListTop) + 1, 16),
                         word(rowWith(ladgrid::kListRow, ladgrid::kListTop) + 2, 16)); },
         "out of order"},
        {"an operand twice in a list",
         [&] { word(rowWith(ladgrid::kListRow, ladgrid::kListTop) + 2, 16) =
                   word(rowWith(ladgrid::kListRow, ladgrid::kListTop) + 1, 16); },
         "repeats an operand"},
        {"a list naming an operand without an entry",
         [&] { word(rowWith(ladgrid::kListRow, ladgrid::kListTop) + 1, 16) = static_cast<uint16_t>(at(5 + 2)); },
         "has no entry"},
        {"a broken rail", [&] { word(5, 0) = 0; }, "the rail breaks above row 6"},
        {"a second end mark", [&] { word(rowWith(ladgrid::kEnd) + 3, 0) = ladgrid::kEnd; }, "a second end mark"},
        {"rows behind the end mark", [&] { word(rowWith(ladgrid::kEnd) + 2, 5) = 151; }, "behind the end mark"},
        {"a call box whose name row names another call",
         [&] { word(rowWith(ladgrid::kCallRow, ladgrid::kCallName), 17) = static_cast<uint16_t>(at(9)); },
         "the name row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        // A fresh scan for each case keeps one damage from leaking into the next; the empty report
        // checked below shows that what follows comes from this damage alone.
        scanned();
        ASSERT_EQ(ladderViolation(context(), tables()), "");
        c.apply();
        const std::string report = ladderViolation(context(), tables());
        EXPECT_NE(report.find(c.report), std::string::npos) << report;
        EXPECT_NE(report.find("\n0: 177"), std::string::npos) << "the grid dump follows";
    }
}

// The logic: both evaluators must agree.  An output moved to another
// line of the rung changes what drives it.
TEST_F(LadderInvariants, LogicThatDiffersFromTheStatementsIsReported) {
    put(stlBody({"L E 1.0", "O E 1.1", "U E 1.2", "= A 1.0"}));
    ASSERT_EQ(scan(), 1);
    ASSERT_EQ(ladderViolation(context(), tables()), "");
    // U E 1.2 drawn as a parallel contact: the element row below its own.
    context().image[at(2)] = testing_support::stl("O E 1.2");
    // No second scan follows the changed image, so the grid still has E 1.2 in series. With only E
    // 1.2 on, the grid gives (0 or 0) and 1 = 0 for A 1.0, the statements 0 or 0 or 1 = 1.
    const std::string report = ladderViolation(context(), tables());
    EXPECT_NE(report.find("different outputs"), std::string::npos) << report;
}

}  // namespace
