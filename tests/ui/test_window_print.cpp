// Printer-page windows: what they hand to the print channel, seen through a
// stand-in of its calls that keeps the line and column as the channel does
// (printChar leaves the column to the window library).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/print.h"
#include "platform/memory_console.h"
#include "testsupport.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace {

// What reached the stand-in, one mark per call: "/" a new line, "[n]" the
// padding to column n, a text byte as itself, any other print code as
// "<code>".
std::string g_printed;
// Calls that succeed before one fails; -1: none fails.
int g_callsBeforeFailure = -1;

bool callFails() {
    if (g_callsBeforeFailure < 0) return false;
    return g_callsBeforeFailure-- == 0;
}

// As the channel's printChar, it leaves the column to the window library.
int16_t standInChar(uint16_t code) {
    if (callFails()) return 0;
    // A text byte must arrive zero-extended to pass as itself. 0xB3 widened with its sign would be
    // 0xFFB3 and show up as "<65459>".
    if (code > 0xFF)
        g_printed += "<" + std::to_string(code) + ">";
    else
        g_printed += static_cast<char>(code);
    return 1;
}

int16_t standInNewLine() {
    if (callFails()) return 0;
    g_printed += '/';
    // Line and column move here as in the channel, because the window library works out the
    // remaining new lines and the padding from them.
    ++g_printLine;
    g_printColumn = 0;
    return 1;
}

int16_t standInPad(uint16_t column) {
    if (callFails()) return 0;
    g_printed += "[" + std::to_string(column) + "]";
    // Padding only moves forward: a column at or before the current one leaves the position alone,
    // though the mark is still recorded.
    if (g_printColumn < column) g_printColumn = column;
    return 1;
}

// None of the expected strings holds this mark, so a window write that went through this call
// would fail its comparison.
int16_t standInText(uint16_t, const char*, uint16_t) {
    if (callFails()) return 0;
    g_printed += "{text}";
    return 1;
}

class PrinterPage : public ::testing::Test {
protected:
    void SetUp() override {
        plat::setConsole(&console);
        testing_support::catchProcessEnd(true);
        g_osPlatformId = 2;
        win_resetTables();
        ScreenInfo info{};
        win_getScreenInfo(&info);
        // The real calls must be saved before the next line overwrites them; TearDown puts them
        // back for tests outside this fixture.
        saved_ = g_uiHooks.print;
        g_uiHooks.print = {standInChar, standInNewLine, standInPad, standInText};
        g_printJobOpen = 1;
        g_printed.clear();
        g_callsBeforeFailure = -1;
        console.clearLogs();
    }
    void TearDown() override {
        g_uiHooks.print = saved_;
        win_resetTables();
        testing_support::catchProcessEnd(false);
        // The console is a member of the fixture and dies after TearDown, so the platform layer
        // must let go of its address here.
        plat::setConsole(nullptr);
    }
    // A printer-page window at (10, 5), 20 wide and 10 high.
    int16_t page() {
        // The handle goes in as the kind of window wanted and comes back as the new window's
        // handle. A refusal gives -1, which the callers catch with ASSERT_GE.
        uint16_t handle = kWinPrinterPage;
        if (setwindow(&handle, 7, 0, 7, 10, 5, 20, 10) != 1) return -1;
        return static_cast<int16_t>(handle);
    }

    plat::MemoryConsole console{80, 25};

private:
    WindowPrintCalls saved_{};
};

TEST_F(PrinterPage, NeedsAnOpenPrintJob) {
    g_printJobOpen = 0;
    uint16_t handle = kWinPrinterPage;
    EXPECT_EQ(setwindow(&handle, 7, 0, 7, 0, 0, 10, 10), 0);
    EXPECT_EQ(handle, kWinPrinterPage);
    g_printJobOpen = 1;

    const struct {
        uint16_t request;
        int16_t x, y, width, height;
        bool made;
        // The size after cutting to a page of 132 columns and 70 lines: at (120, 60) a 20 by 20
        // window keeps 132 - 120 = 12 columns and 70 - 60 = 10 lines.
        uint16_t ewidth, eheight;
    } cases[] = {
        {0x400, 10, 5, 20, 10, true, 20, 10},
        {0x400, 120, 60, 20, 20, true, 12, 10},  // cut to the page
        {0x400 | 0x200 | 0x1F, 0, 0, 5, 5, true, 5, 5},  // the other bits are not looked at
        {0x400, 132, 0, 5, 5, false, 0, 0},
        {0x400, 0, 70, 5, 5, false, 0, 0},
        {0x400, 0, 0, 0, 5, false, 0, 0},
        {0x400 | 0x800, 0, 0, 5, 5, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.request << std::dec << " " << c.x << ","
                                        << c.y);
        // setwindow replaces the request with a handle on success, so it is set anew for each
        // case.
        handle = c.request;
        ASSERT_EQ(setwindow(&handle, 7, 0, 7, c.x, c.y, c.width, c.height), c.made ? 1 : 0);
        if (!c.made) continue;
        const int16_t w = static_cast<int16_t>(handle);
        WindowInfo info{};
        ASSERT_EQ(win_getInfo(w, &info), 1);
        EXPECT_EQ((std::vector<int>{info.x, info.y, info.width, info.height, info.visible}),
                  (std::vector<int>{c.x, c.y, c.ewidth, c.eheight, 0}));
        EXPECT_EQ(windowLevel(w), 0xFFFF);
        EXPECT_EQ(win_close(w), 1);
    }
}

