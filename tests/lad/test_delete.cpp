// Del in the real ladder editor: the cursor moved onto a rung's rail, an
// output, a box, a call box, a jump, an empty row or a wire column, Del
// and the answers typed.  Each case checks the statements that remain,
// the patched grid at every wait of the editor's loop (the invariant
// checker, with both logic oracles), and a fresh scan of the result; a
// failing case prints the statements and both grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "laddereditor.h"
#include "ladderedits.h"
#include "laddergen.h"
#include "laddergrid.h"
#include "ladderinvariants.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/statementarrays.h"
#include "platform/calltrace.h"
#include "programkind.h"
#include "shell/sharedstate.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/popupmenu.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kDelKey = nav(83);
const plat::InputEvent kCtrlBs = keyEvent(127, 14, false, true);

std::string statementText(const std::vector<Statement>& statements) { return hexWords(statements); }

// A call with its header and `lines` parameter lines, and their kinds.
std::vector<Statement> callBox(const char* call, int lines) {
    std::vector<Statement> out = {stl(call), callHeader(static_cast<uint16_t>(lines))};
    for (int i = 0; i < lines; ++i) out.push_back(parameterLine());
    return out;
}
std::vector<uint8_t> callKindsAt(int before, int lines) {
    std::vector<uint8_t> kinds(static_cast<size_t>(before), 0);
    kinds.push_back(0);
    kinds.push_back(3);
    for (int i = 0; i < lines; ++i) kinds.push_back(1);
    return kinds;
}
std::vector<Statement> joined(std::vector<Statement> a, const std::vector<Statement>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class LadderDeletion : public LadderEditDriverFixture {
protected:
    void SetUp() override {
        LadderEditDriverFixture::SetUp();
        applyOperandTables(kFs);
        g_insertMode = 0;
    }

    // Runs the keys (Esc added) from statement s's element, keeping the
    // last grid the loop saw and what the checker said of it.
    uint16_t deleteFrom(const std::vector<Statement>& before, const std::vector<uint8_t>& kinds, int s,
                        const Keys& keys) {
        put(before, kinds);
        context().currentStatement = static_cast<int16_t>(at(s));
        beforeGrid.clear();
        return runEdit(keys + Keys{kEsc}, [&] {
            if (g_currentHelpNumber != help::kLadderEditorLoop || tables().lineTable == nullptr) return;
            lastGrid = dumpLadderGrid(tables(), start(), context().statementCount);
            if (beforeGrid.empty()) beforeGrid = lastGrid;
        });
    }
    // The typed statements put, statement s current, and the keys (Esc
    // added) run; `grid` is taken at every wait of the editor's loop.  The
    // statements' bytes before the run are kept in statementsBefore.
    std::vector<std::string> gridsOfRun(const std::vector<const char*>& texts, int s, const Keys& keys,
                                        const std::function<std::string()>& grid) {
        std::vector<std::string> grids;
        put(stlBody(texts));
        context().currentStatement = static_cast<int16_t>(at(s));
        statementsBefore = statementBytes();
        EXPECT_EQ(runEdit(keys + Keys{kEsc}, [&] {
                      if (g_currentHelpNumber == help::kLadderEditorLoop) grids.push_back(grid());
                  }),
                  1);
        return grids;
    }
    // The statements are `after`, and they scan again into a grid the
    // checker accepts.  On failure: both statement lists and both grids.
    void expectResult(const std::vector<Statement>& before, const std::vector<Statement>& after, bool logic = true) {
        const std::string got = statementText(body());
        put(body(), kindsNow());
        const uint16_t scanned = scan();
        const std::string rescanned = dump();
        const std::string violation = scanned != 1 ? "no scan" : logic ? ladderViolation(context(), tables()) : "";
        EXPECT_TRUE(got == statementText(after) && scanned == 1 && violation.empty())
            << "before: " << statementText(before) << "\nafter:  " << got << "\nwanted: " << statementText(after)
            << "\nbefore the deletion:\n" << beforeGrid << "\npatched:\n" << lastGrid << "\nrescanned:\n"
            << rescanned << "\n" << violation;
    }
    std::vector<uint8_t> kindsNow() {
        std::vector<uint8_t> kinds;
        for (int s = at(0); s < context().statementCount; ++s) kinds.push_back(context().statementKinds[s][0]);
        return kinds;
    }

    std::string beforeGrid;
    std::string lastGrid;
    std::string statementsBefore;
    ProgramKind kind_{kFs};
};

struct DeletionCase {
    const char* what;
    std::vector<Statement> before;
    std::vector<uint8_t> kinds;
    int statement;  // the cursor starts on its element
    Keys keys;      // moves, Del and answers
    std::vector<Statement> after;
    // A rung of wire alone feeds its output from the rail in the picture
    // and from the rung before in the statements: the logic check cannot
    // hold while one is in the block.
    bool wireRung = false;
};

const plat::InputEvent kTabKey = keyEvent(9, 15);

const std::vector<const char*> kTwoRungs = {"L E 1.0", "= A 1.0", "L E 1.1", "= A 1.1"};
const std::vector<const char*> kThreeOutputs = {"L E 1.0", "= A 1.0", "= A 1.1", "= A 1.2"};
const std::vector<const char*> kTwoTextBox = {"L E 1.0", "= A 1.0", "L MW 10.0", "T MW 12.0"};

TEST_F(LadderDeletion, DelRemovesWhatIsUnderTheCursor) {
    const std::vector<Statement> withCall = joined(stlBody({"L E 1.0", "= A 1.0"}), callBox("CAL FB 2", 2));
    const std::vector<Statement> wireRung = stlBody({"= A 1.0", "L E 1.0", "= A 1.1"});
    const DeletionCase cases[] = {
        {"a rung from its rail, Yes at 43", stlBody(kTwoRungs), {}, 0, {kLeft, kDelKey, kYes, kEnter}, stlBody({"L E 1.1", "= A 1.1"})},
        {"a rung from its rail, No at 43", stlBody(kTwoRungs), {}, 2, {kLeft, kDelKey, kNo, kEnter}, stlBody(kTwoRungs)},
        {"a rung from its rail, Esc at 43 is no answer, then No", stlBody(kTwoRungs), {}, 2, {kLeft, kDelKey, kEsc, kNo, kEnter}, stlBody(kTwoRungs)},
        {"a rung that opens with a bracket goes with its bracket",
         stlBody({"L(", "L E 1.0", "O E 1.1", ")", "U E 1.2", "= A 1.0", "L E 1.3", "= A 1.1"}), {}, 1,
         {kLeft, kDelKey, kYes, kEnter}, stlBody({"L E 1.3", "= A 1.1"})},
        {"a rung without an output goes with the brackets that close it",
         stlBody({"L E 1.3", "= A 1.1", "LN E 1.1", "U(", "LN E 1.0", "U E 1.5", ")"}), {}, 2,
         {kLeft, kDelKey, kYes, kEnter}, stlBody({"L E 1.3", "= A 1.1"})},
        {"the only output of a wire-only rung takes the rung after 43", wireRung, {}, 0, {kDelKey, kYes, kEnter},
         stlBody({"L E 1.0", "= A 1.1"}), true},
        {"the only output of a wire-only rung, No at 43", wireRung, {}, 0, {kDelKey, kNo, kEnter}, wireRung, true},
        {"the only output of a rung with logic takes the rung after 43", stlBody(kTwoRungs), {}, 1,
         {kDelKey, kYes, kEnter}, stlBody({"L E 1.1", "= A 1.1"})},
        {"the only output of a rung with logic, No at 43", stlBody(kTwoRungs), {}, 1, {kDelKey, kNo, kEnter},
         stlBody(kTwoRungs)},
        {"the second output: the one below moves up", stlBody(kThreeOutputs), {}, 2, {kDelKey},
         stlBody({"L E 1.0", "= A 1.0", "= A 1.2"})},
        {"the first output: those below move up", stlBody(kThreeOutputs), {}, 1, {kDelKey},
         stlBody({"L E 1.0", "= A 1.1", "= A 1.2"})},
        {"the last output", stlBody(kThreeOutputs), {}, 3, {kDelKey}, stlBody({"L E 1.0", "= A 1.0", "= A 1.1"})},
        {"a jump rung", stlBody({"L E 1.0", "= A 1.0", "SPA 1", "L E 1.1", "= A 1.1"}), {}, 2, {kDelKey},
         stlBody(kTwoRungs)},
        {"one text row of a box of two", stlBody(kTwoTextBox), {}, 3, {kDelKey},
         stlBody({"L E 1.0", "= A 1.0", "L MW 10.0"})},
        {"a box of one text row goes with its rung head", stlBody({"L E 1.0", "= A 1.0", "BE"}), {}, 2, {kDelKey},
         stlBody({"L E 1.0", "= A 1.0"})},
        {"a call box, Yes at 306", withCall, callKindsAt(2, 2), 2, {kDelKey, kYes, kEnter}, stlBody({"L E 1.0", "= A 1.0"})},
        {"a call box, No at 306", withCall, callKindsAt(2, 2), 2, {kDelKey, kNo, kEnter}, withCall},
        {"a call box, Esc at 306 is no answer, then No", withCall, callKindsAt(2, 2), 2, {kDelKey, kEsc, kNo, kEnter}, withCall},
        {"a CALC behind logic: the logic stays", joined(stlBody({"L E 1.0"}), callBox("CALC FB 2", 1)),
         callKindsAt(1, 1), 1, {kDelKey, kYes, kEnter}, stlBody({"L E 1.0"})},
        {"a CALC fed from a box above, its output feeding further down",
         joined(joined(callBox("CALC FB 2", 1), callBox("CALC FB 2", 1)), stlBody({"= A 1.0", "= A 1.1"})),
         {0, 3, 1, 0, 3, 1}, 3, {kDelKey, kYes, kEnter},
         joined(callBox("CALC FB 2", 1), stlBody({"= A 1.0", "= A 1.1"}))},
        {"a CALC feeding a box below", joined(callBox("CALC FB 2", 1), callBox("CALC FB 2", 1)), {0, 3, 1, 0, 3, 1},
         0, {kDelKey, kYes, kEnter}, callBox("CALC FB 2", 1)},
        {"a wire column of a rung", stlBody({"L E 1.0", "= A 1.0"}), {}, 0, {kRight, kDelKey},
         stlBody({"L E 1.0", "= A 1.0"})},
        {"a wire column of a rung with stacked outputs", stlBody(kThreeOutputs), {}, 0, {kRight, kRight, kDelKey},
         stlBody(kThreeOutputs)},
        {"a wire column in front of a call's enable wire", joined(stlBody({"L E 1.0"}), callBox("CALC FB 2", 1)),
         callKindsAt(1, 1), 0, {kRight, kDelKey}, joined(stlBody({"L E 1.0"}), callBox("CALC FB 2", 1))},
        {"the wire column behind a parallel line joined in cell 12",
         stlBody({"L E 1.0", "U E 1.1", "U E 1.2", "U E 1.3", "U E 1.4", "U E 1.5", "O E 1.6", "= A 1.0"}), {}, 5,
         {kRight, kRight, kDelKey},
         stlBody({"L E 1.0", "U E 1.1", "U E 1.2", "U E 1.3", "U E 1.4", "U E 1.5", "O E 1.6", "= A 1.0"})},
    };
    for (const DeletionCase& c : cases) {
        SCOPED_TRACE(c.what);
        checkGrid = !c.wireRung;
        EXPECT_EQ(deleteFrom(c.before, c.kinds, c.statement, c.keys), 1);
        EXPECT_EQ(callCount("ladDeleteElement"), 1);
        expectResult(c.before, c.after, !c.wireRung);
    }
}

// The grid up to its end mark and the statement map, as bytes.
std::string gridBytes(const EditorTables& tables, int count) {
    const int end = std::max(ladgrid::endRow(tables), 0);
    std::string bytes(reinterpret_cast<const char*>(tables.lineTable), sizeof(uint16_t) * kLineTableWords * (end + 1));
    bytes.append(reinterpret_cast<const char*>(tables.statementMap), sizeof(uint16_t) * 2 * count);
    return bytes;
}

// A contact, and a wire column with an element in another line of the
// rung, go to the contact deletion; an empty cell beside the outputs has
// nothing to delete (514).  Nothing changes here.
TEST_F(LadderDeletion, ContactsGoToTheContactDeletion) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;
        Keys keys;
        int contactDeletions;
        bool nothingHere;
    } cases[] = {
        {"a rung's only contact, No at 43", kTwoRungs, 0, {kDelKey, kNo, kEnter}, 1, false},
        {"a wire above a contact of the branch below",
         {"L E 1.0", "O(", "L E 1.1", "U E 1.2", ")", "= A 1.0"}, 0, {kRight, kDelKey}, 1, false},
        {"an empty cell beside the outputs", {"L E 1.0", "= A 1.0", "= A 1.1"}, 0, {kDown, kDelKey}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> grids = gridsOfRun(c.before, c.statement, c.keys, [&] {
            return gridBytes(tables(), context().statementCount);
        });
        EXPECT_EQ(callCount("ladDeleteContact"), c.contactDeletions);
        EXPECT_EQ(seen("Nothing can be deleted at this position"), c.nothingHere);
        EXPECT_TRUE(statementBytes() == statementsBefore);
        ASSERT_GE(grids.size(), 2u);
        EXPECT_TRUE(grids.back() == grids.front());
    }
}

