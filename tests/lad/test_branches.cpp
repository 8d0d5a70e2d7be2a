// Drawing parallel branches and new rungs through the real ladder editor:
// F2 opens a branch, the drawing keys put elements on it, F3 closes it,
// and the operands are typed in the real dialogs; a new rung is drawn from
// the rail and finished with its output.  After each drawing the grid
// agrees with the block, the block scans again, and the statements, the
// patched grid and the rescanned grid give the same logic.  A branch stays
// only as the block, read again, draws it: every element where it was
// drawn; else it is taken back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "laddereditor.h"
#include "ladderedits.h"
#include "ladderinvariants.h"
#include "ladderlogic.h"
#include "lang/lang.h"
#include "programkind.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

plat::InputEvent brFKey(int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); }
const plat::InputEvent kBrF2 = brFKey(2);
const plat::InputEvent kBrF3 = brFKey(3);
const plat::InputEvent kBrF4 = brFKey(4);
const plat::InputEvent kBrF7 = brFKey(7);
const plat::InputEvent kBrF8 = brFKey(8);
const plat::InputEvent kBrBackspace = keyEvent(8, 14);

// The operations menus of the branch and of the new rung.
constexpr uint16_t kBranchMenu = 534;
constexpr uint16_t kRungMenu = 536;

using Truth = std::function<bool(const std::vector<bool>&)>;

class LadderBranches : public LadderEditorFixture {
protected:
    void SetUp() override {
        LadderEditorFixture::SetUp();
        applyOperandTables(kFs);
        g_insertMode = 0;
    }
    Keys menu(uint16_t request, int16_t cls) { return operationsMenuItem(console, request, cls); }

    // The grid, the map and the statement arrays at a wait, as bytes.
    std::string gridBytes() {
        return std::string(reinterpret_cast<const char*>(tables().lineTable),
                           sizeof(uint16_t) * ladgrid::kRows * kLineTableWords);
    }
    std::string mapBytes() {
        return std::string(reinterpret_cast<const char*>(tables().statementMap), sizeof(uint16_t) * 2 * kMaxStatements);
    }

    // Runs the keys (then Esc to leave) on the statements with the cursor
    // on the element of body statement `cursorOn`; checks the result
    // against `after` and its logic three ways: the patched grid at the
    // last wait agrees with the block and gives the statements' logic, the
    // block scans again and the rescanned grid gives it too, for a branch
    // (`branch`) with every element and link where the drawing left it.
    // `truth`, when given, is the function of the first output over the
    // variables in the order of their first use.
    void drawAndCheck(const std::vector<const char*>& before, int cursorOn, const Keys& keys,
                      const std::vector<const char*>& after, const Truth& truth = {}, bool branch = true) {
        put(stlBody(before));
        context().currentStatement = static_cast<int16_t>(at(cursorOn));
        restorePopupMenus();
        checkGrid = false;
        std::string violation = "never checked";
        std::string patchedLogic = "never checked";
        std::string patchedGrid;
        std::string patchedElements;
        EXPECT_EQ(runEdit(keys + Keys{kEsc},
                          [&] {
                              if (g_currentHelpNumber != help::kLadderEditorLoop) return;
                              patchedGrid = dump();
                              patchedElements = dumpLadderElements(tables(), start());
                              violation = ladderViolation(context(), tables());
                              patchedLogic =
                                  ladderLogicMismatch(context(), tables(), start(), context().statementCount);
                          }),
                  1);
        EXPECT_EQ(violation, "");
        EXPECT_EQ(patchedLogic, "");
        const bool asDrawn = hexWords(body()) == hexWords(stlBody(after));
        EXPECT_EQ(hexWords(body()), hexWords(stlBody(after))) << statementsText();
        ASSERT_EQ(scan(), 1) << dump();
        if (!asDrawn) ADD_FAILURE() << "the grid at the last wait:\n" << patchedGrid << "\nrescanned:\n" << dump();
        if (branch) {
            EXPECT_EQ(dumpLadderElements(tables(), start()), patchedElements)
                << "the grid at the last wait:\n" << patchedGrid << "\nrescanned:\n" << dump();
        }
        EXPECT_EQ(ladderLogicMismatch(context(), tables(), start(), context().statementCount), "") << dump();
        if (!truth) return;
        const auto variables = ladderVariables(context(), start(), context().statementCount);
        for (uint32_t v = 0; v < (1u << variables.size()); ++v) {
            const LadderAssignment values{variables, v};
            const auto outputs = stlOutputs(context(), start(), context().statementCount, values);
            ASSERT_FALSE(outputs.empty());
            std::vector<bool> bits;
            for (size_t i = 0; i < variables.size(); ++i) bits.push_back(((v >> i) & 1u) != 0);
            EXPECT_EQ(outputs.begin()->second, truth(bits)) << "assignment " << v;
        }
    }