TEST_F(PrinterPage, ScreenOperationsRefuseIt) {
    const int16_t w = page();
    ASSERT_GE(w, 0);
    int16_t column = 0, row = 0;
    EXPECT_EQ(win_show(w), 0);
    EXPECT_EQ(win_hide(w), 0);
    EXPECT_EQ(win_toFront(w), 0);
    EXPECT_EQ(win_refresh(w), 0);
    EXPECT_EQ(win_repaintFrom(w, 0, 0), 0);
    EXPECT_EQ(win_repaintRow(w, 0), 0);
    EXPECT_EQ(win_scrollArea(w, 0, 0, 5, 5, 1), 0);
    EXPECT_EQ(win_moveResize(w, 0, 0, 5, 5), 0);
    EXPECT_EQ(win_setCursor(w, 0, 0), 0);
    EXPECT_EQ(win_getCursor(w, &column, &row), 0);
    // Writing is the one operation here that succeeds, yet the console must see nothing of it.
    EXPECT_EQ(win_writeText(w, 0, 0, 7, "abc"), 1);
    EXPECT_TRUE(console.rectWrites().empty());
    EXPECT_EQ(windowOwnerAt(10, 5), 0);
}

enum class Write { Text, Counted, Cells, Block };

int write(Write kind, int16_t window, int16_t column, int16_t row, const std::string& text) {
    switch (kind) {
        case Write::Text:
            return win_writeText(window, column, row, 0x1F, text.c_str());
        case Write::Counted:
            return win_writeCountedText(window, column, row, 0x1F, text.data(),
                                        static_cast<int16_t>(text.size()));
        // Each character is followed by its attribute byte, and a pair of zeros ends the line:
        // "ab" becomes 'a', 0x1F, 'b', 0x1F, 0, 0.
        case Write::Cells: {
            std::vector<uint8_t> line;
            for (char c : text) line.insert(line.end(), {static_cast<uint8_t>(c), 0x1F});
            line.insert(line.end(), {0, 0});
            return win_writeCells(window, column, row, line.data());
        }
        case Write::Block:
            return win_writeTextBlock(window, column, row, 0x1F, text.c_str());
    }
    // Neither 1 nor 0, so a kind without a case fails whichever result a test expects.
    return -1;
}

