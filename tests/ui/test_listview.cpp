// The list view on the in-memory console: cursor moves and the visible
// page, several items a row, the idle time-out on the injected clock, the
// main-menu hotkeys, and what a step redraws after the list scrolled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "screenfixture.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kScanUp = 72, kScanDown = 80, kScanLeft = 75, kScanRight = 77;
constexpr uint16_t kScanHome = 71, kScanEnd = 79, kScanPgUp = 73, kScanPgDn = 81;

// A loop that reads the clock this often without time passing spins: the
// test stops there instead of hanging.
constexpr int kSpinningReads = 100000;

// A system on the injected clock: its sleeps call the test's hook, as the
// console does for a read that waits, and a spinning reader is stopped.
struct ClockSystem : testing_support::TestSystem {
    std::function<void(int)> onSleep;
    uint64_t lastClock = 0;
    int readsWithoutTime = 0;
    uint64_t clockMs() override {
        readsWithoutTime = clock == lastClock ? readsWithoutTime + 1 : 0;
        lastClock = clock;
        if (readsWithoutTime > kSpinningReads) {
            std::fputs("the clock is read in a loop while no time passes\n", stderr);
            std::abort();
        }
        return clock;
    }
    void sleepMs(uint32_t ms) override {
        if (onSleep)
            onSleep(static_cast<int>(ms));
        else
            clock += ms;
    }
};

// The window of the lists: column 10, row 2, 24 x 12, framed, so that rows
// 1 to 10 hold the list.
constexpr int16_t kWinX = 10, kWinY = 2, kWinW = 24, kWinH = 12;
// Each item is 5 columns wide; an item's row is its place on the page.
constexpr int16_t kCellWidth = 5;

class ListViewTest : public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        clockSystem.exePath = system.exePath;
        plat::setSystem(&clockSystem);
        uint16_t handle = kWinLowestFreeLevel;
        ASSERT_EQ(setwindow(&handle, 0x1F, 1, 0x1F, kWinX, kWinY, kWinW, kWinH), 1);
        window = static_cast<int16_t>(handle);
        list.window = window;
        list.firstListRow = 1;
        list.pageSize = 10;
        list.draw = [this](ListView& l, int16_t code) { return draw(l, code); };
    }

    // Draws the item or the cursor line as " NN " (cursor ">NN<") in its
    // place; notes every code.
    uint16_t draw(ListView& l, int16_t code) {
        codes.push_back(code);
        if (code == kListClear) {
            for (int16_t row = l.firstListRow; row < kWinH - 1; ++row)
                win_writeText(l.window, 1, row, 0x100, std::string(kWinW - 2, ' ').c_str());
            return 1;
        }
        if (code == kListFrame) {
            win_writeText(l.window, 2, 0, 0x100, "List");
            return frameResult;
        }
        if (code == kListScrolledTop || code == kListScrolledBottom) return scrollResult;
        const bool cursorLine = code == kListCursorLine;
        const int item = cursorLine ? l.cursor : code;
        const int place = item - l.top;
        const int16_t row = static_cast<int16_t>(l.firstListRow + place / l.itemsPerRow);
        const int16_t column = static_cast<int16_t>(1 + (place % l.itemsPerRow) * kCellWidth);
        char text[8];
        std::snprintf(text, sizeof text, cursorLine ? ">%02d<" : " %02d ", item % 100);
        win_writeText(l.window, column, row, 0x100, text);
        return 1;
    }

    // The items the screen shows in the list area, row by row.
    std::vector<std::string> shownRows(int rows) const {
        std::vector<std::string> out;
        for (int r = 0; r < rows; ++r)
            out.push_back(console.rowText(static_cast<int16_t>(kWinY + 1 + r))
                              .substr(kWinX + 1, static_cast<size_t>(kWinW - 2)));
        return out;
    }
    static std::string itemRow(std::initializer_list<int> items) {
        std::string row;
        for (int item : items) {
            char text[8];
            std::snprintf(text, sizeof text, " %02d  ", item);  // kCellWidth columns
            row += text;
        }
        return row + std::string(static_cast<size_t>(kWinW - 2) - row.size(), ' ');
    }

    void key(uint16_t scan) { console.scriptKey(0, scan, false, false, false, true); }
    // A list that has taken its first step.
    void setUp(int16_t count, int16_t pageSize, int16_t perRow, int16_t cursor = 0) {
        list.itemCount = count;
        list.pageSize = pageSize;
        list.itemsPerRow = perRow;
        list.leftRight = perRow > 1;
        list.cursor = cursor;
        list.flags = 0;
        stepListView(list);
        list.flags |= kListDrawn;
    }
    // Items drawn as plain lines, in order.
    std::vector<int16_t> itemsDrawn() const {
        std::vector<int16_t> items;
        for (int16_t code : codes)
            if (code >= 0) items.push_back(code);
        return items;
    }
    // A list of `count` items in the test window, not drawn yet.
    ListView freshList(int16_t count, int16_t cursor, uint16_t flags) {
        ListView l;
        l.window = window;
        l.firstListRow = 1;
        l.pageSize = 10;
        l.itemCount = count;
        l.cursor = cursor;
        l.flags = flags;
        l.draw = [this](ListView& v, int16_t code) { return draw(v, code); };
        return l;
    }
    bool drew(int16_t code) const {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }

    ClockSystem clockSystem;
    int16_t window = 0;
    ListView list;
    std::vector<int16_t> codes;
    uint16_t frameResult = 0;
    uint16_t scrollResult = 1;
};

