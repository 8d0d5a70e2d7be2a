// The window library on the screen: creation and z levels, covering and
// uncovering, the writes and their attributes, scrolling, moving, colours,
// frames, the cursor and the end of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/memory_console.h"
#include "testsupport.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace {

using plat::Cell;

// Drives the window library against an in-memory console and checks what reaches that console.
// GoogleTest builds a new fixture object, and so a new 80 by 25 console, for each test, while the
// library keeps its window tables globally; SetUp and TearDown therefore have to reset them. Tests
// make windows with open, act on them by number, then read back two things: the cells as they
// stand, and the log of calls and rectangle writes, which shows how the output was split up.
class Windows : public ::testing::Test {
protected:
    // The console must be installed before restart, because starting the library creates the
    // screen and paints window 0 on it. The platform id is set here because a test may change it
    // and TearDown does not put it back.
    void SetUp() override {
        plat::setConsole(&console);
        testing_support::catchProcessEnd(true);
        g_osPlatformId = 2;
        restart();
    }
    // The tables are reset while the console is still installed. The pointer is cleared last,
    // since the console is a member and dies with the fixture.
    void TearDown() override {
        win_resetTables();
        testing_support::catchProcessEnd(false);
        plat::setConsole(nullptr);
    }
    // Starts the library afresh, with window 0 on the screen, and empties the
    // console's logs.
    void restart() {
        // After the reset the library counts as not started; asking for the screen information
        // starts it again, and the returned values are dropped. Clearing the logs comes last so
        // that the creation of the screen and the first paint of window 0 do not enter a test's
        // counts.
        win_resetTables();
        ScreenInfo info{};
        win_getScreenInfo(&info);
        console.clearLogs();
    }
    // Creates a window and shows it; its number, or -1.
    int16_t open(uint16_t request, uint16_t colour, int16_t x, int16_t y, int16_t width,
                 int16_t height, uint16_t frame = 0, uint16_t frameColour = 7) {
        // The handle word goes both ways: setwindow reads the level request from it and, on
        // success, leaves the window number in it.
        uint16_t handle = request;
        // setwindow takes the colours and the frame before the position, an order unlike that of
        // this helper's own parameters.
        if (setwindow(&handle, colour, frame, frameColour, x, y, width, height) != 1) return -1;
        // A new window is hidden, so without this call later writes would stay in its own cells
        // and never show on the console.
        win_show(static_cast<int16_t>(handle));
        return static_cast<int16_t>(handle);
    }
    // Writes rows of text into a window from its row 0, column 0.
    void fill(int16_t window, const std::vector<std::string>& rows, uint16_t attribute) {
        for (size_t r = 0; r < rows.size(); ++r)
            win_writeText(window, 0, static_cast<int16_t>(r), attribute, rows[r].c_str());
    }
    // Reads the console, not the window's own cells, so covered columns give the cover's
    // characters. Coordinates are screen coordinates. Codes above 0x7F are narrowed to char, which
    // lets them compare equal to literals such as "\xDA".
    std::string text(int x, int y, int count) const {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += static_cast<char>(
                console.cellAt(static_cast<int16_t>(x + i), static_cast<int16_t>(y)).ch);
        return s;
    }
    // Top row first, with x and y on the screen; the comparisons therefore cover the gaps and
    // neighbours inside the rectangle as well.
    std::vector<std::string> rows(int x, int y, int width, int height) const {
        std::vector<std::string> out;
        for (int r = 0; r < height; ++r) out.push_back(text(x, y + r, width));
        return out;
    }
    uint8_t attr(int x, int y) const {
        return console.cellAt(static_cast<int16_t>(x), static_cast<int16_t>(y)).attr;
    }
    // Counts log entries equal to the whole name. The count runs from the last clearLogs, so a
    // test that wants the calls of one step must clear first.
    size_t callCount(const std::string& call) const {
        const auto& calls = console.calls();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }

    // The screen size is part of many expected values: column 79 and row 24 are the last ones, and
    // windows reaching past them are cut.
    plat::MemoryConsole console{80, 25};
};

TEST_F(Windows, ConsoleStartShowsWindowZeroInColour7) {
    // SetUp has already started the library and thrown its log away, so the start is repeated here
    // with the log kept.
    win_resetTables();
    console.clearLogs();
    ScreenInfo info{};
    win_getScreenInfo(&info);
    EXPECT_TRUE(g_windowLibraryStarted);
    EXPECT_EQ(info.columns, 80);
    EXPECT_EQ(info.rows, 25);
    EXPECT_EQ(info.mode, 0);
    EXPECT_EQ(info.reserved, 0);
    // Four bytes for each cell: 80 * 25 * 4 = 8000.
    EXPECT_EQ(info.imageSize, 80 * 25 * 4);

    WindowInfo w{};
    ASSERT_EQ(win_getInfo(0, &w), 1);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    EXPECT_EQ(w.width, 80);
    EXPECT_EQ(w.height, 25);
    EXPECT_EQ(w.colour, 7);
    EXPECT_EQ(w.frameStyle, 0);
    EXPECT_EQ(w.frameColour, 7);
    EXPECT_EQ(w.visible, 1);
    EXPECT_EQ(windowLevel(0), 0);
    // Owner 0 everywhere shows that window 0 is recorded as covering the whole screen, not merely
    // that the cells are blank.
    for (int16_t y = 0; y < 25; ++y)
        for (int16_t x = 0; x < 80; ++x) {
            ASSERT_EQ(console.cellAt(x, y), (Cell{' ', 7})) << x << "," << y;
            ASSERT_EQ(windowOwnerAt(x, y), 0);
        }
    ASSERT_EQ(console.rectWrites().size(), 1u);  // window 0 in one block
    const auto& rect = console.rectWrites()[0];
    EXPECT_EQ((std::vector<int>{rect.x, rect.y, rect.w, rect.h}), (std::vector<int>{0, 0, 80, 25}));
}