    ProgramKind kind_{kFs};
};

// A branch drawn below a line becomes an O term of that line: a single
// contact as O, several in O( ... ); where logic stands before the
// spanned part of the line, that part is first closed into U( ... ).
TEST_F(LadderBranches, ABranchBecomesAnOrTermOfTheLineAbove) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int cursorOn;
        Keys keys;
        std::vector<const char*> after;
        Truth truth;
    } cases[] = {
        {"one contact from the rail", {"L E 1.0", "= A 1.0"}, 0,
         Keys{kLeft, kBrF2, kBrF7, kBrF3} + entered("E1.2"), {"L E 1.0", "O E 1.2", "= A 1.0"},
         [](const std::vector<bool>& b) { return b[0] || b[1]; }},
        {"a closed contact from the rail", {"L E 1.0", "= A 1.0"}, 0,
         Keys{kLeft, kBrF2, kBrF8, kBrF3} + entered("E1.2"), {"L E 1.0", "ON E 1.2", "= A 1.0"},
         [](const std::vector<bool>& b) { return b[0] || !b[1]; }},
        {"two contacts from the rail", {"L E 1.0", "= A 1.0"}, 0,
         Keys{kLeft, kBrF2, kBrF7, kBrF7, kBrF3} + entered("E1.2") + entered("E1.3"),
         {"L E 1.0", "O(", "L E 1.2", "U E 1.3", ")", "= A 1.0"},
         [](const std::vector<bool>& b) { return b[0] || (b[1] && b[2]); }},
        {"between two contacts, closed behind the second", {"L E 1.0", "U E 1.1", "= A 1.0"}, 1,
         Keys{kBrF2, kBrF7, kBrF3} + entered("E1.2"), {"L E 1.0", "U(", "L E 1.1", "O E 1.2", ")", "= A 1.0"},
         [](const std::vector<bool>& b) { return b[0] && (b[1] || b[2]); }},
        {"a compare alone goes into O( )", {"L E 1.0", "= A 1.0"}, 0,
         Keys{kLeft, kBrF2} + menu(kBranchMenu, 40) + Keys{kBrF3} + entered("MW114.0"),
         {"L E 1.0", "O(", "> MW 114.0", ")", "= A 1.0"}, {}},
        {"a compare behind a contact is ANDed in its own bracket", {"L E 1.0", "= A 1.0"}, 0,
         Keys{kLeft, kBrF2, kBrF7} + menu(kBranchMenu, 43) + Keys{kBrF3} + entered("E1.2") + entered("MW114.0"),
         {"L E 1.0", "O(", "L E 1.2", "U(", "< MW 114.0", ")", ")", "= A 1.0"}, {}},
        {"a wire slot behind the contact makes no statement", {"L E 1.0", "U E 1.1", "= A 1.0"}, 0,
         Keys{kLeft, kBrF2, kBrF7, kBrF4, kBrF3} + entered("E1.2"),
         {"L E 1.0", "U E 1.1", "O E 1.2", "= A 1.0"}, {}},
        // Drawn otherwise than the block draws it, with the same logic:
        // kept, and shown as the block is read again.
        {"a wire slot in front of the contact makes no statement", {"L E 1.0", "U E 1.1", "= A 1.0"}, 0,
         Keys{kLeft, kBrF2, kBrF4, kBrF7, kBrF3} + entered("E1.2"),
         {"L E 1.0", "U E 1.1", "O E 1.2", "= A 1.0"}, {}},
        {"a contact a branch lower than the block draws it", {"L E 1.0", "U(", "LN E 1.1", "O E 1.2", ")", "= A 4.0"},
         0, Keys{kLeft, kBrF2, kBrF2, kBrF7, kBrF3} + entered("E1.5"),
         {"L E 1.0", "O E 1.5", "U(", "LN E 1.1", "O E 1.2", ")", "= A 4.0"},
         [](const std::vector<bool>& b) { return (b[0] || b[1]) && (!b[2] || b[3]); }},
        {"a third contact below the lower one of an OR group", {"L E 1.0", "U(", "LN E 1.1", "O E 1.2", ")", "= A 4.0"},
         3, Keys{kBrF2, kBrF7, kBrF3} + entered("E1.5"),
         {"L E 1.0", "U(", "LN E 1.1", "O E 1.5", "O E 1.2", ")", "= A 4.0"},
         [](const std::vector<bool>& b) { return b[0] && (!b[1] || b[2] || b[3]); }},
        {"two from the rail below the second AND term", {"L E 1.0", "U E 1.1", "O", "U E 1.2", "U E 1.3", "= A 1.0"},
         3, Keys{kLeft, kBrF2, kBrF7, kBrF7, kBrF3} + entered("E1.5") + entered("E1.6"),
         {"L E 1.0", "U E 1.1", "O(", "L E 1.5", "U E 1.6", ")", "O", "U E 1.2", "U E 1.3", "= A 1.0"},
         [](const std::vector<bool>& b) { return (b[0] && b[1]) || (b[2] && b[3]) || (b[4] && b[5]); }},
        {"with another rung right below", {"L E 1.0", "= A 1.0", "L E 1.1", "= A 1.1"}, 0,
         Keys{kLeft, kBrF2, kBrF7, kBrF3} + entered("E1.2"), {"L E 1.0", "O E 1.2", "= A 1.0", "L E 1.1", "= A 1.1"},
         {}},
        // The branch below the O contact's own branch closes on the line of
        // the ON contact: it belongs ORed beside both as an O( term, never
        // ANDed behind UN E 1.1 in a bracket.
        {"below two parallel contacts that open an OR term",
         {"L E 1.3", "U E 1.4", "UN E 1.2", "UN E 1.1", "ON E 1.4", "O E 1.6", "U E 1.4", "= A 1.3"}, 5,
         Keys{kBrF2, kBrF7, kBrF7, kBrF3} + entered("E1.4") + entered("E1.0"),
         {"L E 1.3", "U E 1.4", "UN E 1.2", "UN E 1.1", "ON E 1.4", "O E 1.6", "O(", "L E 1.4", "U E 1.0", ")",
          "U E 1.4", "= A 1.3"},
         {}},
        // Seven elements reach the last element cell: the branch closes
        // without F3.
        {"drawing to the limit closes the branch", {"L E 1.0", "= A 1.0"}, 0,
         Keys{kLeft, kBrF2, kBrF7, kBrF7, kBrF7, kBrF7, kBrF7, kBrF7, kBrF7} + entered("E1.1") + entered("E1.2") +
             entered("E1.3") + entered("E1.4") + entered("E1.5") + entered("E1.6") + entered("E1.7"),
         {"L E 1.0", "O(", "L E 1.1", "U E 1.2", "U E 1.3", "U E 1.4", "U E 1.5", "U E 1.6", "U E 1.7", ")",
          "= A 1.0"},
         {}},
        // The compare that opens the rung is logic in front of the branch
        // as a contact would be: the OR must not take it in.
        {"around the contact behind a compare that opens the rung", {"> MW 114.0", "U E 1.0", "= A 1.0"}, 1,
         Keys{kBrF2, kBrF7, kBrF3} + entered("E1.1"), {"> MW 114.0", "U(", "L E 1.0", "O E 1.1", ")", "= A 1.0"},
         [](const std::vector<bool>& b) { return b[0] && (b[1] || b[2]); }},
        // Around contacts in series, from the rail and from a contact.
        {"from the rail around the first of three", {"L E 1.0", "U E 1.1", "U E 1.2", "= A 1.0"}, 0,
         Keys{kLeft, kBrF2, kBrF7, kBrF3} + entered("E1.5"), {"L E 1.0", "O E 1.5", "U E 1.1", "U E 1.2", "= A 1.0"},
         [](const std::vector<bool>& b) { return (b[0] || b[1]) && b[2] && b[3]; }},
        {"three from the rail around all three", {"L E 1.0", "U E 1.1", "U E 1.2", "= A 1.0"}, 0,
         Keys{kLeft, kBrF2, kBrF7, kBrF8, kBrF7, kBrF3} + entered("E1.5") + entered("E1.6") + entered("E1.7"),
         {"L E 1.0", "U E 1.1", "U E 1.2", "O(", "L E 1.5", "UN E 1.6", "U E 1.7", ")", "= A 1.0"},
         [](const std::vector<bool>& b) { return (b[0] && b[1] && b[2]) || (b[3] && !b[4] && b[5]); }},
        {"two from the second contact around the last two", {"L E 1.0", "U E 1.1", "U E 1.2", "= A 1.0"}, 1,
         Keys{kBrF2, kBrF7, kBrF7, kBrF3} + entered("E1.5") + entered("E1.6"),
         {"L E 1.0", "U(", "L E 1.1", "U E 1.2", "O(", "L E 1.5", "U E 1.6", ")", ")", "= A 1.0"},
         [](const std::vector<bool>& b) { return b[0] && ((b[1] && b[2]) || (b[3] && b[4])); }},
        // Around OR groups.
        {"from the rail on the row of an OR group's O contact", {"L E 1.0", "U(", "LN E 1.1", "O E 1.2", ")", "= A 4.0"},
         0, Keys{kLeft, kBrF2, kBrF7} + entered("E1.5"),
         {"L E 1.0", "O E 1.5", "U(", "LN E 1.1", "O E 1.2", ")", "= A 4.0"},
         [](const std::vector<bool>& b) { return (b[0] || b[1]) && (!b[2] || b[3]); }},
        {"from the rail around the first contact of the second AND term",
         {"L E 1.0", "U E 1.1", "O", "U E 1.2", "U E 1.3", "= A 1.0"}, 3,
         Keys{kLeft, kBrF2, kBrF7, kBrF3} + entered("E1.5"),
         {"L E 1.0", "U E 1.1", "O", "U(", "L E 1.2", "O E 1.5", ")", "U E 1.3", "= A 1.0"},
         [](const std::vector<bool>& b) { return (b[0] && b[1]) || ((b[2] || b[3]) && b[4]); }},
        {"from a contact around the last contact of the second AND term",
         {"L E 1.0", "U E 1.1", "O", "U E 1.2", "U E 1.3", "= A 1.0"}, 4, Keys{kBrF2, kBrF7, kBrF3} + entered("E1.5"),
         {"L E 1.0", "U E 1.1", "O", "U E 1.2", "U(", "L E 1.3", "O E 1.5", ")", "= A 1.0"},
         [](const std::vector<bool>& b) { return (b[0] && b[1]) || (b[2] && (b[3] || b[4])); }},
        // Around brackets.
        {"three from the rail around a series bracket", {"L E 1.0", "U(", "L E 1.1", "U E 1.2", ")", "= A 1.0"}, 0,
         Keys{kLeft, kBrF2, kBrF7, kBrF7, kBrF7, kBrF3} + entered("E1.5") + entered("E1.6") + entered("E1.7"),
         {"L E 1.0", "U(", "L E 1.1", "U E 1.2", ")", "O(", "L E 1.5", "U E 1.6", "U E 1.7", ")", "= A 1.0"},
         [](const std::vector<bool>& b) { return (b[0] && b[1] && b[2]) || (b[3] && b[4] && b[5]); }},
        {"two inside a series bracket around both its contacts",
         {"L E 1.0", "U(", "L E 1.1", "U E 1.2", ")", "= A 1.0"}, 2,
         Keys{kBrF2, kBrF7, kBrF7, kBrF3} + entered("E1.5") + entered("E1.6"),
         {"L E 1.0", "U(", "L E 1.1", "U E 1.2", "O(", "L E 1.5", "U E 1.6", ")", ")", "= A 1.0"},
         [](const std::vector<bool>& b) { return b[0] && ((b[1] && b[2]) || (b[3] && b[4])); }},
        {"around the first contact of an O( term", {"L E 1.0", "O(", "L E 1.1", "U E 1.2", ")", "= A 1.0"}, 2,
         Keys{kBrF2, kBrF7, kBrF3} + entered("E1.5"), {"L E 1.0", "O(", "L E 1.1", "O E 1.5", "U E 1.2", ")", "= A 1.0"},
         [](const std::vector<bool>& b) { return b[0] || ((b[1] || b[2]) && b[3]); }},
        {"around the second contact of an O( term", {"L E 1.0", "O(", "L E 1.1", "U E 1.2", ")", "U E 1.3", "= A 1.0"},
         3, Keys{kBrF2, kBrF7, kBrF3} + entered("E1.5"),
         {"L E 1.0", "O(", "L E 1.1", "U(", "L E 1.2", "O E 1.5", ")", ")", "U E 1.3", "= A 1.0"},
         [](const std::vector<bool>& b) { return (b[0] || (b[1] && (b[2] || b[3]))) && b[4]; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drawAndCheck(c.before, c.cursorOn, c.keys, c.after, c.truth);
    }
}

// A branch from the rail, opened with F2 twice below the O contact of an
// OR group, a normally open and a normally closed contact, closed behind
// the group: its O( term follows the group's bracket, and read again the
// block draws it where it was drawn, four rows below the O contact.
TEST_F(LadderBranches, ABranchJoinedBehindAnOrGroupIsKeptWhereItWasDrawn) {
    drawAndCheck({"L E 1.0", "U(", "LN E 1.1", "O E 1.2", ")", "= A 4.0", "BE"}, 0,
                 Keys{kHome, kDown, kBrF2, kBrF2, kBrF7, kBrF8, kBrF3} + entered("E1.3") + entered("E1.4"),
                 {"L E 1.0", "U(", "LN E 1.1", "O E 1.2", ")", "O(", "L E 1.3", "UN E 1.4", ")", "= A 4.0", "BE"},
                 [](const std::vector<bool>& b) { return (b[0] && (!b[1] || b[2])) || (b[3] && !b[4]); });
    // Four rows below the O contact, in cells 1 and 3.
    const uint16_t* orContact = tables().statementMap[at(3)];
    EXPECT_EQ(tables().statementMap[at(6)][0], 1);
    EXPECT_EQ(tables().statementMap[at(6)][1], orContact[1] + 4);
    EXPECT_EQ(tables().statementMap[at(7)][0], 3);
    EXPECT_EQ(tables().statementMap[at(7)][1], orContact[1] + 4);
}

// The state of the block and its grid at a wait, byte for byte.
struct BrSnapshot {
    std::string statements, grid, map;
    bool operator==(const BrSnapshot&) const = default;
};

class LadderBranchesCancel : public LadderBranches {
protected:
    BrSnapshot snapshot() { return {statementBytes(), gridBytes(), mapBytes()}; }
    // Runs the keys and keeps the state at every wait of the editor's loop
    // (not in a dialog): the result of edit.
    uint16_t runKeeping(const Keys& keys) {
        snapshots.clear();
        checkGrid = false;
        return runEdit(keys, [&] {
            if (g_currentHelpNumber == help::kLadderEditorLoop) snapshots.push_back(snapshot());
        });
    }
    std::vector<BrSnapshot> snapshots;
};

// F2 makes room for the branch: the rung right below moves down with its
// statement map entries, and the grid agrees with the block.
TEST_F(LadderBranchesCancel, F2MovesTheRungBelowWithItsEntries) {
    put(stlBody({"L E 1.0", "= A 1.0", "L E 1.1", "= A 1.1"}));
    ASSERT_EQ(scan(), 1);
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < 4; ++i)
        expected.emplace_back(tables().statementMap[at(i)][0], tables().statementMap[at(i)][1] + (i >= 2 ? 4 : 0));
    context().currentStatement = static_cast<int16_t>(at(0));
    std::vector<std::pair<int, int>> seen;
    EXPECT_EQ(runEdit({kLeft, kBrF2, kEsc},
                      [&] {
                          seen.clear();
                          for (int i = 0; i < 4; ++i)
                              seen.emplace_back(tables().statementMap[at(i)][0], tables().statementMap[at(i)][1]);
                      }),
              1);
    EXPECT_EQ(callCount("ladOpenBranch"), 1);
    EXPECT_EQ(seen, expected);
}

