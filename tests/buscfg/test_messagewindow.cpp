// The message window: its place, colours, frame and title, the lines of the
// wrapped text, the question asked in it, and what happens without a text
// or without a free window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "buscfg/buscfg.h"
#include "keyfeeder.h"
#include "screenfixture.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

using namespace testing_support;
using testing_support::keys::kEnter;

namespace {

constexpr uint16_t kNotice = 700;     // three lines at width 20
constexpr uint16_t kQuestion = 701;

class MessageWindow : public ScreenFixture {
protected:
    // The fixture starts with just these two messages, so any other number has no text. The last
    // test relies on that when it asks for 799.
    MessageWindow()
        : ScreenFixture(std::map<uint16_t, std::string>{
              {kNotice, "The bus configuration has changed since it was saved."},
              {kQuestion, "Save it now? (Y/N)"},
          }) {}

    // Cuts width characters out of a screen row, starting at column x. An x beyond the end of the
    // row's text makes substr throw instead of returning an empty string.
    std::string row(int y, int x, int width) const { return console.rowText(static_cast<int16_t>(y)).substr(x, width); }
    // Shows the notice with the flags; the window stays.
    int16_t show(uint16_t flags, uint16_t width = 20, const char* title = "Note") {
        // Question number 0 asks nothing, so the call returns the window's handle instead of an
        // answer. The cast turns the failure value 0xFFFF into -1, which is what lets callers test
        // for a handle >= 0.
        return static_cast<int16_t>(showMessageWindow(flags, kNotice, 0, width, title));
    }
};

TEST_F(MessageWindow, PlaceColoursFrameAndTitle) {
    struct Case {
        const char* what;
        uint16_t flags;
        int column;  // of the frame
        uint8_t text;
        uint8_t frame;
        const char* corner;  // top-left frame character
    } cases[] = {
        {"right, editor colours, single frame", 0x800, 75 - 20, 0x35, 0x35, "\xDA"},
        {"left (0x100)", 0x900, 4, 0x35, 0x35, "\xDA"},
        {"colours 0x200", 0xA00, 55, 10, 19, "\xDA"},
        {"colours 0x400", 0xC00, 55, 116, 30, "\xDA"},
        {"colours 0x600, double frame", 0x1E00, 55, 78, 8, "\xC9"},
    };
    // The first two cases take their colours from this global, so it gets a known value here and
    // its old one back after the loop.
    const uint16_t savedColour = g_colorEditorPassive;
    g_colorEditorPassive = 0x35;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int16_t window = show(c.flags);
        ASSERT_GE(window, 0);
        // Four lines: the top frame at row 19 - 4.
        const int top = 15;
        EXPECT_EQ(row(top, c.column, 1), c.corner);
        // The frame is 22 columns wide, 20 of text plus its two sides, and " Note " takes 6 of
        // them: (22 - 6) / 2 = 8.
        EXPECT_EQ(row(top, c.column, 22).find(" Note "), 8u) << "centred in the top frame line";
        // "The bus configuration" needs 21 characters, so the first line ends after "bus".
        // "changed since it was" would fill exactly 20, yet "was" is expected on the fourth line:
        // a word that would use up the last column moves down.
        EXPECT_EQ(row(top + 1, c.column + 1, 20), "The bus             ");
        EXPECT_EQ(row(top + 2, c.column + 1, 20), "configuration has   ");
        EXPECT_EQ(row(top + 4, c.column + 1, 20), "was saved.          ");
        // The bottom corner must match the style of the top one. Wrapping one side in std::string
        // compares the characters, not the pointers.
        EXPECT_EQ(row(top + 5, c.column, 1), c.corner == std::string("\xDA") ? "\xC0" : "\xC8");
        EXPECT_EQ(console.cellAt(static_cast<int16_t>(c.column + 1), top + 1).attr, c.text);
        EXPECT_EQ(console.cellAt(static_cast<int16_t>(c.column), top + 1).attr, c.frame);
        win_close(window);
    }
    g_colorEditorPassive = savedColour;
}

TEST_F(MessageWindow, QuestionsAreAnsweredAndTheWindowCloses) {
    const plat::InputEvent yes = keyEvent('Y', 21), no = keyEvent('N', 49);
    struct Case {
        uint16_t flags;
        std::vector<plat::InputEvent> keys;
        uint16_t expected;
    } cases[] = {
        {0x800, {yes, kEnter}, kAnswerYes},
        {0x800, {no, kEnter}, kAnswerNo},
        {0x800, {kEnter}, kAnswerNo},                  // kind 5: default No
        {0x800 | 0x2000, {kEnter}, kAnswerYes},        // kind 4: default Yes
        {0x800 | 0x2000, {no, kEnter}, kAnswerNo},
    };
    const std::string before = screen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Emptied for each case, so that waitScreens[0] below is the first screen this case waited
        // on and not one left from the case before.
        waitScreens.clear();
        feedKeys(c.keys);
        EXPECT_EQ(showMessageWindow(c.flags, kNotice, kQuestion, 20, "Note"), c.expected);
        ASSERT_FALSE(waitScreens.empty());
        EXPECT_THAT(waitScreens[0], testing::HasSubstr("configuration has"));
        EXPECT_THAT(waitScreens[0], testing::HasSubstr("Save it now?"));
        // The message lines are cleared first, so the comparison with the earlier screen is about
        // what the window covered.
        clearMessageLines();
        EXPECT_EQ(screen(), before) << "the window is closed";
    }
}

TEST_F(MessageWindow, WritesIntoAnExistingWindowWithout0x800) {
    uint16_t handle = kWinOnTop;
    ASSERT_EQ(setwindow(&handle, 0x17, 1, 0x17, 0, 0, 80, 24), 1);
    const auto window = static_cast<int16_t>(handle);
    win_show(window);
    // Without 0x800 the low bits of the flags carry the handle of the window to write into, and
    // the same handle comes back. 0x100 again puts the block at column 4.
    EXPECT_EQ(show(static_cast<uint16_t>(window) | 0x100, 20, "Note"), window);
    // The title over the block at row 15, the lines below it at column 4
    // of the window (its frame counts).
    EXPECT_EQ(row(15, 4 + 7, 6), " Note ");
    // No frame is drawn around the block here, so the text begins at column 4 itself and the title
    // is centred over 20 columns: (20 - 6) / 2 = 7.
    EXPECT_EQ(row(16, 4, 20), "The bus             ");
    EXPECT_EQ(row(19, 4, 20), "was saved.          ");
    EXPECT_EQ(console.cellAt(4, 16).attr, 0x17);
    win_close(window);
}

TEST_F(MessageWindow, NothingWithoutATextAnd902WithoutAWindow) {
    const std::string before = screen();
    EXPECT_EQ(showMessageWindow(0x800, 799, kQuestion, 20, "Note"), 0xFFFF);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(lastMessageNumber(), 0);

    for (int i = 1; i < kMaxWindows; ++i) {
        // Set again on each pass because setwindow replaces the requested level with the handle it
        // gives out. After kMaxWindows - 1 windows none is left for the message.
        uint16_t handle = kWinLowestFreeLevel;
        ASSERT_EQ(setwindow(&handle, 7, 0, 7, 0, 0, 1, 1), 1);
    }
    EXPECT_EQ(showMessageWindow(0x800, kNotice, kQuestion, 20, "Note"), 0xFFFF);
    EXPECT_EQ(lastMessageNumber(), msg::kNoMoreWindows);
    EXPECT_THAT(screen(), testing::Not(testing::HasSubstr("configuration")));
}

}  // namespace
