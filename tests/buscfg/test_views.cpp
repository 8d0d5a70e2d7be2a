// The view engine of the bus configurator, driven on the memory console
// with a fake handler that records every request and answers position
// tests from a table of valid positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "buscfg/views.h"
#include "keyfeeder.h"
#include "screenfixture.h"
#include "terminalkeys.h"
#include "ui/messages.h"
#include "ui/ui.h"

using namespace testing_support;
using namespace testing_support::keys;

namespace {

// Answers position tests from a set of (row, column) positions: 0 on a
// valid one, 1 on a row without any, 2 on a row with others; records every
// request with the lines asked to draw.
struct FakeHandler {
    std::set<std::pair<int, int>> valid;
    bool refuseAll = false;
    std::vector<int16_t> requests;
    std::vector<std::pair<int, int>> drawn;  // drawFrom, drawTo of each -4

    // Every request is recorded before any branch, so count() sees refused position tests as well
    // as granted ones.
    uint16_t answer(BusView& view, int16_t request) {
        requests.push_back(request);
        if (request == kViewDrawLines) {
            drawn.emplace_back(view.drawFrom, view.drawTo);
            for (int line = view.drawFrom; line < view.drawTo; ++line) {
                const std::string text = "line " + std::to_string(line);
                win_writeText(static_cast<int16_t>(view.window), 1,
                              static_cast<int16_t>(view.contentRow + line - view.topLine), kAttrWindow, text.c_str());
            }
        }
        if (request == kViewClear) {
            // Two columns fewer than the window, written from column 1, leave the frame at both
            // edges alone: 38 blanks for width 40.
            const std::string blanks(static_cast<size_t>(view.width - 2), ' ');
            for (int r = 0; r < view.rows; ++r)
                win_writeText(static_cast<int16_t>(view.window), 1, static_cast<int16_t>(view.contentRow + r),
                              kAttrWindow, blanks.c_str());
        }
        if (request == kViewPrepare) view.style |= kViewPrepared;
        if (request != kViewTestPosition) return 0;
        // Comes before the table lookup, so a filled set of valid positions makes no difference
        // while refuseAll is set.
        if (refuseAll) return kPositionNoRowField;
        int16_t column = 0;
        const int row = getViewCursor(&column, view);
        if (valid.count({row, column})) return 0;
        // The exact pair has already missed here, so a match on the row alone means that the row
        // has positions only in other columns.
        for (const auto& p : valid)
            if (p.first == row) return kPositionNoColumnField;
        return kPositionNoRowField;
    }
    int count(int16_t request) const {
        int n = 0;
        for (int16_t r : requests) n += r == request;
        return n;
    }
};

// Reaches the fake through view.context, which must therefore point to a living FakeHandler before
// the engine sends its first request.
uint16_t fakeHandler(BusView& view, int16_t request) {
    return static_cast<FakeHandler*>(view.context)->answer(view, request);
}

class BusViews : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // With this global at 0 openView() sends no request at all, so the drawing tests depend on
        // it. TearDown() puts it back to 0 because it outlives the fixture.
        g_busRepaint = 1;
        view.handler = fakeHandler;
        view.context = &fake;
        view.window = kViewNoWindow;
        view.width = 40;
        view.rows = 5;
        view.contentRow = 1;
        // The high byte is the screen row and the low byte the screen column. The 2 and 4 come
        // back in the screen coordinates that later tests compute.
        view.position = (2 << 8) | 4;
        view.firstLine = 0;
        view.endLine = 20;
        view.style = kViewPrepared;
        view.lastKey = kViewNoKey;
        view.shownCursor = kViewNoCursor;
    }
    void TearDown() override {
        g_busRepaint = 0;
        ScreenFixture::TearDown();
    }
    // Reads the line range at the moment of the call, so a test that changes firstLine or endLine
    // has to do so first.
    void everyRowValid() {
        for (int r = view.firstLine; r < view.endLine; ++r) fake.valid.insert({r, 0});
    }
    int row() const { return getViewCursor(nullptr, view); }

    FakeHandler fake;
    BusView view;
};

