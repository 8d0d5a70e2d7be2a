// The ladder cursor on grids written from the layout rules: the moves of
// every key over rungs, branches, boxes, call boxes and segments, where
// each leaves the current statement and the console cursor, the soft keys
// it marks, the situations an insertion meets, and a damaged grid that
// must not lead the cursor out of the grid.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "blockfiles.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "laddercursor.h"
#include "ladderinvariants.h"
#include "lang/lang.h"
#include "programkind.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using namespace ladcursor;
using testing_support::kFs;
using testing_support::ladderConsistent;
using testing_support::parameterDeclaration;
using testing_support::ProgramKind;
using testing_support::stlBody;

// L E 1.0, O E 1.1, O E 1.2, = A 1.0: element rows 3, 7 and 11, their
// links on rows 1, 5 and 9.
const char* const kBranches =
    "0: 177\n"
    "1: 151 . . . . . . . . . . . . . . . | 16=s0 23=s3\n"
    "2: 151\n"
    "3: 151 152 151 176 151 176 151 176 151 176 151 176 151 176 151 160\n"
    "4: 151 . 151\n"
    "5: 151 . 151 | 16=s1\n"
    "6: 151 . 151\n"
    "7: 151 152 151\n"
    "8: 151 . 151\n"
    "9: 151 . 151 | 16=s2\n"
    "10: 151 . 151\n"
    "11: 151 152 151\n"
    "12: 200\n";

// CAL FB 2 with two left and three right parameters, then BE in a box.
const char* const kCallBox =
    "0: 177\n"
    "1: 182 101\n"
    "2: 182 102 | 17=s0\n"
    "3: 182 103 | 17=s0 18=s1\n"
    "4: 182 104\n"
    "5: 182 105\n"
    "6: 182 106\n"
    "7: 182 107\n"
    "8: 182 108 108 | 17=s2 18=s4\n"
    "9: 182 108 108 | 17=s3 18=s5\n"
    "10: 182 . 108 | 18=s6\n"
    "11: 182 109\n"
    "12: 177\n"
    "13: 178 179\n"
    "14: 178 181 | 16=s7\n"
    "15: 178 180\n"
    "16: 200\n";

// Two segments of one rung each.
const char* const kSegments =
    "0: 177\n"
    "1: 116 116 | 16=s0\n"
    "2: 177\n"
    "3: 151 . . . . . . . . . . . . . . . | 16=s1 23=s2\n"
    "4: 151\n"
    "5: 151 152 151 176 151 176 151 176 151 176 151 176 151 176 151 160\n"
    "6: 177\n"
    "7: 116 116 | 16=s3\n"
    "8: 177\n"
    "9: 151 . . . . . . . . . . . . . . . | 16=s4 23=s5\n"
    "10: 151\n"
    "11: 151 152 151 176 151 176 151 176 151 176 151 176 151 176 151 160\n"
    "12: 200\n";

// Where a move left the cursor: column, row, current statement (-1 none),
// console column.
struct Place {
    int column, row, statement, x;
    bool operator==(const Place&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << "(" << p.column << "," << p.row << ") s" << p.statement << " x" << p.x;
}

class LadderCursor : public testing_support::LadderCursorFixture {
protected:
    void SetUp() override {
        LadderCursorFixture::SetUp();
        // Statements enough for every link of the grids.
        put(std::vector<Statement>(24, testing_support::stl("U E 1.0")));
    }
    int current() { return context().currentStatement == 0 ? -1 : context().currentStatement - start(); }
    Place place() { return {cursor().column, cursor().row, current(), consoleColumn()}; }

