// The input area on the in-memory console: typing limits of fixed and
// growable texts, line breaks, the ways out, the comment-changed request,
// and the caret moves over the display lines of long lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "online/online.h"
#include "platform/memory.h"
#include "screenfixture.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using testing_support::keyEvent;
using namespace testing_support::keys;

const plat::InputEvent kDel = nav(83);
const plat::InputEvent kF7 = keyEvent(0, 65);
const plat::InputEvent kBackspace = keyEvent(8, 14);
const plat::InputEvent kCtrlC = keyEvent(3, 46);
const plat::InputEvent kAltI = keyEvent('i', 23, true);

// What the test saw while the input area waited for its next key.
struct Wait {
    uint16_t message;
    uint16_t commentRequest;
    uint16_t caret;
};

class InputArea : public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        g_onlineConnection = ConnectionRecord{};
    }
    void TearDown() override {
        dropGrowableText();
        ScreenFixture::TearDown();
    }

    // A frameless window at column 5, row 3, in place of the last one.
    void openWindow(int16_t width, int16_t height) {
        if (area.window != 0) win_close(area.window);
        uint16_t handle = kWinLowestFreeLevel;
        ASSERT_EQ(setwindow(&handle, 0x1F, 0, 0x1F, kLeft_, kTop_, width, height), 1);
        win_show(static_cast<int16_t>(handle));
        area.window = static_cast<int16_t>(handle);
    }

    // A fixed text in a buffer of `size` bytes.
    void fixedText(const std::string& text, uint16_t maximum, size_t size = 0) {
        dropGrowableText();
        buffer_.assign(std::max(size, std::max<size_t>(maximum, text.size()) + 1), '\0');
        std::memcpy(buffer_.data(), text.data(), text.size());
        area.text = buffer_.data();
        area.maximum = maximum;
        area.growable = 0;
    }

    // A growable text in a block of `size` bytes from the program's allocator.
    void growableText(const std::string& text, uint32_t size, uint16_t maximum = 0) {
        dropGrowableText();
        area.text = static_cast<char*>(plat::allocateZeroed(size));
        std::memcpy(area.text, text.data(), text.size());
        area.allocated = size;
        area.maximum = maximum;
        area.growable = 1;
        grownText_ = true;
    }

    // Runs the input area, giving the keys one at a time, each when it
    // waits for one; what it showed at each wait goes to `waits`.
    uint16_t run(std::vector<plat::InputEvent> keys) {
        waits.clear();
        feedKeys(std::move(keys), [this](int ms) {
            system.clock += static_cast<uint64_t>(ms);
            waits.push_back(Wait{lastMessageNumber(), isSegmentCommentRequest(), area.caret});
        });
        const uint16_t result = editInputField(area);
        EXPECT_TRUE(allKeysTaken()) << "keys left over";
        return result;
    }

    void dropGrowableText() {
        if (grownText_) plat::freeMemory(area.text);
        grownText_ = false;
        area.text = nullptr;
    }

    std::string text() const { return area.text; }
    // A row of the window as the screen shows it.
    std::string windowRow(int16_t row, int16_t width) const {
        return console.rowText(static_cast<int16_t>(kTop_ + row))
            .substr(static_cast<size_t>(kLeft_), static_cast<size_t>(width));
    }

    InputAreaRecord area;
    std::vector<Wait> waits;

private:
    static constexpr int16_t kLeft_ = 5;
    static constexpr int16_t kTop_ = 3;
    std::vector<char> buffer_;
    bool grownText_ = false;
};