// A deletion that would take a statement the block protects (marked a
// parameter line once the grid was built) shows 223 and leaves
// statements, grid and map as they were.
TEST_F(LadderDeletion, AProtectedStatementRefusesBeforeTheGridChanges) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;
        int protectedStatement;
        Keys keys;
    } cases[] = {
        {"a text row of a box of two", kTwoTextBox, 3, 3, {kDelKey}},
        {"a jump rung", {"L E 1.0", "= A 1.0", "SPA 1", "L E 1.1", "= A 1.1"}, 2, 2, {kDelKey}},
        {"an output, the one below it protected", kThreeOutputs, 2, 2, {kDelKey}},
        {"a rung", kTwoRungs, 2, 2, {kLeft, kDelKey, kYes, kEnter}},
        {"a call box", {"L E 1.0", "= A 1.0", "CAL FB 2"}, 2, 2, {kDelKey, kYes, kEnter}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> grids;
        // The marked statement no longer draws as the checker expects.
        checkGrid = false;
        std::vector<Statement> body = stlBody(c.before);
        std::vector<uint8_t> kinds;
        if (std::string(c.what) == "a call box") {
            body = joined(body, {callHeader(1), parameterLine()});
            kinds = callKindsAt(2, 1);
        }
        put(body, kinds);
        context().currentStatement = static_cast<int16_t>(at(c.statement));
        std::string before;
        EXPECT_EQ(runEdit(c.keys + Keys{kEsc}, [&] {
                      if (g_currentHelpNumber != help::kLadderEditorLoop) return;
                      if (grids.empty()) {
                          context().statementKinds[at(c.protectedStatement)][0] = 1;
                          before = statementBytes();
                      }
                      grids.push_back(gridBytes(tables(), context().statementCount));
                  }),
                  1);
        EXPECT_TRUE(shown(msg::kLadDeletionRefused));
        EXPECT_TRUE(statementBytes() == before);
        ASSERT_GE(grids.size(), 2u);
        EXPECT_TRUE(grids.back() == grids.front());
    }
}