TEST_F(ListViewTest, RoundsDownToMultiples) {
    EXPECT_EQ(roundDownToMultiple(1, 7), 7);
    EXPECT_EQ(roundDownToMultiple(4, 7), 4);
    EXPECT_EQ(roundDownToMultiple(4, 8), 8);
    EXPECT_EQ(roundDownToMultiple(5, 4), 0);
    EXPECT_EQ(roundDownToMultiple(0, 7), 7);  // no step: no division
}

TEST_F(ListViewTest, PageDownInAShortListGoesToTheLastItemAndKeepsTheTop) {
    setUp(5, 10, 1);
    EXPECT_EQ(list.top, 0);
    EXPECT_EQ(list.end, 5);
    key(kScanPgDn);
    EXPECT_EQ(stepListView(list), 0);
    EXPECT_EQ(list.key, kKeyPgDn);
    EXPECT_EQ(list.cursor, 4);
    EXPECT_EQ(list.top, 0);
    EXPECT_EQ(list.end, 5);
}

TEST_F(ListViewTest, MovesOfEachKey) {
    struct Case {
        const char* name;
        int16_t perRow;
        int16_t cursor;
        uint16_t scan;
        int16_t after;
        int16_t top;
    };
    // 40 items, a page of 12.
    const Case cases[] = {
        {"Down by a row", 4, 5, kScanDown, 9, 0},
        {"Up by a row", 4, 9, kScanUp, 5, 0},
        {"Down to a new row", 4, 9, kScanDown, 13, 4},
        {"Right", 4, 5, kScanRight, 6, 0},
        {"Left", 4, 5, kScanLeft, 4, 0},
        {"Left without left and right", 1, 5, kScanLeft, 5, 0},
        {"PgDn: a page less a row", 4, 1, kScanPgDn, 9, 0},
        {"PgUp: a page less a row", 4, 30, kScanPgUp, 22, 20},
        {"Home", 4, 30, kScanHome, 0, 0},
        {"End", 4, 3, kScanEnd, 39, 28},
        {"Up at the first item", 1, 0, kScanUp, 0, 0},
        {"Down clamped to the last item", 4, 38, kScanDown, 39, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUp(40, 12, c.perRow, c.cursor);
        key(c.scan);
        stepListView(list);
        EXPECT_EQ(list.cursor, c.after);
        EXPECT_EQ(list.top, c.top);
    }
}

// With 4 a row and a page of 8, Right from 11 to 12 must bring the next
// row onto the page; the page must never hold more than 8 items.
TEST_F(ListViewTest, TheCursorStaysOnItsPageWhenTheTopIsRounded) {
    setUp(20, 8, 4, 11);
    EXPECT_EQ(list.top, 4);
    EXPECT_EQ(list.end, 12);
    key(kScanRight);
    stepListView(list);
    EXPECT_EQ(list.cursor, 12);
    EXPECT_EQ(list.top, 8);
    EXPECT_EQ(list.end, 16);
}

// Random walks over lists of several shapes: the cursor always lies on the
// page, the page never holds more than its size, the top is on a row start.
TEST_F(ListViewTest, ThePageAlwaysHoldsTheCursor) {
    struct Shape {
        int16_t count, pageSize, perRow;
    };
    const Shape shapes[] = {{40, 10, 1}, {41, 8, 4}, {23, 12, 4},
                            {33, 15, 5}, {7, 10, 4},  {1, 10, 1}};
    const uint16_t scans[] = {kScanUp, kScanDown, kScanLeft, kScanRight, kScanHome,
                              kScanEnd, kScanPgUp, kScanPgDn};
    std::mt19937 random(7);
    for (const Shape& s : shapes) {
        SCOPED_TRACE(testing::Message() << s.count << " items, page " << s.pageSize << ", "
                                        << s.perRow << " a row");
        setUp(s.count, s.pageSize, s.perRow);
        for (int i = 0; i < 300; ++i) {
            const int16_t before = list.cursor;
            const uint16_t scan = scans[random() % std::size(scans)];
            key(scan);
            stepListView(list);
            ASSERT_GE(list.cursor, 0);
            ASSERT_LT(list.cursor, s.count);
            ASSERT_LE(list.top, list.cursor) << "from " << before << " by scan " << scan;
            ASSERT_LT(list.cursor, list.end);
            ASSERT_LE(list.end - list.top, s.pageSize);
            ASSERT_EQ(list.end, std::min<int>(list.top + s.pageSize, s.count));
            ASSERT_EQ(list.top % s.perRow, 0);
        }
    }
}

TEST_F(ListViewTest, AnAltHotkeyGivesEscAndItsCommand) {
    setUp(20, 10, 1, 3);
    console.scriptKey('p', 25, true);
    EXPECT_EQ(stepListView(list), 1360);
    EXPECT_EQ(list.key, kKeyEsc);
    EXPECT_EQ(list.hotkeyCommand, 1360);
    EXPECT_EQ(list.cursor, 3);
    key(kScanDown);
    EXPECT_EQ(stepListView(list), 0);
    EXPECT_EQ(list.hotkeyCommand, 0);
    console.scriptKey('x', 45, true);  // Alt with another letter: a plain key
    EXPECT_EQ(stepListView(list), 0);
    EXPECT_EQ(list.key, 'x');
}

TEST_F(ListViewTest, ATakeNoKeyStepOnlyBringsThePageToTheCursor) {
    setUp(40, 10, 1);
    list.cursor = 25;  // set by the caller
    list.flags |= kListNoKey;
    EXPECT_EQ(stepListView(list), 0);
    EXPECT_EQ(list.key, 0);
    EXPECT_EQ(list.cursor, 25);
    EXPECT_EQ(list.top, 16);
    EXPECT_EQ(console.pendingEvents(), 0u);
}

// --- idle mode on the injected clock ---

class IdleListView : public ListViewTest {
protected:
    void SetUp() override {
        ListViewTest::SetUp();
        setUp(10, 10, 1);
        list.flags |= kListIdle;
        resetIdleTimer(list.idleTimer);
        const auto wait = [this](int ms) {
            EXPECT_LE(ms, 150);
            clockSystem.clock += static_cast<uint64_t>(ms);
            if (keyAt != 0 && clockSystem.clock >= keyAt) {
                key(kScanDown);
                keyAt = 0;
            }
        };
        console.onWait(wait);
        clockSystem.onSleep = wait;
    }
    size_t consoleReads() const {
        const auto& calls = console.calls();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), "readInput"));
    }
    uint64_t keyAt = 0;  // the clock at which a key comes, 0 never
};

