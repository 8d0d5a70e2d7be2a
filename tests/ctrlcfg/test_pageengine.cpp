// The page engine on page descriptions of the test's own: the control
// words and bytes, conditional lines and includes, grid rows and elements,
// information boxes, form fields and their texts, the loading of the text
// areas, and the services the fields and pages use.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ctrlcfg/configpage.h"
#include "keyfeeder.h"
#include "platform/files.h"
#include "platform/calltrace.h"
#include "screenfixture.h"

namespace {

using namespace testing_support::keys;

// Message 1008: include n writes "I<n>" on the next row, at the lines the
// include table names; include 0 returns at once, include 11 tries an
// include of its own first.  Every other line returns.
std::string markedSubPages() {
    const int starts[] = {0, 1, 5, 9, 11, 14, 20, 26, 32, 38, 44, 48};
    std::string text;
    int line = 0;
    for (int n = 0; n < 12; ++n) {
        for (; line < starts[n]; ++line) text += "\\H7CFF \\\r\n";
        if (n == 11) {
            text += "\\H7C01 \\\r\n";
            ++line;
        }
        if (n != 0) {
            text += "\\H7F01 I" + std::to_string(n) + "\\\r\n";
            ++line;
        }
        text += "\\H7CFF \\\r\n";
        ++line;
    }
    return text;
}

// Message 1003: for each of the conditional codes 0x7D02 to 0x7D08 a group
// of four lines from line 4 x i: a clearing title "T", the conditional line
// with the text "X", the line "end", the page's end.
std::string conditionalGroups() {
    std::string text;
    for (int code = 2; code <= 8; ++code) {
        text += "\\H4203 T\\\r\n\\H7D0" + std::to_string(code) + " X\\\r\n\\H7F01 end\\\r\n\\H7FFF \\\r\n";
    }
    return text;
}

// A box of the anchor: five lines, the widest text 8 characters.
std::string boxPage(const char* anchor) {
    // The anchor is the last hex digit of the opening word, so "3" makes 0x7F83. The word 0x7F8F
    // closes the box, whatever its anchor.
    return std::string("\\H7F8") + anchor + " \\\r\n\\H7F01 a\\\r\n\\H7F01 abcdefgh\\\r\n\\H7F01 abcd\\\r\n\\H7F8F";
}

// The low part of a page number names the line at which drawing begins, so a line put into the
// middle of an entry moves every start after it. In these texts 0x4203 clears and writes at row 2,
// column 3, 0x7F01 goes to the next row and 0x7FFF ends the page. The map is built once and handed
// out by reference.
const std::map<uint16_t, std::string>& pageTexts() {
    static const std::map<uint16_t, std::string> texts = {
        {1002, "\\H4203 Title\\\r\n\\H7F01 one\\\r\n\\H7F02 two\\\r\n\\H7F00 \\B5 X\\\r\n\\H7E04 four\\\r\n"
               "\\H2A10 word\\\r\n\\H8705 centre\\\r\n\\H7F50 never\\\r\n\\H7F01 last\\\r\n\\H7CFF \\\r\n"
               "\\H7F01 after\\"},
        {1003, conditionalGroups()},
        // Line 0: nine lines with the line counter; line 3: the registry
        // lines; line 14: the alarm lines, line 25: the XW lines.
        {1004, "\\H4203 T\\\r\n\\H7D01 L\\1\\49 \\\r\n\\H7FFF \\\r\n"
               "\\H7D0A R\\\r\n\\H7D09 S\\1\\49 \\\r\n\\H7D09 S\\1\\49 \\\r\n\\H7D09 S\\1\\49 \\\r\n"
               "\\H7D09 S\\1\\49 \\\r\n\\H7D09 S\\1\\49 \\\r\n\\H7D09 S\\1\\49 \\\r\n\\H7D09 S\\1\\49 \\\r\n"
               "\\H7D09 S\\1\\49 \\\r\n\\H7D09 S\\1\\49 \\\r\n\\H7FFF \\\r\n"
               "\\H7D10 A\\\r\n\\H7D11 a\\1\\49 \\\r\n\\H7D11 a\\1\\49 \\\r\n\\H7D11 a\\1\\49 \\\r\n"
               "\\H7D11 a\\1\\49 \\\r\n\\H7D11 a\\1\\49 \\\r\n\\H7D11 a\\1\\49 \\\r\n\\H7D11 a\\1\\49 \\\r\n"
               "\\H7D11 a\\1\\49 \\\r\n\\H7D11 a\\1\\49 \\\r\n\\H7FFF \\\r\n"
               "\\H7D12 W\\\r\n\\H7D13 w\\1\\49 \\\r\n\\H7D13 w\\1\\49 \\\r\n\\H7D13 w\\1\\49 \\\r\n"
               "\\H7D13 w\\1\\49 \\\r\n\\H7D13 w\\1\\49 \\\r\n\\H7D13 w\\1\\49 \\\r\n\\H7D13 w\\1\\49 \\\r\n"
               "\\H7D13 w\\1\\49 \\\r\n\\H7D13 w\\1\\49 \\\r\n\\H7FFF \\"},
        // Text conditions (line 0), form fields (line 3), a damaged line
        // (line 5), includes (line 7).
        {1005, "\\H4203 a \\12\\7 b \\12\\8 c\\\r\n\\H7F01 a \\12\\39 b \\12\\40 c\\\r\n\\H7FFF \\\r\n"
               "\\H4203 \\3\\0\\0\\1 \\B1 \\6\\7\\4\\0 \\10\\5\\37 \\11\\6\\19 \\3\\2\\30\\1 \\2\\34 end\\\r\n\\H7FFF \\\r\n"
               "\\H4203 \\17\\18 x\\\r\n\\H7FFF \\\r\n"
               "\\H4203 T\\\r\n\\H7C05 \\\r\n\\H7C0B \\\r\n\\H7C0C \\\r\n\\H7F01 end\\"},
        // Grid rows and elements.
        {1006, "\\H4202 \\17\\0 \\\r\n\\H7F01 P\\23\\11\\17\\9 \\\r\n\\H7F01 \\23\\5\\20\\1 \\\r\n"
               "\\H7F01 \\23\\13\\23\\40 \\\r\n\\H7F01 \\23\\72 \\\r\n\\H7F01 n\\23\\33 \\\r\n\\H7F01 \\17\\5 \\\r\n"
               "\\H7F01 \\18\\1 \\\r\n\\H7F01 \\23\\24 \\23\\139 i\\23\\178 \\\r\n\\H7F01 end\\\r\n"
               "\\H7FFF \\\r\n\\H0A02 \\23\\72 \\"},
        {1008, markedSubPages()},
        {1017, "\\H4203 groups\\"},
        {1019, "\\H4203 pairs\\"},
        {1026, boxPage("3")},
        {1032, boxPage("6")},
        {1033, boxPage("8")},
        {1031, boxPage("9")},
        {1028, "\\H7F83 \\\r\n\\H7F01 \\12\\7 abcd\\\r\n\\H7F8F"},
        {1097, "aaaa bbbb cccc"},
    };
    return texts;
}

// In a box 10 columns wide this text wraps after "bbbb", which makes two lines. The number below
// it must stay out of the map, because tests use it as the message that cannot be found.
constexpr uint16_t kWrapped = 1097;
constexpr uint16_t kMissing = 1098;

// Gives each test a work area bound to the engine's globals, an open page window and an empty call
// trace. Tests set words through state() and value(), draw with showConfigPage(), then read the
// screen through text() and rowFrom() or the engine's calls through calls().
class PageEngine : public testing_support::ScreenFixture {
protected:
    PageEngine() : ScreenFixture(pageTexts()) {}