// A call header read from a file may name more parameter lines than the
// block holds: 901, and nothing changes.
TEST_F(LadderDeletion, ACallHeaderPastTheBlockEndChangesNothing) {
    put(joined(stlBody({"L E 1.0", "= A 1.0"}), callBox("CAL FB 2", 2)), callKindsAt(2, 2));
    openLadder();
    const int call = at(2);
    cursorAt(1, static_cast<int16_t>(tables().statementMap[call][1]), call);
    view.scan.rungRow = static_cast<int16_t>(tables().statementMap[call][1] - 2);
    context().image[call + 1].operand = 3;
    const std::string before = statementBytes();
    const std::string grid = gridBytes(tables(), context().statementCount);
    feedKeys({kEnter});
    ladDeleteCallBox(ladderWindow, context(), tables(), view);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(lastMessageNumber(), msg::kLadInternalError);
    EXPECT_TRUE(statementBytes() == before);
    EXPECT_TRUE(gridBytes(tables(), context().statementCount) == grid);
}

// Del, then Ctrl+Backspace answered Yes at 66: the block as it was, byte
// for byte, and the editor goes on with a grid built from it.
TEST_F(LadderDeletion, CtrlBackspaceTakesBackTheDeletion) {
    const struct {
        const char* what;
        std::vector<Statement> before;
        std::vector<uint8_t> kinds;
        int statement;
        Keys deletion;
    } cases[] = {
        {"a rung", stlBody(kTwoRungs), {}, 0, {kLeft, kDelKey, kYes, kEnter}},
        {"an output", stlBody(kThreeOutputs), {}, 2, {kDelKey}},
        {"a jump rung", stlBody({"L E 1.0", "= A 1.0", "SPA 1", "L E 1.1", "= A 1.1"}), {}, 2, {kDelKey}},
        {"a call box behind a rung", joined(stlBody({"L E 1.0", "= A 1.0"}), callBox("CAL FB 2", 2)),
         callKindsAt(2, 2), 2, {kDelKey, kYes, kEnter}},
        {"a call box that opens the block", joined(callBox("CAL FB 2", 1), stlBody({"L E 1.0", "= A 1.0"})),
         callKindsAt(0, 1), 0, {kDelKey, kYes, kEnter}},
        {"the last call box of the block", callBox("CAL FB 2", 1), callKindsAt(0, 1), 0, {kDelKey, kYes, kEnter}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.before, c.kinds);
        const std::string before = statementBytes();
        std::vector<int> counts;
        context().currentStatement = static_cast<int16_t>(at(c.statement));
        EXPECT_EQ(runEdit(c.deletion + Keys{kCtrlBs, kYes, kEnter, kEsc},
                          [&] { counts.push_back(context().statementCount); }),
                  1);
        EXPECT_TRUE(shown(msg::kLadRestoreQuestion));
        EXPECT_TRUE(statementBytes() == before);
        ASSERT_GE(counts.size(), 3u);
        EXPECT_LT(*std::min_element(counts.begin(), counts.end()), counts.back());
    }
}