TEST_F(InputArea, TypingBehindTheMaximumIsRefusedWithMessage67) {
    for (const uint16_t insert : {0, 1}) {
        SCOPED_TRACE(insert);
        g_insertMode = insert;
        fixedText("", 10);
        openWindow(30, 4);
        EXPECT_EQ(run(typed("ABCDEFGHIJK") + std::vector{kEsc}), kInputAreaLeft);
        EXPECT_EQ(text(), "ABCDEFGHIJ");
        ASSERT_EQ(waits.size(), 12u);
        EXPECT_EQ(waits[10].message, 0);
        EXPECT_EQ(waits[11].message, msg::kTextFull);
        EXPECT_EQ(windowRow(0, 12), "ABCDEFGHIJ  ");
        EXPECT_EQ(area.lastTypingPosition, 9);
    }
}

// Inserting into a full fixed text would push its last character out.
TEST_F(InputArea, AFullFixedTextRefusesInsertsButTakesOverwrites) {
    struct Case {
        const char* name;
        uint16_t insertMode;
        uint16_t growable;
        const char* before;
        plat::InputEvent key;
        const char* after;
        uint16_t message;
    };
    const Case cases[] = {
        {"insert", 1, 0, "0123456789", keyEvent('x'), "0123456789", msg::kTextFull},
        {"line break", 0, 0, "0123456789", kEnter, "0123456789", msg::kTextFull},
        {"overwrite at a line end", 0, 0, "01234\r6789", keyEvent('x'), "01234\r6789",
         msg::kTextFull},
        {"overwrite", 0, 0, "0123456789", keyEvent('x'), "01234x6789", 0},
        {"growable insert", 1, 1, "0123456789", keyEvent('x'), "01234x56789", 0},
        {"insert with room", 1, 0, "012345678", keyEvent('x'), "01234x5678", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_insertMode = c.insertMode;
        if (c.growable)
            growableText(c.before, 400, 10);
        else
            fixedText(c.before, 10);
        area.caret = 5;
        openWindow(30, 4);
        run({c.key, kEsc});
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(waits.back().message, c.message);
    }
}

TEST_F(InputArea, EnterBreaksTheLineAndOnlyTheWaysOutEndTheInput) {
    struct Case {
        const char* name;
        uint16_t f7Ends;
        std::vector<plat::InputEvent> keys;
        uint16_t result;
        const char* after;
    };
    const Case cases[] = {
        {"F7 ignored", 0, {kEnter, kF7, keyEvent('x'), kEsc}, kInputAreaLeft, "a\rxb"},
        {"F7 ends", 1, {kEnter, kF7}, kInputAreaF7, "a\rb"},
        {"Ctrl+C", 0, {kEnter, kCtrlC}, kInputAreaLeft, "a\rb"},
        {"Alt+P", 0, {kEnter, kAltP}, 1360, "a\rb"},
        {"Alt+I", 1, {kAltI}, 1353, "ab"},
    };
    g_insertMode = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixedText("ab", 50);
        area.caret = 1;
        area.f7Ends = c.f7Ends;
        openWindow(30, 4);
        EXPECT_EQ(run(c.keys), c.result);
        EXPECT_EQ(text(), c.after);
    }
    fixedText("ab", 50);
    area.caret = 1;
    openWindow(30, 4);
    run({kEnter, kEsc});
    EXPECT_EQ(windowRow(0, 3), "a  ");
    EXPECT_EQ(windowRow(1, 3), "b  ");
    EXPECT_EQ(area.cursorRow, 1);
    EXPECT_EQ(area.cursorColumn, 0);
}

TEST_F(InputArea, AGrowableTextGrowsBy300BytesAndKeepsItsContent) {
    g_insertMode = 1;
    growableText("hello", 20);
    openWindow(40, 12);
    const std::string more(330, 'x');
    EXPECT_EQ(run(std::vector{kEnd} + typed(more) + std::vector{kEsc}), kInputAreaLeft);
    EXPECT_EQ(text(), "hello" + more);
    EXPECT_EQ(area.allocated, 20u + 2 * 300);
    EXPECT_EQ(area.caret, 335);
}

