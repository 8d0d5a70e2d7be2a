// Deleting a contact or compare in the ladder editor: the element's
// statement goes, the rung closes its gap, and the statements around it
// are tidied so that the block still draws and keeps its logic.  Each
// case runs the deletion on the editor's own grid and window, then checks
// the patched grid against the statements, their logic against both the
// patched and a freshly scanned grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/lad.h"
#include "lad/messages.h"
#include "keyfeeder.h"
#include "laddercleanup.h"
#include "laddergen.h"
#include "ladderinvariants.h"
#include "lang/lang.h"
#include "platform/calltrace.h"
#include "programkind.h"
#include "shell/sharedstate.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;

struct DeleteCase {
    const char* what;
    std::vector<const char*> before;
    int deleted;  // the body statement whose element goes
    std::vector<const char*> after;
};

class LadderCleanup : public LadderDeleteFixture {
protected:
    void SetUp() override {
        LadderDeleteFixture::SetUp();
        applyOperandTables(kFs);
    }
    void runCases(const std::vector<DeleteCase>& cases) {
        for (const DeleteCase& c : cases) {
            SCOPED_TRACE(c.what);
            put(stlBody(c.before));
            // Calls read their parameter lines from the called block.
            const Statement target = context().image[at(c.deleted)];
            for (int s = at(0); s < context().statementCount; ++s) {
                const int cls = rgetlsym(context(), static_cast<int16_t>(s));
                if (cls == 72 || cls == 73) readCall(s, "FB002");
            }
            openLadder();
            int deleted = at(c.deleted);
            while (context().image[deleted].code != target.code || context().image[deleted].operand != target.operand)
                ++deleted;
            cursorOnStatement(deleted);
            deleteContact();
            EXPECT_TRUE(statementsAre(c.after)) << "grid before:\n" << gridBefore << "grid after:\n" << dump();
            check(c.what);
            win_close(ladderWindow);
            ladderWindow = -1;
        }
    }
    ProgramKind kind_{kFs};
};

TEST_F(LadderCleanup, DeletedContactsLeaveTidyStatementsAndAClosedRung) {
    const std::vector<DeleteCase> cases = {
        {"middle contact of a series",
         {"L E 1.0", "U E 1.1", "U E 1.2", "= A 1.0"}, 1,
         {"L E 1.0", "U E 1.2", "= A 1.0"}},
        {"first of two parallel contacts at the block start",
         {"L E 1.0", "O E 1.1", "= A 1.0"}, 0,
         {"L E 1.1", "= A 1.0"}},
        {"first of two parallel contacts behind a segment",
         {"L E 1.2", "= A 1.1", "*** 1", "L E 1.0", "O E 1.1", "= A 1.0"}, 3,
         {"L E 1.2", "= A 1.1", "*** 1", "L E 1.1", "= A 1.0"}},
        {"lower of two parallel contacts",
         {"L E 1.0", "O E 1.1", "= A 1.0"}, 1,
         {"L E 1.0", "= A 1.0"}},
        {"middle line of three between the same junctions",
         {"L E 1.0", "U(", "L E 1.1", "O E 1.2", "O E 1.3", ")", "= A 1.0"}, 3,
         {"L E 1.0", "U(", "L E 1.1", "O E 1.3", ")", "= A 1.0"}},
        {"a bracket left with one contact takes its opcode",
         {"L E 1.0", "U(", "L E 1.1", "O E 1.2", ")", "= A 1.0"}, 2,
         {"L E 1.0", "U E 1.2", "= A 1.0"}},
        {"an AND bracket left with AND contacts only dissolves",
         {"L E 1.0", "U(", "L E 1.1", "O E 1.2", "U E 1.3", ")", "= A 1.0"}, 3,
         {"L E 1.0", "U E 1.1", "U E 1.3", "= A 1.0"}},
        {"a contact in series behind a parallel pair",
         {"L E 1.0", "U E 1.1", "O E 1.2", "= A 1.0"}, 0,
         {"L E 1.1", "O E 1.2", "= A 1.0"}},
        {"the upper line of a pair whose lower line carries a pair of its own",
         {"L E 1.0", "U(", "L E 1.1", "O(", "L E 1.2", "U(", "L E 1.3", "O E 1.4", ")", "U E 1.5", ")", ")",
          "= A 1.0"}, 2,
         {"L E 1.0", "U(", "L E 1.2", "U(", "L E 1.3", "O E 1.4", ")", "U E 1.5", ")", "= A 1.0"}},
        {"the last contact in front of stacked outputs, beside a parallel line joined one pair before",
         {"L E 1.0", "O E 1.1", "U E 1.2", "U E 1.3", "U E 1.4", "U E 1.5", "U E 1.6", "O E 1.7", "U E 2.0",
          "= A 1.0", "= A 1.1"}, 8,
         {"L E 1.0", "O E 1.1", "U E 1.2", "U E 1.3", "U E 1.4", "U E 1.5", "U E 1.6", "O E 1.7", "= A 1.0",
          "= A 1.1"}},
    };
    runCases(cases);
}

