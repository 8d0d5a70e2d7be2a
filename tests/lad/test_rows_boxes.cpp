// Boxes, jumps and segment starts placed through the real ladder editor:
// the operations menu puts a box into a new rung, into a box text row
// (replacing its statement) or a blank box row (a statement in front of
// the next text row), SPA gets a jump rung and BE a box at the block's
// end; "Insert segment start" makes a segment row, "Delete segment"
// removes a segment's statements.  Nothing goes behind a BE.  A refusal,
// and a cancelled operand entry, leaves statements, grid and map as they
// were.  The invariant checker runs at every wait of the editor's loop.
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
#include "laddereditor.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "programkind.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/popupmenu.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kBoxF9 = keyEvent(0, 67);
const plat::InputEvent kBoxF10 = keyEvent(0, 68);

// The operations menu with the item of `code` chosen (the n-th item with
// it): the menu keeps its selection from one call to the next, so the
// selection is put on the item first.
Keys operation(uint16_t code, int occurrence = 0) {
    MenuRecord& menu = *popupMenuTable[2];
    for (int i = 0; menu.items[i].text != nullptr && menu.items[i].text[0] != '\0'; ++i) {
        if ((menu.items[i].code & ~kPopupRowHidden) != code || occurrence-- > 0) continue;
        menu.row = static_cast<int16_t>(i / menu.columns);
        menu.column = static_cast<int16_t>(i % menu.columns);
        break;
    }
    return {kBoxF10, kEnter};
}

Keys command(char hotkey) { return {kBoxF9, keyEvent(hotkey)}; }

// The grid up to its end mark and the statement map, as bytes.
std::string gridAndMap(const EditorTables& tables, int count) {
    const int end = std::max(ladgrid::endRow(tables), 0);
    std::string bytes(reinterpret_cast<const char*>(tables.lineTable), sizeof(uint16_t) * kLineTableWords * (end + 1));
    bytes.append(reinterpret_cast<const char*>(tables.statementMap), sizeof(uint16_t) * 2 * count);
    return bytes;
}

class LadderBoxes : public LadderEditorFixture {
protected:
    void SetUp() override {
        LadderEditorFixture::SetUp();
        applyOperandTables(kFs);
        g_insertMode = 0;
    }
    // Runs the keys from statement s's element; the grid and map at every
    // wait of the editor's loop are kept in `grids`.
    uint16_t run(int s, Keys keys) {
        put(body_);
        context().currentStatement = static_cast<int16_t>(at(s));
        grids.clear();
        return runEdit(std::move(keys), [&] {
            if (g_currentHelpNumber != help::kLadderEditorLoop) return;
            grids.push_back(gridAndMap(tables(), context().statementCount));
            lastMap.clear();
            for (int i = 0; i < context().statementCount; ++i)
                lastMap.emplace_back(tables().statementMap[i][0], tables().statementMap[i][1]);
        });
    }
    // The block scans again into a grid.
    void expectRescans() {
        LadderView fresh;
        EXPECT_EQ(kscan(context(), tables(), fresh), 1);
    }
    std::vector<Statement> body_;
    std::vector<std::string> grids;
    std::vector<std::pair<int, int>> lastMap;  // at the last wait
    ProgramKind kind_{kFs};
};

const std::vector<const char*> kWithEnd = {"L E 1.0", "= A 1.0", "BE"};
const std::vector<const char*> kWithBox = {"L E 1.0", "= A 1.0", "L MW 110.0", "T MW 116.0"};

