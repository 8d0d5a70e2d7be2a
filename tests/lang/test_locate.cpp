// Locate in the STL editor through the MemoryConsole: segments and labels,
// operands and tags, blocks and the jumps to a segment, the direction
// field and the dialog that moves away from the hit.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lad/grid.h"
#include "lad/lad.h"
#include "lang/lang.h"
#include "lang/locate.h"
#include "lang/messages.h"
#include "lang/segments.h"
#include "lang/stleditor.h"
#include "programkind.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "stleditorfixture.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::keyEvent;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::stl;
using testing_support::stlBody;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kF9 = keyEvent(0, 67);

class Locate : public testing_support::StlEditorFixture {
protected:
    void SetUp() override {
        StlEditorFixture::SetUp();
        applyOperandTables(kSt);
        g_insertMode = 0;
    }
    void put(const std::vector<const char*>& texts, int current = 0) {
        putBlock(stlBody(texts));
        context().labelNumbers[0] = kLabelEndMark;
        context().labelNames[0][0] = '\0';
        context().markedSegment = -1;
        context().currentStatement = static_cast<int16_t>(start() + current);
        clearMessageLines();
        waitScreens.clear();
    }
    // Runs the editor with the keys; the statement behind the code start
    // on which the cursor stands afterwards.
    int locate(Keys keys) {
        EXPECT_EQ(runEditor(keys + Keys{kEsc}), 1);
        return context().currentStatement - start();
    }
    // A text on any screen the editor waited at.
    bool seen(const std::string& text) const {
        for (const auto& screen : waitScreens)
            if (screen.find(text) != std::string::npos) return true;
        return false;
    }
    ProgramKind kind_{kSt};
};

TEST_F(Locate, SegmentByNumberOrLabel) {
    const std::vector<const char*> block = {"U E 1.0", "*** 0", "U E 2.0", "*** 1", "U E 3.0", "*** 2", "BE"};
    put(block);
    EXPECT_EQ(locate(Keys{kF9, keyEvent('L')} + typed("2") + Keys{kEnter}), 5);
    EXPECT_TRUE(seen("Segment 2 found."));
    put(block);
    locate(Keys{kF9, keyEvent('L')} + typed("5") + Keys{kEnter});
    EXPECT_TRUE(seen("Segment or label 5 is not in the block."));
    // 64 is refused with 281 and the field runs again.
    put(block);
    EXPECT_EQ(locate(Keys{kF9, keyEvent('L')} + typed("64") + Keys{kEnter} + typed("1") + Keys{kEnter}), 3);
    EXPECT_TRUE(seen("0 to 63"));
    // By label.
    put(block);
    std::strcpy(context().labelNames[0], "MID");
    context().labelNumbers[0] = 1;
    context().labelNumbers[1] = kLabelEndMark;
    EXPECT_EQ(locate(Keys{kF9, keyEvent('L')} + typed("=MID") + Keys{kEnter}), 3);
}

// In the ladder editor a hit is shown by the ladder: its cursor goes onto
// the found element.  Without a ladder view there is nothing to show.
TEST_F(Locate, HitInTheLadderEditorPutsTheLadderCursorOnIt) {
    put({"L E 1.0", "U E 2.0", "= A 1.0", "L E 3.0", "= A 1.1", "BE"}, 5);
    LadderView ladder;
    ladder.session = &session();
    ASSERT_EQ(kscan(context(), tables(), ladder), 1);
    uint16_t handle = kWinOnTop;
    ASSERT_EQ(setwindow(&handle, g_colorEditorPassive, 0, g_colorEditorPassive, 0, 1, 80, 22), 1);
    auto window = static_cast<int16_t>(handle);
    win_show(window);
    LocateView view{};
    view.displayWindow = &window;
    view.context = &context();
    view.session = &session();
    view.tables = &tables();
    view.ladder = &ladder;
    feedKeys(typed("E2.0") + Keys{kEnter} + typed("a") + Keys{kEnter, kNo, kEnter});
    EXPECT_EQ(runLocateCommand(4, 3, context(), view), 0);
    const int found = start() + 1;
    EXPECT_EQ(context().currentStatement, found);
    EXPECT_EQ(ladder.scan.column, tables().statementMap[found][0]);
    EXPECT_EQ(ladder.scan.row, tables().statementMap[found][1]);
    win_close(window);

    LocateView none{};
    EXPECT_EQ(ladCursorToLocated(none), -1);
}