TEST_F(LadderCleanup, EachTidyingRule) {
    const std::vector<DeleteCase> cases = {
        {"a rung that begins with a bracket loses it",
         {"L(", "L E 1.0", "O E 1.1", ")", "U E 1.2", "= A 1.0"}, 4,
         {"L E 1.0", "O E 1.1", "= A 1.0"}},
        {"an O alone with no term in front goes",
         {"L E 1.0", "O", "U E 1.1", "U E 1.2", "= A 1.0"}, 0,
         {"L E 1.1", "U E 1.2", "= A 1.0"}},
        {"an O alone behind a single contact stays",
         {"L E 1.0", "U E 1.1", "O", "U E 1.2", "U E 1.3", "= A 1.0"}, 1,
         {"L E 1.0", "O", "U E 1.2", "U E 1.3", "= A 1.0"}},
        {"an O alone with a single contact behind it stays",
         {"L E 1.0", "U E 1.1", "O", "U E 1.2", "UN E 1.3", "= A 1.0"}, 3,
         {"L E 1.0", "U E 1.1", "O", "UN E 1.3", "= A 1.0"}},
        {"an O alone with nothing behind it goes",
         {"L E 1.0", "U E 1.1", "O", "U E 1.2", "= A 1.0"}, 3,
         {"L E 1.0", "U E 1.1", "= A 1.0"}},
        {"an emptied bracket goes",
         {"L E 1.0", "O(", "L E 1.1", ")", "= A 1.0"}, 2,
         {"L E 1.0", "= A 1.0"}},
        {"a U first in a bracket becomes L",
         {"L E 1.0", "U(", "L E 1.1", "U E 1.2", "O E 1.3", ")", "= A 1.0"}, 2,
         {"L E 1.0", "U(", "L E 1.2", "O E 1.3", ")", "= A 1.0"}},
        {"an OR bracket of OR contacts dissolves",
         {"L E 1.0", "U E 1.4", "O(", "L E 1.1", "U E 1.2", "O E 1.3", ")", "= A 1.0"}, 4,
         {"L E 1.0", "U E 1.4", "O E 1.1", "O E 1.3", "= A 1.0"}},
        {"a doubled bracket loses its inner pair",
         {"L E 1.0", "U(", "L E 1.1", "U(", "L E 1.2", "O E 1.3", ")", ")", "= A 1.0"}, 2,
         {"L E 1.0", "U(", "L E 1.2", "O E 1.3", ")", "= A 1.0"}},
    };
    runCases(cases);
}