TEST_F(Windows, RectangleOfANewWindow) {
    const struct {
        // A set top bit in y counts rows up from the bottom row: 0x8002 gives 24 - 2 = 22, and
        // 0x8000 gives row 24, where a height of 5 is cut to 1. 0x8019 gives 24 - 25 = -1 and is
        // refused. A rectangle that starts on the screen but runs off it is cut instead: 10 by 10
        // at 75,20 becomes 5 by 5.
        int16_t x, y, width, height;
        bool made;
        uint16_t ex, ey, ewidth, eheight;
    } cases[] = {
        {5, 3, 10, 4, true, 5, 3, 10, 4},
        {75, 20, 10, 10, true, 75, 20, 5, 5},         // cut to the screen
        {0, static_cast<int16_t>(0x8002), 3, 1, true, 0, 22, 3, 1},  // from the bottom
        {0, static_cast<int16_t>(0x8000), 3, 5, true, 0, 24, 3, 1},
        {0, static_cast<int16_t>(0x8019), 3, 1, false, 0, 0, 0, 0},  // above the top
        {-1, 0, 5, 5, false, 0, 0, 0, 0},
        {0, -1, 5, 5, false, 0, 0, 0, 0},
        {0, 0, 0, 5, false, 0, 0, 0, 0},
        {0, 0, 5, 0, false, 0, 0, 0, 0},
        {80, 0, 1, 1, false, 0, 0, 0, 0},
        {0, 25, 1, 1, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        // Set anew for each case, because a successful setwindow replaces the request with the
        // window number.
        uint16_t handle = kWinOnTop;
        ASSERT_EQ(setwindow(&handle, 0x1F, 0, 7, c.x, c.y, c.width, c.height), c.made ? 1 : 0);
        if (!c.made) {
            EXPECT_EQ(handle, kWinOnTop);  // the handle word is left alone
            continue;
        }
        WindowInfo info{};
        ASSERT_EQ(win_getInfo(static_cast<int16_t>(handle), &info), 1);
        EXPECT_EQ((std::vector<int>{info.x, info.y, info.width, info.height}),
                  (std::vector<int>{c.ex, c.ey, c.ewidth, c.eheight}));
        EXPECT_EQ(info.visible, 0);  // created hidden
        // Frees the table entry, so the cases do not depend on how many windows came before.
        win_close(static_cast<int16_t>(handle));
    }
}

TEST_F(Windows, LevelRequests) {
    // Applied one after the other; window 0 holds level 0.
    const struct {
        // A small number asks for exactly that level and fails if it is taken. 0x100 takes the
        // lowest free level: 1 and 2 at first, then 3 in the last step. 0x200 goes one above the
        // highest, here 6 because 5 is held. 29 is the highest level that can be asked for; 30 and
        // the remaining values are refused.
        uint16_t request;
        bool made;
        uint16_t level;
    } steps[] = {
        {0, false, 0},       {5, true, 5},       {5, false, 0},    {0x100, true, 1},
        {0x100, true, 2},    {0x200, true, 6},   {29, true, 29},   {30, false, 0},
        {0x300, false, 0},   {0x800, false, 0},  {0x900, false, 0}, {0x1000, false, 0},
        {0x100, true, 3},
    };
    // The windows stay open from step to step, since later expectations count on the levels
    // already taken. Reordering the steps changes the results.
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "request 0x" << std::hex << s.request);
        uint16_t handle = s.request;
        ASSERT_EQ(setwindow(&handle, 7, 0, 7, 1, 1, 3, 3), s.made ? 1 : 0);
        if (s.made) {
            EXPECT_EQ(windowLevel(static_cast<int16_t>(handle)), s.level);
        }
    }
}

TEST_F(Windows, ThirtyFirstWindowFails) {
    // Window 0 already holds one of the kMaxWindows entries, so only kMaxWindows - 1 more can be
    // opened. The numbers come out in rising order, lowest free entry first.
    for (int n = 1; n < kMaxWindows; ++n) ASSERT_EQ(open(kWinLowestFreeLevel, 7, 0, 0, 2, 2), n);
    uint16_t handle = kWinOnTop;
    EXPECT_EQ(setwindow(&handle, 7, 0, 7, 0, 0, 2, 2), 0);
    EXPECT_EQ(handle, kWinOnTop);
    // A closed entry is the next one used.
    win_close(7);
    EXPECT_EQ(open(kWinOnTop, 7, 0, 0, 2, 2), 7);
}

TEST_F(Windows, RenumberingKeepsTheStacking) {
    // Windows 1..29 on levels 1..29, all on the same rectangle.
    for (int n = 1; n < kMaxWindows; ++n) {
        // With one window opened after another on top, number and level agree. This makes it easy
        // to see later which windows were shifted.
        ASSERT_EQ(open(kWinOnTop, 7, 10, 5, 6, 2), n);
        ASSERT_EQ(windowLevel(static_cast<int16_t>(n)), n);
        // Writes the window's number as its text, so the screen itself tells which window is
        // uppermost.
        win_writeText(static_cast<int16_t>(n), 0, 0, 0x100, std::to_string(n).c_str());
    }
    win_close(5);
    win_close(17);
    // Closing leaves gaps at levels 5 and 17 but does not close them up. Level 29 is still held,
    // so the next request for the top has no level above it and forces a renumbering.
    ASSERT_EQ(windowLevel(29), 29);

    const int16_t fresh = open(kWinOnTop, 0x1F, 10, 5, 6, 2);
    // Entry 5 is used again rather than 17, as the lower of the two free ones. Number and level
    // part ways here: window 5 becomes the topmost.
    ASSERT_EQ(fresh, 5);
    // Every window keeps its place under the others; the new one is on top.
    std::vector<int16_t> byLevel;
    // Builds the expected stacking, lowest first: the surviving windows in their old order, with
    // fresh left out because it belongs at the end. The gaps vanish, so window 6 drops to level 5,
    // window 18 to 16 and window 29 to 27, and the new window gets 28.
    for (int16_t n = 0; n < kMaxWindows; ++n)
        if (n != fresh && n != 17) byLevel.push_back(n);
    byLevel.push_back(fresh);
    for (size_t level = 0; level < byLevel.size(); ++level)
        EXPECT_EQ(windowLevel(byLevel[level]), level) << "window " << byLevel[level];
    EXPECT_EQ(windowOwnerAt(10, 5), fresh);

    // Taking the new one away shows the highest of the others again.
    console.clearLogs();
    // Window 29 now has level 27, yet it must still be the highest of those left; its text proves
    // that its cells were repainted.
    win_hide(fresh);
    EXPECT_EQ(windowOwnerAt(10, 5), 29);
    EXPECT_EQ(text(10, 5, 2), "29");
}