// Rows opened with F5 and taken away with Del: the gap between a line and
// the branch below it.
// The grid is the one the editor started with again.
TEST_F(LadderDeletion, OpenedRowsGoAgain) {
    const plat::InputEvent kF5 = keyEvent(0, 63);
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;
        Keys keys;
        const char* deletion;
    } cases[] = {
        {"the gap above a branch", {"L E 1.0", "O E 1.1", "= A 1.0", "= A 1.1"}, 1, {kF5, kUp, kDelKey},
         "ladDeleteLine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> grids = gridsOfRun(c.before, c.statement, c.keys, [&] {
            return dumpLadderGrid(tables(), start(), context().statementCount);
        });
        EXPECT_EQ(callCount(c.deletion), 1);
        EXPECT_TRUE(statementBytes() == statementsBefore);
        ASSERT_GE(grids.size(), 3u);
        EXPECT_NE(grids[2], grids[0]);
        EXPECT_EQ(grids.back(), grids.front());
    }
}

// Two lines of a rung eight rows apart with an output between them: the
// logic of the lower line moves up four rows, the outputs stay, and the
// rung ends where it ended.
TEST_F(LadderDeletion, TheLowerLineMovesUpPastTheOutputs) {
    put(stlBody({"L E 1.0", "O E 1.1", "= A 1.0", "= A 1.1", "= A 1.2"}));
    openLadder();
    const std::string scanned = dump();
    // The branch below row 3 pushed four rows further down, its vertical
    // lines drawn on through the rows opened above it (cells 0-13 and
    // links 16-22 only; the outputs keep their rows).
    EditorTables& t = tables();
    const int end = ladgrid::endRow(t);
    ASSERT_EQ(end, 12) << scanned;
    for (int q = end - 1; q >= 9; --q)
        for (int w = 0; w < 23; ++w)
            if (w <= 13 || w >= 16) t.lineTable[q][w] = t.lineTable[q - 4][w];
    for (int q = 5; q <= 8; ++q)
        for (int w = 0; w < 23; ++w)
            if (w <= 13 || w >= 16) t.lineTable[q][w] = w < 16 ? t.lineTable[4][w] : 0;
    for (int s = at(0); s < context().statementCount; ++s)
        if (t.statementMap[s][0] <= 13 && t.statementMap[s][1] >= 7) t.statementMap[s][1] += 4;
    const std::string gapped = dump();
    cursorAt(1, 6, at(0));
    view.scan.rungRow = 0;
    ladDeleteLine(ladderWindow, context(), tables(), view);
    EXPECT_EQ(dump(), scanned) << gapped;
    EXPECT_TRUE(ladderConsistent(context(), tables()));
}