// Parts that are too large saturate instead of wrapping. With kViewPacked8 each part ends at 255,
// so row 300 gives 255 and not 44; otherwise the row ends at 1023 and the column at 63, so 1024
// and 64 do not turn into 0 and 0.
TEST(BusViewCursor, PackingKeepsEachPartWithinItsRange) {
    struct Case {
        uint16_t style;
        int16_t row, column;
        int16_t wantRow, wantColumn;
    } cases[] = {
        {kViewPacked8, 255, 255, 255, 255},
        {kViewPacked8, 300, 7, 255, 7},
        {0, 1023, 63, 1023, 63},
        {0, 1024, 64, 1023, 63},
        {0, 5, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " row " << c.row << " column " << c.column);
        // Starts at a value no case wants, so a column that is never stored fails the check.
        int16_t column = -1;
        EXPECT_EQ(unpackCursor(&column, packCursor(c.row, c.column, c.style), c.style), c.wantRow);
        EXPECT_EQ(column, c.wantColumn);
        EXPECT_EQ(unpackCursor(nullptr, packCursor(c.row, c.column, c.style), c.style), c.wantRow);
    }
}

TEST(BusViewCursor, SetKeepsThePartGivenAs7FFF) {
    BusView view;
    setViewCursor(12, 3, view);
    // kViewNoKey serves here as the mark for "leave this part": the cursor goes from (12, 3) to
    // (12, 5) and below to (9, 5).
    setViewCursor(kViewNoKey, 5, view);
    int16_t column = 0;
    EXPECT_EQ(getViewCursor(&column, view), 12);
    EXPECT_EQ(column, 5);
    setViewCursor(9, kViewNoKey, view);
    EXPECT_EQ(getViewCursor(&column, view), 9);
    EXPECT_EQ(column, 5);
}

// Codes that lie 256 apart, such as 843 and 1099, share a class. The no-key value 0x7FFF has a
// class too, the same as 839 and 847, so the function can be called before any key was read.
TEST(BusViewCursor, NavigationClasses) {
    const std::pair<uint16_t, int16_t> cases[] = {
        {843, 1}, {1099, 1}, {845, 2}, {1101, 2}, {840, 3}, {1096, 3}, {848, 4}, {1104, 4},
        {841, 5}, {849, 5}, {839, 8}, {847, 8}, {0x7FFF, 8}, {9, 9}, {783, 9}, {827, 10},
        {836, 10}, {13, 11}, {'a', 11}, {837, 11},
    };
    BusView view;
    for (const auto& [key, want] : cases) {
        SCOPED_TRACE(key);
        view.lastKey = static_cast<int16_t>(key);
        EXPECT_EQ(navigationClass(view), want);
    }
}

// The window is the half-open range from topLine to bottomLine and moves no further than needed.
// In the last case row 27 lies past bottom 25, so the top becomes 27 - 5 + 1 = 23 and the bottom
// 28. On first placement 12 - 3 gives top 9, while 3 - 3 = 0 is held at firstLine 2.
TEST(BusViewCursor, ClampBringsTheRowIntoTheContentsAndTheWindow) {
    struct Case {
        int16_t row, lastKey, top, bottom;
        int16_t wantRow, wantTop, wantBottom;
    } cases[] = {
        {-4, 840, 0, 5, 2, 2, 7},         // before the contents
        {40, 840, 0, 5, 29, 25, 30},      // after the contents
        {12, 848, 8, 12, 12, 8, 13},      // one below the window
        {12, 0x7FFF, 0, 5, 12, 9, 14},    // first placement: three lines above
        {3, 0x7FFF, 0, 5, 3, 2, 7},       // close to the top: as far as it goes
        {27, 848, 20, 25, 27, 23, 28},    // inside, window pulled down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " key " << c.lastKey);
        BusView view;
        view.firstLine = 2;
        view.endLine = 30;
        view.rows = 5;
        view.lastKey = c.lastKey;
        view.topLine = c.top;
        view.bottomLine = c.bottom;
        EXPECT_EQ(clampViewRow(c.row, view), c.wantRow);
        EXPECT_EQ(view.topLine, c.wantTop);
        EXPECT_EQ(view.bottomLine, c.wantBottom);
    }
}