TEST_F(InputArea, AGrowableTextWithALimitStartsWith300BytesBehindTheFirstPosition) {
    growableText("ab", 10, 50);
    area.firstPosition = 2;
    openWindow(40, 4);
    run({kEsc});
    EXPECT_EQ(area.allocated, 302u);
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(area.lastTypingPosition, 49);
}

TEST_F(InputArea, MemoryRunningOutEndsWithResult0AndMessage900) {
    growableText("abc", 6);
    openWindow(40, 4);
    plat::failAllocationAt(1);
    // The block of 6 bytes is full after two more characters.
    EXPECT_EQ(run({kEnd, keyEvent('d'), keyEvent('e')}), kInputAreaFailed);
    EXPECT_EQ(lastMessageNumber(), msg::kNoMemory);
    EXPECT_EQ(text(), "abcde");
    EXPECT_EQ(area.allocated, 6u);
}

TEST_F(InputArea, AFixedTextWithoutMaximumHasNoRoom) {
    fixedText("abc", 0, 10);
    area.firstPosition = 0;
    openWindow(40, 4);
    EXPECT_EQ(editInputField(area), kInputAreaFailed);
    EXPECT_EQ(lastMessageNumber(), msg::kNoRoomForInput);
    EXPECT_EQ(text(), "abc");
}