// Refused branches leave the block as it was: F2 where no line can carry
// a branch (505), and a branch whose O( term would nest the brackets
// deeper than the program kind allows (519).
TEST_F(LadderBranchesCancel, RefusedBranchesLeaveTheBlockAsItWas) {
    put(stlBody({"L E 1.0", "= A 1.0", "BE"}));
    context().currentStatement = static_cast<int16_t>(at(2));
    std::string before = statementBytes();
    EXPECT_EQ(runKeeping({kBrF2, kEsc}), 1);
    EXPECT_TRUE(seen("No branch can be opened here."));
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[1], snapshots[0]);

    put(stlBody({"L E 1.0", "U(", "L E 1.1", "O(", "L E 1.2", "U(", "L E 1.3", ")", ")", ")", "= A 1.0"}));
    context().currentStatement = static_cast<int16_t>(at(6));
    before = statementBytes();
    // The line of E 1.3 ends where the bracket's line goes up: the one
    // compare closes the branch by itself and needs an O( term.
    restorePopupMenus();
    EXPECT_EQ(runKeeping(Keys{kBrF2} + menu(kRungMenu, 40) + Keys{kEsc}), 1);
    EXPECT_TRUE(shown(msg::kLadBranchTooDeep));
    EXPECT_EQ(statementBytes(), before);
    // The rows F2 opened stay; the drawing itself is gone.
    EXPECT_EQ(snapshots.back(), snapshots[1]);

    // An O( term directly behind two O contacts is not drawn: a branch
    // that would make one is undone once its operands are in, rather than
    // shutting the block out of the diagram.
    put(stlBody({"L E 1.0", "O E 1.1", "O E 1.6", "= A 1.2"}));
    context().currentStatement = static_cast<int16_t>(at(2));
    before = statementBytes();
    EXPECT_EQ(runKeeping(Keys{kLeft, kBrF2, kBrF7, kBrF7, kBrF3} + entered("E1.2") + entered("E1.3") + Keys{kEsc}), 1);
    EXPECT_TRUE(seen("Nothing can be inserted at this position."));
    EXPECT_EQ(statementBytes(), before);
    EXPECT_EQ(scan(), 1);
}

