// Outputs and call boxes through the real ladder editor: an output placed
// in cell 15 below a rung's outputs or in place of one, a CALC made a call
// box that pushes the rung's outputs below it, its parameters entered
// field by field; the grid agrees with the block at every wait of the
// editor's loop, and the result scans again to a grid of the same logic.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "laddereditor.h"
#include "laddergrid.h"
#include "ladderinvariants.h"
#include "ladderlogic.h"
#include "lang/lang.h"
#include "programkind.h"
#include "stlblock.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kOutF5 = keyEvent(0, 63);
const plat::InputEvent kOutF9 = keyEvent(0, 67);
const plat::InputEvent kOutF10 = keyEvent(0, 68);
const uint16_t kOutAltDCommand = kHotkeyCommandBase + 'D';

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
    uint16_t editFrom(const std::vector<const char*>& before, int n, const Keys& keys, bool leave = true) {
        put(stlBody(before));
        context().currentStatement = static_cast<int16_t>(at(n));
        restorePopupMenus();
        firstGrid.clear();
        const uint16_t result = runEdit(leave ? keys + Keys{kEsc} : keys, [&] { keepGrid(); });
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
        // Cell pairs are ten columns wide; the cursor rests on the odd cell.
        cursorColumn = 2 * (x / 10) + 1;
        cursorCell = ladgrid::gridWord(tables(), cursorRow, cursorColumn);
        cursorLink = ladgrid::columnLink(tables(), cursorRow - 2, cursorColumn);
        if (flowAtWait) lastFlow = flowOfTables();
        coilRows.clear();
        for (int r = 0; r < ladgrid::kRows && tables().lineTable[r][0] != ladgrid::kEnd; ++r)
            if (tables().lineTable[r][15] == ladgrid::kCoil) coilRows.push_back(r);
    }
    // The rows whose cell 15 holds a coil, in the last grid the loop saw.
    std::vector<int> coilRows;
    // The power flow of the grid for every assignment of (up to eight of)
    // the block's variables: statement * 256 + assignment to value.
    std::map<int, bool> flowOfTables() {
        const auto variables = ladderVariables(context(), start(), context().statementCount);
        std::map<int, bool> all;
        for (uint32_t v = 0; v < (1u << std::min<size_t>(variables.size(), 8)); ++v)
            for (const auto& [s, value] : gridOutputs(tables(), context(), LadderAssignment{variables, v}))
                all[s * 256 + static_cast<int>(v)] = value;
        return all;
    }
    // The block scans again, and the scanned grid agrees with it.
    void expectRescans() {
        ASSERT_EQ(scan(), 1) << dump();
        EXPECT_EQ(ladderViolation(context(), tables()), "");
    }

    ProgramKind kind_{kFs};
    bool flowAtWait = false;
    std::map<int, bool> lastFlow;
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

// Esc in the operand entry of a new or a replacing output, and in the
// called block's name of a CALC, takes the whole action back: statements,
// kinds, fields, texts and count byte for byte, grid and map as before.
// Alt+D does the same and the editor leaves with it.
// The rows of a grid dump that hold anything, without their numbers: a new
// rung leaves the empty rows it was prepared in.
std::vector<std::string> outShownRows(const std::string& dump) {
    std::vector<std::string> rows;
    size_t at = 0;
    while (at < dump.size()) {
        size_t end = dump.find('\n', at);
        if (end == std::string::npos) end = dump.size();
        std::string line = dump.substr(at, end - at);
        at = end + 1;
        const size_t colon = line.find(": ");
        if (colon != std::string::npos && line.compare(0, 4, "map ") != 0) line = line.substr(colon + 2);
        if (line.find_first_not_of(". ") != std::string::npos) rows.push_back(line);
    }
    return rows;
}