// A run of empty rows goes whole between two rungs; where a line passes
// in the output column one row stays at each end of the run.
TEST_F(LadderDeletion, EmptyRowsGo) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int at;        // rows inserted here
        bool line;     // the output column's line drawn through them
        int removed;
    } cases[] = {
        {"between two rungs", kTwoRungs, 4, false, 4},
        {"beside the output column's line", kThreeOutputs, 5, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(stlBody(c.before));
        if (ladderWindow >= 0) win_close(ladderWindow);
        openLadder();
        const std::string scanned = dump();
        const int end = ladgrid::endRow(tables());
        ASSERT_EQ(ladInsertRows(context(), tables(), static_cast<int16_t>(c.at), 4), 1);
        for (int q = c.at; q < c.at + 4 && c.line; ++q) tables().lineTable[q][14] = ladgrid::kJunction;
        cursorAt(1, static_cast<int16_t>(c.at + 1), at(0));
        plat::enableCallTrace(true);
        plat::clearCallTrace();
        ladDeleteElement(ladderWindow, context(), tables(), view);
        calls = plat::callTrace();
        plat::enableCallTrace(false);
        EXPECT_EQ(callCount("ladDeleteEmptyRows"), 1);
        EXPECT_EQ(ladgrid::endRow(tables()), end + 4 - c.removed);
        if (!c.line) {
            EXPECT_EQ(dump(), scanned);
        }
        for (int q = c.at; q < c.at + 4 - c.removed; ++q) EXPECT_EQ(tables().lineTable[q][0], 0) << q;
    }
}