TEST_F(IdleListView, TenSecondsWithoutAKeyGiveTheIdleKeyAndTheWaitBlocks) {
    clockSystem.clock = 5000;
    console.clearLogs();
    EXPECT_EQ(stepListView(list), 0);
    EXPECT_EQ(list.key, kKeyIdleTimeout);
    EXPECT_GT(clockSystem.clock, 5000u + 10000u);
    EXPECT_LE(clockSystem.clock, 5000u + 10000u + 300u);
    // Rounds of at most 150 ms: some dozens of reads, no spinning.
    EXPECT_GE(consoleReads(), 60u);
    EXPECT_LE(consoleReads(), 200u);
    EXPECT_EQ(list.cursor, 0);
}

TEST_F(IdleListView, AKeyEndsTheWaitAtOnce) {
    keyAt = 3000;
    EXPECT_EQ(stepListView(list), 0);
    EXPECT_EQ(list.key, kKeyDown);
    EXPECT_EQ(list.cursor, 1);
    EXPECT_GE(clockSystem.clock, 3000u);
    EXPECT_LE(clockSystem.clock, 3000u + 150u);
}

TEST_F(IdleListView, KeysReadAnywhereStartTheIntervalAgain) {
    // A step ended by a key after 6 s: the next interval counts from the
    // next step, not from the first one.
    keyAt = 6000;
    stepListView(list);
    EXPECT_EQ(list.key, kKeyDown);
    clockSystem.clock = 8000;
    stepListView(list);
    EXPECT_EQ(list.key, kKeyIdleTimeout);
    EXPECT_GT(clockSystem.clock, 18000u);
    // The interval has started; a key read elsewhere starts it again.
    resetIdleTimer(list.idleTimer);
    elapsedTime(list.idleTimer.timer);
    clockSystem.clock += 9000;
    console.scriptKey('a');
    EXPECT_EQ(rkeyin(), 'a');
    const uint64_t keyReadAt = clockSystem.clock;
    stepListView(list);
    EXPECT_EQ(list.key, kKeyIdleTimeout);
    EXPECT_GT(clockSystem.clock, keyReadAt + 10000u);
}