TEST_F(LadderOutputs, LeavingTheEntryTakesTheOutputBack) {
    const std::vector<const char*> rung{"L E 1.0", "= A 1.0", "BE"};
    const Keys kDialogLeft{kEsc, kEsc};
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;
        Keys keys;
    } cases[] = {
        {"a new output", {"L E 1.0", "U E 1.1", "BE"}, 1, Keys{kTab} + kOutCoil},
        {"S replacing =", rung, 1, kOutSet},
        {"CALC replacing =", rung, 1, kOutCalc},
        {"CAL in a new rung", {"L E 1.0", "= A 1.0"}, 1, Keys{kEnd, kOutF10, kDown, kDown, kDown, kRight, kRight, kEnter}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(stlBody(c.before));
        const std::string before = statementBytes();
        EXPECT_EQ(editFrom(c.before, c.statement, c.keys + kDialogLeft), 1);
        EXPECT_EQ(statementBytes(), before);
        EXPECT_EQ(outShownRows(lastGrid), outShownRows(firstGrid));

        EXPECT_EQ(editFrom(c.before, c.statement, c.keys + Keys{kAltD}, false), kOutAltDCommand);
        EXPECT_EQ(statementBytes(), before);
    }
}

class LadderCallBoxes : public LadderOutputs {
protected:
    // The oracles have no model of a call's output: the grid is checked by
    // expectCallGridRescans instead of at every wait.
    void SetUp() override {
        LadderOutputs::SetUp();
        checkGrid = false;
        flowAtWait = true;
    }
    // The statements of the call at index n: the call of FB010, its header
    // of four lines, three left and one right parameter line.
    void expectCall(int n, const std::vector<const char*>& parameters, const char* call = "CALC FB 10") {
        EXPECT_EQ(hexWords({context().image[at(n)]}), hexWords(stlBody({call})));
        const uint8_t kinds[] = {3, 1, 1, 1, 2};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(context().statementKinds[at(n + 1 + i)][0], kinds[i]);
        }
        EXPECT_EQ(context().image[at(n + 1)].operand, 4);
        for (size_t i = 0; i < parameters.size(); ++i)
            EXPECT_EQ(context().image[at(n + 2 + static_cast<int>(i))].operand,
                      parameters[i][0] == '\0' ? 0 : stlBody({parameters[i]})[0].operand)
                << parameters[i];
    }
    // Without a model of a call in the oracles, the outputs behind a call
    // are checked by the grid alone: the structure holds and the power
    // flow of the patched grid is that of the grid the scan draws anew.
    void expectCallGridRescans() {
        EXPECT_TRUE(lastViolation.empty() || lastViolation.rfind("the grid and the statements give", 0) == 0)
            << lastViolation;
        const std::map<int, bool> patched = lastFlow;
        ASSERT_EQ(scan(), 1) << dump();
        EXPECT_EQ(flowOfTables(), patched);
    }
};

// A CALC in place of the first of three outputs: the called block's name,
// then its parameters down the left column and the right one; the two
// outputs below move under the box, four rows apart, fed by its output
// wire, and keep their statements.
TEST_F(LadderCallBoxes, ACallAboveTwoOutputsPushesThemBelowItsBox) {
    EXPECT_EQ(editFrom({"L E 1.0", "= A 1.0", "= A 1.1", "= A 1.2", "BE"}, 1,
                       kOutCalc + entered("FB10") + entered("E1.4") + entered("E1.5") + entered("E1.6") +
                           entered("A2.0")),
              1);
    EXPECT_EQ(hexWords({context().image[at(0)]}), hexWords(stlBody({"L E 1.0"})));
    // Left column top-down, then the right one from the first parameter row.
    expectCall(1, {"U E 1.4", "U E 1.5", "U E 1.6", "= A 2.0"});
    const std::vector<Statement> rest(context().image + at(7), context().image + context().statementCount);
    EXPECT_EQ(hexWords(rest), hexWords(stlBody({"= A 1.1", "= A 1.2", "BE"})));
    // The box ends on row 23 (enable wire 12, top 13, three parameter rows).
    EXPECT_EQ(coilRows, (std::vector<int>{24, 28})) << lastGrid;
    EXPECT_NE(lastGrid.find("23: 182 109"), std::string::npos) << lastGrid;
    EXPECT_NE(lastGrid.find("24: 151 188 188 188 188 188 188 188 188 188 188 188 188 188 151 160"), std::string::npos)
        << lastGrid;
    EXPECT_NE(lastGrid.find("map s7 15,24\nmap s8 15,28"), std::string::npos) << lastGrid;
    expectCallGridRescans();
}