// What an editing key made, Del takes away again: the statements the
// block had and the grid the editor started with.
TEST_F(LadderDeletion, DrawnThenDeletedGivesTheBlockBack) {
    const plat::InputEvent kF7 = keyEvent(0, 65);
    const plat::InputEvent kF8 = keyEvent(0, 66);
    const Keys coil = {keyEvent(0, 68), kDown, kDown, kEnter};
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;
        Keys keys;
    } cases[] = {
        {"a new rung, deleted from its rail", {"L E 1.0", "= A 1.0"}, 0,
         Keys{kEnd, kF7, kF8} + operationsMenuItem(console, 536, 10) + entered("E1.2") + entered("E1.3") +
             entered("A1.1") + Keys(15, kLeft) + Keys{kDelKey, kYes, kEnter}},
        {"an output behind a rung's contacts", {"L E 1.0", "U E 1.1", "BE"}, 1,
         Keys{kTabKey} + coil + entered("A1.0") + Keys{kDelKey}},
        {"a blank row opened in a box of two text rows", kTwoTextBox, 3, {keyEvent('I'), kDelKey}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> grids;
        put(stlBody(c.before));
        restorePopupMenus();
        context().currentStatement = static_cast<int16_t>(at(c.statement));
        EXPECT_EQ(runEdit(c.keys + Keys{kEsc}, [&] {
                      if (g_currentHelpNumber == help::kLadderEditorLoop)
                          grids.push_back(dumpLadderGrid(tables(), start(), context().statementCount));
                  }),
                  1);
        EXPECT_EQ(callCount("ladDeleteElement"), 1);
        EXPECT_EQ(hexWords(body()), hexWords(stlBody(c.before)));
        ASSERT_GE(grids.size(), 2u);
        EXPECT_EQ(grids.back(), grids.front());
    }
}

