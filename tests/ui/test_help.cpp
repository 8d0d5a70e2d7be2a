// The help viewer on the in-memory console, its lookup in the help index
// (also damaged ones), and the word wrap and line moves it is built on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "online/online.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "screenfixture.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kOwnHelpMessage = 224;  // a message with a help text of its own
constexpr uint16_t kPlainMessage = 225;
constexpr uint16_t kCurrentHelp = 5;
constexpr uint16_t kOverrideHelp = 6;
constexpr uint16_t kLongHelp = 50;
constexpr uint16_t kMissingHelp = 77;
// The flag of kind 7 that removes the message line.

const plat::InputEvent kF1 = [] {
    plat::InputEvent e;
    e.kind = plat::InputEvent::Kind::Key;
    e.key = plat::KeyEvent{true, 0, 59, false, false, false, false};
    return e;
}();

plat::InputEvent key(uint8_t ch, uint16_t scan = 0) {
    plat::InputEvent e;
    e.kind = plat::InputEvent::Kind::Key;
    e.key = plat::KeyEvent{true, ch, scan, false, false, false, ch == 0};
    return e;
}
const plat::InputEvent kPgDn = key(0, 81);
const plat::InputEvent kPgUp = key(0, 73);
const plat::InputEvent kEsc = key(27, 1);

struct Snapshot {
    std::string screen;
    std::vector<uint8_t> attributes;  // row by row
    bool cursorVisible;
    std::string row(int16_t y) const { return screen.substr(static_cast<size_t>(y) * 81, 80); }
    uint8_t attr(int16_t x, int16_t y) const { return attributes[static_cast<size_t>(y) * 80 + x]; }
};

// One entry of a help file: its number and everything behind the number.
struct Entry {
    uint16_t number;
    std::string body;
};