    // The engine keeps its modes, cursors and grid origins in globals that outlive a test.
    // Whatever a case may depend on is set again here, otherwise the result would change with the
    // order in which the tests run.
    void SetUp() override {
        ScreenFixture::SetUp();
        // Drops storage an earlier test may have bound or filled, so every page text is loaded
        // from this fixture's own message files.
        releasePageStorage();
        bind_ = std::make_unique<BoundConfigWorkArea>(area_);
        area_.params.typeFlags = 0;
        // All bits set means that selective shutdown is not in use: it needs bit 0 clear and type
        // flag 0x0200 set. Tests that want it change both words.
        area_.params.optionBits = 0xFFFF;
        g_configFlags = 0;
        g_configPageMode = 0;
        g_configMaskBase = 0;
        g_configSlot = 0;
        g_xwChannelCursor = 0;
        g_xwChannelBits = 0;
        // 0xFFFF is no group, so no grid column is marked as current until a test chooses one.
        g_currentSignalGroup = 0xFFFF;
        g_markLocation = 0;
        g_fieldAttribute = kAttrWindow;
        // The point pages' tables as for a configuration without pulsed,
        // alarm or XW channels: every cell blank.
        g_configMask = 0;
        std::fill(std::begin(area_.pulseTable), std::end(area_.pulseTable), '!');
        std::fill(std::begin(area_.alarmTable), std::end(area_.alarmTable), '!');
        std::fill(std::begin(area_.xwChannelTable), std::end(area_.xwChannelTable), 0x80);
        std::fill(std::begin(g_gridOrigins), std::end(g_gridOrigins), kNoGridOrigin);
        for (int i = 0; i < kFormFieldCount; ++i) g_formFields[i] = FormField{};
        window_ = kWinOnTop;
        ASSERT_NE(setwindow(&window_, g_colorEditorPassive, 2, g_colorEditorActive, 0, 0, 80, 23), 0);
        win_show(static_cast<int16_t>(window_));
        g_configWindow = window_;
        // Tracing starts after the window is open, and the trace is emptied last, so a test finds
        // only the calls it causes itself.
        plat::enableCallTrace(true);
        plat::clearCallTrace();
    }
    // Undoes SetUp from the inside out: tracing stops, the window closes, and the work area is
    // unbound before the base fixture goes. The window number is set to 0 so that no later code
    // draws into a closed window.
    void TearDown() override {
        plat::enableCallTrace(false);
        win_close(static_cast<int16_t>(window_));
        g_configWindow = 0;
        bind_.reset();
        releasePageStorage();
        ScreenFixture::TearDown();
    }

    // Both accessors return references into the bound work area, so an assignment in a test is
    // seen by the next page drawn, with no further call.
    uint16_t& state(int word) { return area_.pageState.word[word]; }
    uint16_t& value(int word) { return area_.basicDataValues[word]; }
    std::string text(int row, int column, size_t n) const { return console.rowText(static_cast<int16_t>(row)).substr(column, n); }
    // A row from the column to the frame, without the blanks at its end.
    std::string rowFrom(int row, int column) const {
        // The cut ends before column 79, which belongs to the frame. On a row of blanks
        // find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string is erased and
        // the row reads as empty.
        std::string r = console.rowText(static_cast<int16_t>(row)).substr(column, 79 - column);
        r.erase(r.find_last_not_of(' ') + 1);
        return r;
    }
    bool rowBlank(int row) const { return rowFrom(row, 1).empty(); }
    // Packs a place as the engine stores it, with the row in the high byte: row 2, column 15 is
    // 0x020F.
    static uint16_t at(int row, int column) { return static_cast<uint16_t>(row << 8 | column); }
    // Matches the beginning of each trace entry, so a bare function name finds its calls with any
    // arguments. The order of the calls is kept, which lets tests look at the first and last one.
    std::vector<std::string> calls(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : plat::callTrace())
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        return found;
    }

    // Stands before bind_ because members are destroyed in reverse order: the binding has to go
    // while the area it points to still exists.
    ConfigWorkArea area_;
    std::unique_ptr<BoundConfigWorkArea> bind_;
    uint16_t window_ = 0;
};