TEST_F(LadderBoxes, BoxesAndJumpsGoWhereTheCursorStands) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;
        Keys moves;  // before the operations menu
        uint16_t item;
        Keys entry;
        std::vector<const char*> after;
    } cases[] = {
        {"a box on the BE's rung head goes in front of it", kWithEnd, 2, {kUp}, 86, entered("MW114.0"),
         {"L E 1.0", "= A 1.0", "L MW 114.0", "BE"}},
        {"a box on a text row replaces its statement", kWithBox, 3, {}, 86, entered("MW114.0"),
         {"L E 1.0", "= A 1.0", "L MW 110.0", "L MW 114.0"}},
        {"a box on a blank box row goes in front of the next text row", kWithBox, 3, {keyEvent('I')}, 90,
         entered("MW114.0"), {"L E 1.0", "= A 1.0", "L MW 110.0", "T MW 114.0", "T MW 116.0"}},
        {"a box below the last rung", {"L E 1.0", "= A 1.0"}, 0, {kEnd}, 86, entered("MW114.0"),
         {"L E 1.0", "= A 1.0", "L MW 114.0"}},
        {"BE below the last rung ends the block (no operand to ask for)", {"L E 1.0", "= A 1.0"}, 0, {kEnd}, 77, {},
         {"L E 1.0", "= A 1.0", "BE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body_ = stlBody(c.before);
        EXPECT_EQ(run(c.statement, c.moves + operation(c.item) + c.entry + Keys{kEsc}), 1);
        EXPECT_EQ(hexWords(body()), hexWords(stlBody(c.after)));
        expectRescans();
    }
    // SPA on the BE's rung head: a jump rung in front of the BE, its label
    // new (the first label entry, -1).
    body_ = stlBody(kWithEnd);
    EXPECT_EQ(run(2, Keys{kUp} + operation(80) + entered("=NEW") + Keys{kEsc}), 1);
    std::vector<Statement> expected = stlBody({"L E 1.0", "= A 1.0", "SPA 0", "BE"});
    expected[2].operand = 0xFFFF;
    EXPECT_EQ(hexWords(body()), hexWords(expected));
    expectRescans();
}

// Refusals change nothing: the statements as they were, the grid and map
// after the refusal as before the menu was opened.
TEST_F(LadderBoxes, RefusedBoxesChangeNothing) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;
        Keys moves;
        uint16_t item;
        int occurrence;
        const char* message;
    } cases[] = {
        {"a box on the bottom edge", kWithBox, 3, {kDown}, 86, 0, "not the bottom edge"},
        {"BE in a box", kWithBox, 3, {}, 77, 0, "BE needs a rung of its own"},
        {"BE with statements behind it", kWithBox, 2, {kUp}, 77, 0, "BE needs a rung of its own"},
        {"SPA in a box", kWithBox, 3, {}, 80, 0, "SPA needs a rung of its own"},
        {"a box below BE", kWithEnd, 0, {kEnd}, 86, 0, "Nothing can be inserted"},
        {"a jump below BE", kWithEnd, 0, {kEnd}, 80, 0, "Nothing can be inserted"},
        {"BE below BE", kWithEnd, 0, {kEnd}, 77, 0, "Nothing can be inserted"},
        {"the blank item", kWithBox, 3, {}, 0, 1, "This key is not valid here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body_ = stlBody(c.before);
        put(body_);
        const std::string before = statementBytes();
        run(c.statement, c.moves + operation(c.item, c.occurrence) + Keys{kEsc});
        EXPECT_TRUE(seen(c.message));
        EXPECT_TRUE(statementBytes() == before);
        ASSERT_EQ(grids.size(), c.moves.size() + 2);
        EXPECT_TRUE(grids.back() == grids[c.moves.size()]);
    }
}

// Esc in the operand entry of a box or jump takes everything back; Alt+D
// does too and leaves the editor with its command.
TEST_F(LadderBoxes, CancelledEntryTakesEverythingBack) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;
        Keys moves;
        uint16_t item;
    } cases[] = {
        {"a box in a new rung", kWithEnd, 2, {kUp}, 86},
        {"a box replacing a text row's statement", kWithBox, 3, {}, 86},
        {"a box into a blank box row", kWithBox, 3, {keyEvent('I')}, 90},
        {"a jump", kWithEnd, 2, {kUp}, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body_ = stlBody(c.before);
        put(body_);
        const std::string before = statementBytes();
        EXPECT_EQ(run(c.statement, c.moves + operation(c.item) + Keys{kEsc, kEsc, kEsc}), 1);
        EXPECT_TRUE(statementBytes() == before);
        ASSERT_EQ(grids.size(), c.moves.size() + 2);
        EXPECT_TRUE(grids.back() == grids[c.moves.size()]);

        const uint16_t left = run(c.statement, c.moves + operation(c.item) + Keys{kAltD});
        EXPECT_EQ(left, run(c.statement, {kAltD}));
        EXPECT_NE(left, 1);
        EXPECT_TRUE(statementBytes() == before);
    }
}