std::string littleEndian(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A help file of the entries, and its index records {number, offset of the
// first character after the number}, sorted, the last of a number kept.
struct HelpFile {
    std::string text;
    std::map<uint16_t, uint32_t> offsets;
    std::string index() const {
        std::string out = littleEndian(static_cast<uint32_t>(offsets.size()), 2);
        for (const auto& [number, offset] : offsets)
            out += littleEndian(number, 2) + littleEndian(offset, 4);
        return out;
    }
};

HelpFile makeHelpFile(const std::vector<Entry>& entries, const std::string& head = "/* help */\r\n") {
    HelpFile file{head, {}};
    for (const Entry& e : entries) {
        file.text += "@" + std::to_string(e.number);
        file.offsets[e.number] = static_cast<uint32_t>(file.text.size());
        file.text += e.body;
    }
    return file;
}

// " Title\r\nLine 01\r\n ... Line nn\r\n"
std::string numberedLines(const std::string& title, int count, const std::string& last = "\r\n") {
    std::string body = " " + title + "\r\n";
    for (int i = 1; i <= count; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "Line %02d", i);
        body += line;
        body += i == count ? last : "\r\n";
    }
    return body;
}

class HelpViewer : public testing_support::ScreenFixture {
protected:
    // Writes JEHKX.TXT and JEHKX.IND with the same file times, as the
    // indexer leaves them when it finds the index current.
    void writeHelp(const std::string& text, const std::string& index) {
        dir.write("JEHKX.TXT", text);
        dir.write("JEHKX.IND", index);
        ASSERT_TRUE(plat::setFileTimes(dir.file("JEHKX.TXT"), 1700000000, 1700000000));
        ASSERT_TRUE(plat::setFileTimes(dir.file("JEHKX.IND"), 1700000000, 1700000000));
    }
    void writeHelp(const HelpFile& file) { writeHelp(file.text, file.index()); }

    // Gives the keys one at a time, each when the program waits for one,
    // and records the screen at every wait.
    void feedKeys(std::vector<plat::InputEvent> keys) {
        snapshots.clear();
        ScreenFixture::feedKeys(std::move(keys), [this](int) {
            Snapshot snapshot{console.screenText(), {}, console.cursorVisible()};
            for (int16_t y = 0; y < 25; ++y)
                for (int16_t x = 0; x < 80; ++x) snapshot.attributes.push_back(console.cellAt(x, y).attr);
            snapshots.push_back(std::move(snapshot));
        });
    }

    // Opens the help with one key to close it; the screen while it showed.
    Snapshot showHelpOnce() {
        feedKeys({key('x')});
        rhilfe();
        EXPECT_EQ(snapshots.size(), 1u);
        return snapshots.empty() ? Snapshot{} : snapshots[0];
    }

    static bool shows(const Snapshot& s, const std::string& text) {
        return s.screen.find(text) != std::string::npos;
    }

    std::vector<Snapshot> snapshots;
};

TEST_F(HelpViewer, HelpNumberZeroDoesNothing) {
    writeHelp(makeHelpFile({{0, " Zero\r\n"}}));
    g_currentHelpNumber = 0;
    const std::string before = console.screenText();
    rhilfe();  // a key read would end the test: the script is empty
    EXPECT_EQ(console.screenText(), before);
}

TEST_F(HelpViewer, ThreeLinesGiveAFiveRowWindowWithoutHint) {
    writeHelp(makeHelpFile({{kCurrentHelp, " Short\r\nsecond\r\nthird line\r\n"}}));
    g_currentHelpNumber = kCurrentHelp;
    const Snapshot s = showHelpOnce();
    // Widest line 10: the window is 12 wide at column 40 - 5 - 2 = 33.
    EXPECT_EQ(s.row(1).substr(33, 12), "\xC9" + std::string(10, '\xCD') + "\xBB");
    EXPECT_EQ(s.row(2).substr(33, 12), "\xBA Short    \xBA");
    EXPECT_EQ(s.row(3).substr(33, 12), "\xBAsecond    \xBA");
    EXPECT_EQ(s.row(4).substr(33, 12), "\xBAthird line\xBA");
    EXPECT_EQ(s.row(5).substr(33, 12), "\xC8" + std::string(10, '\xCD') + "\xBC");
    EXPECT_EQ(s.row(6), std::string(80, ' '));
    EXPECT_FALSE(shows(s, "Scroll"));
    EXPECT_FALSE(shows(s, "Help information"));
    EXPECT_FALSE(s.cursorVisible);
    EXPECT_EQ(s.attr(33, 1), g_colorHelpMessage);
    EXPECT_EQ(s.attr(34, 2), g_colorHelpMessage);

    // Closed: the screen is bare again and the cursor shown.
    EXPECT_EQ(console.rowText(2), std::string(80, ' '));
    EXPECT_TRUE(console.cursorVisible());
}

// The lines of an entry stay lines whether the file ends them with CR LF
// or with a line feed alone; no line runs into the next.
TEST_F(HelpViewer, LinesEndedByLineFeedsAloneStayLines) {
    struct Case {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        {"CR LF", " Short\r\nsecond\r\nthird line\r\n"},
        {"LF", " Short\nsecond\nthird line\n"},
        {"LF, no end of line at the end", " Short\nsecond\nthird line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeHelp(makeHelpFile({{kCurrentHelp, c.body}}));
        g_currentHelpNumber = kCurrentHelp;
        const Snapshot s = showHelpOnce();
        EXPECT_EQ(s.row(2).substr(33, 12), "\xBA Short    \xBA");
        EXPECT_EQ(s.row(3).substr(33, 12), "\xBAsecond    \xBA");
        EXPECT_EQ(s.row(4).substr(33, 12), "\xBAthird line\xBA");
        EXPECT_EQ(s.row(5).substr(33, 12), "\xC8" + std::string(10, '\xCD') + "\xBC");
    }
}

TEST_F(HelpViewer, WideTextHasItsTitle) {
    const std::string line = "A line of thirty characters!!";
    writeHelp(makeHelpFile({{kCurrentHelp, " Title\r\n" + line + "\r\n"}}));
    g_currentHelpNumber = kCurrentHelp;
    const Snapshot s = showHelpOnce();
    const size_t widest = line.size();
    const size_t left = 40 - widest / 2 - 2;
    EXPECT_EQ(s.row(1).substr(left + widest / 2 - 9, 18), " Help information ");
    EXPECT_EQ(s.row(3).substr(left + 1, widest), line);
}

TEST_F(HelpViewer, MessageWithHelpOfItsOwnChoosesTheText) {
    writeHelp(makeHelpFile({{kCurrentHelp, " Help of the situation\r\n"},
                            {kOwnHelpMessage, " Help of message 224\r\n"},
                            {kPlainMessage, " Help of message 225\r\n"}}));
    const struct {
        uint16_t message;
        const char* expected;
    } cases[] = {
        {kOwnHelpMessage, " Help of message 224"},
        {kPlainMessage, " Help of the situation"},
        {0, " Help of the situation"},
    };
    for (const auto& c : cases) {
        g_currentHelpNumber = kCurrentHelp;
        if (c.message != 0) showMessage(kMsgLine, c.message);
        EXPECT_TRUE(shows(showHelpOnce(), c.expected)) << c.message;
    }
}

TEST_F(HelpViewer, LongTextPagesBetweenItsFirstAndLastPage) {
    // 51 lines (the title line and 50 more) on 25 rows: 21 text rows, the
    // last page starts with line index 30, "Line 30".
    const struct {
        const char* name;
        std::string after;  // what follows the last line
    } cases[] = {
        {"line end and another entry", "\r\n@999 Other\r\n"},
        {"another entry right behind", "@999 Other\r\n"},
        {"end of the file", ""},
        {"end of the file with Ctrl+Z", "\x1A"},
    };
    for (const auto& c : cases) {
        const HelpFile file = makeHelpFile({{kLongHelp, numberedLines("Long help", 50, c.after)}});
        writeHelp(file.text, file.index());
        g_currentHelpNumber = kLongHelp;
        feedKeys({kPgUp, kPgDn, kPgDn, kPgDn, kPgUp, kPgUp, kPgUp, kEsc});
        rhilfe();
        ASSERT_EQ(snapshots.size(), 8u) << c.name;
        // The window: widest 10, column 33, rows 1 to 23.
        const std::string firstRows[] = {" Long help", " Long help", "Line 21", "Line 30",
                                         "Line 30",    "Line 09",    " Long help", " Long help"};
        const std::string lastRows[] = {"Line 20", "Line 20", "Line 41", "Line 50",
                                        "Line 50", "Line 29", "Line 20", "Line 20"};
        for (size_t i = 0; i < snapshots.size(); ++i) {
            const Snapshot& s = snapshots[i];
            EXPECT_EQ(s.row(2).substr(34, 10), (firstRows[i] + "   ").substr(0, 10))
                << c.name << " wait " << i;
            EXPECT_EQ(s.row(22).substr(34, 10), (lastRows[i] + "   ").substr(0, 10))
                << c.name << " wait " << i;
            // The hint is cut at the window's right edge.
            EXPECT_EQ(s.row(23).substr(33, 12), "\xC8 Scroll usi") << c.name;
        }
        EXPECT_EQ(snapshots[0].row(1).substr(33, 12), "\xC9" + std::string(10, '\xCD') + "\xBB");
    }
}

TEST_F(HelpViewer, PagingLeavesNothingOfTheOtherPageBehind) {
    // 31 lines; the last row of the first page holds the widest line, the
    // last page has a short line there.
    std::string body = " Title\r\n";
    for (int i = 1; i <= 30; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "Line %02d", i);
        body += (i == 20 ? std::string("Widest line") : std::string(line)) + "\r\n";
    }
    writeHelp(makeHelpFile({{kLongHelp, body}}));
    g_currentHelpNumber = kLongHelp;
    feedKeys({kPgDn, kPgUp, kEsc});
    rhilfe();
    ASSERT_EQ(snapshots.size(), 3u);
    // Widest 11: the text window is at column 40 - 5 - 2 + 1 = 34, rows 2 to 22.
    EXPECT_EQ(snapshots[0].row(22).substr(34, 11), "Widest line");
    EXPECT_EQ(snapshots[1].row(22).substr(34, 11), "Line 30    ");
    EXPECT_EQ(snapshots[2].row(22).substr(34, 11), "Widest line");
}

TEST_F(HelpViewer, LongTextShowsTitleAndScrollHint) {
    const std::string wide(40, 'w');
    writeHelp(makeHelpFile({{kLongHelp, " " + wide + "\r\n" + numberedLines("x", 30)}}));
    g_currentHelpNumber = kLongHelp;
    const Snapshot s = showHelpOnce();
    // Widest 41: the window is 43 wide at column 40 - 20 - 2 = 18, rows 1 to 23.
    EXPECT_EQ(s.row(1).substr(18 + 20 - 9, 18), " Help information ");
    EXPECT_EQ(s.row(23).substr(19, 25), " Scroll using PgDn, PgUp ");
    EXPECT_EQ(s.row(23).substr(18, 1), "\xC8");
    EXPECT_EQ(s.row(24), std::string(80, ' '));
}

TEST_F(HelpViewer, F1InsideTheHelpClosesIt) {
    writeHelp(makeHelpFile({{kCurrentHelp, " Short help\r\n"}}));
    g_currentHelpNumber = kCurrentHelp;
    feedKeys({kF1});
    rhilfe();
    EXPECT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(console.rowText(2), std::string(80, ' '));
    EXPECT_EQ(pollKey(), 0);  // the Esc that closed it is used up
    EXPECT_TRUE(shows(showHelpOnce(), " Short help"));  // and it opens again
}

TEST_F(HelpViewer, OverrideServesOneCall) {
    writeHelp(makeHelpFile({{kCurrentHelp, " Current help\r\n"}, {kOverrideHelp, " Chosen help\r\n"}}));
    g_currentHelpNumber = kCurrentHelp;
    g_helpMessageNumber = kOverrideHelp;
    EXPECT_TRUE(shows(showHelpOnce(), " Chosen help"));
    EXPECT_EQ(g_currentHelpNumber, kCurrentHelp);
    EXPECT_EQ(g_helpMessageNumber, 0u);
    EXPECT_TRUE(shows(showHelpOnce(), " Current help"));
}

TEST_F(HelpViewer, LookupAcrossPiecesOfTheIndex) {
    // 600 records, the even numbers 2 to 1200: pieces of 256 records end
    // with 512 and 1024.
    std::vector<Entry> entries;
    for (uint16_t n = 2; n <= 1200; n += 2) entries.push_back({n, " Help " + std::to_string(n) + ".\r\n"});
    writeHelp(makeHelpFile(entries));
    const struct {
        uint16_t number;
        bool found;
    } cases[] = {
        {2, true},    {16, true},   {18, true},    {510, true},  {512, true},
        {514, true},  {1024, true}, {1026, true},  {1200, true}, {1, false},
        {513, false}, {1025, false}, {1199, false}, {1202, false},
    };
    for (const auto& c : cases) {
        g_currentHelpNumber = c.number;
        const Snapshot s = showHelpOnce();
        const std::string expected =
            c.found ? " Help " + std::to_string(c.number) + "."
                    : "Help number = " + std::to_string(c.number) + ", Message = 0";
        EXPECT_TRUE(shows(s, expected)) << c.number;
    }
}

TEST_F(HelpViewer, NoTextShowsTheNumbers) {
    const HelpFile file = makeHelpFile({{kCurrentHelp, " Help\r\n"}});
    const struct {
        const char* name;
        bool text, index;
        uint16_t message;
    } cases[] = {
        {"no entry", true, true, 0},
        {"no entry, a message on show", true, true, kPlainMessage},
        {"no help file", false, true, 0},
        {"no index", true, false, 0},
    };
    for (const auto& c : cases) {
        plat::fileDelete(dir.file("JEHKX.TXT"));
        plat::fileDelete(dir.file("JEHKX.IND"));
        if (c.text) dir.write("JEHKX.TXT", file.text);
        if (c.index) dir.write("JEHKX.IND", file.index());
        if (c.message != 0) showMessage(kMsgLine, c.message);
        g_currentHelpNumber = kMissingHelp;
        const std::string line =
            "Help number = 77, Message = " + std::to_string(c.message);
        const Snapshot s = showHelpOnce();
        // One line as wide as the text, in the middle.
        const size_t left = 40 - line.size() / 2 - 2;
        EXPECT_EQ(s.row(2).substr(left, line.size() + 2), "\xBA" + line + "\xBA") << c.name;
        EXPECT_EQ(s.row(3).substr(left, 1), "\xC8") << c.name;
    }
}

TEST_F(HelpViewer, DamagedOrForeignIndexShowsTheNumbers) {
    const HelpFile file = makeHelpFile({{3, " Three\r\n"}, {kCurrentHelp, " Five\r\n"}, {9, " Nine\r\n"}});
    const std::string good = file.index();
    // The index of another help file: its offsets do not fit this one.
    const std::string foreign =
        makeHelpFile({{kCurrentHelp, " Elsewhere\r\n"}}, "/* another head, longer than ours */\r\n").index();
    std::string modeOne;
    for (int n = 0; n < kMessageCount; ++n)
        modeOne += littleEndian(n == kCurrentHelp ? file.offsets.at(kCurrentHelp) : 0xFFFFFFFF, 4);
    std::mt19937 random(1234);
    std::string noise(3000, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    auto withOffset = [&](uint32_t offset) {
        return littleEndian(1, 2) + littleEndian(kCurrentHelp, 2) + littleEndian(offset, 4);
    };
    const struct {
        const char* name;
        std::string index;
    } cases[] = {
        {"empty", ""},
        {"one byte", good.substr(0, 1)},
        {"cut inside a record", good.substr(0, good.size() - 3)},
        {"cut after the wanted record", good.substr(0, 2 + 2 * 6)},
        {"count 0 before records", littleEndian(0, 2) + good.substr(2)},
        {"count too large", littleEndian(60000, 2) + good.substr(2)},
        {"random bytes", noise},
        {"random bytes with a fitting count", littleEndian(499, 2) + noise.substr(0, 499 * 6)},
        {"index of another file", foreign},
        {"message index", modeOne},
        {"offset beyond the end", withOffset(0xFFFFFFF0)},
        {"offset 0", withOffset(0)},
        {"offset inside a text", withOffset(file.offsets.at(kCurrentHelp) + 2)},
    };
    for (const auto& c : cases) {
        writeHelp(file.text, c.index);
        g_currentHelpNumber = kCurrentHelp;
        const Snapshot s = showHelpOnce();
        EXPECT_TRUE(shows(s, "Help number = 5, Message = 0")) << c.name;
        EXPECT_FALSE(shows(s, "Five")) << c.name;
    }
    writeHelp(file);  // and the good index finds it
    EXPECT_TRUE(shows(showHelpOnce(), " Five"));

    // An index cut in a later piece finds nothing, not even in its first.
    std::vector<Entry> many;
    for (uint16_t n = 1; n <= 300; ++n) many.push_back({n, " Entry " + std::to_string(n) + ".\r\n"});
    const HelpFile large = makeHelpFile(many);
    const std::string whole = large.index();
    writeHelp(large.text, whole.substr(0, whole.size() - 6));
    g_currentHelpNumber = kCurrentHelp;
    EXPECT_TRUE(shows(showHelpOnce(), "Help number = 5, Message = 0"));
    writeHelp(large);
    EXPECT_TRUE(shows(showHelpOnce(), " Entry 5."));
}

TEST_F(HelpViewer, FailuresAreReportedAfterClosing) {
    // No memory for the text: nothing shown, no key read.
    writeHelp(makeHelpFile({{kCurrentHelp, " " + std::string(2000, 'a') + "\r\n"}}));
    g_currentHelpNumber = kCurrentHelp;
    plat::failAllocationAt(1);
    rhilfe();
    EXPECT_EQ(lastMessageNumber(), msg::kNoMemory);
    showMessage(kMsgRemoveByFlags, kRemoveMessageLine);

    // The buffer cannot grow: what was read is shown, then message 274.
    plat::failAllocationAt(2);
    const Snapshot s = showHelpOnce();
    EXPECT_TRUE(shows(s, " aaaa"));
    EXPECT_EQ(lastMessageNumber(), msg::kHelpTextTooLong);
    showMessage(kMsgRemoveByFlags, kRemoveMessageLine);

    // Room for the frame but not for the text window: both go, then 902.
    for (int i = 1; i < kMaxWindows - 1; ++i) {
        uint16_t handle = kWinLowestFreeLevel;
        ASSERT_EQ(setwindow(&handle, 7, 0, 7, 79, 0, 1, 1), 1);
    }
    rhilfe();
    EXPECT_EQ(lastMessageNumber(), msg::kNoMoreWindows);
    EXPECT_NE(console.rowText(23), std::string(80, ' '));  // its window could be made
}

TEST(WrapText, Cases) {
    const struct {
        const char* name;
        std::string text;
        uint16_t width;
        std::string wrapped;
        uint16_t lines, widest;
    } cases[] = {
        {"empty", "", 10, "", 0, 0},
        {"one character", "x", 10, "x", 1, 1},
        {"line ends only", "ab\rcdef\r", 10, "ab\rcdef\r", 2, 4},
        {"last line without CR", "ab\rcdefg", 10, "ab\rcdefg", 2, 5},
        {"full line before CR", "abcdefghij\rk", 10, "abcdefghij\rk", 2, 10},
        {"blank", "The quick brown fox jumps", 10, "The quick\rbrown fox\rjumps", 3, 9},
        {"blank at the width", "abcdefghij klm", 10, "abcdefghij\rklm", 2, 10},
        {"tab", "abcdefghi\tjkl", 10, "abcdefghi\rjkl", 2, 9},
        {"hyphen", "abcdefghijklmnopqr-stuvwxyz", 20, "abcdefghijklmnopqr\rstuvwxyz", 2, 18},
        {"blank too far back", "abcdefgh ijklm", 10, "abcdefgh ijklm", 2, 4},
        {"word longer than a tenth", "abcdefghijklmnop qr", 10, "abcdefghijklmnop qr", 2, 9},
        {"width below 10", "abc def ghi", 5, "abc def ghi", 3, 5},
        {"width below 10 and CR", "abcdefg\rxy", 5, "abcdefg\rxy", 3, 5},
        {"width 0", "abc", 0, "abc", 3, 1},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        uint16_t widest = 0xFFFF;
        EXPECT_EQ(wrapText(text.data(), &widest, c.width), c.lines) << c.name;
        EXPECT_EQ(widest, c.widest) << c.name;
        EXPECT_EQ(text, c.wrapped) << c.name;
    }
}

TEST(ScrollTextLines, Cases) {
    // one 0-2, CR 3; two 4-6, CR 7; three 8-12, CR 13; four 14-17, CR 18; end 19
    const std::string text = "one\rtwo\rthree\rfour\r";
    const struct {
        const char* name;
        int from;
        int16_t lines;
        uint16_t width;
        int last;
        int expected;
        uint16_t result;
    } cases[] = {
        {"one down", 0, 1, 80, 19, 4, 1},
        {"two down", 0, 2, 80, 19, 8, 1},
        {"down to the last position", 0, 3, 80, 14, 14, 1},
        {"not beyond the last position", 0, 4, 80, 14, 14, 0},
        {"not beyond the end", 0, 10, 80, 19, 19, 0},
        {"a full line without CR", 8, 1, 2, 19, 10, 1},
        {"full lines and the rest", 8, 3, 2, 19, 14, 1},
        {"zero lines", 4, 0, 80, 19, 4, 1},
        {"one up", 14, -1, 80, 19, 8, 1},
        {"up from the end", 19, -1, 80, 19, 14, 1},
        {"up exactly to the start", 14, -3, 80, 19, 0, 1},
        {"up beyond the start", 14, -5, 80, 19, 0, 0},
        {"up at the start", 0, -1, 80, 19, 0, 0},
        {"up from inside a line", 10, -1, 80, 19, 4, 1},
    };
    for (const auto& c : cases) {
        const char* position = text.c_str() + c.from;
        EXPECT_EQ(scrollTextLines(text.c_str(), c.lines, c.width, &position, text.c_str() + c.last),
                  c.result)
            << c.name;
        EXPECT_EQ(position - text.c_str(), c.expected) << c.name;
    }
}

}  // namespace