TEST_F(PageEngine, PositionsClearAndAdvanceRows) {
    // The word 0x2A10 takes its row from value word 10 and its column from 0x10, so "word" must
    // appear at row 15, column 16.
    value(10) = 15;
    // Four slots of nine are in use, so the offset is 5 / 2 = 2. The word 0x8705 adds it to row 7,
    // which puts "centre" on row 9.
    state(pagestate::kLastModuleSlot) = 3;  // slots 0-3: the centring offset is (9 - 4) / 2
    // A stale counter and a stale grid origin are planted here. Drawing a page that clears the
    // window must reset both, or repeated lines would count on from the last page and cells would
    // be drawn at its places.
    value(kValueLineCounter) = 7;
    g_gridOrigins[17] = 0x0101;
    showConfigPage(kPageBasicData);
    EXPECT_EQ(text(0, 30, 20), "  ZLK CONFIGURATION ");
    EXPECT_EQ(rowFrom(2, 3), "Title");
    EXPECT_EQ(rowFrom(3, 3), "one");
    // "two" stood on this row first. The five blanks from \B5 and the X replace it, so nothing of
    // the old word is left.
    EXPECT_EQ(rowFrom(5, 3), "     X") << "0x7F00 writes over the same row";
    EXPECT_EQ(rowFrom(6, 3), "    four");
    EXPECT_EQ(rowFrom(15, 16), "word") << "the row from value word 10";
    EXPECT_EQ(rowFrom(9, 5), "centre");
    EXPECT_EQ(rowFrom(10, 5), "last") << "0x7F50 draws nothing and keeps the place";
    EXPECT_TRUE(rowBlank(11)) << "0x7CFF outside an include ends the page";
    EXPECT_EQ(value(kValueLineCounter), 0);
    EXPECT_EQ(g_gridOrigins[17], kNoGridOrigin);
}

// A conditional line that holds draws an include below the title, giving "T|I1|end". One that does
// not hold writes its own text over the title, giving "X|end|", with the third row empty. Code 8
// always draws its text, and only the indent depends on the page mode.
TEST_F(PageEngine, ConditionalLinesIncludeByThePageState) {
    // Selective shutdown takes two settings together: type flag 0x0200 set and option bit 0 clear.
    // Cases that also need a cursor call this first and then add their own words.
    const auto shutdown = [this] {
        area_.params.typeFlags = 0x0200;
        area_.params.optionBits = 0xFFFE;
    };
    const struct Case {
        const char* what;
        int code;
        std::function<void()> setup;
        const char* rows;  // rows 2-4 from column 3, joined by '|'
    } cases[] = {
        {"02 upper half", 2, [this] { state(5) = 1; state(2) = 1; }, "T|I1|end"},
        {"02 lower half", 2, [this] { state(5) = 1; state(2) = 2; }, "T|I2|end"},
        {"02 upper, mask base beyond", 2, [this] { state(5) = 1; state(2) = 1; g_configMaskBase = 288; }, "T|I2|end"},
        {"02 compact", 2, [this] { state(5) = 1; state(2) = 2; area_.params.typeFlags = 0x0800; }, "T|I3|end"},
        {"02 mode 0x110", 2, [this] { state(5) = 1; state(2) = 2; g_configPageMode = 0x0110; }, "T|I2|end"},
        {"02 mode 0x220", 2, [this] { state(5) = 1; g_configPageMode = 0x0220; }, "X|end|"},
        {"02 no pulse module", 2, [] {}, "X|end|"},
        {"03 alarm modules", 3, [this] { state(6) = 1; state(1) = 0xFFFF; }, "T|I3|end"},
        {"03 alarm position", 3, [this] { state(1) = 0xFF04; }, "T|I3|end"},
        {"03 none", 3, [this] { state(1) = 0xFFFF; }, "X|end|"},
        {"04 pulse position", 4, [this] { state(2) = 0x0003; g_configPageMode = 0x0110; }, "T|I4|end"},
        {"04 mode 0x440", 4, [this] { state(5) = 1; g_configPageMode = 0x0440; }, "X|end|"},
        {"05 shutdown", 5, shutdown, "T|I5|end"},
        {"05 shutdown, second word", 5, [&] { shutdown(); g_xwChannelCursor = 0x28; }, "T|I6|end"},
        {"05 shutdown, slot without alignment", 5, [&] { shutdown(); g_xwChannelCursor = 0x21; g_xwChannelBits = 0x100; }, "T|I6|end"},
        {"05 no shutdown", 5, [] {}, "T|I7|end"},
        {"05 no shutdown, second word", 5, [] { g_xwChannelCursor = 0x08; }, "T|I8|end"},
        {"05 mode 0x220", 5, [] { g_configPageMode = 0x0220; }, "T|I7|end"},
        {"05 mode 0x110", 5, [] { g_configPageMode = 0x0110; }, "X|end|"},
        {"06 mode 0", 6, [] { g_configPageMode = 0x00F0; }, "T|I9|end"},
        {"06 mode 0x100", 6, [] { g_configPageMode = 0x0100; }, "X|end|"},
        {"07 mode 0x440", 7, [] { g_configPageMode = 0x0440; }, "T|I10|end"},
        {"07 mode 0x110", 7, [] { g_configPageMode = 0x0110; }, "X|end|"},
        {"08 indent 11", 8, [] {}, "T|           X|end"},
        {"08 indent 37", 8, [] { g_configPageMode = 0x0010; }, "T|                                     X|end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each setup names only what differs from zero, so the words and globals of the case
        // before have to be cleared first. Without this a module count left by one case would make
        // the next one hold.
        for (int w = 0; w < kPageStateWords; ++w) state(w) = 0;
        area_.params.typeFlags = 0;
        area_.params.optionBits = 0xFFFF;
        g_configPageMode = 0;
        g_configMaskBase = 0;
        g_xwChannelCursor = 0;
        g_xwChannelBits = 0;
        c.setup();
        plat::clearCallTrace();
        showConfigPage(static_cast<uint16_t>(kPageLists | 4 * (c.code - 2)));
        EXPECT_EQ(rowFrom(2, 3) + "|" + rowFrom(3, 3) + "|" + rowFrom(4, 3), c.rows);
        // Code 5 copies the channel to the form exactly once when it draws an include, with or
        // without shutdown. When it falls back to its text, and for the other codes, no copy may
        // happen.
        EXPECT_EQ(calls("copyXwChannelToForm").size(), c.code == 5 && std::string(c.rows) != "X|end|" ? 1u : 0u);
    }
}

// The two bytes \1\49 are a one-digit number field: 49 is 0x31, flag 0x20 with value word 17. That
// word counts the lines, so "L" followed by the field reads L1 to L9.
TEST_F(PageEngine, RepeatedLinesCountTheirLines) {
    showConfigPage(kPageTestPulses);
    for (int l = 1; l <= 9; ++l) EXPECT_EQ(rowFrom(2 + l, 3), "L" + std::to_string(l)) << l;
    EXPECT_TRUE(rowBlank(12));

    // Registry lines: all nine, or with fixed modules the configured four
    // two rows lower.
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed modules" : "free slots");
        area_.params.typeFlags = fixed ? 0x0100 : 0;
        // The last slot is 3, so four modules are configured. With fixed modules the list shrinks
        // to four lines and moves down by (9 - 4) / 2 = 2, from row 2 to row 4. With free slots
        // the same value changes nothing.
        state(pagestate::kLastModuleSlot) = 3;
        showConfigPage(kPageTestPulses | 3);
        const int top = fixed ? 4 : 2;
        EXPECT_EQ(rowFrom(top, 4), "R");
        const int shown = fixed ? 4 : 9;
        for (int l = 1; l <= 9; ++l)
            EXPECT_EQ(rowFrom(top + l, 4), l <= shown ? "S" + std::to_string(l) : "") << l;
    }

    // Alarm and XW lines: one per slot whose bit is set, centred by the
    // slots without.
    state(pagestate::kAlarmModules) = 0x0400 | 0x0016;  // slots 1, 2, 4; the position count above
    state(pagestate::kXwModules) = 0x0100;              // slot 8
    showConfigPage(kPageTestPulses | 14);
    EXPECT_EQ(rowFrom(4, 2), "A") << "six slots without: row 1 + 3";
    EXPECT_EQ(rowFrom(5, 2), "a2") << "the line sees the counter after the slot's test";
    EXPECT_EQ(rowFrom(6, 2), "a3");
    EXPECT_EQ(rowFrom(7, 2), "a5");
    EXPECT_TRUE(rowBlank(8));
    showConfigPage(kPageTestPulses | 25);
    // One slot is set and eight are not, so the heading moves down by 4, to row 5. Slot 8 shows as
    // 9 because the counter has already advanced past it.
    EXPECT_EQ(rowFrom(5, 2), "W");
    EXPECT_EQ(rowFrom(6, 2), "w9");
}