TEST_F(InputArea, EveryChangeAsksForTheCommentToBeSaved) {
    struct Case {
        const char* name;
        uint16_t maximum;
        uint16_t caret;
        plat::InputEvent key;
        uint16_t request;
    };
    const Case cases[] = {
        {"typed", 10, 1, keyEvent('x'), 1},
        {"line break", 10, 1, kEnter, 1},
        {"Backspace", 10, 2, kBackspace, 1},
        {"Del", 10, 2, kDel, 1},
        {"Backspace at the first position", 10, 1, kBackspace, 0},
        {"Del at the end", 10, 4, kDel, 0},
        {"Left", 10, 2, kLeft, 0},
        {"refused", 4, 3, kEnter, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixedText("abcd", c.maximum);
        area.firstPosition = 1;
        area.caret = c.caret;
        openWindow(30, 4);
        clearSegmentCommentRequest();
        run({c.key, kEsc});
        EXPECT_EQ(isSegmentCommentRequest(), c.request);
    }
    // A move changes nothing; the next typed key does.
    g_insertMode = 1;
    fixedText("abc", 4);
    area.caret = 3;
    openWindow(30, 4);
    clearSegmentCommentRequest();
    run({kLeft, keyEvent('x'), kEsc});
    EXPECT_EQ(waits[1].commentRequest, 0);
    EXPECT_EQ(waits[2].commentRequest, 1);
    EXPECT_EQ(text(), "abxc");
}

// A window 10 wide and 3 high over a text whose lines take several display
// lines:
//   row 0  "0123456789"   offsets  0..9
//   row 1  "abcdefghij"           10..19
//   row 2  "klmno"                20..24, CR at 25
//   row 3  "XY"                   26..27, CR at 28
//   row 4  "ABCDEFGHIJ"           29..38 (exactly the window's width)
//   row 5  ""                     39, its CR
//   row 6  "pqrstuvwxy"           40..49
//   row 7  "z0123"                50..54, the end of the text at 55
const char kLongLines[] = "0123456789abcdefghijklmno\rXY\rABCDEFGHIJ\rpqrstuvwxyz0123";

TEST_F(InputArea, UpDownAndPagesMoveOverDisplayLines) {
    struct Case {
        const char* name;
        uint16_t caret;
        std::vector<plat::InputEvent> keys;
        std::vector<uint16_t> carets;  // after each key
        uint16_t firstShownLine;       // at the end
    };
    const Case cases[] = {
        {"Down", 3, {kDown, kDown, kDown, kDown, kDown, kDown}, {13, 23, 28, 31, 39, 40}, 4},
        {"Up", 52, {kUp, kUp, kUp, kUp, kUp, kUp}, {42, 39, 29, 26, 20, 10}, 1},
        {"Down past the end", 45, {kDown, kDown}, {55, 55}, 5},
        {"pages", 3, {kPgDn, kPgDn, kPgUp, kPgUp, kPgUp}, {23, 39, 26, 0, 0}, 0},
        {"window edges", 9, {kRight, kLeft, kEnd, kLeft, kHome}, {10, 9, 55, 54, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixedText(kLongLines, 200);
        area.caret = c.caret;
        area.firstShownLine = 0;
        openWindow(10, 3);
        run(c.keys + std::vector{kEsc});
        ASSERT_EQ(waits.size(), c.keys.size() + 1);
        for (size_t i = 0; i < c.carets.size(); ++i)
            EXPECT_EQ(waits[i + 1].caret, c.carets[i]) << "after key " << i;
        EXPECT_EQ(area.firstShownLine, c.firstShownLine);
    }
}

TEST_F(InputArea, TheWindowScrollsByDisplayLines) {
    fixedText(kLongLines, 200);
    area.caret = 3;
    openWindow(10, 3);
    run({kDown, kDown, kDown, kDown, kDown, kEsc});
    EXPECT_EQ(area.firstShownLine, 3);
    EXPECT_EQ(area.firstShown, 26);
    EXPECT_EQ(windowRow(0, 10), "XY        ");
    EXPECT_EQ(windowRow(1, 10), "ABCDEFGHIJ");
    EXPECT_EQ(windowRow(2, 10), "          ");
    EXPECT_EQ(area.cursorRow, 2);
    EXPECT_EQ(area.cursorColumn, 0);
    EXPECT_EQ(console.cursorX(), 5);
    EXPECT_EQ(console.cursorY(), 3 + 2);
    // Typing at the end of a full-width display line carries on below.
    g_insertMode = 1;
    fixedText("012345678", 200);
    area.caret = 9;
    area.firstShownLine = 0;
    openWindow(10, 3);
    run({keyEvent('9'), keyEvent('a'), kEsc});
    EXPECT_EQ(windowRow(0, 10), "0123456789");
    EXPECT_EQ(windowRow(1, 10), "a         ");
    EXPECT_EQ(area.cursorRow, 1);
    EXPECT_EQ(area.cursorColumn, 1);
    // Backspace at the start of a display line redraws the line above.
    run({kBackspace, kBackspace, kEsc});
    EXPECT_EQ(windowRow(0, 10), "012345678 ");
    EXPECT_EQ(windowRow(1, 10), "          ");
}

TEST_F(InputArea, TheCaretStaysBehindTheFirstPosition) {
    fixedText("Title\rtext", 40);
    area.firstPosition = 6;
    area.caret = 0;
    openWindow(20, 3);
    run({kHome, kBackspace, kUp, kLeft, kEsc});
    for (const Wait& w : waits) EXPECT_EQ(w.caret, 6);
    EXPECT_EQ(text(), "Title\rtext");
    EXPECT_EQ(windowRow(0, 6), "Title ");
}

TEST_F(InputArea, ATextLongerThanItsMaximumIsCutForTheInputOnly) {
    // Unchanged, or edited to the maximum's length: the rest comes back.
    fixedText("abcdefgh", 5);
    area.caret = 0;
    openWindow(20, 3);
    run({kEsc});
    EXPECT_EQ(text(), "abcdefgh");
    EXPECT_EQ(windowRow(0, 8), "abcde   ");
    fixedText("abcdefgh", 5);
    area.caret = 0;
    g_insertMode = 0;
    openWindow(20, 3);
    run({keyEvent('X'), kEsc});
    EXPECT_EQ(text(), "Xbcdefgh");
    // A growable text that grew over the maximum keeps what was typed.
    g_insertMode = 1;
    growableText("abcdefgh", 9, 5);
    area.caret = 0;
    openWindow(20, 3);
    run({keyEvent('X'), kEsc});
    EXPECT_EQ(text(), "Xabcde");
}

}  // namespace