TEST_F(LadderCleanup, ATermLeftFirstInItsRungBecomesLoadBehindAnyRung) {
    writeCalledBlock("FB002", 0x4002, false, {parameterDeclaration(1, 1, "IN1"), parameterDeclaration(1, 2, "OT1")});
    const std::vector<DeleteCase> cases = {
        {"behind an output",
         {"L E 1.2", "= A 1.1", "L E 1.0", "O E 1.1", "= A 1.0"}, 2,
         {"L E 1.2", "= A 1.1", "L E 1.1", "= A 1.0"}},
        {"behind a box",
         {"L MW 10.0", "+", "T AW 4.0", "L E 1.0", "ON E 1.1", "= A 1.0"}, 3,
         {"L MW 10.0", "+", "T AW 4.0", "LN E 1.1", "= A 1.0"}},
        {"behind a jump",
         {"L E 1.2", "= A 1.1", "SPA 1", "L E 1.0", "O E 1.1", "= A 1.0"}, 3,
         {"L E 1.2", "= A 1.1", "SPA 1", "L E 1.1", "= A 1.0"}},
        {"behind a call",
         {"CAL FB 2", "L E 1.0", "O E 1.1", "= A 1.0"}, 1,
         {"CAL FB 2", "L E 1.1", "= A 1.0"}},
    };
    runCases(cases);
}

// The rung's only contact: the rung goes as a whole (after the question
// of the whole-rung deletion) or not at all, never leaving an output fed
// straight from the rail.
// Deletions patch the grid one after the other until the next scan: the
// line left by the first must take the second as well.
TEST_F(LadderCleanup, TwoDeletionsInARowKeepTheRungDrawnAsItsStatements) {
    // The pair sits on the lower line of an OR whose right junction comes
    // down from the rung's first line: its lower contact moves up into the
    // line of the deleted one.
    put(stlBody({"L E 1.0", "U E 1.1", "O(", "L E 1.2", "U(", "L E 1.3", "O E 1.4", ")", ")", "= A 1.0"}));
    openLadder();
    cursorOnStatement(at(5));
    deleteContact();
    EXPECT_TRUE(statementsAre({"L E 1.0", "U E 1.1", "O(", "L E 1.2", "U E 1.4", ")", "= A 1.0"}));
    EXPECT_EQ(ladderViolation(context(), tables()), "");
    EXPECT_EQ(tables().statementMap[at(4)][1], tables().statementMap[at(3)][1]) << dump();
    cursorOnStatement(at(4));
    deleteContact();
    EXPECT_TRUE(statementsAre({"L E 1.0", "U E 1.1", "O E 1.2", "= A 1.0"}));
    check("the second deletion");
}

// Deletions in a row on a rung whose OR of AND terms lies in a U( behind
// a compare and holds brackets of its own (seed 166 of the random
// deletions): the third, of the compare that opens the rung, would patch
// the grid the first two left into another logic than the statements';
// the rung is drawn anew from them instead.
TEST_F(LadderCleanup, APatchThatWouldShowAnotherLogicIsDrawnAnew) {
    put(stlBody({"L E 1.2", "ON E 1.1", "=N A 1.3", "!=", "U(", "L E 1.1", "O", "U E 1.4", "O", "UN E 1.0", "O E 1.4",
                 "U(", "L E 1.3", "O(", "!=", ")", "ON E 1.0", "O", "U E 1.7", ")", ")", "S A 1.2", "= A 1.6"}));
    openLadder();
    cursorOnStatement(at(10));
    deleteContact();
    EXPECT_EQ(ladderViolation(context(), tables()), "");
    cursorOnStatement(at(15));
    deleteContact();
    EXPECT_EQ(ladderViolation(context(), tables()), "");
    cursorOnStatement(at(3));
    deleteContact();
    EXPECT_TRUE(statementsAre({"L E 1.2", "ON E 1.1", "=N A 1.3", "L E 1.1", "O", "U E 1.4", "O", "UN E 1.0", "U(",
                               "L E 1.3", "O(", "!=", ")", "O", "U E 1.7", ")", "S A 1.2", "= A 1.6"}))
        << statementsText();
    check("the compare that opens the rung");
}