// Kind 12 takes a condition number: \12\7 keeps the rest of the line while condition 7 holds. The
// byte 39 is 7 plus 0x20, which turns the test round, so that line is cut at its first condition
// and its second is not reached.
TEST_F(PageEngine, TextConditionsDropTheRestOfTheLine) {
    showConfigPage(kPageAlarms);
    EXPECT_EQ(rowFrom(2, 3), "a b") << "condition 7 holds, 8 does not";
    EXPECT_EQ(rowFrom(3, 3), "a") << "with 0x20 a condition that holds drops the rest";
}

TEST_F(PageEngine, FieldsTakeTheirPlaceKindAndValue) {
    value(0) = 5;
    value(7) = 0x00FF;
    value(8) = 0x1234;
    value(3) = 2;
    value(2) = 77;
    // The field is written as kind 6 in the page text. A saved channel of type 2 turns it into
    // kind 16, which shows two words and takes ten columns instead of eleven.
    area_.xwChannelTable[3] = 2;  // the saved channel is a double word
    g_xwChannelCursor = 3;
    showConfigPage(kPageAlarms | 3);
    // "  5 " at 3, a blank, "1234.00FF " at 8, "5", "C", the damaged field
    // (no text), the inline number "77 ".
    EXPECT_EQ(rowFrom(2, 3), "  5  1234.00FF 5C77 end");
    // The columns follow from the widths of the texts before them: field 0 starts at 3 and takes
    // four columns, one blank follows, so field 4 starts at 8. Its ten characters put field 5 at
    // 18, and that single letter puts field 6 at 19.
    const struct {
        int field;
        FormField expected;
    } fields[] = {
        {0, {3, 0, 3, 2, 1, 0, 5, 0}},
        {4, {16, 7, 8, 2, 0, 0x1234, 0x00FF, 0}},
        {5, {10, 37, 18, 2, 0, 0, 37, 0}},
        {6, {11, 19, 19, 2, 0, 0, 2, 0}},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        // The record is what later input works on, so the place and both value words are checked,
        // not just the text drawn. The last member of FormField is not compared.
        const FormField& got = g_formFields[f.field];
        EXPECT_EQ(got.kind, f.expected.kind);
        EXPECT_EQ(got.parameter, f.expected.parameter);
        EXPECT_EQ(got.column, f.expected.column);
        EXPECT_EQ(got.row, f.expected.row);
        EXPECT_EQ(got.checkIndex, f.expected.checkIndex);
        EXPECT_EQ(got.secondValue, f.expected.secondValue);
        EXPECT_EQ(got.value, f.expected.value);
    }
}

// Refused pages are shown by what they leave alone: the "x" of the first page must still be on the
// screen after each further call. A page that cleared the window before finding out that it cannot
// be drawn would fail here.
TEST_F(PageEngine, DamagedBytesAreIgnoredNotUsed) {
    showConfigPage(kPageAlarms | 5);
    EXPECT_EQ(rowFrom(2, 3), "x") << "slot 18 is no grid row";
    // Info pages of 20 and more, and a page whose message is missing, draw
    // nothing.
    showConfigPage(20);
    showConfigPage(0x1FFF);
    EXPECT_EQ(rowFrom(2, 3), "x");
    showConfigPage(0x4900);
    EXPECT_EQ(rowFrom(2, 3), "x");
}