// One output pushed under the box is fed by the box's output wire, and the
// rung below keeps its head.
TEST_F(LadderCallBoxes, OneOutputPushedBelowTheBoxIsFedByItsWire) {
    EXPECT_EQ(editFrom({"L E 1.0", "= A 1.0", "= A 1.1", "BE"}, 1, kOutCalc + entered("FB10") + Keys{kEsc}), 1);
    expectCall(1, {"", "", "", ""});
    EXPECT_EQ(coilRows, (std::vector<int>{20})) << lastGrid;
    EXPECT_NE(lastGrid.find("20: 151 188 188 188 188 188 188 188 188 188 188 188 188 188 151 160\n21: 177"),
              std::string::npos)
        << lastGrid;
    expectCallGridRescans();
}

// An output below a call box's output wire follows the call's parameter
// lines.
TEST_F(LadderCallBoxes, AnOutputBelowACallFollowsItsParameterLines) {
    put(stlBody({"CALC FB 10", "CALC FB 10", "BE"}));
    readCall(at(0), "FB010");
    readCall(at(6), "FB010");
    context().currentStatement = static_cast<int16_t>(at(6));
    restorePopupMenus();
    // From the second box up onto the first box's output wire, to its
    // output column.
    EXPECT_EQ(runEdit(Keys{kUp, kUp, kUp, kDown, kTab} + kOutCoil + entered("A1.0") + Keys{kEsc}, [&] { keepGrid(); }),
              1);
    EXPECT_EQ(hexWords({context().image[at(6)]}), hexWords(stlBody({"= A 1.0"})));
    expectCall(0, {"", "", "", ""});
    expectCall(7, {"", "", "", ""});
    EXPECT_EQ(coilRows, (std::vector<int>{16})) << lastGrid;
    expectCallGridRescans();
}

// Esc in a parameter field keeps the box and its statements; a key that
// cannot begin an operand is refused with 275 first.
TEST_F(LadderCallBoxes, EscInAParameterKeepsTheBox) {
    EXPECT_EQ(editFrom({"L E 1.0", "= A 1.0", "BE"}, 1,
                       kOutCalc + entered("FB10") + entered("E1.4") + Keys{keyEvent('1'), kEsc}),
              1);
    EXPECT_TRUE(shown(msg::kLadParameterNeedsOperand));
    expectCall(1, {"U E 1.4", "", "", ""});
    EXPECT_EQ(hexWords({context().image[at(7)]}), hexWords(stlBody({"BE"})));
    EXPECT_EQ(context().statementCount, at(8));
    EXPECT_NE(lastGrid.find("5: 182 183"), std::string::npos) << lastGrid;
    EXPECT_NE(lastGrid.find("6: 182 101"), std::string::npos) << lastGrid;
}

// Locate of a statement behind a new call finds its element: the map
// entries behind the call moved with the statements.
TEST_F(LadderCallBoxes, LocateBehindANewCallFindsItsElement) {
    EXPECT_EQ(editFrom({"L E 1.0", "= A 1.0", "L E 1.2", "= A 1.2", "BE"}, 1,
                       kOutCalc + entered("FB10") + Keys{kEsc, kOutF9, keyEvent('o')} +
                           typed("E1.2") + Keys{kEnter} + typed("d") + Keys{kEnter, kNo, kEnter}),
              1);
    EXPECT_EQ(cursorCell, ladgrid::kContactOpen) << cursorColumn << "," << cursorRow;
    EXPECT_EQ(cursorLink, at(7)) << lastGrid << cursorColumn << "," << cursorRow;
}