// Deletions in a row on a rung whose first statements are NOPs that the
// first deletion left drawn as wires in front of its logic (seed 2 of the
// random deletions): the last, of the contact beside them, would patch the
// grid into one whose wires bypass the contact's parallel branch; the
// rung, read from its first statement that is no NOP, is drawn anew.
TEST_F(LadderCleanup, APatchedRungBehindNopsIsComparedWithItsLogic) {
    std::vector<Statement> statements;
    for (const char* t : {"L E 1.6", "NOP 1", "NOP 1", "UN E 1.7", "UN E 1.2", "O E 1.5", "O E 1.7", "UN E 1.2",
                          "S A 1.7"})
        statements.push_back(ladderStatement(t));
    put(statements);
    openLadder();
    for (const int deleted : {6, 0, 2}) {
        cursorOnStatement(at(deleted));
        deleteContact();
        ASSERT_EQ(ladderViolation(context(), tables()), "");
    }
    ASSERT_EQ(statementsText(), "NOP  FFFF, NOP  FFFF, LN E 0022, O E 0025, UN E 0022, S A 0027");
    cursorOnStatement(at(2));
    deleteContact();
    EXPECT_EQ(statementsText(), "NOP  FFFF, NOP  FFFF, L E 0025, UN E 0022, S A 0027");
    check("the contact behind the NOPs");
}

TEST_F(LadderCleanup, TheOnlyContactOfARungDeletesTheRungOrNothing) {
    // No at the whole-rung question: nothing changes.
    put(stlBody({"L E 1.0", "= A 1.0", "L E 1.1", "U E 1.2", "= A 1.1"}));
    openLadder();
    const std::string statements = statementBytes();
    const std::string grid = dump();
    cursorOnStatement(at(0));
    for (const plat::InputEvent& k : {keys::kNo, keys::kEnter}) console.scriptEvent(k);
    ladDeleteContact(ladderWindow, context(), tables(), view);
    EXPECT_EQ(statementBytes(), statements);
    EXPECT_EQ(dump(), grid);
    // Yes: the rung goes with its output, the next rung stays.
    cursorOnStatement(at(0));
    for (const plat::InputEvent& k : {keys::kYes, keys::kEnter}) console.scriptEvent(k);
    deleteContact();
    EXPECT_TRUE(statementsAre({"L E 1.1", "U E 1.2", "= A 1.1"})) << statementsText();
    check("the only contact of a rung, Yes");
}

TEST_F(LadderCleanup, AJunctionOrAnEmptyCellDeletesNothing) {
    put(stlBody({"L E 1.0", "O E 1.1", "= A 1.0"}));
    openLadder();
    const std::string statements = statementBytes();
    const std::string grid = dump();
    for (const auto& [column, row] : std::vector<std::pair<int16_t, int16_t>>{{2, 3}, {5, 7}}) {
        clearMessageLines();
        cursorAt(column, row, at(0));
        ladDeleteContact(ladderWindow, context(), tables(), view);
        EXPECT_EQ(statementBytes(), statements);
        EXPECT_EQ(dump(), grid);
    }
}

// A statement the block protects is never deleted, and its refusal
// leaves statements and grid as they were.
TEST_F(LadderCleanup, AProtectedStatementRefusesAndNothingChanges) {
    put(stlBody({"L E 1.0", "U E 1.1", "U E 1.2", "= A 1.0"}));
    openLadder();
    context().statementKinds[at(1)][0] = 1;
    const std::string statements = statementBytes();
    const std::string grid = dump();
    cursorAt(3, 3, at(1));
    clearMessageLines();
    ladDeleteContact(ladderWindow, context(), tables(), view);
    EXPECT_EQ(lastMessageNumber(), msg::kLadDeletionRefused);
    EXPECT_EQ(statementBytes(), statements);
    EXPECT_EQ(dump(), grid);
}