// --- what a run draws ---

TEST_F(ListViewTest, TheFirstRunDrawsTheWholeListAndTheCursorLine) {
    list.itemCount = 30;
    key(kScanDown);
    runListView(list);
    EXPECT_EQ(codes.front(), kListClear);
    EXPECT_EQ(codes[1], kListFrame);
    const std::vector<int16_t> firstItems(codes.begin() + 2, codes.begin() + 12);
    EXPECT_EQ(firstItems, (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(codes[12], kListCursorLine);
    EXPECT_EQ(codes.back(), 0);  // the old cursor line made plain again
    EXPECT_EQ(list.cursor, 1);
    EXPECT_EQ(list.shownCursor, 0);
    EXPECT_TRUE(list.flags & kListDrawn);
    codes.clear();
    key(kScanUp);
    runListView(list);
    EXPECT_EQ(codes, (std::vector<int16_t>{kListCursorLine, 1}));
    EXPECT_EQ(console.rowText(kWinY).substr(kWinX + 2, 4), "List");
}

TEST_F(ListViewTest, ASmallScrollDrawsOnlyTheUncoveredItems) {
    struct Case {
        const char* name;
        int16_t startCursor;  // the first run's
        int16_t cursor;       // before the key
        uint16_t scan;
        int16_t code;
        std::vector<int16_t> items;  // drawn plain, the old cursor's last
        int firstShown;
    };
    const Case cases[] = {
        {"down", 0, 9, kScanDown, kListScrolledBottom, {10, 9}, 1},
        {"page down", 0, 9, kScanPgDn, kListScrolledBottom,
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 9}, 9},
        {"up", 10, 1, kScanUp, kListScrolledTop, {0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list = freshList(30, c.startCursor, kListNoKey);  // the first run takes no key
        runListView(list);
        list.flags &= static_cast<uint16_t>(~kListNoKey);
        list.cursor = c.cursor;
        codes.clear();
        key(c.scan);
        runListView(list);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes[0], kListCursorLine);
        EXPECT_TRUE(drew(c.code));
        EXPECT_FALSE(drew(kListClear));
        EXPECT_FALSE(drew(kListFrame));
        EXPECT_EQ(itemsDrawn(), c.items);
        std::vector<std::string> expected;
        for (int i = 0; i < 10; ++i) expected.push_back(itemRow({c.firstShown + i}));
        EXPECT_EQ(shownRows(10), expected);
    }
}

TEST_F(ListViewTest, FullRedrawsAfterLargeJumpsOrWithFlag2) {
    struct Case {
        const char* name;
        uint16_t flags;
        uint16_t scan;
        uint16_t scrollResult;
        bool clears;
        std::vector<int16_t> items;  // drawn plain, the old cursor's last when it is on the page
        int firstShown;
    };
    const Case cases[] = {
        {"jump larger than the window", 0, kScanEnd, 1, true,
         {20, 21, 22, 23, 24, 25, 26, 27, 28, 29}, 20},
        {"flag 0x2", kListRedrawOnScroll, kScanDown, 1, true,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9}, 1},
        {"scroll answered 0", 0, kScanDown, 0, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list = freshList(30, 9, static_cast<uint16_t>(c.flags | kListNoKey));
        runListView(list);
        list.flags &= static_cast<uint16_t>(~kListNoKey);
        scrollResult = c.scrollResult;
        codes.clear();
        key(c.scan);
        runListView(list);
        EXPECT_EQ(drew(kListClear), c.clears);
        EXPECT_EQ(drew(kListFrame), c.clears);
        EXPECT_EQ(itemsDrawn(), c.items);
        std::vector<std::string> expected;
        for (int i = 0; i < 10; ++i) expected.push_back(itemRow({c.firstShown + i}));
        EXPECT_EQ(shownRows(10), expected);
    }
}

TEST_F(ListViewTest, RowsOfSeveralItemsScrollByRows) {
    list.itemCount = 60;
    list.pageSize = 40;  // 10 rows of 4
    list.itemsPerRow = 4;
    list.cursor = 39;
    list.flags = kListNoKey;
    runListView(list);
    list.flags = kListDrawn;
    codes.clear();
    key(kScanDown);
    runListView(list);
    EXPECT_EQ(list.top, 4);
    EXPECT_TRUE(drew(kListScrolledBottom));
    EXPECT_EQ(itemsDrawn(), (std::vector<int16_t>{40, 41, 42, 43, 39}));
    const std::vector<std::string> rows = shownRows(10);
    EXPECT_EQ(rows[0], itemRow({4, 5, 6, 7}));
    EXPECT_EQ(rows[9], itemRow({40, 41, 42, 43}));
}

TEST_F(ListViewTest, ACursorMovedByTheCallerIsBroughtOnThePageBeforeItIsDrawn) {
    list.itemCount = 30;
    list.flags = kListNoKey;
    runListView(list);
    list.flags = kListDrawn;
    list.cursor = 35;  // behind the last item
    codes.clear();
    key(kScanUp);
    runListView(list);
    // The cursor line is drawn for the last item, on the page.
    const auto cursorLine = std::find(codes.begin(), codes.end(), kListCursorLine);
    ASSERT_NE(cursorLine, codes.end());
    EXPECT_EQ(list.shownCursor, 29);
    EXPECT_EQ(list.cursor, 28);
    EXPECT_EQ(list.top, 20);
    EXPECT_EQ(shownRows(10)[9], itemRow({29}));
}

TEST_F(ListViewTest, RedrawDrawsTheVisibleItemsAndCanSetTheListUpAgain) {
    list.itemCount = 30;
    list.cursor = 25;
    list.flags = kListNoKey;
    runListView(list);
    codes.clear();
    redrawListView(0, list);
    EXPECT_EQ(codes, (std::vector<int16_t>{16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
    codes.clear();
    list.cursor = 3;
    redrawListView(1, list);
    EXPECT_EQ(list.top, 0);
    EXPECT_EQ(codes, (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(ListViewTest, AnEmptyListDrawsNoItem) {
    list.itemCount = 0;
    key(kScanDown);
    runListView(list);
    EXPECT_EQ(codes, (std::vector<int16_t>{kListClear, kListFrame}));
    EXPECT_EQ(list.cursor, 0);
    EXPECT_EQ(list.top, 0);
    EXPECT_EQ(list.end, 0);
}

}  // namespace