// The segment row of the grid kept at the last wait: its row and link.
std::pair<int, int> segmentRowOf(const std::string& grid) {
    const auto* words = reinterpret_cast<const uint16_t*>(grid.data());
    const int rows = static_cast<int>(grid.size() / (sizeof(uint16_t) * kLineTableWords));
    for (int r = 0; r < rows; ++r)
        if (words[r * kLineTableWords] == ladgrid::kSegment && words[r * kLineTableWords + 1] == ladgrid::kSegment)
            return {r, words[r * kLineTableWords + ladgrid::kFirstLinkWord]};
    return {-1, 0};
}

// A segment start on a rung head or on the end row: a segment statement
// with its number where the new rung's statements go, its row below the
// new head, its map entry (0, that row).
TEST_F(LadderBoxes, SegmentStartsGetTheirRowAndNumber) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;
        Keys moves;
        std::vector<const char*> after;
    } cases[] = {
        // The number comes from the segment statements in front (none: 0).
        {"on the BE's rung head", {"L E 1.0", "= A 1.0", "BE"}, 2, {kUp}, {"L E 1.0", "= A 1.0", "*** 0", "BE"}},
        {"behind a numbered segment", {"*** 1", "L E 1.0", "= A 1.0", "*** 2", "L E 1.1", "= A 1.1", "BE"}, 6, {kUp},
         {"*** 1", "L E 1.0", "= A 1.0", "*** 2", "L E 1.1", "= A 1.1", "*** 3", "BE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body_ = stlBody(c.before);
        EXPECT_EQ(run(c.statement, c.moves + command('I') + Keys{kEsc}), 1);
        EXPECT_EQ(hexWords(body()), hexWords(stlBody(c.after)));
        expectRescans();
        ASSERT_FALSE(grids.empty());
        const auto [row, link] = segmentRowOf(grids.back());
        ASSERT_GE(row, 0);
        EXPECT_EQ(rgetlsym(context(), static_cast<int16_t>(link)), 120);
        EXPECT_EQ(lastMap.at(static_cast<std::size_t>(link)), std::make_pair(0, row));
    }
    // On the end row, behind every statement: an empty statement follows
    // the segment statement, so that it is not the block's last.
    body_ = stlBody({"L E 1.0", "= A 1.0"});
    EXPECT_EQ(run(0, Keys{kEnd} + command('I') + Keys{kEsc}), 1);
    std::vector<Statement> expected = stlBody({"L E 1.0", "= A 1.0", "*** 0"});
    expected.push_back(Statement{kEmptyStatementCode, 0});
    EXPECT_EQ(hexWords(body()), hexWords(expected));
    expectRescans();
}

// A segment start needs an empty row or a rung head, and none goes below
// BE; nothing changes when it is refused.
TEST_F(LadderBoxes, RefusedSegmentStartsChangeNothing) {
    for (const Keys& moves : {Keys{}, Keys{kEnd}}) {
        body_ = stlBody(kWithEnd);
        put(body_);
        const std::string before = statementBytes();
        run(0, moves + command('I') + Keys{kEsc});
        EXPECT_TRUE(seen("Nothing can be inserted"));
        EXPECT_TRUE(statementBytes() == before);
        ASSERT_EQ(grids.size(), moves.size() + 2);
        EXPECT_TRUE(grids.back() == grids[moves.size()]);
    }
    // The end mark on the last row a segment start may move it from.
    put(stlBody(kWithEnd));
    openLadder();
    const int end = ladgrid::endRow(tables());
    tables().lineTable[end][0] = 0;
    tables().lineTable[1248][0] = ladgrid::kEnd;
    cursorAt(0, 1248, at(2));
    const std::string before = statementBytes();
    const std::string grid = gridAndMap(tables(), context().statementCount);
    EXPECT_EQ(ladInsertSegmentStart(ladderWindow, context(), tables(), view, session()), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kLadNoRoomForSegmentStart);
    EXPECT_TRUE(statementBytes() == before);
    EXPECT_TRUE(gridAndMap(tables(), context().statementCount) == grid);
}

// With the last segment number taken, a new segment start is refused by
// its numbering: the statement and the rows it got go again.
TEST_F(LadderBoxes, SegmentStartWithoutANumberLeftChangesNothing) {
    body_ = stlBody({"*** 63", "L E 1.0", "= A 1.0", "BE"});
    put(body_);
    const std::string before = statementBytes();
    run(3, Keys{kUp} + command('I') + Keys{kEsc});
    EXPECT_TRUE(shown(msg::kNoFurtherSegment));
    EXPECT_TRUE(statementBytes() == before);
    ASSERT_EQ(grids.size(), 3u);
    EXPECT_TRUE(grids[2] == grids[1]);
}

// "Delete segment" removes the statements of the cursor's segment, its
// segment statement with them; the first segment has none.  The element
// deletion it ends with runs once and takes away the rows the segment
// stood on, so that the grid is the one its statements draw.
TEST_F(LadderBoxes, DeletingASegmentRemovesItsStatements) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;
        std::vector<const char*> after;
    } cases[] = {
        {"the last segment", {"*** 1", "L E 1.0", "= A 1.0", "*** 2", "L E 1.1", "= A 1.1"}, 4,
         {"*** 1", "L E 1.0", "= A 1.0"}},
        {"a segment in the middle", {"*** 1", "L E 1.0", "= A 1.0", "*** 2", "L E 1.1", "= A 1.1", "*** 3", "BE"}, 4,
         {"*** 1", "L E 1.0", "= A 1.0", "*** 2", "BE"}},
        {"the first segment, without a segment statement", {"L E 1.0", "= A 1.0", "*** 1", "L E 1.1", "= A 1.1"}, 0,
         {"*** 1", "L E 1.1", "= A 1.1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body_ = stlBody(c.before);
        EXPECT_EQ(run(c.statement, command('t') + Keys{kEsc}), 1);
        EXPECT_EQ(hexWords(body()), hexWords(stlBody(c.after)));
        EXPECT_EQ(callCount("ladDeleteElement"), 1);
        // The rows the segment stood on are gone: the patched grid is the
        // one a scan of the remaining statements draws.
        EXPECT_EQ(callCount("ladDeleteEmptyRows"), 1);
        ASSERT_FALSE(grids.empty());
        const std::string patched = grids.back();
        expectRescans();
        EXPECT_TRUE(gridAndMap(tables(), context().statementCount) == patched);
    }
    // The empty statements behind the last segment have no row of their
    // own: the rows cleared end at the end mark, which stays.
    body_ = stlBody({"*** 1", "L E 1.0", "= A 1.0", "*** 2", "L E 1.1", "= A 1.1"});
    body_.insert(body_.end(), 2, Statement{kEmptyStatementCode, 0});
    EXPECT_EQ(run(4, command('t') + Keys{kEsc}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"*** 1", "L E 1.0", "= A 1.0"})));
    expectRescans();
}