TEST_F(Windows, CoveredCellsStayCovered) {
    // Covers columns 10-29 and rows 5-9, so the second window lies wholly inside it.
    const int16_t below = open(kWinOnTop, 0x1F, 10, 5, 20, 5);
    const int16_t above = open(kWinOnTop, 0x2E, 15, 6, 5, 3);  // columns 15-19, rows 6-8
    console.clearLogs();

    win_writeText(below, 0, 2, 0x100, "ABCDEFGHIJKLMNOP");  // row 7, columns 10-25
    const auto& writes = console.rectWrites();
    // The text runs from column 10 to 25 and the cover takes 15 to 19. A to E go out as five cells
    // at column 10, F to J are held back, and K to P go out as six cells at column 20.
    ASSERT_EQ(writes.size(), 2u);  // the two uncovered stretches
    auto rectText = [](const plat::MemoryConsole::RectWrite& r) {
        std::string s;
        for (const Cell& c : r.cells) s += static_cast<char>(c.ch);
        return s;
    };
    EXPECT_EQ((std::vector<int>{writes[0].x, writes[0].y, writes[0].w, writes[0].h}),
              (std::vector<int>{10, 7, 5, 1}));
    EXPECT_EQ(rectText(writes[0]), "ABCDE");
    EXPECT_EQ((std::vector<int>{writes[1].x, writes[1].y, writes[1].w, writes[1].h}),
              (std::vector<int>{20, 7, 6, 1}));
    EXPECT_EQ(rectText(writes[1]), "KLMNOP");
    for (const auto& r : writes)
        for (int16_t x = r.x; x < r.x + r.w; ++x)
            EXPECT_FALSE(x >= 15 && x <= 19 && r.y >= 6 && r.y <= 8) << "cover's cell at " << x;
    // The five blanks in the middle are the cover's own cells, as the attribute 0x2E on the next
    // line confirms.
    EXPECT_EQ(text(10, 7, 16), "ABCDE     KLMNOP");
    EXPECT_EQ(attr(15, 7), 0x2E);

    // Raising the covered window shows the rest, in one block.
    console.clearLogs();
    // F to J reach the console only now, which shows that the earlier write stored them in the
    // window although they were covered.
    EXPECT_EQ(win_toFront(below), 1);
    EXPECT_EQ(console.rectWrites().size(), 1u);
    EXPECT_EQ(text(10, 7, 16), "ABCDEFGHIJKLMNOP");
    EXPECT_GT(windowLevel(below), windowLevel(above));
    EXPECT_EQ(windowOwnerAt(15, 7), below);
    // A window already on top stays as it is.
    console.clearLogs();
    EXPECT_EQ(win_toFront(below), 1);
    EXPECT_TRUE(console.rectWrites().empty());

    // A hidden window is drawn into without reaching the console.
    win_hide(above);
    // With both windows hidden, nothing covers the lower one when it is shown again, so that paint
    // needs a single block.
    win_hide(below);
    console.clearLogs();
    win_writeText(below, 0, 0, 0x100, "hidden");
    EXPECT_TRUE(console.rectWrites().empty());
    EXPECT_EQ(win_show(below), 1);
    // Showing a visible window returns 0 and paints nothing: the count below stays at the one
    // write of the first call.
    EXPECT_EQ(win_show(below), 0);  // already visible
    EXPECT_EQ(console.rectWrites().size(), 1u);
    EXPECT_EQ(text(10, 5, 6), "hidden");
}

TEST_F(Windows, HidingAndClosingRepaintTheWindowsBelow) {
    // Both ways of taking a window off the screen must repaint alike; they differ only in whether
    // the window still exists afterwards.
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "hide");
        restart();
        win_hide(0);  // leaves screen cells that no window covers
        const int16_t low = open(kWinOnTop, 0x1F, 0, 0, 10, 5);
        fill(low, {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc", "dddddddddd", "eeeeeeeeee"}, 0x100);
        // Columns 5-14 and rows 2-6, so it shares columns 5-9 and rows 2-4 with the low window.
        // The rest of its rectangle lies over no window once window 0 is hidden.
        const int16_t high = open(kWinOnTop, 0x4E, 5, 2, 10, 5);
        // Touches neither of the others; any repaint of it would show up as a third write.
        const int16_t aside = open(kWinOnTop, 0x2E, 40, 10, 5, 5);
        console.clearLogs();

        EXPECT_EQ(close ? win_close(high) : win_hide(high), 1);
        const auto& writes = console.rectWrites();
        ASSERT_EQ(writes.size(), 2u);  // blanks, then the one window below
        EXPECT_EQ((std::vector<int>{writes[0].x, writes[0].y, writes[0].w, writes[0].h}),
                  (std::vector<int>{5, 2, 10, 5}));
        for (const Cell& c : writes[0].cells) EXPECT_EQ(c, (Cell{' ', 7}));
        // The lower window is sent as its whole rectangle, not just the uncovered part. It has to
        // follow the blanks, which would otherwise wipe out the shared cells.
        EXPECT_EQ((std::vector<int>{writes[1].x, writes[1].y, writes[1].w, writes[1].h}),
                  (std::vector<int>{0, 0, 10, 5}));
        EXPECT_EQ(rows(5, 2, 10, 5), (std::vector<std::string>{"ccccc     ", "ddddd     ",
                                                              "eeeee     ", "          ",
                                                              "          "}));
        EXPECT_EQ(attr(7, 3), 0x1F);
        EXPECT_EQ(attr(12, 3), 7);
        EXPECT_EQ(attr(7, 6), 7);
        EXPECT_EQ(attr(40, 10), 0x2E);
        // 255 marks a cell that no window owns.
        EXPECT_EQ(windowOwnerAt(12, 3), 255);
        WindowInfo info{};
        EXPECT_EQ(win_getInfo(high, &info), close ? 0 : 1);
        // Refused in both passes: after a hide the window is already hidden, after a close it no
        // longer exists.
        EXPECT_EQ(win_hide(high), 0);

        // A window that owns no cell goes without a write.
        const int16_t under = open(kWinOnTop, 0x30, 41, 11, 2, 2);
        // The small window spans columns 41-42 and rows 11-12, inside the other's 40-44 and 10-14.
        // Once that one is in front, the small window owns no cell.
        win_toFront(aside);
        console.clearLogs();
        EXPECT_EQ(close ? win_close(under) : win_hide(under), 1);
        EXPECT_TRUE(console.rectWrites().empty());
    }
}

TEST_F(Windows, WritingText) {
    const struct {
        // Column and row are relative to the window, and text is clipped at both edges without
        // wrapping. At column -1, "abc" loses its a; at column 8 of 10 it loses its c. When
        // nothing falls inside, the call still returns 1 but sends no block. Two codes are mapped
        // on the way, 0xA4 to 0xB4 and 0xA5 to 0xC3, while 0xA6 passes unchanged.
        int16_t column, row;
        const char* text;
        const char* shown;  // the window's row 0
        size_t writes;
    } cases[] = {
        {-1, 0, "abc", "bc        ", 1},   {-3, 0, "abc", "          ", 0},
        {-4, 0, "abc", "          ", 0},   {2, 0, "abc", "  abc     ", 1},
        {8, 0, "abc", "        ab", 1},    {10, 0, "abc", "          ", 0},
        {0, 3, "abc", "          ", 0},    {0, -1, "abc", "          ", 0},
        {0, 0, "", "          ", 0},       {0, 0, "\xA4\xA5\xA6", "\xB4\xC3\xA6       ", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row << " " << c.text);
        restart();
        const int16_t w = open(kWinOnTop, 0x1F, 20, 10, 10, 3);
        console.clearLogs();
        EXPECT_EQ(win_writeText(w, c.column, c.row, 0x4E, c.text), 1);
        EXPECT_EQ(text(20, 10, 10), c.shown);
        EXPECT_EQ(console.rectWrites().size(), c.writes);
        for (int r = 1; r < 3; ++r) EXPECT_EQ(text(20, 10 + r, 10), "          ");
    }
    // An invalid window counts as written.
    EXPECT_EQ(win_writeText(kMaxWindows, 0, 0, 7, "x"), 1);
    // Number 12 is within the table but not open, whereas the number before it lies outside the
    // table.
    EXPECT_EQ(win_writeText(12, 0, 0, 7, "x"), 1);
}