// CAL on the end row opens a rung of its own: the box stands right below
// the new rung head, and its first left parameter takes the operand typed.
TEST_F(LadderCallBoxes, ACallOpensARungOfItsOwn) {
    const Keys cal{kEnd, kOutF10, kDown, kDown, kDown, kRight, kRight, kEnter};
    EXPECT_EQ(editFrom({"L E 1.0", "= A 1.0"}, 1, cal + entered("FB10") + entered("E1.4") + Keys{kEsc}), 1);
    expectCall(2, {"U E 1.4", "", "", ""}, "CAL FB 10");
    EXPECT_EQ(context().statementCount, at(8));
    EXPECT_NE(lastGrid.find("7: 177 . . . . . . . . . . . . . . .\n8: 182 101"), std::string::npos) << lastGrid;
    EXPECT_NE(lastGrid.find("map s2 1,9\nmap s3 1,10\nmap s4 1,15"), std::string::npos) << lastGrid;
    expectCallGridRescans();
}

// Below the BE box a call would lie behind the BE, where the controller
// never runs it: refused with 503, no call in the block.
TEST_F(LadderCallBoxes, NoCallBelowTheBlockEnd) {
    const Keys cal{kEnd, kOutF10, kDown, kDown, kDown, kRight, kRight, kEnter};
    EXPECT_EQ(editFrom({"L E 1.0", "= A 1.0", "BE"}, 1, cal), 1);
    EXPECT_TRUE(shown(msg::kLadNoInsertionHere));
    const std::vector<Statement> all = body();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(hexWords({all.begin(), all.begin() + 3}), hexWords(stlBody({"L E 1.0", "= A 1.0", "BE"})));
    for (size_t i = 3; i < all.size(); ++i) EXPECT_EQ(hexWords({all[i]}), "F820:0000");
}

// A full block takes no further output, and a grid too full for the box's
// rows takes no call: 218 and 224, and the block and its grid stay as they
// were.
TEST_F(LadderCallBoxes, RefusedWhenTheBlockOrTheGridIsFull) {
    std::vector<Statement> fullBlock = stlBody({"L E 1.0", "U E 1.1", "BE"});
    fullBlock.resize(static_cast<size_t>(521 - start()), Statement{0xF820, 0});
    // 150 rungs of two outputs (eight rows each) and nine of one (four
    // rows): the BE box ends on row 1239, thirteen rows short of the
    // grid's end.
    std::vector<const char*> texts;
    for (int i = 0; i < 150; ++i) texts.insert(texts.end(), {"L E 1.0", "= A 1.0", "= A 1.1"});
    for (int i = 0; i < 9; ++i) texts.insert(texts.end(), {"L E 1.0", "= A 1.0"});
    texts.push_back("BE");
    const struct {
        const char* what;
        std::vector<Statement> block;
        int statement;
        Keys keys;
        const char* message;  // 218 stands on the prompt line, 224 on the message line
    } cases[] = {
        {"an output in a full block", fullBlock, 1, Keys{kTab} + kOutCoil, "exceed its limit of 521 units"},
        {"a call box in a full grid", stlBody(texts), 1, kOutCalc + entered("FB10"), "too long to be shown whole"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.block);
        const std::string before = statementBytes();
        context().currentStatement = static_cast<int16_t>(at(c.statement));
        restorePopupMenus();
        firstGrid.clear();
        EXPECT_EQ(runEdit(c.keys + Keys{kEsc}, [&] { keepGrid(); }), 1);
        EXPECT_TRUE(seen(c.message));
        EXPECT_EQ(statementBytes(), before);
        EXPECT_EQ(lastGrid, firstGrid);
    }
}