// Del called on a cursor put straight onto a cell: a piece of vertical
// line with nothing beside it goes; a junction in a line has nothing to
// delete (514).  The block is marked modified either way.
TEST_F(LadderDeletion, LinesAndJunctions) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int16_t column;
        int16_t row;
        bool piece;  // a vertical piece drawn below (column, 3) first
        bool nothingHere;
    } cases[] = {
        {"a vertical piece below a line", {"L E 1.0", "= A 1.0", "= A 1.1"}, 4, 5, true, false},
        {"a junction where a branch leaves the line", {"L E 1.0", "O E 1.1", "= A 1.0"}, 2, 3, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(stlBody(c.before));
        if (ladderWindow >= 0) win_close(ladderWindow);
        openLadder();
        clearMessageLines();
        const std::string scanned = dump();
        if (c.piece)
            for (int q = 4; q <= 6; ++q) tables().lineTable[q][c.column] = ladgrid::kJunction;
        cursorAt(c.column, c.row, at(0));
        view.scan.rungRow = 0;
        clearBlockModified();
        ladDeleteElement(ladderWindow, context(), tables(), view);
        EXPECT_NE(isBlockModified(), 0);
        EXPECT_EQ(dump(), scanned);
        EXPECT_EQ(screen().find("Nothing can be deleted at this position") != std::string::npos, c.nothingHere);
    }
}