// A branch whose statements the block would draw with another logic is
// taken back once its operands are in, with "Nothing can be inserted at
// this position.": the statements as they were, the grid as F2 left it.
TEST_F(LadderBranchesCancel, ABranchOfAnotherLogicIsTakenBack) {
    const struct {
        const char* what;
        std::vector<const char*> block;
        int cursorOn;
        Keys opening;  // the keys up to the drawing
        Keys drawing;  // the drawing and its operands
    } cases[] = {
        // The bracket's ")" lies behind the second contact, which the OR
        // takes in while the drawing shows it in series behind the branch.
        {"two from the rail closed inside a series bracket", {"L E 1.0", "U(", "L E 1.1", "U E 1.2", ")", "= A 1.0"},
         0, Keys{kLeft, kBrF2}, Keys{kBrF7, kBrF7, kBrF3} + entered("E1.5") + entered("E1.6")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(stlBody(c.block));
        context().currentStatement = static_cast<int16_t>(at(c.cursorOn));
        const std::string before = statementBytes();
        EXPECT_EQ(runKeeping(c.opening + c.drawing + Keys{kEsc}), 1);
        EXPECT_TRUE(seen("Nothing can be inserted at this position."));
        EXPECT_EQ(statementBytes(), before);
        ASSERT_GT(snapshots.size(), c.opening.size());
        EXPECT_EQ(snapshots.back(), snapshots[c.opening.size()]);
    }
}

// A branch of wire only makes nothing, and Backspace past the first
// element takes the drawing back: the state after F2 again.
TEST_F(LadderBranchesCancel, ADrawingThatMakesNothingIsTakenBack) {
    for (const Keys& drawing : {Keys{kBrF4, kBrF3}, Keys{kBrF7, kBrF8, kBrBackspace, kBrBackspace}}) {
        put(stlBody({"L E 1.0", "= A 1.0"}));
        context().currentStatement = static_cast<int16_t>(at(0));
        const std::string before = statementBytes();
        EXPECT_EQ(runKeeping(Keys{kLeft, kBrF2} + drawing + Keys{kEsc}), 1);
        EXPECT_EQ(statementBytes(), before);
        ASSERT_GE(snapshots.size(), 4u);
        EXPECT_EQ(snapshots.back(), snapshots[2]);
    }
}

// Esc in any operand entry of the branch takes the whole branch back, to
// the state after F2 byte for byte; Alt+D does too and the editor leaves
// with that hotkey.
TEST_F(LadderBranchesCancel, LeavingAnOperandEntryTakesTheBranchBack) {
    const Keys drawing = Keys{kLeft, kBrF2, kBrF7, kBrF7, kBrF3};
    const Keys entries[] = {Keys{}, entered("E1.2")};
    for (const Keys& typedBefore : entries) {
        SCOPED_TRACE(typedBefore.size());
        put(stlBody({"L E 1.0", "= A 1.0"}));
        context().currentStatement = static_cast<int16_t>(at(0));
        EXPECT_EQ(runKeeping(drawing + typedBefore + Keys{kEsc, kEsc, kEsc}), 1);
        ASSERT_GT(snapshots.size(), 3u);
        EXPECT_EQ(snapshots.back(), snapshots[2]);

        put(stlBody({"L E 1.0", "= A 1.0"}));
        context().currentStatement = static_cast<int16_t>(at(0));
        const std::string before = statementBytes();
        EXPECT_EQ(runKeeping(drawing + typedBefore + Keys{kAltD}), mainMenuHotkey(kKeyAltD));
        EXPECT_EQ(statementBytes(), before);
    }
}

// A new rung drawn from the rail on a free row: the first contact loads,
// the others AND, a compare behind the first goes into U( ), and the
// output ends the rung; each statement asks for its operand.
TEST_F(LadderBranches, ANewRungIsDrawnFromTheRail) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int cursorOn;
        Keys keys;
        std::vector<const char*> after;
        Truth truth;
    } cases[] = {
        {"F7, F8 and = below the last rung", {"L E 1.0", "= A 1.0"}, 0,
         Keys{kEnd, kBrF7, kBrF8} + menu(kRungMenu, 10) + entered("E1.2") + entered("E1.3") + entered("A1.1"),
         {"L E 1.0", "= A 1.0", "L E 1.2", "UN E 1.3", "= A 1.1"},
         [](const std::vector<bool>& b) { return b[0]; }},
        {"a compare behind a contact, and S", {"L E 1.0", "= A 1.0"}, 0,
         Keys{kEnd, kBrF7} + operationsMenuItems(console, kRungMenu, {40, 12}) + entered("E1.2") + entered("MW114.0") +
             entered("A1.1"),
         {"L E 1.0", "= A 1.0", "L E 1.2", "U(", "> MW 114.0", ")", "S A 1.1"}, {}},
        {"above the block end, from its rung head", {"L E 1.0", "= A 1.0", "BE"}, 2,
         Keys{kUp, kBrF7, kBrF8} + menu(kRungMenu, 10) + entered("E1.2") + entered("E1.3") + entered("A1.1"),
         {"L E 1.0", "= A 1.0", "L E 1.2", "UN E 1.3", "= A 1.1", "BE"},
         [](const std::vector<bool>& b) { return b[0]; }},
        {"scanned: a branch from the rail", {"L E 1.0", "= A 1.0", "L E 1.2", "UN E 1.3", "= A 1.1", "BE"}, 2,
         Keys{kLeft, kBrF2, kBrF7, kBrF3} + entered("E1.4"),
         {"L E 1.0", "= A 1.0", "L E 1.2", "O E 1.4", "UN E 1.3", "= A 1.1", "BE"}, {}},
        {"above the block end, then a branch from its rail", {"L E 1.0", "= A 1.0", "BE"}, 2,
         Keys{kUp, kBrF7, kBrF8} + menu(kRungMenu, 10) + entered("E1.2") + entered("E1.3") + entered("A1.1") +
             Keys(15, kLeft) + Keys{kBrF2, kBrF7, kBrF3} + entered("E1.4"),
         {"L E 1.0", "= A 1.0", "L E 1.2", "O E 1.4", "UN E 1.3", "= A 1.1", "BE"}, {}},
        {"a wire slot makes no statement", {"L E 1.0", "= A 1.0"}, 0,
         Keys{kEnd, kBrF7, kBrF4, kBrF8} + menu(kRungMenu, 10) + entered("E1.2") + entered("E1.3") + entered("A1.1"),
         {"L E 1.0", "= A 1.0", "L E 1.2", "UN E 1.3", "= A 1.1"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drawAndCheck(c.before, c.cursorOn, c.keys, c.after, c.truth, false);
    }
}

// The grid's rows that hold anything, in order: the grid with the empty
// rows a new rung's place left behind taken out.
std::vector<std::string> brShownRows(const std::string& grid) {
    std::vector<std::string> rows;
    const size_t rowBytes = sizeof(uint16_t) * kLineTableWords;
    for (size_t at = 0; at + rowBytes <= grid.size(); at += rowBytes) {
        const std::string row = grid.substr(at, rowBytes);
        if (row.find_first_not_of('\0') != std::string::npos) rows.push_back(row);
    }
    return rows;
}

// A new rung below the block end would never run and would make the block
// undrawable: it is refused before anything changes.
TEST_F(LadderBranchesCancel, NoNewRungBelowTheBlockEnd) {
    put(stlBody({"L E 1.0", "= A 1.0", "BE"}));
    context().currentStatement = static_cast<int16_t>(at(0));
    const std::string before = statementBytes();
    // Alt+D leaves the editor as it would leave a drawing.
    EXPECT_EQ(runKeeping({kEnd, kBrF7, kAltD}), mainMenuHotkey(kKeyAltD));
    EXPECT_TRUE(seen("Nothing can be inserted at this position."));
    EXPECT_EQ(statementBytes(), before);
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(brShownRows(snapshots[2].grid), brShownRows(snapshots[1].grid));
}

// Esc in any operand entry of a new rung, or Backspace back to the rail,
// takes the rung back: statements and map byte for byte, the grid with
// the same rows; Alt+D too, and the editor leaves with it.
TEST_F(LadderBranchesCancel, LeavingANewRungTakesItBack) {
    const Keys drawing = Keys{kEnd, kBrF7, kBrF8} + menu(kRungMenu, 10);
    const Keys leavings[] = {drawing + Keys{kEsc, kEsc}, drawing + entered("E1.2") + Keys{kEsc, kEsc},
                             drawing + entered("E1.2") + entered("E1.3") + Keys{kEsc, kEsc},
                             Keys{kEnd, kBrF7, kBrBackspace}};
    for (const Keys& keys : leavings) {
        SCOPED_TRACE(keys.size());
        put(stlBody({"L E 1.0", "= A 1.0"}));
        context().currentStatement = static_cast<int16_t>(at(0));
        const std::string before = statementBytes();
        restorePopupMenus();
        EXPECT_EQ(runKeeping(keys + Keys{kEsc}), 1);
        EXPECT_EQ(statementBytes(), before);
        ASSERT_GT(snapshots.size(), 2u);
        EXPECT_EQ(snapshots.back().map, snapshots[1].map);
        EXPECT_EQ(brShownRows(snapshots.back().grid), brShownRows(snapshots[1].grid));
    }
    put(stlBody({"L E 1.0", "= A 1.0"}));
    context().currentStatement = static_cast<int16_t>(at(0));
    const std::string before = statementBytes();
    restorePopupMenus();
    EXPECT_EQ(runKeeping(drawing + entered("E1.2") + Keys{kAltD}), mainMenuHotkey(kKeyAltD));
    EXPECT_EQ(statementBytes(), before);
}

// F2 on the bottom edge of a call box gives the box its output wire to
// the output column; where the wire is there already it does nothing.
TEST_F(LadderBranchesCancel, F2UnderACallBoxOpensItsOutputWireOnce) {
    writeCalledBlock("FB002", 0x4002, false,
                     {parameterDeclaration(1, 1, "IN1"), parameterDeclaration(1, 1, "IN2"),
                      parameterDeclaration(1, 2, "OT1")});
    for (const bool withOutput : {true, false}) {
        SCOPED_TRACE(withOutput);
        put(stlBody(withOutput ? std::vector<const char*>{"CALC FB 2", "= A 1.0"}
                               : std::vector<const char*>{"CALC FB 2", "BE"}));
        readCall(at(0), "FB002");
        openLadder();
        int bottom = 0;
        while (bottom < ladgrid::kRows && tables().lineTable[bottom][1] != ladgrid::kCallBottom) ++bottom;
        ASSERT_LT(bottom, ladgrid::kRows) << dump();
        cursorAt(1, static_cast<int16_t>(bottom), at(0));
        const std::string before = gridBytes();
        if (withOutput) {
            EXPECT_EQ(ladOpenBranch(ladderWindow, context(), tables(), view), 0);
            EXPECT_EQ(gridBytes(), before);
            continue;
        }
        EXPECT_EQ(ladOpenBranch(ladderWindow, context(), tables(), view), 4);
        const uint16_t* wire = tables().lineTable[bottom + 1];
        EXPECT_EQ(std::vector<uint16_t>(wire, wire + 16),
                  (std::vector<uint16_t>{151, 188, 188, 188, 188, 188, 188, 188, 188, 188, 188, 188, 188, 188, 151, 0}));
        EXPECT_EQ(view.scan.row, bottom + 1);
        EXPECT_EQ(view.scan.column, 14);
    }
}

// The search for the drawing's limit ends on a row whose element stands
// in an odd cell and whose line above can be joined nowhere: the first
// element is refused with 504 and the grid stays as it was.
TEST_F(LadderBranchesCancel, ALimitSearchWithoutAJoinEnds) {
    put(stlBody({"L E 1.0", "= A 1.0"}));
    openLadder();
    loadLadderGrid(tables(),
                   "0: 177 . . . . . . . . . . . . . . .\n"
                   "1: 151 . . . . . . . . . . . . . . .\n"
                   "2: 151 . . . . . . . . . . . . . . .\n"
                   "3: 151 152 151 . . . . . . . . . . . . .\n"
                   "4: 151 . 151 . . . . . . . . . . . . .\n"
                   "5: 151 . 151 . . . . . . . . . . . . .\n"
                   "6: 151 . 151 . . . . . . . . . . . . .\n"
                   "7: 151 . 151 . . . . 152 151 . . . . . . .\n"
                   "8: 200 . . . . . . . . . . . . . . .\n",
                   start());
    uint16_t handle = kWinOnTop;
    ASSERT_EQ(setwindow(&handle, g_colorFootLinePassive, 0, g_colorFootLineActive, 0, 24, 80, 1), 1);
    const auto softKeys = static_cast<int16_t>(handle);
    cursorAt(3, 7, at(0));
    const std::string before = gridBytes();
    view.pendingElement = ladgrid::kContactOpen;
    clearMessageLines();
    pushKey(ladeditor::kStartedByKey);
    EXPECT_EQ(ladDrawBranch(ladderWindow, context(), tables(), view, softKeys, session()), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kLadNoFurtherElement);
    EXPECT_EQ(gridBytes(), before);
    win_close(softKeys);
}

}  // namespace

namespace {

// With the long texts shown, a rung whose operands are in the allocation
// table has its operand list below it: the branch is still drawn from the
// rail of the rung's element row.
TEST_F(LadderBranches, ABranchFromTheRailAboveAnOperandList) {
    addEntry("U E 1.2", "GUARD");
    session().longTextDisplay = 1;
    drawAndCheck({"L E 1.0", "= A 1.0", "L E 1.2", "UN E 1.3", "= A 1.1", "BE"}, 2,
                 Keys{kLeft, kBrF2, kBrF7, kBrF3} + entered("E1.4"),
                 {"L E 1.0", "= A 1.0", "L E 1.2", "O E 1.4", "UN E 1.3", "= A 1.1", "BE"});
}

}  // namespace