TEST_F(PageEngine, IncludesGoOneLevelDeep) {
    showConfigPage(kPageAlarms | 7);
    EXPECT_EQ(rowFrom(2, 3), "T");
    EXPECT_EQ(rowFrom(3, 3), "I5");
    // Were the inner include followed, "I1" would stand on this row and "I11" one row lower.
    // Leaving it out must also cost no row.
    EXPECT_EQ(rowFrom(4, 3), "I11") << "the include inside include 11 is left out";
    EXPECT_EQ(rowFrom(5, 3), "end") << "include 12 does not exist";
}

TEST_F(PageEngine, GridRowsRecordTheirOrigins) {
    // Slots 0 and 1 are configured, so a grid row for slot 1 is drawn and one for slot 5 is not.
    state(pagestate::kLastModuleSlot) = 1;
    g_currentSignalGroup = 2;
    showConfigPage(kPageHardware);
    const std::string bar = "\xB3";
    const std::string eight = "        " + bar;
    // The ten label columns, a bar, the slot digit and another bar come before the cells. Starting
    // at column 2, the first cell is at 2 + 13 = 15, which is the origin recorded for grid 17.
    EXPECT_EQ(rowFrom(2, 2), "          " + bar + "0" + bar + eight + eight + eight + eight);
    EXPECT_EQ(rowFrom(3, 2), "P" + eight) << "the pulse-output row has no label column";
    // This row splits its 32 cells into tens, with two left over, where the other rows split
    // theirs into eights. Positions are turned into columns differently for it, as the cases of
    // drawGridText show.
    EXPECT_EQ(rowFrom(4, 2), "          " + bar + "          " + bar + "          " + bar + "  " + bar);
    // The page state is zero: every group has reaction 0 ("*", the reaction
    // row "0"), and the current group 2 is marked.
    const std::string stars = "********" + bar;
    // Group 2 is the third cell, so its mark replaces the third star. The 36 columns are 32 cells,
    // three bars and the blank after the last cell.
    EXPECT_EQ(text(5, 2, 36), "**X*****" + bar + stars + stars + "******** ");
    EXPECT_EQ(text(6, 2, 4), "0000") << "the current group is marked in the group row";
    EXPECT_EQ(rowFrom(7, 2), "n") << "an element 0x21 draws nothing";
    // The XW channels of slot 1, none configured.
    EXPECT_EQ(rowFrom(8, 2), "                " + bar + "1" + bar + "    " + bar + "    " + bar + bar + "    " + bar +
                                 "    " + bar)
        << "slot 5 lies beyond the configured slots: its line is dropped";
    EXPECT_EQ(rowFrom(9, 2), "i");
    EXPECT_EQ(rowFrom(10, 2), "end");
    const struct {
        int grid;
        uint16_t origin;
    } origins[] = {{17, at(2, 15)}, {11, at(3, 3)}, {5, at(4, 2)}, {13, at(5, 2)}, {18, at(8, 21)}, {19, kNoGridOrigin}};
    for (const auto& o : origins) EXPECT_EQ(g_gridOrigins[o.grid], o.origin) << o.grid;
    // Element 24 names grid 17 (page mode 0) and records it no second time;
    // an information field is drawn (139) or only recorded (178).
    EXPECT_EQ(g_gridOrigins[0], 17);
    EXPECT_EQ(infoFieldPosition(11), at(9, 2));
    EXPECT_EQ(infoFieldPosition(18), at(9, 3));
    // Both element bytes carry 0x80 for an information field and the field number in the low five
    // bits: 139 is 0x80 + 11, and 178 is 0x80 + 0x20 + 18. The extra 0x20 records the place
    // without drawing, so only field 11 is in the trace.
    EXPECT_EQ(calls("drawInfoField"), std::vector<std::string>{"drawInfoField 11"});
    // The cells each row asks the glyph of: the points of slot 0, the
    // pulse outputs, the alarm reactions (32-63), the groups, the
    // reactions of the groups and the XW channels of slot 1.
    const struct {
        const char* glyph;
        size_t count;
        const char* first;
        const char* last;
    } glyphs[] = {
        {"pulseCellGlyph", 48, "pulseCellGlyph 0", "pulseCellGlyph 4111"},
        {"alarmCellGlyph", 32, "alarmCellGlyph 32", "alarmCellGlyph 63"},
        {"signalGroupGlyph", 64, "signalGroupGlyph 8192", "signalGroupGlyph 16415"},
        {"xwCellGlyph", 16, "xwCellGlyph 16", "xwCellGlyph 31"},
    };
    for (const auto& g : glyphs) {
        const std::vector<std::string> asked = calls(g.glyph);
        ASSERT_EQ(asked.size(), g.count) << g.glyph;
        EXPECT_EQ(asked.front(), g.first);
        EXPECT_EQ(asked.back(), g.last);
    }
    // A reaction row drawn later marks the current group on the group row.
    g_currentSignalGroup = 9;
    showConfigPage(kPageHardware | 11);
    EXPECT_EQ(text(5, 2 + 9 + 1, 1), "X");
}

// The grid follows the page mode each time a page is drawn, so the same text names another grid
// after a mode change. Modes 0x40 and 0x60 share grid 22.
TEST_F(PageEngine, ElementTwentyFourNamesThePageModesGrid) {
    const struct {
        uint16_t mode;
        int grid;
    } cases[] = {{0, 17}, {0x20, 18}, {0x40, 22}, {0x60, 22}};
    for (const auto& c : cases) {
        g_configPageMode = c.mode;
        showConfigPage(kPageHardware);
        EXPECT_EQ(g_gridOrigins[0], c.grid) << c.mode;
    }
}

TEST_F(PageEngine, LabelColumnLeftOutInPageModes) {
    state(pagestate::kLastModuleSlot) = 1;
    // Without the label column the cells begin at the position itself, so the origin is column 2
    // and not 15. Code that finds a cell must start from the recorded origin and not from a fixed
    // column.
    g_configPageMode = 0x0040;
    showConfigPage(kPageHardware);
    EXPECT_EQ(g_gridOrigins[17], at(2, 2));
    EXPECT_EQ(text(2, 2, 9), "        \xB3");
}