// A rung below the BE box (as a block holding statements behind its BE
// would draw it) takes no output: its statement would lie behind the BE.
TEST_F(LadderOutputs, NoOutputBehindTheBlockEnd) {
    put(stlBody({"L E 1.0", "= A 1.0", "BE", "L E 1.1"}));
    uint16_t handle = kWinOnTop;
    ASSERT_EQ(setwindow(&handle, g_colorEditorPassive, 0, g_colorEditorPassive, 0, 1, 80, 22), 1);
    ladderWindow = static_cast<int16_t>(handle);
    loadLadderGrid(tables(),
                   "0: 177\n"
                   "1: 151 . . . . . . . . . . . . . . . | 16=s0 23=s1\n"
                   "2: 151\n"
                   "3: 151 152 151 176 151 176 151 176 151 176 151 176 151 176 151 160\n"
                   "4: 177\n"
                   "5: 178 179\n"
                   "6: 178 181 . . . . . . . . . . . . . . | 16=s2\n"
                   "7: 178 180\n"
                   "8: 177\n"
                   "9: 151 . . . . . . . . . . . . . . . | 16=s3\n"
                   "10: 151\n"
                   "11: 151 152 151 176 151 176 151 176 151 176 151 176 151 176 151\n"
                   "12: 200\n",
                   start());
    const int16_t cells[][2] = {{1, 3}, {15, 3}, {1, 6}, {1, 11}};
    for (int s = 0; s < 4; ++s) {
        tables().statementMap[at(s)][0] = static_cast<uint16_t>(cells[s][0]);
        tables().statementMap[at(s)][1] = static_cast<uint16_t>(cells[s][1]);
    }
    ASSERT_EQ(ladderViolation(context(), tables()), "");
    const std::string grid = dumpLadderGrid(tables(), start(), context().statementCount);
    const std::string before = statementBytes();
    view.scan.column = 15;
    view.scan.row = 11;
    view.scan.rungRow = 8;
    view.pendingElement = ladgrid::kCoil;
    view.pendingClass = 10;
    feedKeys({}, [](int) {});
    pushKey(ladeditor::kStartedByKey);
    EXPECT_EQ(ladPlaceOutput(ladderWindow, context(), tables(), view, -1, session()), 0);
    // 503 on the prompt line.
    EXPECT_NE(screen().find("Nothing can be inserted at this position."), std::string::npos);
    EXPECT_EQ(statementBytes(), before);
    EXPECT_EQ(dumpLadderGrid(tables(), start(), context().statementCount), grid);
}

// An output drawn without its statement link (a damaged grid) is not
// replaced: the replacement would write into the block's head.
TEST_F(LadderOutputs, AnOutputWithoutItsLinkIsNotReplaced) {
    put(stlBody({"L E 1.0", "= A 1.0", "BE"}));
    uint16_t handle = kWinOnTop;
    ASSERT_EQ(setwindow(&handle, g_colorEditorPassive, 0, g_colorEditorPassive, 0, 1, 80, 22), 1);
    ladderWindow = static_cast<int16_t>(handle);
    loadLadderGrid(tables(),
                   "0: 177\n"
                   "1: 151 . . . . . . . . . . . . . . . | 16=s0\n"
                   "2: 151\n"
                   "3: 151 152 151 176 151 176 151 176 151 176 151 176 151 176 151 160\n"
                   "4: 200\n",
                   start());
    const std::string before = statementBytes();
    view.scan.column = 15;
    view.scan.row = 3;
    view.scan.rungRow = 0;
    view.pendingElement = ladgrid::kCoilSet;
    view.pendingClass = 12;
    feedKeys({}, [](int) {});
    pushKey(ladeditor::kStartedByKey);
    EXPECT_EQ(ladPlaceOutput(ladderWindow, context(), tables(), view, -1, session()), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kLadInternalError);
    EXPECT_EQ(statementBytes(), before);
}

}  // namespace