// Del on each contact of the hand-written grids with NOPs and empty
// statements inside their ORs (the first two from Home, Down), and on one
// whose tidied rung no rule draws.  A result is the statements written
// here, with the logic of the block before less the deleted contact: the
// patched grid checked at every wait, then a fresh scan.  A refusal leaves
// its message standing, the block as it was byte for byte, its grid
// unchanged and the block not marked modified, so that leaving does not
// ask to save it.  Never an internal error.
TEST_F(LadderDeletion, DelBesideANopDrawsTheRestOrIsRefusedUnchanged) {
    using Texts = std::vector<const char*>;
    const Texts orAloneTerms = {"L E 1.0", "O", "NOP 0", "ON E 1.1", "O", "U E 1.2", "= A 1.0"};
    const Texts nopSlotInAndBracket = {"L E 1.0", "U(", "O E 1.1", "NOP 0", "O(", "U E 1.2", ")", ")", "= A 1.0"};
    const Texts andBracketTerm = {"L E 1.0", "O", "NOP 1", "U(", "ON E 1.1", ")", "O", "U E 1.2", "= A 1.0"};
    const Texts orBracketEndingInNop = {"L E 1.0", "O", "U E 1.1", "O(", "U E 1.2", "NOP 0", ")", "O E 1.3", "= A 1.0"};
    const Texts undrawable = {"L E 1.4", "O(", "L E 1.0", "O(", "LN E 1.4", "ON E 1.4", "U E 1.4", ")", "U(",
                              "L E 1.7", "U(", "LN E 1.5", "ON E 1.6", ")", ")", ")", "R A 1.6"};
    const struct {
        const Texts& before;
        int deleted;  // the cursor starts on this statement's element,
        Keys moves;   // moves from there, Del
        Texts after;
        bool refusal = false;
    } cases[] = {
        {orAloneTerms, 0, {kHome, kDown}, {"NOP 0", "LN E 1.1", "O", "U E 1.2", "= A 1.0"}},
        {orAloneTerms, 3, {}, {"L E 1.0", "O", "NOP 0", "U E 1.2", "= A 1.0"}},
        {orAloneTerms, 5, {}, {"L E 1.0", "NOP 0", "ON E 1.1", "= A 1.0"}},
        {nopSlotInAndBracket, 0, {}, {"L E 1.1", "NOP 0", "O(", "L E 1.2", ")", "= A 1.0"}},
        {nopSlotInAndBracket, 2, {}, {"L E 1.0", "U(", "NOP 0", "L E 1.2", ")", "= A 1.0"}},
        {nopSlotInAndBracket, 5, {}, {"L E 1.0", "U(", "L E 1.1", "NOP 0", ")", "= A 1.0"}},
        {andBracketTerm, 0, {kHome, kDown}, {"NOP 1", "L(", "LN E 1.1", ")", "O", "U E 1.2", "= A 1.0"}},
        {andBracketTerm, 4, {}, {"L E 1.0", "O", "NOP 1", "U E 1.2", "= A 1.0"}},
        {andBracketTerm, 7, {}, {"L E 1.0", "O", "NOP 1", "U(", "LN E 1.1", ")", "= A 1.0"}},
        {orBracketEndingInNop, 0, {}, {"L E 1.1", "O(", "L E 1.2", "NOP 0", ")", "O E 1.3", "= A 1.0"}},
        {orBracketEndingInNop, 2, {}, {"L E 1.0", "O(", "L E 1.2", "NOP 0", ")", "O E 1.3", "= A 1.0"}},
        // The NOP would wire the O( through: the bracket goes with it.
        {orBracketEndingInNop, 4, {}, {"L E 1.0", "O", "U E 1.1", "O E 1.3", "= A 1.0"}},
        {orBracketEndingInNop, 7, {}, {"L E 1.0", "O", "U E 1.1", "O(", "L E 1.2", "NOP 0", ")", "= A 1.0"}},
        // The rung's only contact beside an empty branch: Yes to the
        // whole-rung question.
        {{"L E 1.0", "O(", "", ")", "= A 1.0"}, 0, {}, {}},
        {undrawable, 2, {}, undrawable, true},
        // A whole rung from its rail takes the NOPs between its brackets
        // that a contact drawn over them left without a link (seed 3 of
        // the random Del keys).
        {{"L(", "NOP 0", "NOP 1", ">", "O E 1.2", ")", "= A 1.0", "L E 1.0", "= A 1.1"}, 3, {kLeft},
         {"L E 1.0", "= A 1.1"}},
    };
    auto statementsOf = [](const Texts& texts) {
        std::vector<Statement> out;
        for (const char* t : texts) out.push_back(ladderStatement(t));
        return out;
    };
    for (const auto& c : cases) {
        put(statementsOf(c.before));
        SCOPED_TRACE(statementsText() + ": Del on statement " + std::to_string(c.deleted));
        context().currentStatement = static_cast<int16_t>(at(c.deleted));
        const std::string bytes = statementBytes();
        clearBlockModified();
        std::vector<std::string> grids;
        Keys keys = c.moves + Keys{kDelKey};
        bool refused = false;
        bool answered = false;
        EXPECT_EQ(runDriven([&] {
                      if (g_currentHelpNumber == help::kLadderEditorLoop && tables().lineTable != nullptr) {
                          EXPECT_TRUE(ladderConsistent(context(), tables()));
                          grids.push_back(dumpLadderGrid(tables(), start(), context().statementCount));
                          refused = refused ||
                                    screen().find("Nothing can be deleted at this position.") != std::string::npos;
                      }
                      if (!answered && lastMessageNumber() == msg::kLadDeleteRungQuestion) {
                          answered = true;
                          keys = {kYes, kEnter};
                      }
                      const plat::InputEvent key = keys.empty() ? kEsc : keys.front();
                      if (!keys.empty()) keys.erase(keys.begin());
                      return key;
                  }),
                  1);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), msg::kLadInternalError), 0);
        ASSERT_GE(grids.size(), 2u);
        if (c.refusal) {
            EXPECT_TRUE(refused);
            EXPECT_TRUE(statementBytes() == bytes) << statementsText();
            EXPECT_EQ(grids.back(), grids.front());
            EXPECT_EQ(isBlockModified(), 0);
            continue;
        }
        EXPECT_FALSE(refused);
        EXPECT_NE(isBlockModified(), 0);
        EXPECT_EQ(hexWords(body()), hexWords(statementsOf(c.after)));
        put(body());
        ASSERT_EQ(scan(), 1) << statementsText() << " no longer draws";
        EXPECT_EQ(ladderViolation(context(), tables()), "");
    }
}

}  // namespace