// The box width is the widest text plus a margin of 4, and the frame adds two columns: 8 + 4 + 2 =
// 14. At column 64 the right edge is therefore column 77. Three text lines and the two frame lines
// give the five rows.
TEST_F(PageEngine, InformationBoxesStandAtTheirAnchors) {
    // Five lines, the widest 8 characters: W = 10 + 2.
    const struct {
        uint16_t page;
        int column;
        int row;
    } cases[] = {{2, 64, 1}, {3, 64, 9}, {5, 32, 16}, {6, 64, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        win_refresh(static_cast<int16_t>(window_));
        showConfigPage(c.page);
        const std::string line(12, '\xC4');
        EXPECT_EQ(text(c.row, c.column, 14), "\xDA\xC4\xC4\xC4 Info \xC4\xC4\xC4\xBF");
        EXPECT_EQ(text(c.row + 1, c.column, 14), "\xB3 a          \xB3");
        EXPECT_EQ(text(c.row + 2, c.column, 14), "\xB3 abcdefgh   \xB3");
        EXPECT_EQ(text(c.row + 4, c.column, 14), "\xC0" + line + "\xD9");
        EXPECT_EQ(text(c.row + 5, c.column, 14), std::string(14, ' ')) << "the page ends with the box";
    }
    // A margin of 4 takes four columns: the two bytes of the condition
    // are not shown.
    win_refresh(static_cast<int16_t>(window_));
    // The frame is 8 columns wide, 6 of them inside, and no title is shown in its top line. The
    // right edge is at column 77 again, so a narrower box begins further right.
    showConfigPage(12);
    EXPECT_EQ(text(1, 70, 8), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
    EXPECT_EQ(text(2, 70, 8), "\xB3 abcd \xB3");
}

// An area remembers the number of the message it holds, and a page is read from the file only when
// that number differs. Changing the file between two drawings makes a reload visible, since the
// text shown then changes too.
TEST_F(PageEngine, LoadedAreasAreNotLoadedAgain) {
    showConfigPage(kPageSignalGroups);
    EXPECT_EQ(rowFrom(2, 3), "groups");
    EXPECT_EQ(g_pageTextAreaTable[0]->messageNumber, 1017);
    // A different text in the file is not seen while the area holds 1017.
    std::map<uint16_t, std::string> changed = pageTexts();
    changed[1017] = "\\H4203 other\\";
    // The files are closed before they are rewritten, and the global handles are then opened anew,
    // so a later load reads the changed text. The fixture's own files hold "groups", so "other"
    // can only come from this second set.
    closeMessageFiles();
    testing_support::writeMessageFiles(dir, changed);
    g_messageTextFile = plat::fileOpen(dir.file("JEMKX.TXT"), plat::kOpenRead);
    g_messageIndexFile = plat::fileOpen(dir.file("JEMKX.IND"), plat::kOpenRead);
    showConfigPage(kPageSignalGroups);
    EXPECT_EQ(rowFrom(2, 3), "groups");
    // Output pairs share area 0: signal groups load again.
    showConfigPage(kPageOutputPairs);
    EXPECT_EQ(rowFrom(2, 3), "pairs");
    showConfigPage(kPageSignalGroups);
    EXPECT_EQ(rowFrom(2, 3), "other");
    // A message the file lacks leaves the area holding nothing.
    showConfigPage(0x4A00);
    EXPECT_EQ(g_pageTextAreaTable[0]->messageNumber, kPageNotLoaded);
}

TEST_F(PageEngine, BoundStorageHoldsFieldsAndAreas) {
    FormField fields[kFormFieldCount] = {};
    // The areas are laid directly into this byte buffer, records included, so it needs the
    // alignment of the record type.
    alignas(MessageLineRecord) static uint8_t areas[kPageTextBytes];
    bindPageStorage(fields, areas);
    EXPECT_EQ(g_formFields, fields);
    // The areas follow one another without gaps, each as long as its own capacity. The running sum
    // must end at kPageTextBytes, so a change to one capacity has to change the total as well.
    size_t offset = 0;
    for (int i = 0; i < kPageTextAreaCount; ++i) {
        EXPECT_EQ(reinterpret_cast<uint8_t*>(g_pageTextAreaTable[i]), areas + offset) << i;
        EXPECT_EQ(g_pageTextAreaTable[i]->capacity, kPageTextAreaCapacity[i]);
        EXPECT_EQ(g_pageTextAreaTable[i]->messageNumber, kPageNotLoaded);
        offset += kPageTextAreaCapacity[i];
    }
    EXPECT_EQ(offset, kPageTextBytes);
    value(0) = 9;
    showConfigPage(kPageAlarms | 3);
    EXPECT_EQ(fields[0].value, 9);
    EXPECT_EQ(g_pageTextAreaTable[5]->messageNumber, 1005);
    // The field array lives on this test's stack, so it has to be unbound before the test returns.
    // Release goes back to other storage and marks the areas as not loaded.
    releasePageStorage();
    EXPECT_NE(g_formFields, fields);
    EXPECT_EQ(g_pageTextAreaTable[5]->messageNumber, kPageNotLoaded);
}

// The low five bits are the kind, which for 1 to 5 is the number of digits, and one blank follows
// the number. Flag 0x20 blanks the leading zeros and 0x40 leaves a zero empty. The value 0xFFFF
// shows as dashes, which are wider than the digit of kind 1.
TEST(FieldValue, WidthsAndFlags) {
    uint16_t values[kBasicDataValueWords] = {};
    values[kValueHexSecond] = 0x1234;
    // The test runs without the fixture, so it points the global at its own array and has to put
    // the old pointer back before that array is gone.
    uint16_t* saved = g_basicDataValues;
    g_basicDataValues = values;
    // Kind 16 normally takes its first four hex digits from the value word set above. With 0x40
    // they come from this field record and the point is left out, and with 0x80 they are zeros.
    // The three different sources make a mix-up visible.
    g_formFields[4].secondValue = 0xABCD;
    const struct {
        uint16_t value;
        uint16_t kindFlags;
        const char* text;
    } cases[] = {
        {7, 5, "00007 "},           {7, 5 | 0x20, "    7 "},       {0, 3 | 0x20, "  0 "},
        {0, 3 | 0x40, ""},          {42, 3, "042 "},             {0xFFFF, 3, "--- "},
        {0xFFFF, 1 | 0x20, "--- "}, {0xFFFF, 4, " --- "},        {0x1A2B, 6, "1A2B       "},
        {0x00FF, 16, "1234.00FF "}, {0x00FF, 16 | 0x40, "ABCD00FF "}, {0x00FF, 16 | 0x80, "0000.00FF "},
    };
    for (const auto& c : cases) {
        char text[32];
        const uint16_t n = formatFieldValue(c.value, text, c.kindFlags);
        EXPECT_EQ(std::string(text), c.text) << c.value << " " << c.kindFlags;
        // The returned length counts the trailing blanks but not the terminator, and it is 0 for
        // an empty field.
        EXPECT_EQ(n, std::string(c.text).size());
    }
    g_formFields[4] = FormField{};
    g_basicDataValues = saved;
}

// The high byte of the code is the kind and the low byte says where the value comes from. For
// 0x0131 that is kind 1, flag 0x20 and value word 0x11 = 17, which holds 6. Kind 10 reads no value
// word, because its low byte is already the letter's code.
TEST(FieldTextOfKind, NumbersLettersAndLabels) {
    uint16_t values[kBasicDataValueWords] = {};
    values[2] = 1;
    values[3] = 2;
    values[4] = 3;
    values[17] = 6;
    values[19] = 2;
    uint16_t* saved = g_basicDataValues;
    g_basicDataValues = values;
    // Value word 4 is 3 and so selects this label. Its 11 characters are padded with 13 blanks to
    // a width of 24, so a shorter label covers all of a longer one.
    std::strcpy(g_pageLabelTexts[3], "label three");
    const struct {
        uint16_t code;
        std::string text;
    } cases[] = {
        {0x0131, "6 "},                                     // kind 1, value word 17
        {0x0322, "  1 "},                                   // kind 3, value word 2
        {0x0A25, "5"},                                      // kind 10: the letter of code 0x25
        {0x0B02, "W"},                                      // kind 11: group 0, index of value word 2
        {0x0B13, "C"},                                      // kind 11: group 1, index of value word 19
        {0x0B24, "label three" + std::string(13, ' ')},     // the label of value word 4
        {0x0C20, ""},                                       // no text
    };
    for (const auto& c : cases) {
        char text[64];
        const uint16_t n = ctrlcfg::fieldText(c.code, text, sizeof text);
        // The string is built from the returned length, so a length that is wrong fails the
        // comparison too.
        EXPECT_EQ(std::string(text, n), c.text) << std::hex << c.code;
    }
    g_pageLabelTexts[3][0] = '\0';
    g_basicDataValues = saved;
}

TEST_F(PageEngine, PageConditions) {
    state(4) = 1;
    state(5) = 0;
    state(6) = 0x800;
    state(7) = 0;
    value(2) = 3;
    g_configPageMode = 0x0300;
    const uint16_t expected[] = {1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1};
    // Only zero or not zero is compared, because a condition may return any bit pattern it has
    // masked out. Condition 4 fails in this list, as the fixture leaves the type flags at 0.
    for (uint16_t n = 0; n <= 10; ++n) EXPECT_EQ(pageCondition(n) != 0, expected[n] != 0) << n;
    // Condition 4: selective shutdown offered by the type and in use.
    const struct {
        uint16_t typeFlags, optionBits;
        bool holds;
    } cases[] = {{0x0200, 0xFFFE, true}, {0x0200, 0xFFFF, false}, {0x0400, 0xFFFE, false}};
    for (const auto& c : cases) {
        area_.params.typeFlags = c.typeFlags;
        area_.params.optionBits = c.optionBits;
        EXPECT_EQ(pageCondition(4) != 0, c.holds) << c.typeFlags << " " << c.optionBits;
    }
}

// The return value tells whether the text was found, and the buffer is filled in both cases. The
// size includes the terminator: with 8 bytes the fallback text is cut to the seven characters "
// messag".
TEST_F(PageEngine, MessageTextOrItsNumber) {
    char text[40];
    EXPECT_EQ(messageTextOrNumber(kWrapped, sizeof text, text), 1);
    EXPECT_STREQ(text, "aaaa bbbb cccc");
    EXPECT_EQ(messageTextOrNumber(kMissing, sizeof text, text), 0);
    EXPECT_STREQ(text, " message 1098");
    EXPECT_EQ(messageTextOrNumber(kMissing, 8, text), 0);
    EXPECT_STREQ(text, " messag");
}

TEST_F(PageEngine, InfoMessageBoxInThePageWindow) {
    for (const bool left : {false, true}) {
        win_refresh(static_cast<int16_t>(window_));
        // The flag for the left side travels in the same word as the window number, so window
        // numbers must not reach into the flag's bit.
        EXPECT_EQ(showInfoMessage(static_cast<uint16_t>(window_ | (left ? kInfoBoxLeft : 0)), kWrapped, 10), 0);
        // The wrap width of 10 plus two frame columns makes the box 12 wide. The side changes only
        // the column, and the rows stay the same.
        const int column = left ? 4 : 65;
        // Two lines: the top line at row 19 - 2.
        EXPECT_EQ(text(17, column, 12), "\xDA\xC4\xC4 Info \xC4\xC4\xBF");
        EXPECT_EQ(text(18, column, 12), "\xB3" "aaaa bbbb " "\xB3");
        EXPECT_EQ(text(19, column, 12), "\xB3" "cccc      " "\xB3");
        EXPECT_EQ(text(20, column, 12), "\xC0" + std::string(10, '\xC4') + "\xD9");
    }
}

TEST_F(PageEngine, InfoMessageInAWindowOfItsOwnAsksItsQuestion) {
    std::string shown;
    // The box is gone once the call returns, so its row has to be captured while the question
    // waits for a key. Only the first call stores it, since later keys may already change the
    // screen.
    feedKeys({kNo, kEnter}, [&](int) {
        if (shown.empty()) shown = console.rowText(18);
    });
    // The default is yes, so the answer no can only come from the key that was fed.
    EXPECT_EQ(showInfoMessage(kInfoBoxOwnWindow | kInfoBoxDefaultYes | kWrapped, kWrapped, 10), kAnswerNo);
    EXPECT_EQ(shown.substr(65, 12), "\xB3" "aaaa bbbb " "\xB3");
    EXPECT_EQ(text(18, 65, 12), std::string(12, ' ')) << "the window is closed again";
}

TEST_F(PageEngine, FieldTextAndGridCellsAtTheirPlaces) {
    g_fieldAttribute = g_colorEditorActive;
    writeFieldText(7, at(4, 10), "abc");
    EXPECT_EQ(text(4, 10, 3), "abc");
    EXPECT_EQ(console.cellAt(10, 4).attr, g_colorEditorActive);
    // Writing a field also makes it the one the cursor stands on, with its kind. Drawing that is
    // only decoration has to pass 0x4000, or typing would go on at the wrong place.
    EXPECT_EQ(g_fieldCursorColumn, 10);
    EXPECT_EQ(g_fieldCursorRow, 4);
    EXPECT_EQ(g_fieldCursorKind, 7);
    writeFieldText(kFieldTextKeepCursor | 4, at(5, 20), "d");
    EXPECT_EQ(text(5, 20, 1), "d");
    EXPECT_EQ(g_fieldCursorColumn, 10) << "0x4000 leaves the field cursor";

    g_gridOrigins[17] = at(6, 15);
    g_gridOrigins[5] = at(10, 2);
    value(kValueLabel) = 2;
    std::strcpy(g_pageLabelTexts[2], "two");
    // The position holds the row of the grid above bit 5 and the cell below it. Cell 31 with a bar
    // after every eighth is at 15 + 31 + 3 = 49, and row 2 of the grid is 6 + 2 = 8. With 0x1000
    // the bars come after every tenth: 32 + 21 is one row down, at 2 + 21 + 2 = 25. With 0x2000
    // the label chosen by the value word is written, not the character.
    const struct {
        uint16_t options, position;
        int row, column;
        const char* text;
    } cases[] = {
        {17, 0, 6, 15, "#"},                 {17, 8, 6, 24, "#"},        {17, 31 | 2 << 5, 8, 49, "#"},
        {0x1000 | 5, 10, 10, 13, "#"},       {0x1000 | 5, 32 + 21, 11, 25, "#"},
        {0x2000 | 17, 1 << 5 | 7, 7, 17, "two"},
    };
    for (const auto& c : cases) {
        drawGridText(c.options, c.position, '#');
        EXPECT_EQ(text(c.row, c.column, std::strlen(c.text)), c.text) << c.options << " " << c.position;
    }
    const uint16_t column = g_fieldCursorColumn;
    drawGridText(19, 0, '#');
    EXPECT_EQ(g_fieldCursorColumn, column) << "a grid without origin draws nothing";
    // Label texts and the field attribute are globals, so they are restored for the tests that
    // follow.
    g_pageLabelTexts[2][0] = '\0';
    g_fieldAttribute = kAttrWindow;
}

TEST_F(PageEngine, MarksOnlyWithSelectiveShutdown) {
    // The top four bits of a location choose what is drawn and the rest is the position. Each kind
    // leads to a different call, which is how the trace tells them apart.
    const struct {
        uint16_t location;
        const char* call;
    } cases[] = {
        {0x1000 | 40, "drawPulseCell 0"},
        {0x2000 | 41, "drawOutputPairMark"},
        {0x3000 | 42, "showPointList 42"},
        {0x4000 | 43, "drawSignalGroupMark"},
    };
    for (const bool shutdown : {false, true}) {
        // Only the type flag changes between the two passes. The option bit is in order in both,
        // so it is the type that keeps the marks away in the first pass.
        area_.params.typeFlags = shutdown ? 0x0200 : 0;
        area_.params.optionBits = 0xFFFE;
        for (const auto& c : cases) {
            plat::clearCallTrace();
            g_configFlags = 0;
            g_configSlot = 7;
            g_markLocation = c.location;
            markLocation();
            // The mark's own call comes first; drawing the cell may note more.
            std::vector<std::string> trace = plat::callTrace();
            if (shutdown) {
                ASSERT_FALSE(trace.empty()) << c.location;
                EXPECT_EQ(trace.front(), c.call) << c.location;
            } else {
                EXPECT_TRUE(trace.empty()) << c.location;
            }
            // The slot is a global that the other pages use, so marking must leave it as it was.
            // The location is cleared even when nothing was drawn, so a mark cannot turn up later
            // when shutdown becomes available.
            EXPECT_EQ(g_configSlot, 7);
            // Drawn, the mark is gone.
            EXPECT_EQ(g_markLocation, 0);
            // Only the point list, kind 0x3000, sets the flag, and only when the mark was really
            // drawn.
            EXPECT_EQ((g_configFlags & kFlagGroupMark) != 0, shutdown && (c.location & 0xF000) == 0x3000);
        }
    }
    // A page marks the location after it is drawn.
    area_.params.typeFlags = 0x0200;
    // The trace is emptied after the location is set, so the one call found must come from
    // showConfigPage() itself. The second drawing shows that the page used the mark up.
    g_markLocation = 0x1000 | 3;
    plat::clearCallTrace();
    showConfigPage(kPageSignalGroups);
    EXPECT_EQ(calls("drawPulseCell"), std::vector<std::string>{"drawPulseCell 0"});
    // Once: the next drawing of a page brings no mark back.
    plat::clearCallTrace();
    showConfigPage(kPageSignalGroups);
    EXPECT_TRUE(calls("drawPulseCell").empty());
}

}  // namespace