TEST_F(Windows, AttributeOfAWrite) {
    const struct {
        // Without high bits the low byte is the attribute itself. With them, the window colour
        // 0x1F is the base, and the expected bytes follow by flipping bits: 0x200 flips 0x77 (0x1F
        // to 0x68), 0x400 flips 0x08 (0x17) and 0x800 flips 0x80 (0x9F). 0xF00 flips the lot,
        // giving 0xE0. 0x100 alone leaves the window colour as it is.
        uint16_t attribute;
        uint8_t written;
    } cases[] = {
        {0x4E, 0x4E}, {0x00, 0x00},  {0xFF, 0xFF},  {0x100, 0x1F}, {0x300, 0x68},
        {0x200, 0x68}, {0x500, 0x17}, {0x900, 0x9F}, {0xF00, 0xE0},
    };
    const int16_t w = open(kWinOnTop, 0x1F, 0, 0, 10, 1);
    for (const auto& c : cases) {
        win_writeText(w, 0, 0, c.attribute, "a");
        EXPECT_EQ(attr(0, 0), c.written) << std::hex << c.attribute;
        // The counted write must resolve the attribute word just as the plain one does, so it gets
        // the same words one column further on.
        win_writeCountedText(w, 1, 0, c.attribute, "b", 1);
        EXPECT_EQ(attr(1, 0), c.written) << std::hex << c.attribute;
    }
    // Characters only: the cells keep their attributes.
    win_writeText(w, 0, 0, 0x4E, "xyz");
    // The inverse bit has no effect here: with characters only, the attributes already in the
    // cells win over whatever else the word asks for.
    win_writeText(w, 1, 0, kAttrCharsOnly | kAttrInverse, "ab");
    EXPECT_EQ(text(0, 0, 3), "xab");
    EXPECT_EQ((std::vector<int>{attr(0, 0), attr(1, 0), attr(2, 0)}),
              (std::vector<int>{0x4E, 0x4E, 0x4E}));
}

TEST_F(Windows, WritingCountedText) {
    const struct {
        // The count alone sets the length, and clipping eats into it. At column -2 with count 4, a
        // and b are lost and c and d land in columns 0 and 1; with count 2 nothing is left. Zero
        // and negative counts write nothing and still return 1.
        int16_t column;
        const char* text;
        int16_t count;
        // A std::string rather than a plain pointer, because the first case expects a zero byte in
        // the middle and is built with its length of 5.
        std::string shown;
    } cases[] = {
        {0, "a\0b", 3, std::string("a\0b  ", 5)},  // a zero byte is a character
        {1, "abcdef", 3, " abc "},
        {-2, "abcd", 4, "cd   "},
        {-2, "abcd", 2, "     "},
        {3, "abcd", 4, "   ab"},
        {0, "abc", 0, "     "},
        {0, "abc", -1, "     "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << " " << c.count);
        restart();
        const int16_t w = open(kWinOnTop, 0x1F, 0, 0, 5, 1);
        EXPECT_EQ(win_writeCountedText(w, c.column, 0, 0x100, c.text, c.count), 1);
        EXPECT_EQ(text(0, 0, 5), c.shown);
    }
}