    ProgramKind kind_{kFs};
};

struct Move {
    int16_t operation;
    int16_t direction;
    Place expected;
};

// Each row: a grid, a start cell and the moves from there, each checked.
TEST_F(LadderCursor, KeysMoveOverRungsBranchesAndBoxes) {
    const struct {
        const char* what;
        const char* grid;
        int column, row;
        std::vector<Move> moves;
    } cases[] = {
        {"down through three branches: each link row, then its element row", kBranches, 1, 3,
         {{kStep, kDown, {1, 5, 1, 1}},
          {kStep, kDown, {1, 7, 1, 3}},
          {kStep, kDown, {1, 9, 2, 1}},
          {kStep, kDown, {1, 11, 2, 3}},
          {kStep, kDown, {1, 15, -1, 3}}}},
        {"up through three branches", kBranches, 1, 11,
         {{kStep, kUp, {1, 9, 2, 1}},
          {kStep, kUp, {1, 7, 1, 3}},
          {kStep, kUp, {1, 5, 1, 1}},
          {kStep, kUp, {1, 3, 0, 3}},
          {kStep, kUp, {1, 1, 0, 1}},
          {kStep, kUp, {1, 0, -1, 3}}}},
        {"right across the link row onto the junction, then the wire, to the coil", kBranches, 1, 1,
         {{kStep, kRight, {2, 3, -1, 10}},
          {kStep, kRight, {3, 3, -1, 13}},
          {kStep, kToLastColumn, {15, 3, 3, 73}},
          {kStep, kRight, {15, 3, 3, 73}},
          {kStep, kToFirstColumn, {0, 3, 0, 0}}}},
        {"left from a branch's link row onto the rail of its element row", kBranches, 1, 5,
         {{kStep, kLeft, {0, 7, 1, 0}}}},
        {"down a call box: instruction line, parameter lines, bottom", kCallBox, 1, 0,
         {{kStep, kDown, {1, 2, -1, 30}},
          {kStep, kDown, {1, 8, 2, 0}},
          {kStep, kDown, {1, 9, 3, 0}},
          {kStep, kDown, {2, 10, 6, 44}},
          {kStep, kDown, {1, 11, -1, 34}}}},
        {"up a call box", kCallBox, 1, 11,
         {{kStep, kUp, {2, 10, 6, 44}},
          {kStep, kUp, {2, 9, 5, 44}},
          {kStep, kUp, {2, 8, 4, 44}},
          {kStep, kUp, {1, 2, -1, 30}}}},
        {"right and left between a call's parameters", kCallBox, 1, 8,
         {{kStep, kRight, {2, 8, 4, 44}},
          {kStep, kRight, {2, 8, 4, 44}},
          {kStep, kLeft, {1, 8, 2, 0}},
          {kStep, kLeft, {1, 8, 2, 0}}}},
        {"up out of a box onto its rung head", kCallBox, 1, 14,
         {{kStep, kUp, {1, 12, -1, 3}}}},
        {"a rung head above a box: down into its text row", kCallBox, 0, 12,
         {{kStep, kDown, {1, 14, 7, 23}}}},
        {"segments forward and back", kSegments, 1, 3,
         {{kSegmentStep, kForward, {1, 7, 3, 16}},
          {kSegmentStep, kForward, {1, 12, -1, 3}},
          {kSegmentStep, kBackward, {1, 7, 3, 16}},
          {kSegmentStep, kBackward, {1, 1, 0, 16}},
          {kSegmentStep, kBackward, {1, 0, -1, 3}}}},
        {"home and end", kSegments, 1, 5,
         {{kFirstOrEnd, kForward, {1, 12, -1, 3}}, {kFirstOrEnd, kBackward, {1, 1, 0, 16}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grid(c.grid);
        tables().firstLine = 0;
        cursorAt(c.column, c.row);
        for (size_t i = 0; i < c.moves.size(); ++i) {
            SCOPED_TRACE(i);
            move(c.moves[i].operation, c.moves[i].direction);
            EXPECT_EQ(place(), c.moves[i].expected);
        }
    }
}

// The current segment follows the cursor: the segment row at or above it,
// the code start above the first.
TEST_F(LadderCursor, CurrentSegmentIsTheSegmentRowAbove) {
    grid(kSegments);
    for (const auto& [row, segment] : std::vector<std::pair<int, int>>{{0, -1}, {5, 0}, {7, 3}, {11, 3}}) {
        cursorAt(1, row);
        EXPECT_EQ(context().workStatement, segment < 0 ? start() : start() + segment) << row;
    }
}

// After a move the cursor settles on the nearest element row of a run of
// parallel branches (a link row stays where it is).
TEST_F(LadderCursor, SnapLandsOnTheNearestElementRow) {
    grid(kBranches);
    const int nearest[] = {3, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11};  // from rows 1 to 11
    for (int row = 1; row <= 11; ++row) {
        cursor().column = 3;
        cursor().row = static_cast<int16_t>(row);
        ladSnapCursor(tables(), view, kDown);
        EXPECT_EQ(cursor().row, nearest[row - 1]) << row;
    }
}

TEST_F(LadderCursor, EndsOfTheGridGiveTheirMessages) {
    // Down on the end row, page up near the top, segments past the ends.
    const struct {
        const char* what;
        int row;
        int16_t operation, direction;
        uint16_t message;
    } refusals[] = {
        {"down on the end row", 12, kStep, kDown, msg::kLadEndOfBlock},
        {"down below the end row", 15, kStep, kDown, msg::kLadEndOfBlock},
        {"page down on the end row", 12, kPage, kForward, msg::kLadEndOfBlock},
        {"page up on row 1", 1, kPage, kBackward, msg::kLadEndOfBlock},
        {"next segment on the end row", 12, kSegmentStep, kForward, msg::kLadNoSegmentBelow},
        {"previous segment on row 0", 0, kSegmentStep, kBackward, msg::kLadNoSegmentAbove},
        {"an unknown direction", 3, kStep, 6, msg::kLadInternalError},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.what);
        clearMessages();
        grid(kSegments);
        cursorAt(1, c.row);
        const Place before = place();
        move(c.operation, c.direction);
        EXPECT_TRUE(shown(c.message));
        EXPECT_EQ(place(), before);
    }
    // Page down stops on row 1248, and says so, unless the end row comes
    // first.
    clearMessages();
    grid("1249: 200");
    cursorAt(1, 1240);
    move(kPage, kForward);
    EXPECT_EQ(cursor().row, 1248);
    EXPECT_TRUE(shown(msg::kLadGridFull));
    clearMessages();
    grid("1245: 200");
    cursorAt(1, 1240);
    move(kPage, kForward);
    EXPECT_EQ(cursor().row, 1245);
    EXPECT_FALSE(shown(msg::kLadGridFull));
    // Page up at most 18 rows, the window with it.
    cursorAt(1, 1240);
    const int first = tables().firstLine;
    move(kPage, kBackward);
    EXPECT_EQ(cursor().row, 1222);
    EXPECT_EQ(tables().firstLine, first - 18);
}

// The console cursor stands on column 3 of an element's field for
// contacts, coils and wires, on column 2 for compares, on the junction.
TEST_F(LadderCursor, ConsoleColumnByElement) {
    grid("0: 177\n"
         "1: 151 . . . . . . . . . . . . . . . | 16=s0 17=s1 18=s2 19=s3 23=s4\n"
         "2: 151\n"
         "3: 151 152 151 153 151 154 151 158 151 176 151 176 151 176 151 160\n"
         "4: 200\n");
    const int expected[][2] = {{1, 3}, {2, 10}, {3, 13}, {5, 22}, {7, 32}, {9, 43}, {15, 73}, {0, 0}};
    for (const auto& [column, x] : expected) {
        cursorAt(column, 3);
        EXPECT_EQ(consoleColumn(), x) << column;
    }
    // The link row above an element: the operand's first column.
    cursorAt(5, 1);
    EXPECT_EQ(consoleColumn(), 21);
    EXPECT_EQ(current(), 2);
}

// The info line shows only on a parameter line, and only with long texts.
TEST_F(LadderCursor, InfoLineOnlyForParametersWithLongTexts) {
    writeCalledBlock("FB002", 0x4002, false,
                     {parameterDeclaration(1, 1, "IN1"), parameterDeclaration(1, 2, "OT1")});
    put(stlBody({"CAL FB 2", "BE"}));
    readCall(at(0), "FB002");
    ASSERT_EQ(scan(), 1);
    auto visible = [this] {
        WindowInfo info{};
        win_getInfo(infoLine, &info);
        return info.visible != 0;
    };
    const struct {
        uint16_t longTexts;
        int column, row;
        bool shown;
    } cases[] = {{1, 1, 8, true}, {1, 2, 8, true}, {1, 1, 2, false}, {0, 1, 8, false}, {1, 1, 14, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        session().longTextDisplay = c.longTexts;
        cursorAt(c.column, c.row);
        EXPECT_EQ(visible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(console.rowText(20).substr(0, 10), "Parameter:");
        }
    }
}

TEST_F(LadderCursor, SoftKeysFollowThePosition) {
    grid(std::string(kBranches).replace(std::string(kBranches).find("12: 200"), 7, "12: 116 116 | 16=s4\n13: 200"));
    const struct {
        const char* what;
        int column, row;
        uint16_t mask;
    } cases[] = {
        {"a contact with a branch below", 1, 3, 0x277},
        {"the last branch's contact", 1, 11, 0x377},
        {"a wire with no branch below", 3, 3, 0x33F},
        {"a junction", 2, 3, 0x27F},
        {"a link row", 1, 5, 0x223},
        {"an empty slot beside a junction", 3, 5, 0x26F},
        {"a rung head", 1, 0, 0x26F},
        {"a segment row", 1, 12, 0x223},
        {"the end row", 1, 13, 0x26F},
        {"an empty row", 1, 14, 0x26F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cursor().column = static_cast<int16_t>(c.column);
        cursor().row = static_cast<int16_t>(c.row);
        EXPECT_EQ(ladKeyBarMask(tables(), view), c.mask);
    }
    // The bar is drawn after a move, and not at all without a bar window.
    uint16_t handle = kWinOnTop;
    ASSERT_EQ(setwindow(&handle, kPassive, 0, kActive, 0, 24, 80, 1), 1);
    win_show(static_cast<int16_t>(handle));
    cursorAt(1, 3);
    EXPECT_EQ(console.rowText(24), std::string(80, ' '));
    view.softKeys = handle;
    cursorAt(1, 3);
    EXPECT_NE(console.rowText(24), std::string(80, ' '));
    win_close(static_cast<int16_t>(handle));
    view.softKeys = 0xFFFF;
}

// Locate's hit: the cursor on the statement's cell, the screen row of its
// element's operand line returned.
TEST_F(LadderCursor, LocatedStatementGivesItsScreenRow) {
    grid(kBranches);
    for (int s = 0; s < 4; ++s) tables().statementMap[at(s)][0] = 1;
    const int rows[] = {3, 7, 11, 3};
    for (int s = 0; s < 4; ++s) tables().statementMap[at(s)][1] = static_cast<uint16_t>(rows[s]);
    tables().statementMap[at(3)][0] = 15;
    context().currentStatement = static_cast<int16_t>(at(2));
    EXPECT_EQ(ladCursorToLocatedStatement(window, context(), tables(), view, 1), 9);
    EXPECT_EQ(place(), (Place{1, 11, 2, 3}));
    EXPECT_EQ(context().currentStatement, at(2));
    win_moveResize(window, 0, 2, 80, 18);
    EXPECT_EQ(ladCursorToLocatedStatement(window, context(), tables(), view, 0), 11);
    EXPECT_EQ(ladCursorToLocatedStatement(-1, context(), tables(), view, 0), -1);
}

// A map entry the scan never set, or one outside the grid, gives way to
// the nearest earlier statement's; row 1, column 1 when none has one.
// A pattern that never settles, or a grid without its end, leaves the
// cursor inside the grid.
TEST_F(LadderCursor, DamagedMapAndGridKeepTheCursorInside) {
    grid(kBranches);
    for (int s = 0; s < kStatementMapEntries; ++s) tables().statementMap[s][0] = tables().statementMap[s][1] = 0xFFFF;
    tables().statementMap[at(1)][0] = 1;
    tables().statementMap[at(1)][1] = 7;
    tables().statementMap[at(2)][0] = 3;
    tables().statementMap[at(2)][1] = 5000;
    const struct {
        int statement;
        int column, row;
    } cells[] = {{2, 1, 7}, {3, 1, 7}, {1, 1, 7}, {0, 1, 1}};
    for (const auto& c : cells) {
        context().currentStatement = static_cast<int16_t>(at(c.statement));
        int16_t column = -1;
        int16_t row = -1;
        ladStatementCell(context(), tables(), at(c.statement), column, row);
        EXPECT_EQ(column, c.column) << c.statement;
        EXPECT_EQ(row, c.row) << c.statement;
    }
    context().currentStatement = static_cast<int16_t>(at(3));
    ladCursorToStatement(window, context(), tables(), view);
    EXPECT_EQ(place(), (Place{1, 7, 1, 3}));

    const char* const damaged[] = {
        "0: 189 190\n1: 189 192\n2: 200\n",         // an operand list that sends the cursor to and fro
        "0: 182 103\n1: 200\n",                    // a call box that begins on its name row
        "1247: 151 152\n1248: 151 152\n1249: 151 152 151 183\n",  // no end row, elements to the last row
    };
    for (const char* d : damaged) {
        SCOPED_TRACE(d);
        grid(d);
        for (int16_t direction : {kDown, kUp, kRight, kLeft}) {
            for (int row : {0, 1, 1248, 1249}) {
                cursor().column = 1;
                cursor().row = static_cast<int16_t>(row);
                for (const auto& [operation, d] : {std::pair<int16_t, int16_t>{kNormalise, 0},
                                                   {kStep, direction},
                                                   {kPage, static_cast<int16_t>(direction % 2)},
                                                   {kSegmentStep, static_cast<int16_t>(direction % 2)},
                                                   {kFirstOrEnd, static_cast<int16_t>(direction % 2)}}) {
                    move(operation, d);
                    clearMessages();
                }
                EXPECT_GE(cursor().row, 0);
                EXPECT_LE(cursor().row, 1249);
                EXPECT_GE(cursor().column, 0);
                EXPECT_LE(cursor().column, 15);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Situations
// ---------------------------------------------------------------------------

struct Situation {
    const char* what;
    std::string grid;
    int column, row;
    uint16_t situation;
    int columnAfter, rowAfter;
    bool refused;  // message 503
    int endAfter;  // -1: not checked
};

TEST_F(LadderCursor, SituationsByPosition) {
    const std::string compare =
        "0: 177\n1: 151 . . . . . . . . . . . . . . . | 16=s0 17=s1 23=s2\n2: 151\n"
        "3: 151 156 151 153 151 176 151 176 151 176 151 176 151 176 151 160\n4: 200\n";
    const std::string aboveList =
        "0: 177\n1: 151 . . . . . . . . . . . . . . . | 16=s0 23=s1\n2: 151\n"
        "3: 151 152 151 176 151 176 151 176 151 176 151 176 151 176 151 160\n4: .\n"
        "5: 189 190\n6: 189 191 | 16=s0\n7: 189 192\n8: 200\n";
    std::string odd = kBranches;
    odd.replace(odd.find("12: 200"), 7, "12: 201\n13: 200");
    const Situation cases[] = {
        {"a wire slot", kBranches, 3, 3, kOnWire, 3, 3, false, 12},
        {"the junction left of a wire: its slot", kBranches, 4, 3, kOnWire, 5, 3, false, 12},
        {"an empty slot beside a junction", kBranches, 3, 7, kBesideJunction, 3, 7, false, 12},
        {"an empty slot with nothing left of it", kBranches, 5, 7, kNoInsertion, 5, 7, true, 12},
        {"an empty slot under an element", kBranches, 3, 4, kNoInsertion, 3, 4, true, 12},
        {"a contact", kBranches, 1, 7, kOnContact, 1, 7, false, 12},
        {"a closed contact", compare, 3, 3, kOnContact, 3, 3, false, 4},
        {"a compare", compare, 1, 3, kOnCompare, 1, 3, false, 4},
        {"the output column", kBranches, 14, 3, kOutputColumn, 15, 3, false, 12},
        {"a row kind past the end code", odd, 2, 12, kNoInsertion, 2, 12, true, 13},
        {"an empty row between a rung and its operand list", aboveList, 4, 4, kNoInsertion, 4, 4, true, 8},
        {"a segment row", kSegments, 1, 7, kNoInsertion, 1, 7, true, 12},
        {"a call box row", kCallBox, 1, 8, kNoInsertion, 1, 8, true, 16},
        {"a box's top edge: its text row", kCallBox, 1, 13, kInBox, 1, 14, false, 16},
        {"a box's text row", kCallBox, 0, 14, kInBox, 1, 14, false, 16},
        {"a box's bottom edge", kCallBox, 1, 15, kOnBoxBottom, 0, 15, false, 16},
        {"a rung head: four rows for a new rung in front of it", kSegments, 1, 8, kNewRung, 0, 11, false, 16},
        {"the end row: the end mark moves four rows", kSegments, 3, 12, kNewRung, 0, 15, false, 16},
        {"a gap of one row between rungs: three rows inserted",
         "0: 177\n1: 151 . . . . . . . . . . . . . . . | 16=s0 23=s1\n2: 151\n"
         "3: 151 152 151 176 151 176 151 176 151 176 151 176 151 176 151 160\n4: .\n5: 177\n"
         "6: 151 . . . . . . . . . . . . . . . | 16=s2 23=s3\n7: 151\n"
         "8: 151 152 151 176 151 176 151 176 151 176 151 176 151 176 151 160\n9: 200\n",
         1, 4, kNewRung, 0, 7, false, 12},
        {"an empty row above the end mark: the end mark goes below the new rung",
         "0: 177\n1: 151 . . . . . . . . . . . . . . . | 16=s0 23=s1\n2: 151\n"
         "3: 151 152 151 176 151 176 151 176 151 176 151 176 151 176 151 160\n4: .\n5: 200\n",
         1, 4, kNewRung, 0, 7, false, 8},
        {"an empty row behind the end mark: the end mark goes below it",
         "0: 177\n1: 151 . . . . . . . . . . . . . . . | 16=s0 23=s1\n2: 151\n"
         "3: 151 152 151 176 151 176 151 176 151 176 151 176 151 176 151 160\n4: 200\n",
         1, 6, kNewRung, 0, 7, false, 8},
        {"the top of an empty grid: rows 0 to 3", "2: 200\n", 1, 0, kNewRung, 0, 3, false, 4},
        {"the top of a grid whose first rows hold a segment: the segment stays",
         "0: 177\n1: 116 116 | 16=s0\n2: .\n3: 200\n", 1, 2, kNewRung, 0, 5, false, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearMessages();
        grid(c.grid);
        tables().firstLine = 0;
        cursor().column = static_cast<int16_t>(c.column);
        cursor().row = static_cast<int16_t>(c.row);
        EXPECT_EQ(ladClassifySituation(window, context(), tables(), view), c.situation);
        EXPECT_EQ(cursor().column, c.columnAfter);
        EXPECT_EQ(cursor().row, c.rowAfter);
        EXPECT_EQ(shown(msg::kLadNoInsertionHere), c.refused);
        if (c.endAfter >= 0) {
            EXPECT_EQ(ladgrid::endRow(tables()), c.endAfter);
        }
    }
}

// A new rung made in a gap of a scanned block: the rungs below and their
// statement map move with the inserted rows, and the grid stays whole.
TEST_F(LadderCursor, NewRungInAGapKeepsTheGridWhole) {
    put(stlBody({"L E 1.0", "= A 1.0", "L E 1.1", "= A 1.1"}));
    ASSERT_EQ(scan(), 1);
    ASSERT_EQ(ladInsertRows(context(), tables(), 4, 2), 1);  // rows 4 and 5 empty
    ASSERT_TRUE(ladderConsistent(context(), tables()));
    cursor().column = 1;
    cursor().row = 4;
    EXPECT_EQ(ladClassifySituation(window, context(), tables(), view), kNewRung);
    EXPECT_EQ(cursor().row, 7);
    EXPECT_EQ(tables().lineTable[8][0], ladgrid::kRungHead);
    EXPECT_TRUE(ladderConsistent(context(), tables()));
}

}  // namespace