// A rung bracket without its ")" is a damaged block: the deletion stops
// with 901 and the grid again describes the statements.
TEST_F(LadderCleanup, ARungBracketWithoutItsCloseStopsWithGridAndStatementsInStep) {
    put(stlBody({"L(", "L E 1.0", "O E 1.1", ")", "U E 1.2", "= A 1.0"}));
    openLadder();
    // The ")" damaged after the scan: the grid does not show brackets.
    context().image[at(3)] = Statement{0x0000, 0};  // NOP 0
    const std::string statements = statementBytes();
    const std::string grid = dump();
    cursorOnStatement(at(4));
    clearMessageLines();
    ladDeleteContact(ladderWindow, context(), tables(), view);
    EXPECT_EQ(lastMessageNumber(), msg::kLadInternalError);
    EXPECT_EQ(ladderViolation(context(), tables()), "");
    // Statements that no longer draw are not left behind.
    EXPECT_EQ(statementBytes(), statements);
    EXPECT_EQ(dump(), grid);
}

// A deletion whose tidied statements the ladder diagram could not show
// any more is refused: statements and grid stay as they were, and the
// block is not marked modified.
TEST_F(LadderCleanup, ADeletionThatWouldLeaveAnUndrawableRungChangesNothing) {
    put(stlBody({"L E 1.4", "O(", "L E 1.0", "O(", "LN E 1.4", "ON E 1.4", "U E 1.4", ")", "U(", "L E 1.7", "U(",
                 "LN E 1.5", "ON E 1.6", ")", ")", ")", "R A 1.6"}));
    openLadder();
    const std::string statements = statementBytes();
    const std::string grid = dump();
    cursorOnStatement(at(2));
    clearMessageLines();
    clearBlockModified();
    ladDeleteContact(ladderWindow, context(), tables(), view);
    EXPECT_NE(screen().find("Nothing can be deleted at this position."), std::string::npos);
    EXPECT_EQ(statementBytes(), statements);
    EXPECT_EQ(dump(), grid);
    EXPECT_EQ(isBlockModified(), 0);
}

plat::InputEvent cleanFKey(int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); }

// A contact drawn and deleted again: the statements are those before it
// (a bracket its drawing opened goes with it).
TEST_F(LadderCleanup, AContactDrawnAndDeletedGivesBackTheStatements) {
    using namespace testing_support::keys;
    using Keys = std::vector<plat::InputEvent>;
    const struct {
        const char* what;
        std::vector<const char*> before;
        int cursorOn;
        Keys keys;
        int drawn;  // the body statement of the drawn contact
    } cases[] = {
        {"in series", {"L E 1.0", "= A 1.0", "BE"}, 0, Keys{kRight, cleanFKey(7)} + entered("E1.1"), 1},
        {"a branch from the rail", {"L E 1.0", "= A 1.0"}, 0,
         Keys{kLeft, cleanFKey(2), cleanFKey(7), cleanFKey(3)} + entered("E1.2"), 1},
        {"a branch around a contact in series", {"L E 1.0", "U E 1.1", "= A 1.0"}, 1,
         Keys{cleanFKey(2), cleanFKey(7), cleanFKey(3)} + entered("E1.2"), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(stlBody(c.before));
        context().currentStatement = static_cast<int16_t>(at(c.cursorOn));
        g_insertMode = 0;
        // The drawing's own grid checks are the drawing tests'.
        checkGrid = false;
        EXPECT_EQ(runEdit(c.keys + Keys{kEsc}), 1);
        checkGrid = true;
        ASSERT_GT(context().statementCount - start(), static_cast<int>(c.before.size())) << statementsText();
        openLadder();
        cursorOnStatement(at(c.drawn));
        deleteContact();
        EXPECT_TRUE(statementsAre(c.before)) << "grid before:\n" << gridBefore << "grid after:\n" << dump();
        check(c.what);
        win_close(ladderWindow);
        ladderWindow = -1;
    }
}

}  // namespace