// F6 moves the elements from the cursor one column pair to the right into
// the first wire slot behind them, each with its link and map column; the
// statements stay as they were and the grid keeps their logic (checked at
// every wait).
TEST_F(LadderBoxes, ShiftRightMovesElementsWithTheirLinks) {
    const plat::InputEvent kF6 = keyEvent(0, 64);
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;
        std::vector<int> moved;  // statements whose element moves
    } cases[] = {
        {"the only contact", {"L E 1.0", "= A 1.0", "BE"}, 0, {0}},
        {"the first of two contacts", {"L E 1.0", "U E 1.1", "= A 1.0", "BE"}, 0, {0, 1}},
        {"the second of two contacts", {"L E 1.0", "U E 1.1", "= A 1.0", "BE"}, 1, {1}},
        // The first wire slot lies behind the group: the group moves too,
        // its lower line with it.
        {"a contact in front of a parallel group", {"L E 1.0", "U(", "L E 1.1", "O E 1.2", ")", "= A 1.0", "BE"}, 0,
         {0, 2, 3}},
        // The line joins behind it: the join moves one pair right.
        {"the lower contact of a parallel group", {"L E 1.0", "U(", "L E 1.1", "O E 1.2", ")", "= A 1.0", "BE"}, 3,
         {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body_ = stlBody(c.before);
        put(body_);
        ASSERT_EQ(scan(), 1);
        const std::string before = statementBytes();
        std::vector<std::pair<int, int>> expected;
        for (int i = 0; i < context().statementCount; ++i)
            expected.emplace_back(tables().statementMap[i][0], tables().statementMap[i][1]);
        for (int m : c.moved) expected[static_cast<std::size_t>(at(m))].first += 2;
        EXPECT_EQ(run(c.statement, {kF6, kEsc}), 1);
        EXPECT_EQ(callCount("ladShiftRight"), 1);
        EXPECT_TRUE(statementBytes() == before);
        EXPECT_EQ(lastMap, expected);
    }
}

// F6 refused: on the output column, on a box row, on a line without a
// wire slot behind the cursor.  Nothing changes.
TEST_F(LadderBoxes, RefusedShiftChangesNothing) {
    const plat::InputEvent kF6 = keyEvent(0, 64);
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;
    } cases[] = {
        {"the output column", {"L E 1.0", "= A 1.0", "BE"}, 1},
        {"a box row", kWithBox, 3},
        {"a full line", {"L E 1.0", "U E 1.1", "U E 1.2", "U E 1.3", "U E 1.4", "U E 1.5", "U E 1.6", "= A 1.0"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body_ = stlBody(c.before);
        put(body_);
        const std::string before = statementBytes();
        run(c.statement, {kF6, kEsc});
        EXPECT_TRUE(seen("Nothing can be shifted right here"));
        EXPECT_TRUE(statementBytes() == before);
        ASSERT_EQ(grids.size(), 2u);
        EXPECT_TRUE(grids[1] == grids[0]);
    }
}

// A box rung needs its head two rows above the cursor and its bottom row
// and end mark below it, a jump rung its head above and the end mark
// below, inside the grid: 503 at the top, 224 at the bottom, and no box.
TEST_F(LadderBoxes, NoBoxRungOutsideTheGrid) {
    const struct {
        int16_t mode;
        int16_t row;
        bool lastRows;  // the end mark moved to the grid's last row
        const char* message;
    } cases[] = {{0, 0, false, "Nothing can be inserted"},
                 {0, 1248, true, "too long to be shown whole"},
                 {2, ladgrid::kLastRow, true, "too long to be shown whole"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        clearMessageLines();
        put(stlBody(kWithEnd));
        openLadder();
        if (c.lastRows) {
            tables().lineTable[ladgrid::endRow(tables())][0] = 0;
            tables().lineTable[ladgrid::kLastRow][0] = ladgrid::kEnd;
        }
        cursorAt(0, c.row, at(0));
        view.pendingClass = c.mode == 2 ? 80 : 86;
        const std::string before = statementBytes();
        const std::string grid = gridAndMap(tables(), context().statementCount);
        EXPECT_EQ(ladPlaceBox(ladderWindow, context(), tables(), view, session(), c.mode), 0);
        EXPECT_NE(screen().find(c.message), std::string::npos);
        EXPECT_TRUE(statementBytes() == before);
        EXPECT_TRUE(gridAndMap(tables(), context().statementCount) == grid);
        win_close(ladderWindow);
        ladderWindow = -1;
    }
}

// A damaged grid whose rung lines reach its last row, without an end
// mark: the walk reads no row beyond it and finds no wire slot to reach.
TEST_F(LadderBoxes, ShiftRightStopsAtTheGridsLastRow) {
    put(stlBody(kWithEnd));
    openLadder();
    checkGrid = false;
    const int end = ladgrid::endRow(tables());
    tables().lineTable[end][0] = 0;
    for (int r = 1246; r < ladgrid::kRows; ++r) {
        tables().lineTable[r][0] = ladgrid::kJunction;
        tables().lineTable[r][2] = ladgrid::kJunction;
    }
    tables().lineTable[1249][1] = ladgrid::kContactOpen;
    tables().lineTable[1249][3] = ladgrid::kWire;
    cursorAt(1, 1249, at(0));
    const std::string grid(reinterpret_cast<const char*>(tables().lineTable),
                           sizeof(uint16_t) * kLineTableWords * ladgrid::kRows);
    ladShiftRight(ladderWindow, context(), tables(), view);
    EXPECT_NE(screen().find("Nothing can be shifted right here"), std::string::npos);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(tables().lineTable),
                            sizeof(uint16_t) * kLineTableWords * ladgrid::kRows) == grid);
}

// No room left for a new rung at the end: 224, and no box.
TEST_F(LadderBoxes, NoBoxWhenTheGridIsFull) {
    put(stlBody({"L E 1.0", "= A 1.0"}));
    openLadder();
    const int end = ladgrid::endRow(tables());
    tables().lineTable[end][0] = 0;
    tables().lineTable[1248][0] = ladgrid::kEnd;
    cursorAt(0, 1248, at(0));
    const std::string before = statementBytes();
    const std::string grid = gridAndMap(tables(), context().statementCount);
    view.pendingClass = 86;
    ladInsertBox(ladderWindow, context(), tables(), view, session(), 86);
    EXPECT_EQ(lastMessageNumber(), msg::kLadGridFull);
    EXPECT_TRUE(statementBytes() == before);
    EXPECT_TRUE(gridAndMap(tables(), context().statementCount) == grid);
}

class LadderBoxesStandard : public LadderEditorFixture {
protected:
    void SetUp() override {
        LadderEditorFixture::SetUp();
        applyOperandTables(kSt);
        g_insertMode = 0;
    }
    ProgramKind kind_{kSt};
};

// A conditional jump's box row shows the exit arrow, a byte or word
// load's does not.  The operand dialog refuses SPZ at once in this
// program kind (216); called without the editor's undo set, the row stays
// as it was drawn.  The load's row is looked at while its operand is asked
// for.
TEST_F(LadderBoxesStandard, ConditionalJumpsShowTheExitArrow) {
    for (const auto& [cls, arrow] : {std::pair<int16_t, uint16_t>{82, ladgrid::kExitArrow}, {86, 0}}) {
        SCOPED_TRACE(cls);
        put(stlBody({"L E 1.0", "= A 1.0", "L MW 10.0", "T MW 16.0"}));
        openLadder();
        const int row = tables().statementMap[at(3)][1];
        cursorAt(1, static_cast<int16_t>(row), at(3));
        int shown = -1;
        feedKeys(cls == 86 ? Keys{kEsc, kEsc} : Keys{}, [&](int) {
            if (shown < 0) shown = tables().lineTable[row][2];
        });
        view.pendingClass = static_cast<uint16_t>(cls);
        EXPECT_EQ(ladInsertBox(ladderWindow, context(), tables(), view, session(), cls), 1);
        EXPECT_TRUE(allKeysTaken());
        if (shown < 0) {
            EXPECT_EQ(lastMessageNumber(), msg::kLadOpNotPermitted);
            shown = tables().lineTable[row][2];
        }
        EXPECT_EQ(shown, arrow);
        EXPECT_EQ(tables().lineTable[row][1], ladgrid::kBoxText);
        win_close(ladderWindow);
        ladderWindow = -1;
    }
}

}  // namespace