TEST_F(PrinterPage, WritesReachTheirLineAndColumn) {
    // The window lies at (10, 5) and ends at column 29 and line 14.
    const struct {
        const char* name;
        Write kind;
        uint16_t line, column;  // of the print channel before the write
        int16_t x, y;
        std::string text;
        std::string printed;
        uint16_t pageWidth = 132, pageLength = 70;
    } cases[] = {
        {"new lines to the row", Write::Text, 0, 0, 2, 3, "abc", "////////[12]abc"},
        {"on the line", Write::Text, 8, 0, 2, 3, "abc", "[12]abc"},
        {"before the column skipped", Write::Text, 8, 14, 2, 3, "abcdef", "cdef"},
        {"all before the column", Write::Text, 8, 40, 2, 3, "abc", ""},
        {"right edge", Write::Text, 8, 0, 15, 3, "abcdefghij", "[25]abcde"},
        {"page width", Write::Text, 8, 0, 15, 3, "abcdefghij", "[25]ab", 27},
        {"at the page width", Write::Text, 8, 0, 15, 3, "abc", "", 25},
        {"beyond the page", Write::Text, 0, 0, 2, 3, "abc", "", 132, 8},
        {"last line of the page", Write::Text, 8, 0, 2, 3, "abc", "[12]abc", 132, 9},
        {"above the current line", Write::Text, 9, 0, 2, 3, "abc", ""},
        {"below the window", Write::Text, 0, 0, 2, 10, "abc", ""},
        {"right of the window", Write::Text, 5, 0, 20, 0, "abc", ""},
        {"negative column", Write::Text, 5, 0, -2, 0, "abcd", "[10]cd"},
        {"negative row", Write::Text, 0, 0, 0, -1, "abc", ""},
        {"zero byte as a blank", Write::Counted, 5, 0, 0, 0, std::string("a\0b", 3), "[10]a b"},
        {"counted, right edge", Write::Counted, 5, 0, 17, 0, "abcdef", "[27]abc"},
        {"characters of the cells", Write::Cells, 5, 0, 1, 0, "xyz", "[11]xyz"},
        {"cells, right edge", Write::Cells, 5, 0, 18, 0, "xyz", "[28]xy"},
        {"block without a limit", Write::Block, 5, 0, 15, 0, "ab\rcdefghijkl",
         "[25]ab\rcdefghijkl"},
        {"block after new lines", Write::Block, 0, 0, 0, 1, "ab", "//////[10]ab"},
        {"block within the overlap", Write::Block, 8, 14, 2, 3, "ab", ""},
        {"block past the overlap", Write::Block, 8, 13, 2, 3, "abc", "bc"},
        // Bytes above 127 arrive as text bytes, never with the marks of a
        // control string.
        {"line characters", Write::Text, 8, 0, 2, 3, "\xB3\xC4\xFF", "[12]\xB3\xC4\xFF"},
        {"line characters counted", Write::Counted, 8, 0, 2, 3, "\xB3\xDA", "[12]\xB3\xDA"},
        {"line characters of cells", Write::Cells, 8, 0, 2, 3, "\xB3\x80", "[12]\xB3\x80"},
        {"line characters in a block", Write::Block, 8, 0, 2, 3, "\xC5", "[12]\xC5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full page is restored before the window is made, since setwindow would cut the
        // window to a smaller page left by the case before.
        g_pageWidth = 132;
        g_pageLength = 70;
        const int16_t w = page();
        ASSERT_GE(w, 0);
        // The page changes under the window: the write itself keeps to it.
        g_pageWidth = c.pageWidth;
        g_pageLength = c.pageLength;
        g_printLine = c.line;
        g_printColumn = c.column;
        g_printed.clear();
        // Text that is clipped away entirely still counts as success; 0 is kept for a failing
        // print call.
        EXPECT_EQ(write(c.kind, w, c.x, c.y, c.text), 1);
        EXPECT_EQ(g_printed, c.printed);
        win_close(w);
    }
}

// The channel's printChar leaves the column alone: the window library moves
// it on for every character it prints.
TEST_F(PrinterPage, CharactersMoveThePrintColumn) {
    for (Write kind : {Write::Text, Write::Counted, Write::Cells, Write::Block}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const int16_t w = page();
        ASSERT_GE(w, 0);
        g_printLine = 8;
        g_printColumn = 0;
        EXPECT_EQ(write(kind, w, 2, 3, "abcd"), 1);
        // The padding sets column 12 and the four characters add one each. As standInChar moves
        // nothing, 12 would mean the library forgot to count.
        EXPECT_EQ(g_printColumn, 12 + 4);
        win_close(w);
    }
}

TEST_F(PrinterPage, FailingCallGivesZero) {
    // Line 7 to line 8: one new line, the padding, then the characters.
    const struct {
        Write kind;
        // Counts new line, padding and characters alike: 4 lets "/", "[12]", "a" and "b" through
        // and fails on "c".
        int callsBeforeFailure;
        std::string printed;
    } cases[] = {
        {Write::Text, 0, ""},         {Write::Text, 1, "/"},       {Write::Text, 2, "/[12]"},
        {Write::Text, 4, "/[12]ab"},  {Write::Counted, 3, "/[12]a"}, {Write::Cells, 1, "/"},
        {Write::Block, 2, "/[12]"},   {Write::Block, 4, "/[12]ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " " << c.callsBeforeFailure);
        g_printLine = 7;
        g_printColumn = 0;
        g_printed.clear();
        const int16_t w = page();
        ASSERT_GE(w, 0);
        // Set only after the window exists, so that the count covers the write alone.
        g_callsBeforeFailure = c.callsBeforeFailure;
        EXPECT_EQ(write(c.kind, w, 2, 3, "abc"), 0);
        EXPECT_EQ(g_printed, c.printed);
        // A write that stopped before the failing call would leave a count behind for the next
        // case.
        g_callsBeforeFailure = -1;
        win_close(w);
    }
}

}  // namespace