// With no lines the last valid row would be endLine - 1 = 3, before the contents; the row must
// stop at firstLine instead. The bottom stays at 4 as well, not at top plus rows.
TEST(BusViewCursor, EmptyViewPlacesTheCursorOnItsFirstLine) {
    BusView view;
    view.firstLine = view.endLine = 4;
    view.rows = 5;
    EXPECT_EQ(clampViewRow(9, view), 4);
    EXPECT_EQ(view.topLine, 4);
    EXPECT_EQ(view.bottomLine, 4);
}

// The wanted columns follow from the width less the bare text, without the two blanks: 20 - 7 = 13
// halves to 6 and 21 - 7 = 14 to 7. A text wider than the window gives the negative difference
// unhalved, 5 - 14 = -9.
TEST(BusViewCursor, CentredTitle) {
    struct Case {
        int16_t width;
        const char* text;
        int16_t wantColumn;
    } cases[] = {{20, "Devices", 6}, {21, "Devices", 7}, {5, "Bus load table", -9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[40];
        EXPECT_EQ(centreTitle(c.width, out, c.text), c.wantColumn);
        EXPECT_EQ(std::string(out), std::string(" ") + c.text + " ");
    }
    // Six bytes hold five characters and the terminator, so the title is cut to a blank and
    // "Devi". The call passes no size; the limit comes from the array itself.
    char small[6];
    centreTitle(20, small, "Devices");
    EXPECT_EQ(std::string(small), " Devi");
}

// No openView() call comes first, so the pass itself must open the window. Rows 3 and 9 are the
// only places to stand, and Down has to end on 9 without stopping between them.
TEST_F(BusViews, FirstPassOpensPlacesAndDrawsEverything) {
    fake.valid = {{3, 0}, {9, 0}};
    feedKeys({kDown});
    EXPECT_EQ(runViewStep(view), kViewStepDone);
    EXPECT_TRUE(view.style & kViewShown);
    EXPECT_NE(view.window, kViewNoWindow);
    EXPECT_EQ(view.lastKey, static_cast<int16_t>(kKeyDown));
    EXPECT_EQ(row(), 9);
    EXPECT_GE(fake.count(kViewClear), 1);
    EXPECT_EQ(fake.count(kViewDrawHighlight), 1);
}

TEST_F(BusViews, StepsOverASparseSetOfPositions) {
    fake.valid = {{1, 0}, {4, 0}, {5, 0}, {11, 0}, {19, 0}};
    openView(kOpenWindow | kOpenReset | kOpenRedraw, view);
    // Row 0 is not valid, so the reset has to search on to row 1. The steps below form a chain,
    // each starting where the last one ended, hence the assertion.
    ASSERT_EQ(row(), 1);
    struct Step {
        uint16_t key;
        int want;
    } steps[] = {
        {kKeyDown, 4}, {kKeyDown, 5}, {kKeyDown, 11}, {kKeyDown, 19}, {kKeyDown, 19},
        {kKeyUp, 11}, {kKeyUp, 5}, {kKeyPgUp, 1}, {kKeyUp, 1}, {kKeyPgDn, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << s.key << " to row " << s.want);
        view.lastKey = static_cast<int16_t>(s.key);
        // A step that finds nothing further still returns 0 and leaves the cursor in place, as
        // Down on row 19 and Up on row 1 show.
        EXPECT_EQ(stepViewCursor(view), 0);
        EXPECT_EQ(row(), s.want);
    }
}

TEST_F(BusViews, HorizontalStepsOverColumnsOfOneRow) {
    // Columns 1, 2, 4 and 5 get kPositionNoColumnField, so a horizontal step must keep going
    // within row 0 until it reaches 3 or 6. Left at column 0 stays there.
    fake.valid = {{0, 0}, {0, 3}, {0, 6}};
    openView(kOpenWindow | kOpenReset, view);
    const std::pair<uint16_t, int> steps[] = {
        {kKeyRight, 3}, {kKeyRight, 6}, {kKeyLeft, 3}, {kKeyLeft, 0}, {kKeyLeft, 0}};
    for (const auto& [key, want] : steps) {
        SCOPED_TRACE(want);
        view.lastKey = static_cast<int16_t>(key);
        stepViewCursor(view);
        int16_t column = -1;
        getViewCursor(&column, view);
        EXPECT_EQ(column, want);
    }
}

TEST_F(BusViews, RefusingHandlerEndsStepsAndPasses) {
    fake.refuseAll = true;
    openView(kOpenWindow | kOpenReset, view);
    // Opening tests positions too; without this the exact count below would include them.
    fake.requests.clear();
    view.lastKey = static_cast<int16_t>(kKeyDown);
    EXPECT_NE(stepViewCursor(view), 0);
    // 80 counted attempts: the reversal at the 11th sets the count to 20.
    EXPECT_EQ(fake.count(kViewTestPosition), 11 + (80 - 20));

    fake.requests.clear();
    // All ten keys go to one pass. A refused step does not end it at once: each key costs 11 + 60
    // = 71 position tests before the next is read, 710 in total.
    feedKeys(std::vector<plat::InputEvent>(10, kDown));
    EXPECT_EQ(runViewStep(view), kViewStepDone);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(fake.count(kViewTestPosition), 10 * 71);
}

// Tab, and Shift+Tab as the terminal sends it, leave the view.
TEST_F(BusViews, TabLeavesUnlessTheViewKeepsIt) {
    everyRowValid();
    const std::pair<plat::InputEvent, uint16_t> keys[] = {{keyEvent(9, 15), kKeyTab},
                                                          {terminalKey(terminal::kShiftTab), kKeyShiftTab}};
    for (const auto& [key, code] : keys) {
        for (uint16_t style : {uint16_t(0), uint16_t(kViewKeepsTab)}) {
            SCOPED_TRACE(testing::Message() << code << " " << style);
            // Assigning the whole style, rather than adding a bit, drops flags such as kViewShown
            // that the previous round left behind.
            view.style = static_cast<uint16_t>(kViewPrepared | style);
            feedKeys({key});
            EXPECT_EQ(runViewStep(view), style ? kViewStepDone : kViewStepLeft);
            EXPECT_EQ(view.lastKey, code);
        }
    }
}

TEST_F(BusViews, AltHotkeyEndsThePassWithItsCommand) {
    everyRowValid();
    feedKeys({kAltP});
    const uint16_t result = runViewStep(view);
    // Keeps the comparison below from passing merely because both values are 0.
    EXPECT_NE(result, 0);
    EXPECT_EQ(result, view.hotkeyCommand);
    // The caller finds Esc in lastKey, not the hotkey; the command is available only from the
    // result and hotkeyCommand.
    EXPECT_EQ(view.lastKey, kKeyEsc);
}

TEST_F(BusViews, EmptyViewIsNotRedrawn) {
    view.firstLine = view.endLine = 0;
    // The row lies outside the empty line range, yet the handler accepts it, so the cursor can be
    // placed and the pass is not held up by refusals.
    fake.valid = {{0, 0}};
    openView(kOpenWindow | kOpenReset | kOpenRedraw, view);
    EXPECT_EQ(row(), 0);
    fake.requests.clear();
    // Asks for a redraw explicitly, so the zero counts below show that the empty range suppresses
    // it and not that nobody wanted it.
    view.style |= kViewRedraw;
    feedKeys({kDown});
    runViewStep(view);
    EXPECT_EQ(fake.count(kViewClear), 0);
    EXPECT_EQ(fake.count(kViewDrawLines), 0);
}

// The failed pass must report kViewStepNoWindow, leave the window field at kViewNoWindow and put
// the message on the screen.
TEST_F(BusViews, WindowThatCannotBeMadeShows902) {
    everyRowValid();
    view.position = (30 << 8) | 4;  // below the screen
    EXPECT_EQ(runViewStep(view), kViewStepNoWindow);
    EXPECT_EQ(view.window, kViewNoWindow);
    EXPECT_NE(screen().find("902"), std::string::npos);
}

TEST_F(BusViews, NothingIsDrawnWhileRepaintIsOff) {
    g_busRepaint = 0;
    everyRowValid();
    console.clearLogs();
    // Returns 0 although no window was shown, so this result alone does not tell a caller that the
    // view is visible; kViewShown does.
    EXPECT_EQ(openView(kOpenWindow | kOpenReset | kOpenRedraw, view), 0);
    EXPECT_TRUE(fake.requests.empty());
    EXPECT_TRUE(console.rectWrites().empty());
    EXPECT_FALSE(view.style & kViewShown);
}

// From top 0, row 9 needs top 9 - 5 + 1 = 5, a move of five lines, which is still scrolled. From
// there row 15 needs top 11, a move of six, more than the window holds, so it is cleared and
// redrawn. Five lines are drawn either way; only the clear request differs.
TEST_F(BusViews, ScrollsByAPageInPlaceAndRedrawsBeyond) {
    everyRowValid();
    openView(kOpenWindow | kOpenReset | kOpenRedraw, view);
    ASSERT_EQ(view.topLine, 0);
    struct Case {
        int to;        // the cursor row moved to with Down
        bool redraw;   // all visible lines redrawn
    } cases[] = {{9, false}, {15, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        fake.requests.clear();
        fake.drawn.clear();
        const int before = view.topLine;
        // Puts the cursor one row short of the target without moving the window; the Down step
        // then does the scrolling.
        setViewCursor(static_cast<int16_t>(c.to - 1), 0, view);
        view.lastKey = static_cast<int16_t>(kKeyDown);
        stepViewCursor(view);
        ASSERT_EQ(row(), c.to);
        const int moved = view.topLine - before;
        EXPECT_EQ(moved, c.redraw ? view.rows + 1 : view.rows);
        ASSERT_EQ(fake.drawn.size(), 1u);
        EXPECT_EQ(fake.drawn[0].second - fake.drawn[0].first, view.rows);
        EXPECT_EQ(fake.count(kViewClear), c.redraw ? 1 : 0);
        // The window shows the lines from the new top on, each in its row.
        for (int r = 0; r < view.rows; ++r) {
            // Text begins at screen column 5, the window's column 4 plus one for the frame. The
            // wanted text is padded with blanks to eight characters, so remains of an older line
            // would show up.
            const std::string shown = console.rowText(static_cast<int16_t>(2 + view.contentRow + r)).substr(5, 8);
            EXPECT_EQ(shown, ("line " + std::to_string(view.topLine + r) + "   ").substr(0, 8));
        }
    }
}

TEST_F(BusViews, ScrollOfAPageMovesTheContentRectangle) {
    everyRowValid();
    openView(kOpenWindow | kOpenReset | kOpenRedraw, view);
    console.clearLogs();
    setViewCursor(8, 0, view);
    view.lastKey = static_cast<int16_t>(kKeyDown);
    stepViewCursor(view);
    ASSERT_EQ(view.topLine, view.rows);
    // The scroll repaints the content rows of the window once.
    bool scrolled = false;
    // Other writes may be in the log as well, so one rectangle with the right top row and height
    // is enough: row 2 + 1 = 3, five rows high.
    for (const auto& rect : console.rectWrites())
        scrolled |= rect.y == 2 + view.contentRow && rect.h == view.rows;
    EXPECT_TRUE(scrolled);
}

// The ordinary pass first opens the window in normal colours and uses up the only key. The passive
// call then has to return without input, and kViewPassiveRun must be gone afterwards while the
// passive colours stay.
TEST_F(BusViews, PassiveDisplayReadsNoKeyAndReopensInPassiveColours) {
    everyRowValid();
    feedKeys({kDown});
    runViewStep(view);
    ASSERT_FALSE(view.style & kViewPassiveColours);
    fake.requests.clear();
    showViewPassive(0, view);
    EXPECT_TRUE(view.style & kViewPassiveColours);
    EXPECT_FALSE(view.style & kViewPassiveRun);
    EXPECT_EQ(fake.count(kViewDrawHighlight), 1);
    EXPECT_TRUE(allKeysTaken());
}

// Marks stack upwards from the last content row in the order D, U, R, L, and a missing one leaves
// no gap: the third case gives U directly followed by L. D needs lines below the window, U lines
// above. Content of 41 columns from left 0 gives R, 40 columns do not.
TEST_F(BusViews, ScrollMarksInOrderWithFrameLinesForTheRest) {
    everyRowValid();
    openView(kOpenWindow | kOpenReset, view);
    // The right frame column, 4 + 40 - 1 = 43; the last content row is 2 + 1 + 5 - 1 = 7.
    const int x = 4 + view.width - 1;
    const int lastRow = 2 + view.contentRow + view.rows - 1;
    struct Case {
        int16_t top, bottom, contentWidth, left;
        const char* want;  // from the last content row upwards
    } cases[] = {
        {0, 20, 40, 0, "\xB3\xB3\xB3\xB3"},
        {3, 8, 60, 2, "DURL"},
        {15, 20, 40, 1, "UL\xB3\xB3"},
        {0, 5, 41, 0, "DR\xB3\xB3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        view.topLine = c.top;
        view.bottomLine = c.bottom;
        view.contentWidth = c.contentWidth;
        view.leftColumn = c.left;
        drawScrollMarks(view);
        std::string marks;
        for (int i = 0; i < 4; ++i) marks += console.rowText(static_cast<int16_t>(lastRow - i))[x];
        EXPECT_EQ(marks, c.want);
    }
}

}  // namespace

namespace {

// Runs the idle polling on simulated time: each console wait moves system.clock forward instead of
// sleeping, so ten seconds pass at once.
class IdleBusView : public BusViews {
protected:
    void SetUp() override {
        BusViews::SetUp();
        everyRowValid();
        view.style |= kViewIdlePolling;
        const auto wait = [this](int ms) {
            EXPECT_LE(ms, 150);
            system.clock += static_cast<uint64_t>(ms);
            // Fires once, at the first wait that reaches the set time, and then disarms itself; 0
            // means that no such key is simulated.
            if (keysElsewhereAt != 0 && system.clock >= keysElsewhereAt) {
                ++g_keyCount;  // as a key read by another part of the program
                keysElsewhereAt = 0;
            }
        };
        console.onWait(wait);
        system.clock = 5000;
    }
    size_t consoleReads() const {
        const auto& calls = console.calls();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), "readInput"));
    }
    uint64_t keysElsewhereAt = 0;
};

TEST_F(IdleBusView, TenSecondsWithoutAKeyEndThePassAndTheWaitBlocks) {
    console.clearLogs();
    EXPECT_EQ(runViewStep(view), kViewStepDone);
    EXPECT_EQ(view.lastKey, kViewIdleKey);
    EXPECT_GT(system.clock, 5000u + 10000u);
    // The end may overshoot by two rounds of 150 ms at most.
    EXPECT_LE(system.clock, 5000u + 10000u + 300u);
    // Rounds of at most 150 ms: some dozens of reads, no spinning.
    EXPECT_GE(consoleReads(), 60u);
    EXPECT_LE(consoleReads(), 200u);
}

TEST_F(IdleBusView, KeysReadElsewhereRestartTheTenSeconds) {
    // The count changes at about 11000, six seconds into the pass. Without a restart the pass
    // would end soon after 15000; with it, only after 21000.
    keysElsewhereAt = 5000 + 6000;
    EXPECT_EQ(runViewStep(view), kViewStepDone);
    EXPECT_EQ(view.lastKey, kViewIdleKey);
    EXPECT_GT(system.clock, 11000u + 10000u);
    EXPECT_LE(system.clock, 11000u + 10000u + 300u);
}

}  // namespace