TEST_F(Locate, OperandSearchAllShowsEachHitAndThenNothing) {
    const std::vector<const char*> block = {"U E 1.0", "U E 2.0", "= A 1.0", "U E 2.0", "BE"};
    // The first hit; N ends.
    put(block, 4);
    EXPECT_EQ(locate(Keys{kF9, keyEvent('o')} + typed("E2.0") + Keys{kEnter} + typed("a") +
                     Keys{kEnter, kNo, kEnter}),
              1);
    // Y goes on to the second; the next search finds nothing.
    put(block, 4);
    EXPECT_EQ(locate(Keys{kF9, keyEvent('o')} + typed("E2.0") + Keys{kEnter} + typed("a") +
                     Keys{kEnter, kYes, kEnter, kYes, kEnter}),
              3);
    EXPECT_TRUE(seen("E  02.0 not found."));
    // Up from the first statement: nothing.
    put(block, 0);
    EXPECT_EQ(locate(Keys{kF9, keyEvent('o')} + typed("E1.0") + Keys{kEnter, kEnter}), 0);
    EXPECT_TRUE(seen("not found."));
}

TEST_F(Locate, DirectionFieldTakesULettersInEitherCaseAndRefusesAnEmptyOne) {
    const std::vector<const char*> block = {"U E 1.0", "U E 2.0", "U E 1.0", "BE"};
    const struct {
        const char* letter;
        int from;
        int found;
    } cases[] = {{"d", 1, 2}, {"D", 1, 2}, {"u", 1, 0}, {"U", 2, 0}, {"A", 3, 0}, {"a", 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        put(block, c.from);
        EXPECT_EQ(locate(Keys{kF9, keyEvent('o')} + typed("E1.0") + Keys{kEnter} + typed(c.letter) +
                         Keys{kEnter, kNo, kEnter}),
                  c.found);
    }
    // Emptied: 50, and the field again.
    put(block, 1);
    EXPECT_EQ(locate(Keys{kF9, keyEvent('o')} + typed("E1.0") + Keys{kEnter, nav(83), kEnter} + typed("d") +
                     Keys{kEnter, kNo, kEnter}),
              2);
}

// A code word of the class with the area bits (0x1FC) given.
uint16_t codeOfClass(int16_t wanted, uint16_t area) {
    for (uint32_t code = 0; code < 0x10000; ++code)
        if ((code & 0x1FC) == area && classifyInstruction(static_cast<uint16_t>(code)) == wanted)
            return static_cast<uint16_t>(code);
    return 0;
}

TEST_F(Locate, MatchingByClassAreaAndOperand) {
    put({"U T 5", "U T 6", "U T 5", "U M 5.0", "CAL FB 3", "CAL PB 3", "SPA 1", "SPB 2", "BE"});
    // A timer start with time base 2 on T 5, an indirect U T 5.
    const uint16_t timerStart = codeOfClass(13, 0x70);
    ASSERT_NE(timerStart, 0);
    context().image[start() + 1] = Statement{timerStart, 0x0205};
    context().image[start() + 2].code |= 0x100;
    const struct {
        const char* what;
        uint16_t command;
        const char* operand;
        int16_t group;
        int from;
        int found;
    } cases[] = {
        {"a plain timer", 4, "T  5", 38, -1, 0},
        {"a timer start by its number", 4, "T  5", 38, 0, 1},
        {"not the indirect one", 4, "T  5", 38, 1, -1},
        {"an FB call", 19, "FB 3", 39, -1, 4},
        {"a PB call", 19, "PB 3", 39, -1, 5},
        {"an OB finds nothing", 19, "OB 3", 39, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char area[3] = {};
        getOperandPrefix(c.operand, area);
        Statement st{};
        const int16_t kind = operandKindFromText(area, c.group);
        parseOperand(&context(), st, c.operand, kind, c.group, 0);
        std::string clean;
        for (const char* p = area; *p != '\0'; ++p)
            if (*p != ' ') clean += *p;
        auto current = static_cast<int16_t>(start() + c.from);
        const uint16_t r = searchDown(context(), current, kind, clean.c_str(), st.operand, c.operand, c.command);
        if (c.found < 0) {
            EXPECT_EQ(r, 0);
        } else {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(current - start(), c.found);
        }
    }
    // The jumps to segment 2.
    auto current = static_cast<int16_t>(start() - 1);
    EXPECT_EQ(searchDown(context(), current, 0, "", 2, "", 18), 1);
    EXPECT_EQ(current - start(), 7);
}

TEST_F(Locate, UnknownTagGives68AndAKnownTagFindsItsOperand) {
    addEntry("U E 2.0", "PUMP");
    put({"U E 1.0", "U E 2.0", "BE"}, 0);
    session().allocationTableOpen = 1;
    // "." switches to the tag field.
    EXPECT_EQ(locate(Keys{kF9, keyEvent('o'), keyEvent('.')} + typed("NONE") + Keys{kEnter} + Keys{nav(83), nav(83),
                     nav(83), nav(83)} + typed("PUMP") + Keys{kEnter} + typed("d") + Keys{kEnter, kNo, kEnter}),
              1);
    EXPECT_TRUE(seen("Tag NONE is not known."));
    EXPECT_TRUE(seen("PUMP found."));
}

TEST_F(Locate, JumpsToALabelWhoseSegmentWasDeleted) {
    put({"SPA -1", "*** 0", "U E 1.0", "SPB -1", "BE"}, 0);
    std::strcpy(context().labelNames[0], "GONE");
    context().labelNumbers[0] = static_cast<uint16_t>(-1);
    context().labelNumbers[1] = kLabelEndMark;
    EXPECT_EQ(locate(Keys{kF9, keyEvent('n')} + typed("=GONE") + Keys{kEnter} + typed("d") +
                     Keys{kEnter, kNo, kEnter}),
              3);
    // By number: the jumps to segment 0.
    put({"SPA 0", "*** 0", "U E 1.0", "SPB 0", "BE"}, 0);
    EXPECT_EQ(locate(Keys{kF9, keyEvent('n')} + typed("0") + Keys{kEnter} + typed("d") + Keys{kEnter, kNo, kEnter}), 3);
}

TEST_F(Locate, TheDialogMovesAwayFromTheHit) {
    std::vector<const char*> block;
    for (int i = 0; i < 40; ++i) block.push_back("U E 1.0");
    block[1] = "U E 2.0";
    block[30] = "U E 2.0";
    block.push_back("BE");
    put(block, 0);
    // The hit in row 3: the dialog at row 15; then the hit far below it: back to row 2.
    locate(Keys{kF9, keyEvent('o')} + typed("E2.0") + Keys{kEnter} + typed("d") +
           Keys{kEnter, kYes, kEnter, kNo, kEnter});
    bool lower = false;
    bool upper = false;
    for (const auto& screen : waitScreens) {
        // The dialog's title on its top frame row.
        const auto pos = screen.find("Locate operand");
        if (pos == std::string::npos || screen.find("Go on searching") == std::string::npos) continue;
        const auto row = std::count(screen.begin(), screen.begin() + static_cast<long>(pos), '\n');
        if (row == 15) lower = true;
        if (row == 2) upper = true;
    }
    EXPECT_TRUE(lower);
    EXPECT_TRUE(upper);
}

}  // namespace