TEST_F(Windows, WritingCellLines) {
    const struct {
        int16_t column;
        // Pairs of character and attribute, ended by a zero in either place. A zero character
        // stops before its cell is written. A zero attribute is still written with its character
        // and stops afterwards, so in the second case b appears with attribute 0 and c never does.
        // Columns left of the window use up whole pairs. The codes 164 and 165 are mapped as in a
        // text write.
        std::vector<uint8_t> line;
        const char* shown;
        std::vector<int> attrs;
    } cases[] = {
        {0, {'a', 0x1F, 'b', 0x2E, 0, 0}, "ab   ", {0x1F, 0x2E, 7}},
        {0, {'a', 0x1F, 'b', 0, 'c', 0x1F, 0, 0}, "ab   ", {0x1F, 0x00, 7}},
        {0, {'a', 0x1F, 0, 0x2E, 'c', 0x1F, 0, 0}, "a    ", {0x1F, 7, 7}},
        {-1, {'a', 0x1F, 'b', 0x2E, 0, 0}, "b    ", {0x2E, 7, 7}},
        {-2, {'a', 0x1F, 'b', 0x2E, 0, 0}, "     ", {7, 7, 7}},
        {3, {'a', 0x1F, 'b', 0x2E, 'c', 0x2E, 0, 0}, "   ab", {7, 7, 7}},
        {0, {164, 0x1F, 165, 0x1F, 0, 0}, "\xB4\xC3   ", {0x1F, 0x1F, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << " " << c.shown);
        restart();
        const int16_t w = open(kWinOnTop, 7, 0, 0, 5, 1);
        // No length is passed, so the zeros in the line are what ends the reading.
        EXPECT_EQ(win_writeCells(w, c.column, 0, c.line.data()), 1);
        EXPECT_EQ(text(0, 0, 5), c.shown);
        EXPECT_EQ((std::vector<int>{attr(0, 0), attr(1, 0), attr(2, 0)}), c.attrs);
    }
}

TEST_F(Windows, FillingACellLine) {
    const int16_t w = open(kWinOnTop, 0x1F, 0, 0, 5, 1);
    uint8_t line[8] = {'x', 1, 'x', 1, 'x', 1, 'x', 1};
    // Fills the caller's memory, not the screen. Column 1 starts at byte 2, since a cell takes two
    // bytes, and the result is the number of cells filled. The window serves for its colour: 0x300
    // turns 0x1F into 0x68.
    EXPECT_EQ(win_fillCells(w, line, 1, 0x300, "ab"), 2);
    EXPECT_EQ(std::vector<uint8_t>(line, line + 8),
              (std::vector<uint8_t>{'x', 1, 'a', 0x68, 'b', 0x68, 'x', 1}));
    // Neither the characters-only option nor the character mapping.
    EXPECT_EQ(win_fillCells(w, line, 0, kAttrCharsOnly | 0x4E, "\xA4"), 1);
    EXPECT_EQ(line[0], 0xA4);
    // The high bit in the word selects the window colour 0x1F, so the low byte 0x4E is passed
    // over.
    EXPECT_EQ(line[1], 0x1F);
    EXPECT_EQ(win_fillCells(12, line, 0, 7, "ab"), 0);
}

TEST_F(Windows, WritingATextBlock) {
    const struct {
        // A carriage return goes to column 0 of the next row, not to the starting column. Cells
        // after the text are blanked to the end of the window, except the very last one, which
        // keeps its x unless the text itself reaches it, as the f of "abcdefgh" does. In the last
        // case b would belong two rows below the window and is dropped, while row 3 is still
        // blanked.
        int16_t column, row;
        const char* text;
        std::vector<std::string> shown;
    } cases[] = {
        {2, 1, "ab\rcd", {"xxxxxx", "xxab  ", "cd    ", "     x"}},
        {4, 0, "abcd", {"xxxxab", "cd    ", "      ", "     x"}},    // wraps at the edge
        {-2, 0, "abcd", {"cd    ", "      ", "      ", "     x"}},   // a negative column consumes
        {0, -1, "ab\rcd", {"cd    ", "      ", "      ", "     x"}},  // and a negative row
        {0, 3, "abcdefgh", {"xxxxxx", "xxxxxx", "xxxxxx", "abcdef"}},  // stops below the last row
        {0, 2, "a\r\r\rb", {"xxxxxx", "xxxxxx", "a     ", "     x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        restart();
        const int16_t w = open(kWinOnTop, 0x1F, 0, 0, 6, 4);
        // The x marks tell cells that were left alone from cells that were blanked.
        fill(w, {"xxxxxx", "xxxxxx", "xxxxxx", "xxxxxx"}, 0x4E);
        console.clearLogs();
        EXPECT_EQ(win_writeTextBlock(w, c.column, c.row, kAttrWindow | kAttrInverse, c.text), 1);
        EXPECT_EQ(rows(0, 0, 6, 4), c.shown);
        EXPECT_EQ(console.rectWrites().size(), 1u);  // one paint
    }
    // Attributes of the first case: text in the given one, blanks in the
    // window colour, the last cell as it was.
    restart();
    const int16_t w = open(kWinOnTop, 0x1F, 0, 0, 6, 4);
    fill(w, {"xxxxxx", "xxxxxx", "xxxxxx", "xxxxxx"}, 0x4E);
    // 0x300 resolves to 0x68 from the window colour 0x1F, so text and blanks can be told apart by
    // attribute.
    win_writeTextBlock(w, 2, 1, 0x300, "ab\rcd");
    EXPECT_EQ((std::vector<int>{attr(1, 1), attr(2, 1), attr(3, 1), attr(4, 1), attr(0, 2),
                                attr(2, 2), attr(4, 3), attr(5, 3)}),
              (std::vector<int>{0x4E, 0x68, 0x68, 0x1F, 0x68, 0x1F, 0x1F, 0x4E}));
}

TEST_F(Windows, ScrollingAnArea) {
    const std::vector<std::string> start = {"00000", "11111", "22222", "33333", "44444"};
    const struct {
        const char* name;
        // A negative n moves the rows up and a positive one down, within the rectangle only. In
        // the first case columns 1-3 of rows 2 and 3 move up one and row 3 is blanked, while
        // columns 0 and 4 stay. An n beyond the height, such as -7 for three rows, blanks the
        // whole area. The rectangle is cut to the window: 10 by 10 at 3,3 leaves 2 by 2. A start
        // outside the window changes nothing.
        int16_t column, row, width, height, n;
        std::vector<std::string> shown;
    } cases[] = {
        {"up", 1, 1, 3, 3, -1, {"00000", "12221", "23332", "3   3", "44444"}},
        {"down", 1, 1, 3, 3, 1, {"00000", "1   1", "21112", "32223", "44444"}},
        {"down 2", 0, 0, 5, 5, 2, {"     ", "     ", "00000", "11111", "22222"}},
        {"n cut", 1, 1, 3, 3, -7, {"00000", "1   1", "2   2", "3   3", "44444"}},
        {"rectangle cut", 3, 3, 10, 10, -1, {"00000", "11111", "22222", "33344", "444  "}},
        {"n 0", 0, 0, 5, 5, 0, start},
        {"zero width", 0, 0, 0, 5, 1, start},
        {"zero height", 0, 0, 5, 0, 1, start},
        {"outside", 5, 0, 2, 2, 1, start},
        {"negative row", 0, -1, 2, 2, 1, start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        const int16_t w = open(kWinOnTop, 0x1F, 0, 0, 5, 5);
        fill(w, start, 0x4E);
        console.clearLogs();
        EXPECT_EQ(win_scrollArea(w, c.column, c.row, c.width, c.height, c.n), 1);
        EXPECT_EQ(rows(0, 0, 5, 5), c.shown);
        // An upper bound, because the cases that change nothing may go without a paint.
        EXPECT_LE(console.rectWrites().size(), 1u);
    }
    restart();
    const int16_t w = open(kWinOnTop, 0x1F, 0, 0, 5, 5);
    fill(w, start, 0x4E);
    win_scrollArea(w, 0, 0, 5, 5, -1);
    // Row 3 now holds what was row 4; a moved row brings its attributes along.
    EXPECT_EQ(attr(0, 3), 0x4E);
    EXPECT_EQ(attr(0, 4), 0x1F);  // freed rows take the window colour
}

TEST_F(Windows, MovingAndResizing) {
    // The frame takes the outer cells of the 10 by 6 window, leaving an interior of 8 by 4. That
    // is why the text below starts at column 1, row 1.
    const int16_t framed = open(kWinOnTop, 0x1F, 10, 5, 10, 6, 1, 0x1E);
    const char* interior[] = {"abcdefgh", "ijklmnop", "qrstuvwx", "yz012345"};
    for (int16_t r = 0; r < 4; ++r)
        win_writeText(framed, 1, static_cast<int16_t>(r + 1), 0x100, interior[r]);
    console.clearLogs();
    // The interior shrinks to 4 by 2. The top left part of the text is kept, and the frame is
    // drawn anew at the new edges instead of being cut off with the rest.
    ASSERT_EQ(win_moveResize(framed, 12, 6, 6, 4), 1);
    EXPECT_EQ(rows(12, 6, 6, 4), (std::vector<std::string>{"\xDA\xC4\xC4\xC4\xC4\xBF",
                                                           "\xB3" "abcd\xB3",
                                                           "\xB3ijkl\xB3",
                                                           "\xC0\xC4\xC4\xC4\xC4\xD9"}));
    EXPECT_EQ(attr(12, 6), 0x1E);
    EXPECT_EQ(attr(13, 7), 0x1F);
    // The old place shows window 0 again.
    EXPECT_EQ(text(10, 5, 10), "          ");
    EXPECT_EQ(attr(10, 5), 7);
    EXPECT_EQ(windowOwnerAt(10, 5), 0);
    EXPECT_EQ(windowOwnerAt(12, 6), framed);
    WindowInfo info{};
    win_getInfo(framed, &info);
    EXPECT_EQ((std::vector<int>{info.x, info.y, info.width, info.height}),
              (std::vector<int>{12, 6, 6, 4}));

    // Larger again: the interior that was kept, the rest blank.
    ASSERT_EQ(win_moveResize(framed, 12, 6, 8, 5), 1);
    // The e and f that stood here before the shrinking do not come back: cells outside the smaller
    // size are lost, and the new columns are blank.
    EXPECT_EQ(rows(12, 6, 8, 5)[1], "\xB3" "abcd  \xB3");
    EXPECT_EQ(rows(12, 6, 8, 5)[3], "\xB3      \xB3");

    const int16_t plain = open(kWinOnTop, 0x2E, 40, 5, 4, 3);
    fill(plain, {"abcd", "efgh", "ijkl"}, 0x100);
    ASSERT_EQ(win_moveResize(plain, 40, 5, 3, 2), 1);
    // The freed column and row are read along with the window and show window 0's blanks.
    EXPECT_EQ(rows(40, 5, 4, 3), (std::vector<std::string>{"abc ", "efg ", "    "}));

    const struct {
        int16_t x, y, width, height;
        int16_t result;
        // The size is looked at only after a success. The first case is cut at both edges: 80 - 78
        // = 2 columns and 25 - 20 = 5 rows.
        uint16_t ewidth, eheight;
    } cases[] = {
        {78, 20, 10, 10, 1, 2, 5}, {80, 0, 2, 2, 0, 0, 0}, {0, 25, 2, 2, 0, 0, 0},
        {-1, 0, 2, 2, 0, 0, 0},    {0, 0, 0, 2, 0, 0, 0},  {0, 0, 2, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        EXPECT_EQ(win_moveResize(plain, c.x, c.y, c.width, c.height), c.result);
        if (c.result == 0) continue;
        win_getInfo(plain, &info);
        EXPECT_EQ(info.width, c.ewidth);
        EXPECT_EQ(info.height, c.eheight);
    }
}

TEST_F(Windows, RecolouringTakesOnlyCellsOfTheOldColours) {
    const int16_t framed = open(kWinOnTop, 0x17, 0, 0, 6, 4, 2, 0x1E);
    win_writeText(framed, 1, 1, 0x4F, "ab");
    // The attribute equals the old frame colour but the cell is not on the frame, so a recolouring
    // that went by attribute alone would change it by mistake.
    win_writeText(framed, 1, 2, 0x1E, "c");  // inside, in the frame colour
    win_writeText(framed, 0, 2, 0x4F, "Z");  // on the frame, in another colour
    // Takes the new window colour first, then the new frame colour.
    EXPECT_EQ(win_setColors(framed, 0x30, 0x3F), 1);
    const struct {
        int x, y;
        uint8_t expected;
    } cells[] = {
        {0, 0, 0x3F}, {5, 0, 0x3F}, {0, 1, 0x3F}, {5, 2, 0x3F}, {2, 3, 0x3F},  // frame
        {3, 1, 0x30}, {4, 2, 0x30},                                            // interior
        {1, 1, 0x4F}, {2, 1, 0x4F}, {1, 2, 0x1E}, {0, 2, 0x4F},                // others
    };
    for (const auto& c : cells) EXPECT_EQ(attr(c.x, c.y), c.expected) << c.x << "," << c.y;
    WindowInfo info{};
    win_getInfo(framed, &info);
    EXPECT_EQ(info.colour, 0x30);
    EXPECT_EQ(info.frameColour, 0x3F);

    // Without a frame the edge cells count as interior, so they take the window colour 0x21, and
    // 0x22 appears nowhere.
    const int16_t plain = open(kWinOnTop, 0x17, 10, 0, 4, 1);
    win_writeText(plain, 0, 0, 0x4F, "a");
    win_setColors(plain, 0x21, 0x22);
    EXPECT_EQ((std::vector<int>{attr(10, 0), attr(11, 0), attr(13, 0)}),
              (std::vector<int>{0x4F, 0x21, 0x21}));
    // A new window colour is the colour of later writes.
    win_writeText(plain, 1, 0, kAttrWindow, "b");
    EXPECT_EQ(attr(11, 0), 0x21);
}

TEST_F(Windows, FrameStyles) {
    const struct {
        uint16_t style;
        // The bytes are the box-drawing characters of code page 437: single lines for style 1,
        // double lines for style 2.
        std::vector<std::string> shown;
    } cases[] = {
        {0, {"    ", "    ", "    "}},
        {1, {"\xDA\xC4\xC4\xBF", "\xB3  \xB3", "\xC0\xC4\xC4\xD9"}},
        {2, {"\xC9\xCD\xCD\xBB", "\xBA  \xBA", "\xC8\xCD\xCD\xBC"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        restart();
        const int16_t w = open(kWinOnTop, 0x17, 2, 2, 4, 3, c.style, 0x1E);
        EXPECT_EQ(rows(2, 2, 4, 3), c.shown);
        // Corner 2,2 is a frame cell only when there is a frame; the next check, at 3,3, is inside
        // the window for each of the styles.
        EXPECT_EQ(attr(2, 2), c.style == 0 ? 0x17 : 0x1E);
        EXPECT_EQ(attr(3, 3), 0x17);
        WindowInfo info{};
        win_getInfo(w, &info);
        EXPECT_EQ(info.frameStyle, c.style);
    }
}

TEST_F(Windows, ResettingToTheFrameModel) {
    const struct {
        const char* name;
        // A plain function pointer, to which the lambdas convert because they capture nothing; the
        // window number comes in as the argument.
        int (*reset)(int16_t window);
        std::vector<std::string> shown;
        // Screen rows, not window rows. The window starts at screen row 5, so a reset from window
        // row 1 paints from row 6, and the three rows left go out as one block.
        int16_t paintedRow, paintedRows;
    } cases[] = {
        {"refresh", [](int16_t w) -> int { return win_refresh(w); },
         {"\xDA\xC4\xC4\xC4\xBF", "\xB3   \xB3", "\xB3   \xB3", "\xC0\xC4\xC4\xC4\xD9"}, 5, 4},
        {"from 2,1", [](int16_t w) -> int { return win_repaintFrom(w, 2, 1); },
         {"\xDA\xC4\xC4\xC4\xBF", "\xB3x  \xB3", "\xB3   \xB3", "\xC0\xC4\xC4\xC4\xD9"}, 6, 3},
        {"from -1,-1", [](int16_t w) -> int { return win_repaintFrom(w, -1, -1); },
         {"\xDA\xC4\xC4\xC4\xBF", "\xB3   \xB3", "\xB3   \xB3", "\xC0\xC4\xC4\xC4\xD9"}, 5, 4},
        {"row 2", [](int16_t w) -> int { return win_repaintRow(w, 2); },
         {"\xDA\xC4\xC4\xC4\xBF", "\xB3xxx\xB3", "\xB3   \xB3", "\xC0\xC4\xC4\xC4\xD9"}, 7, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        const int16_t w = open(kWinOnTop, 0x17, 10, 5, 5, 4, 1, 0x1E);
        // Two interior rows are filled so that the extent of a reset shows. Starting from column
        // 2, row 1, one x survives to the left and the row below is cleared entirely. Resetting
        // row 2 alone keeps the row above it.
        win_writeText(w, 1, 1, 0x4E, "xxx");
        win_writeText(w, 1, 2, 0x4E, "xxx");
        console.clearLogs();
        EXPECT_EQ(c.reset(w), 1);
        EXPECT_EQ(rows(10, 5, 5, 4), c.shown);
        ASSERT_EQ(console.rectWrites().size(), 1u);
        EXPECT_EQ(console.rectWrites()[0].y, c.paintedRow);
        EXPECT_EQ(console.rectWrites()[0].h, c.paintedRows);
    }
}

TEST_F(Windows, CursorIsPlacedInsideTheWindow) {
    const int16_t w = open(kWinOnTop, 0x17, 10, 5, 6, 4);
    const struct {
        // A position outside the window is moved to the nearest cell inside: 9,9 in a 6 by 4
        // window becomes 5,3, which is 15,8 on the screen, and -3,-1 becomes the top left corner.
        int16_t column, row;
        int16_t x, y;
    } cases[] = {{2, 1, 12, 6}, {-3, -1, 10, 5}, {9, 9, 15, 8}, {5, 3, 15, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        EXPECT_EQ(win_setCursor(w, c.column, c.row), 1);
        EXPECT_EQ(console.cursorX(), c.x);
        EXPECT_EQ(console.cursorY(), c.y);
        int16_t x = -1, y = -1;
        win_getScreenCursor(&x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        int16_t column = -1, row = -1;
        EXPECT_EQ(win_getCursor(w, &column, &row), 1);
        // Reading back gives the position after the clamping, relative to the window at 10,5, not
        // the one that was asked for.
        EXPECT_EQ(column, c.x - 10);
        EXPECT_EQ(row, c.y - 5);
    }
    // Outside the window the position is not given.
    const int16_t other = open(kWinOnTop, 0x17, 40, 5, 6, 4);
    int16_t column = 77, row = 77;
    // The cursor still stands at 15,8 from the last case, outside this window. The call returns 0
    // and leaves both outputs at 77.
    EXPECT_EQ(win_getCursor(other, &column, &row), 0);
    EXPECT_EQ(column, 77);
    EXPECT_EQ(row, 77);
    // A hidden window takes no cursor.
    win_hide(other);
    EXPECT_EQ(win_setCursor(other, 0, 0), 0);
    // The refused call must not move the cursor, so it is still in the first window's last column.
    EXPECT_EQ(console.cursorX(), 15);

    win_setScreenCursor(70, 20);
    EXPECT_EQ(console.cursorX(), 70);
    EXPECT_EQ(console.cursorY(), 20);
    // Moving the cursor by screen coordinates counts too: 70,20 lies outside this window, so it no
    // longer reports a position.
    EXPECT_EQ(win_getCursor(w, &column, &row), 0);
}

TEST_F(Windows, CursorStateChangesOnlyWhenNeeded) {
    const struct {
        void (*step)();
        // A running total over the steps so far, not a count for the single step. An unchanged
        // total means the console already was in the wanted state and was not called.
        size_t setCalls;
        bool visible;
    } steps[] = {
        {win_cursorOn, 0, true},    // "J" from the start
        {win_cursorOff, 1, false},
        {win_cursorOff, 1, false},
        {win_cursorOn, 2, true},
        {win_cursorOn, 2, true},
        {[] { win_saveCursorState(1); }, 2, true},
        {win_cursorOff, 3, false},
        {[] { win_saveCursorState(2); }, 4, true},   // back to the remembered "J"
        {[] { win_saveCursorState(2); }, 4, true},
        {win_cursorOff, 5, false},
        {[] { win_saveCursorState(1); }, 5, false},
        {win_cursorOn, 6, true},
        {[] { win_saveCursorState(2); }, 7, false},  // back to "N"
    };
    int index = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(index++);
        s.step();
        EXPECT_EQ(callCount("setCursorInfo"), s.setCalls);
        EXPECT_EQ(console.cursorVisible(), s.visible);
        // The size has to stay the same through hiding and showing, because setCursorInfo passes
        // it along with the visibility.
        EXPECT_EQ(console.cursorSize(), 95);
    }
}

TEST_F(Windows, InvalidWindowsDoNothing) {
    // Three ways to be invalid: below the table, just past its end, and a valid number with no
    // window open. win_writeText is left out of the calls below because it returns 1 for such a
    // number.
    for (const int16_t w : {int16_t{-1}, int16_t{kMaxWindows}, int16_t{5}}) {
        SCOPED_TRACE(w);
        WindowInfo info{};
        int16_t column = 0, row = 0;
        uint8_t line[2] = {'a', 7};
        EXPECT_EQ(win_show(w), 0);
        EXPECT_EQ(win_hide(w), 0);
        EXPECT_EQ(win_close(w), 0);
        EXPECT_EQ(win_toFront(w), 0);
        EXPECT_EQ(win_refresh(w), 0);
        EXPECT_EQ(win_repaintFrom(w, 0, 0), 0);
        EXPECT_EQ(win_repaintRow(w, 0), 0);
        EXPECT_EQ(win_writeCountedText(w, 0, 0, 7, "a", 1), 0);
        EXPECT_EQ(win_writeCells(w, 0, 0, line), 0);
        EXPECT_EQ(win_writeTextBlock(w, 0, 0, 7, "a"), 0);
        EXPECT_EQ(win_scrollArea(w, 0, 0, 1, 1, 1), 0);
        EXPECT_EQ(win_moveResize(w, 0, 0, 1, 1), 0);
        EXPECT_EQ(win_setColors(w, 7, 7), 0);
        EXPECT_EQ(win_setCursor(w, 0, 0), 0);
        EXPECT_EQ(win_getCursor(w, &column, &row), 0);
        EXPECT_EQ(win_getInfo(w, &info), 0);
    }
    // Checked once after the loop; the log was last cleared in SetUp, so it covers the calls for
    // the three numbers together.
    EXPECT_TRUE(console.rectWrites().empty());
}

TEST_F(Windows, FailedAllocationLeavesTheEntryFree) {
    // Makes the next allocation fail, once: the later open succeeds without the hook being touched
    // again.
    plat::failAllocationAt(1);
    uint16_t handle = kWinOnTop;
    EXPECT_EQ(setwindow(&handle, 7, 0, 7, 0, 0, 4, 4), 0);
    EXPECT_EQ(handle, kWinOnTop);
    // Number 1 shows that the failed attempt did not use up a table entry.
    EXPECT_EQ(open(kWinOnTop, 7, 0, 0, 4, 4), 1);
    plat::failAllocationAt(1);
    EXPECT_EQ(win_moveResize(1, 0, 0, 6, 6), 0);
    WindowInfo info{};
    win_getInfo(1, &info);
    // The resize has to obtain its new memory before giving up the old, so a failure leaves the
    // window with its former size.
    EXPECT_EQ(info.width, 4);
    plat::failAllocationAt(0);
}

TEST_F(Windows, EveryOperationStartsTheLibrary) {
    win_resetTables();
    console.clearLogs();
    EXPECT_FALSE(g_windowLibraryStarted);
    // No call has been made to start the library, yet the window gets number 1: starting it from
    // within setwindow must first set up window 0 and the screen.
    EXPECT_EQ(open(kWinOnTop, 0x1F, 0, 0, 4, 4), 1);
    EXPECT_TRUE(g_windowLibraryStarted);
    EXPECT_EQ(callCount("createScreen"), 1u);
    EXPECT_EQ(windowOwnerAt(10, 10), 0);
}

TEST_F(Windows, ClearScreenGivesTheScreenBack) {
    open(kWinOnTop, 0x1F, 0, 0, 4, 4);
    console.clearLogs();
    win_clearScreen(7);
    EXPECT_FALSE(console.isScreenOpen());
    // On this platform id the end of the screen writes no cells.
    EXPECT_TRUE(console.rectWrites().empty());
    plat::ScreenBufferInfo info;
    console.getScreenInfo(info);
    EXPECT_EQ(info.attribute, 7);
    const auto& calls = console.calls();
    // The attribute must be set before the screen is closed. If setTextAttribute were missing,
    // find would return the end and the comparison would fail as well.
    EXPECT_LT(std::find(calls.begin(), calls.end(), "setTextAttribute"),
              std::find(calls.begin(), calls.end(), "closeScreen"));

    // Not started: the screen is made without window tables, then given back.
    win_resetTables();
    console.clearLogs();
    win_clearScreen(7);
    EXPECT_EQ(callCount("createScreen"), 1u);
    EXPECT_EQ(callCount("closeScreen"), 1u);
    EXPECT_TRUE(console.rectWrites().empty());
    EXPECT_FALSE(g_windowLibraryStarted);
    EXPECT_FALSE(console.isScreenOpen());
}

// The platform family whose consoles do not write the last screen column in
// a block: runs that end there are sent one cell short and the last cell by
// its character and attribute; the screen's end blanks the first and the
// last row.
TEST_F(Windows, EarlierPlatformWritesTheLastColumnApart) {
    // Set while the library is already running, and it takes effect without a restart.
    g_osPlatformId = 1;
    // Columns 70-79, so column 9 of the window is the last column of the screen.
    const int16_t w = open(kWinOnTop, 0x1F, 70, 0, 10, 3);
    const uint8_t line[] = {'v', 0x2E, 'w', 0x2E, 'x', 0x2E, 0, 0};
    const struct {
        const char* name;
        int (*write)(int16_t window);
        int16_t row;
        // The cells expected in the block, with 0 meaning no block at all. "abcdefg" from column 5
        // is cut to five cells, 75-79: four go in the block and the e goes apart. "abcde" from
        // column 4 ends at 78 and goes whole. Counted text is the exception: it reaches column 79
        // and is still sent as one block of five.
        int16_t blockWidth;
        bool lastApart;
    } cases[] = {
        {"text to the edge",
         [](int16_t v) -> int { return win_writeText(v, 5, 0, 0x4E, "abcdefg"); }, 0, 4, true},
        {"text short of the edge",
         [](int16_t v) -> int { return win_writeText(v, 4, 0, 0x4E, "abcde"); }, 0, 5, false},
        {"one cell", [](int16_t v) -> int { return win_writeText(v, 9, 1, 0x4E, "z"); }, 1, 0,
         true},
        {"counted text",
         [](int16_t v) -> int { return win_writeCountedText(v, 5, 2, 0x4E, "abcde", 5); }, 2, 5,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.clearLogs();
        c.write(w);
        const auto& writes = console.rectWrites();
        if (c.blockWidth > 0) {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0].w, c.blockWidth);
        } else {
            EXPECT_TRUE(writes.empty());
        }
        EXPECT_EQ(callCount("fillCharacter"), c.lastApart ? 1u : 0u);
        EXPECT_EQ(callCount("fillAttribute"), c.lastApart ? 1u : 0u);
        // In the second case nothing is written to column 79; the attribute there is left from the
        // first case, so the order of the cases matters.
        EXPECT_EQ(console.cellAt(79, c.row).attr, 0x4E);
    }
    EXPECT_EQ(console.cellAt(79, 1).ch, 'z');
    // The second case wrote a to e one column further left, over 74-78, while the e of the first
    // case stayed at 79.
    EXPECT_EQ(text(75, 0, 5), "bcdee");

    console.clearLogs();
    win_writeCells(w, 7, 1, line);
    // The line covers columns 77-79: v and w go in the block, and x replaces the z as a single
    // cell.
    EXPECT_EQ(console.rectWrites().size(), 1u);
    EXPECT_EQ(callCount("fillCharacter"), 1u);
    EXPECT_EQ(text(77, 1, 3), "vwx");
    EXPECT_EQ(console.cellAt(79, 1).attr, 0x2E);

    console.clearLogs();
    win_clearScreen(0x1F);
    const auto& writes = console.rectWrites();
    // Unlike the runs above, the two blanked rows are sent at the full width of 80, with the given
    // attribute.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ((std::vector<int>{writes[0].y, writes[0].w, writes[1].y, writes[1].w}),
              (std::vector<int>{0, 80, 24, 80}));
    EXPECT_EQ(console.cellAt(75, 0), (Cell{' ', 0x1F}));
    EXPECT_FALSE(console.isScreenOpen());
}

}  // namespace
