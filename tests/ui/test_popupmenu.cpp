// Popup menus on the in-memory console: choosing by hotkey and by Enter,
// the keys that leave, the geometry and colours of the window, the rows
// that the attribute kinds and the masks show, availability marks, help
// numbers, kept-open windows; and the catalogue itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/online.h"
#include "screenfixture.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

plat::InputEvent key(uint8_t ch, uint16_t scan = 0, bool alt = false, bool ctrl = false,
                     bool enhanced = false) {
    plat::InputEvent e;
    e.kind = plat::InputEvent::Kind::Key;
    e.key = plat::KeyEvent{true, ch, scan, alt, ctrl, false, enhanced};
    return e;
}
plat::InputEvent letter(char ch) { return key(static_cast<uint8_t>(ch)); }
const plat::InputEvent kEnter = key(13, 28);
const plat::InputEvent kEsc = key(27, 1);
const plat::InputEvent kF10 = key(0, 68);
const plat::InputEvent kCtrlC = key(3, 46, false, true);
const plat::InputEvent kAltP = key('p', 25, true);
const plat::InputEvent kUp = key(0, 72, false, false, true);
const plat::InputEvent kDown = key(0, 80, false, false, true);
const plat::InputEvent kLeft = key(0, 75, false, false, true);
const plat::InputEvent kRight = key(0, 77, false, false, true);

constexpr uint8_t kTopLeft = 201, kTopRight = 187, kBottomLeft = 200, kBottomRight = 188;
constexpr uint8_t kVertical = 186;
constexpr uint8_t kActive = 0x1F;   // delivery "Pulldown menu active"
constexpr uint8_t kPassive = 0x70;  // delivery "Pulldown menu passive"
constexpr uint16_t kStandard = 3;
constexpr uint16_t kFailSafe = 2;

// What the screen showed while the menu waited for a key.
struct Snapshot {
    std::string screen;
    std::vector<uint8_t> attributes;  // row by row
    int16_t cursorX, cursorY;
    uint16_t helpNumber;
    std::string text(int16_t x, int16_t y, size_t count) const {
        return screen.substr(static_cast<size_t>(y) * 81 + x, count);
    }
    uint8_t ch(int16_t x, int16_t y) const { return static_cast<uint8_t>(text(x, y, 1)[0]); }
    uint8_t attr(int16_t x, int16_t y) const { return attributes[static_cast<size_t>(y) * 80 + x]; }
};

class PopupMenu : public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        g_programKind = kStandard;
    }
    void TearDown() override {
        for (uint16_t menu = 0; menu < kPopupMenuCount; ++menu) closePopupMenu(menu);
        ScreenFixture::TearDown();
    }

    // Runs the menu with the keys given one at a time, each when the menu
    // waits for one; the screen is recorded at every wait.  A wait beyond the
    // keys is a fault of the test.
    int16_t run(uint16_t request, std::vector<plat::InputEvent> keys, int16_t column = 40,
                int16_t row = 2, int16_t keepOpen = 0) {
        snapshots.clear();
        feedKeys(std::move(keys), [this](int) {
            Snapshot snapshot{console.screenText(), {}, console.cursorX(), console.cursorY(),
                              g_currentHelpNumber};
            for (int16_t y = 0; y < 25; ++y)
                for (int16_t x = 0; x < 80; ++x)
                    snapshot.attributes.push_back(console.cellAt(x, y).attr);
            snapshots.push_back(std::move(snapshot));
        });
        return popupMenu(keepOpen, column, row, request);
    }

    std::string screenRow(int16_t y, int16_t x, size_t count) const {
        return console.rowText(y).substr(static_cast<size_t>(x), count);
    }
    // Nothing of a window is left in the rectangle.
    void expectBlank(int16_t x, int16_t y, int16_t width, int16_t height) const {
        for (int16_t r = y; r < y + height; ++r)
            EXPECT_EQ(screenRow(r, x, static_cast<size_t>(width)), std::string(width, ' ')) << r;
    }

    std::vector<Snapshot> snapshots;
};

MenuRecord& menu(uint16_t number) { return *popupMenuTable[number]; }

// --- choosing and leaving ---

TEST_F(PopupMenu, HotkeyChoosesAtOnceThroughThePushedEnter) {
    EXPECT_EQ(run(0, {letter('s')}, 40, 12), 16);
    EXPECT_EQ(snapshots.size(), 1u);  // the Enter came from the hotkey, not the keyboard
    EXPECT_EQ(menu(0).row, 3);
    EXPECT_EQ(menu(0).window, kPopupClosed);
    expectBlank(40, 12, 28, 7);
}

TEST_F(PopupMenu, HotkeysMatchTheFirstVisibleItemWhateverTheCase) {
    const struct {
        uint16_t request;
        uint16_t mask0, mask1;  // 0, 0: the rows as they are
        std::vector<plat::InputEvent> keys;
        int16_t expected;
    } cases[] = {
        // "Load back blocks from ZLK" and "Configurator  ( ZLK data )" both take o.
        {8, 0, 0, {letter('o')}, 116},
        {8, 0xFFEF, 0xFFFF, {letter('O')}, 25},
        // "Block name": n, typed in upper case.
        {4, 0, 0, {letter('N')}, 3},
        // "CRC sum" is hidden in a standard program: s chooses nothing.
        {4, 0x00BF, 0, {letter('s'), kEsc}, -1},
        {4, 0x00FF, 0, {letter('s')}, 8},
        // A key that is no letter of an item does nothing.
        {20, 0, 0, {letter('x'), kEnter}, 1},
    };
    for (const auto& c : cases) {
        if (c.mask0 != 0) enablePopupItems(c.request, c.mask0, c.mask1);
        EXPECT_EQ(run(c.request, c.keys, 0, 0), c.expected) << c.request;
        menu(c.request).row = 0;
    }
}

TEST_F(PopupMenu, EscF10CtrlCAndAltHotkeysLeaveAndClearTheOnlineListFlag) {
    const struct {
        plat::InputEvent key;
        int16_t expected;
    } cases[] = {{kEsc, -1}, {kF10, -1}, {kCtrlC, -1}, {kAltP, 1360}};
    for (const auto& c : cases) {
        g_onlineListFlag = 1;
        EXPECT_EQ(run(0, {kDown, c.key}, 40, 12), c.expected);
        EXPECT_EQ(g_onlineListFlag, 0);
        EXPECT_EQ(menu(0).window, kPopupClosed);
        EXPECT_EQ(menu(0).row, 1);  // the selection is kept for the next call
        expectBlank(40, 12, 28, 7);
        menu(0).row = 0;
    }
    // Keep open does not keep the window after Esc.
    EXPECT_EQ(run(0, {kEsc}, 40, 12, 1), -1);
    EXPECT_EQ(menu(0).window, kPopupClosed);
}

TEST_F(PopupMenu, OpeningClosesThePleaseWaitWindow) {
    g_waitBarState = 0x7777;
    showWaitProgress(0);
    ASSERT_LT(g_waitBarState, 0x100);
    EXPECT_EQ(run(0, {kEnter}, 0, 0), 13);
    EXPECT_EQ(g_waitBarState, 0x7777);
    EXPECT_EQ(g_waitBarWindow, 0x7777);
    EXPECT_EQ(snapshots[0].text(41, 19, 15), std::string(15, ' '));
}

// --- the window ---

TEST_F(PopupMenu, SingleColumnGeometryTitleMarksAndColours) {
    win_setScreenCursor(5, 6);
    EXPECT_EQ(run(0, {kDown, kEnter}, 40, 12), 14);
    ASSERT_EQ(snapshots.size(), 2u);
    const Snapshot& s = snapshots[0];
    // 1 x (25 + 2) + 1 columns, 5 rows + 2, double frame in the menu colour.
    EXPECT_EQ(s.ch(40, 12), kTopLeft);
    EXPECT_EQ(s.ch(67, 12), kTopRight);
    EXPECT_EQ(s.ch(40, 18), kBottomLeft);
    EXPECT_EQ(s.ch(67, 18), kBottomRight);
    EXPECT_EQ(s.ch(68, 12), ' ');
    EXPECT_EQ(s.ch(40, 19), ' ');
    EXPECT_EQ(s.attr(40, 12), kPassive);
    // The title centred: (28 - 15) / 2.
    EXPECT_EQ(s.text(40, 12, 28), "\xC9\xCD\xCD\xCD\xCD\xCD" "Block selection" "\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
    const char* texts[] = {"Select OB ", "Select PB ", "Select FB ", "Select SB ", "Select DB "};
    for (int16_t i = 0; i < 5; ++i) {
        const int16_t y = static_cast<int16_t>(13 + i);
        EXPECT_EQ(s.text(40, y, 28), "\xBA." + std::string(texts[i]) + std::string(15, ' ') + "\xBA");
        const bool selected = i == 0;
        for (int16_t x = 41; x <= 66; ++x) {
            const uint8_t expected = x == 49 ? (selected ? kPassive : kActive)  // the hotkey
                                             : (selected ? kActive : kPassive);
            EXPECT_EQ(s.attr(x, y), expected) << x << "," << y;
        }
    }
    // The cursor stands at the start of the selected text while a key is read,
    // and goes back where it was after every key.
    EXPECT_EQ(s.cursorX, 42);
    EXPECT_EQ(s.cursorY, 13);
    EXPECT_EQ(snapshots[1].cursorY, 14);
    EXPECT_EQ(snapshots[1].attr(42, 13), kPassive);  // the old selection drawn normally
    EXPECT_EQ(snapshots[1].attr(42, 14), kActive);
    EXPECT_EQ(console.cursorX(), 5);
    EXPECT_EQ(console.cursorY(), 6);
}

TEST_F(PopupMenu, GridGeometryAndTheRowsOfTheProgramKind) {
    const struct {
        uint16_t kind;
        const char* row6;  // window rows 7 and 8: record rows 8, 9 or 6, 7
        const char* row7;
        int16_t chosen;    // Right, Right, six times Down: row 8 or row 6, column 2
    } cases[] = {
        {kStandard, "\xBA.ZR   .*    .DUF \xBA", "\xBA.>    .:    .DEF \xBA", 55},
        {kFailSafe, "\xBA.ZR   .*    .AF  \xBA", "\xBA.>    .:    .AS  \xBA", 91},
    };
    for (const auto& c : cases) {
        g_programKind = c.kind;
        menu(2).row = 0;
        menu(2).column = 0;
        std::vector<plat::InputEvent> keys{kRight, kRight};
        for (int i = 0; i < 6; ++i) keys.push_back(kDown);
        keys.push_back(kEnter);
        EXPECT_EQ(run(0x215, keys, 10, 2), c.chosen) << c.kind;
        const Snapshot& s = snapshots[0];
        // 3 x (4 + 2) + 1 columns; 13 visible rows + 2.
        EXPECT_EQ(s.ch(10, 2), kTopLeft);
        EXPECT_EQ(s.ch(28, 2), kTopRight);
        EXPECT_EQ(s.ch(29, 2), ' ');
        EXPECT_EQ(s.ch(10, 16), kBottomLeft);
        EXPECT_EQ(s.ch(10, 17), ' ');
        EXPECT_EQ(s.text(10, 2, 19), "\xC9\xCD\xCD\xCD" "Operations" "\xCD\xCD\xCD\xCD\xBB");
        EXPECT_EQ(s.text(10, 3, 19), "\xBA.S    .L    .SPA \xBA");
        EXPECT_EQ(s.text(10, 9, 19), c.row6);
        EXPECT_EQ(s.text(10, 10, 19), c.row7);
        EXPECT_EQ(s.text(10, 15, 19), "\xBA.TA   .RR   .SRV \xBA");
        // Only the selected cell (mark and four columns) is highlighted.
        EXPECT_EQ(s.attr(11, 3), kActive);
        EXPECT_EQ(s.attr(15, 3), kActive);
        EXPECT_EQ(s.attr(16, 3), kPassive);
        EXPECT_EQ(s.attr(17, 3), kPassive);
    }
}

TEST_F(PopupMenu, TextsWiderThanTheirColumnStopAtTheFrame) {
    EXPECT_EQ(run(0x1D00, {kEnter}, 0, 0), 1);
    const Snapshot& s = snapshots[0];
    // 1 x (25 + 2) + 1 = 28 columns; the title centred at (28 - 19) / 2.
    EXPECT_EQ(s.text(0, 0, 28), "\xC9\xCD\xCD\xCD" "Instructions groups" "\xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(s.text(0, 2, 28), "\xBA.Timer and counter instruc\xBA");
    EXPECT_EQ(s.attr(27, 2), kPassive);
    EXPECT_EQ(s.text(0, 12, 28), "\xC8" + std::string(26, '\xCD') + "\xBC");
    // A menu without a title keeps its top frame whole.
    EXPECT_EQ(run(20, {kEnter}, 26, 14), 1);
    EXPECT_EQ(snapshots[0].text(26, 14, 23), "\xC9" + std::string(21, '\xCD') + "\xBB");
    EXPECT_EQ(snapshots[0].text(26, 15, 23), "\xBA.FS programming      \xBA");
}

TEST_F(PopupMenu, WithoutAFreeWindowOrAMenuTheResultIsMinusTwo) {
    for (int i = 1; i < kMaxWindows; ++i) {
        uint16_t handle = kWinLowestFreeLevel;
        ASSERT_EQ(setwindow(&handle, 7, 0, 7, 0, 0, 1, 1), 1);
    }
    EXPECT_EQ(run(0, {}), -2);
    EXPECT_EQ(menu(0).window, kPopupClosed);
    EXPECT_TRUE(snapshots.empty());
    // A high byte above 30, or no high byte and a low byte above 30: no menu.
    EXPECT_EQ(run(0x1F02, {}), -2);
    EXPECT_EQ(run(0x0030, {}), -2);
    EXPECT_TRUE(snapshots.empty());
}

// --- rows, availability and help ---

TEST_F(PopupMenu, TheRememberedRowLandsOnAVisibleRow) {
    // Opened, moved to row 2 and left; row 2 hidden since: the next visible row.
    EXPECT_EQ(run(0, {kDown, kDown, kEsc}, 40, 12), -1);
    EXPECT_EQ(menu(0).row, 2);
    enablePopupItems(0, 0x1B);
    EXPECT_EQ(run(0, {kEnter}, 40, 12), 16);
    EXPECT_EQ(snapshots[0].text(42, 15, 10), "Select SB ");
    EXPECT_EQ(snapshots[0].attr(42, 15), kActive);
    EXPECT_EQ(snapshots[0].ch(40, 17), kBottomLeft);  // four rows

    const struct {
        int16_t row;
        uint16_t mask;
        int16_t expected;
    } cases[] = {
        {10, 0x1F, 17},  // beyond the list: the last visible row
        {10, 0x0F, 16},
        {-3, 0x1E, 14},  // negative: from row 0 on
        {4, 0x0F, 16},   // hidden with none after it: the last visible row
        {1, 0x1F, 14},
    };
    for (const auto& c : cases) {
        menu(0).row = c.row;
        enablePopupItems(0, c.mask);
        EXPECT_EQ(run(0, {kEnter}, 40, 12), c.expected) << c.row << " " << c.mask;
    }
}

TEST_F(PopupMenu, ArrowsMoveOverVisibleRowsAndColumnsWrappingRound) {
    const struct {
        uint16_t kind;
        uint16_t request;
        std::vector<plat::InputEvent> keys;
        int16_t expected;
    } cases[] = {
        {kStandard, 0x215, {kLeft, kEnter}, 80},                  // column 0 -> column 2: SPA
        {kStandard, 0x215, {kRight, kRight, kRight, kEnter}, 12},  // back to column 0
        {kStandard, 0x215, {kUp, kEnter}, 56},                    // row 0 -> row 15: TA
        {kStandard, 0x215, {kUp, kDown, kRight, kEnter}, 86},     // and back: L
        {kStandard, 0, {kUp, kUp, kEnter}, 16},                   // single column
        {kStandard, 0, {kDown, kDown, kDown, kDown, kDown, kEnter}, 13},
    };
    for (const auto& c : cases) {
        g_programKind = c.kind;
        const uint16_t number = c.request >> 8 ? c.request >> 8 : c.request;
        menu(number).row = 0;
        menu(number).column = 0;
        EXPECT_EQ(run(c.request, c.keys, 0, 0), c.expected) << c.request;
    }
}

TEST_F(PopupMenu, InstructionMenuMarksFollowTheAvailabilityBit) {
    // In a standard program the visible rows are 0-5, 8, 9, 11, 12-15 (with
    // availability bit 0: 10 in place of 11).
    const struct {
        uint16_t request;
        // Per window row 1..13, the marks of the three columns.
        std::vector<std::string> marks;
    } cases[] = {
        {2, std::vector<std::string>(13, "   ")},
        {0x215, std::vector<std::string>(13, "...")},
        {0x216, {"   ", "   ", "   ", "   ", "   ", "   ", "   ", ".  ", ".  ", ".  ", "   ",
                 "   ", "   "}},
    };
    for (const auto& c : cases) {
        menu(2).row = 0;
        menu(2).column = 0;
        // Row 0, column 0 ("S") is not available under 2 and 0x216: Enter
        // does nothing and the menu waits for the next key.
        const bool firstAvailable = c.request == 0x215;
        EXPECT_EQ(run(c.request, firstAvailable ? std::vector{kEnter} : std::vector{kEnter, kEsc},
                      10, 2),
                  firstAvailable ? 12 : -1);
        const Snapshot& s = snapshots.back();
        for (int16_t i = 0; i < 13; ++i) {
            const int16_t y = static_cast<int16_t>(3 + i);
            const std::string shown{static_cast<char>(s.ch(11, y)), static_cast<char>(s.ch(17, y)),
                                    static_cast<char>(s.ch(23, y))};
            EXPECT_EQ(shown, c.marks[static_cast<size_t>(i)]) << c.request << " row " << i;
        }
        if (!firstAvailable) {
            EXPECT_EQ(snapshots[0].screen, snapshots[1].screen);
        }
    }
}

TEST_F(PopupMenu, CommandMenuShowsRowsByTheRequest) {
    const struct {
        uint16_t request;
        int16_t code;       // of the last visible row
        uint16_t help;
        const char* text;
    } cases[] = {
        {1, 22, 8024, "3 Display instruct. in LAD"},      // row 21
        {0x011C, 21, 8021, "2 Display instruct. in STL"},  // row 22
    };
    for (const auto& c : cases) {
        menu(1).row = 0;
        EXPECT_EQ(run(c.request, {kUp, kEnter}, 0, 0), c.code);
        EXPECT_EQ(snapshots[1].helpNumber, c.help);
        // 20 rows 0-19 and one of 20-23: 21 rows.
        EXPECT_EQ(snapshots[1].text(2, 21, 26), c.text);
        EXPECT_EQ(snapshots[1].ch(0, 22), kBottomLeft);
    }
}

TEST_F(PopupMenu, HelpNumberFollowsTheSelectedItem) {
    const struct {
        uint16_t request;
        std::vector<plat::InputEvent> moves;
        uint16_t help;
    } cases[] = {
        {0, {}, 1045},
        {0x215, {}, 8031},
        {0x215, {kUp, kUp, kUp, kUp, kUp, kLeft}, 8064},  // row 11, the blank cell
        {2, {kUp, kUp, kUp, kUp, kUp, kLeft}, 0},         // row 10: 8078 has no help
        {6, {kDown, kDown, kRight, kRight}, 1074},        // an unused cell: the top bit goes
        {1, {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown}, 7064},
    };
    for (const auto& c : cases) {
        const uint16_t number = c.request >> 8 ? c.request >> 8 : c.request;
        menu(number).row = 0;
        menu(number).column = 0;
        std::vector<plat::InputEvent> keys = c.moves;
        keys.push_back(kEsc);
        EXPECT_EQ(run(c.request, keys, 0, 0), -1);
        EXPECT_EQ(snapshots.back().helpNumber, c.help) << c.request;
    }
    // A separator that a mask shows can be selected but not chosen; its help
    // word is above 10000.
    enablePopupItems(22, 0xFFFF);
    std::vector<plat::InputEvent> keys(9, kDown);
    keys.push_back(kEnter);
    keys.push_back(kEsc);
    EXPECT_EQ(run(0x1600, keys, 0, 0), -1);  // menu 22 with attribute 0
    EXPECT_EQ(snapshots.back().helpNumber, 0);
    EXPECT_EQ(snapshots.back().text(1, 10, 12), "   ---------");
}

// --- kept-open windows and colours ---

TEST_F(PopupMenu, KeptOpenWindowIsReusedUntilClosePopupMenu) {
    EXPECT_EQ(run(0, {kEnter}, 40, 12, 1), 13);
    const int16_t window = menu(0).window;
    ASSERT_GE(window, 0);
    EXPECT_EQ(console.cellAt(40, 12).ch, kTopLeft);
    EXPECT_EQ(screenRow(13, 41, 11), ".Select OB ");

    // The next call draws into the same window; the old highlight goes.
    EXPECT_EQ(run(0, {kDown, kEnter}, 40, 12, 1), 14);
    EXPECT_EQ(menu(0).window, window);
    EXPECT_EQ(console.cellAt(42, 13).attr, kPassive);
    EXPECT_EQ(console.cellAt(42, 14).attr, kActive);

    // With a row hidden since, the window takes the new height.
    enablePopupItems(0, 0x0F);
    EXPECT_EQ(run(0, {kEnter}, 40, 12, 1), 14);
    EXPECT_EQ(console.cellAt(40, 17).ch, kBottomLeft);
    EXPECT_EQ(console.cellAt(40, 18).ch, ' ');

    closePopupMenu(0);
    EXPECT_EQ(menu(0).window, kPopupClosed);
    expectBlank(40, 12, 28, 7);
    closePopupMenu(0);  // closed already: nothing happens
    closePopupMenu(40);
}

TEST_F(PopupMenu, ColoursComeFromTheSettersAndTheRoles) {
    for (MenuRecord* const* r = popupMenuTable; *r != nullptr; ++r) {
        EXPECT_EQ((*r)->colour, kPassive);
        EXPECT_EQ((*r)->selectedColour, kActive);
    }
    setPopupMenuColors(20, 0x2E, 0x5A);
    EXPECT_EQ(run(20, {kEnter}, 26, 14), 1);
    const Snapshot& s = snapshots[0];
    EXPECT_EQ(s.attr(26, 14), 0x5A);  // frame
    EXPECT_EQ(s.attr(27, 15), 0x2E);  // selected mark
    EXPECT_EQ(s.attr(28, 15), 0x5A);  // selected hotkey F
    EXPECT_EQ(s.attr(29, 15), 0x2E);
    EXPECT_EQ(s.attr(28, 16), 0x2E);  // hotkey S
    EXPECT_EQ(s.attr(29, 16), 0x5A);
    EXPECT_EQ(menu(0).colour, kPassive);  // other menus unchanged

    g_colorPulldownActive = 0x3F;
    g_colorPulldownPassive = 0x61;
    refreshPopupMenuColors();
    for (MenuRecord* const* r = popupMenuTable; *r != nullptr; ++r) {
        const MenuRecord& m = **r;
        EXPECT_EQ(m.colour, 0x61);
        EXPECT_EQ(m.selectedColour, 0x3F);
        EXPECT_EQ(m.hotkeyColour, 0x3F);
        EXPECT_EQ(m.selectedHotkeyColour, 0x61);
        EXPECT_EQ(m.spareColour, 0x61);
    }
}

// --- the catalogue ---

// The catalogue as built in: the records go back to their start state
// first, as earlier tests of this process hid rows and moved selections.
class PopupCatalogue : public testing::Test {
protected:
    void SetUp() override { testing_support::restorePopupMenus(); }
};

TEST_F(PopupCatalogue, RecordsSizesAndTitles) {
    const struct {
        uint16_t menu;
        int items;
        int16_t columns, width;
        const char* title;
    } cases[] = {
        {0, 5, 1, 25, "Block selection"},  {1, 24, 1, 27, "COMMANDS"},
        {2, 48, 3, 4, "Operations"},       {3, 5, 1, 26, "Options"},
        {4, 8, 1, 25, "Standard fields"},  {5, 2, 1, 10, "Print"},
        {6, 36, 9, 3, ""},                 {7, 1, 1, 26, "Commands"},
        {8, 23, 1, 29, "Options"},         {9, 5, 1, 28, "Display"},
        {10, 10, 1, 24, "Options"},        {11, 3, 1, 46, "Reaction"},
        {12, 11, 1, 38, "PROGRAM COMPARISON"}, {13, 2, 1, 28, "BLOCK COMPARISON"},
        {14, 14, 1, 32, "Transfer to ZLK"}, {15, 6, 1, 24, "Load from ZLK"},
        {16, 12, 1, 32, " Compare  2 projects "},
        {17, 11, 1, 49, " Comparison: linked program <=> block "},
        {18, 7, 1, 26, "Trigger point"},   {19, 6, 1, 26, "Block selection"},
        {20, 3, 1, 20, ""},                {21, 48, 3, 4, "Operations"},
        {22, 11, 1, 25, "Configuration"},  {23, 6, 1, 26, " Options "},
        {24, 12, 1, 26, " Configuration "}, {25, 10, 1, 26, " Display "},
        {26, 4, 1, 18, "Printer"},         {27, 4, 1, 29, "Select printer"},
        {28, 5, 1, 28, " Transm. rate"},   {29, 11, 1, 25, "Instructions groups"},
        {30, 42, 3, 4, "Befehlsauswahl"},
    };
    std::set<const MenuRecord*> records;
    for (const auto& c : cases) {
        MenuRecord& m = menu(c.menu);
        int count = 0;
        while (popupItem(static_cast<int16_t>(count), m) != nullptr) ++count;
        EXPECT_EQ(count, c.items) << c.menu;
        EXPECT_STREQ(m.items[count].text, "") << c.menu;
        EXPECT_EQ(m.columns, c.columns) << c.menu;
        EXPECT_EQ(m.columnWidth, c.width) << c.menu;
        EXPECT_STREQ(m.title, c.title) << c.menu;
        EXPECT_EQ(count % m.columns, 0) << c.menu;
        EXPECT_EQ(m.window, kPopupClosed);
        records.insert(&m);
    }
    EXPECT_EQ(popupMenuTable[21], popupMenuTable[2]);
    EXPECT_EQ(records.size(), 30u);
    EXPECT_EQ(popupMenuTable[kPopupMenuCount], nullptr);
    EXPECT_EQ(popupItem(-1, menu(0)), nullptr);
}

TEST_F(PopupCatalogue, SampledItemsAsPrinted) {
    const struct {
        uint16_t menu;
        int16_t index;
        const char* text;
        uint16_t code;
        uint16_t helpWord;
    } cases[] = {
        {0, 0, "Select OB ", 13, 1045},            {0, 4, "Select DB ", 17, 1045},
        {1, 0, "Save block", 16, 8017},            {1, 18, "Position on line no.", 20, 1043},
        {1, 23, "3 Display instruct. in LAD", 22, 8022},
        {3, 4, "Locate data word address", 3, 8103},
        {4, 6, "CRC sum", 8, 7128},                {4, 7, "Delete field", 7, 7126},
        {5, 1, "Partially", 2, 0},                 {7, 0, "Save allocation table", 1, 1125},
        {8, 0, "Transfer blocks to the ZLK", 115, 7001},
        {8, 22, "Keyralink", 201, 7300},           {9, 4, "Display instruct. in LAD", 6, 7145},
        {10, 7, "Locate blocks", 19, 8020},        {11, 1, "Load unmodified blocks from the controller", 2, 7101},
        {12, 10, "5,DB in ZLK <=> DB in project", 11, 8120},
        {13, 1, "Display all differences", 2, 0},  {14, 13, "Delete all blocks", 16, 7035},
        {15, 5, "All blocks => disk", 7, 7046},    {16, 0, "Linked programs", 50, 6821},
        {17, 10, "DB in linked program <=> DB in project", 11, 6827},
        {18, 0, "Scan change/stop", 1, 7700},      {19, 5, "Project program structure", 7, 7706},
        {20, 2, "END", 3, 1102},                   {22, 0, "ZLK type", 6, 6985},
        {22, 10, "Keyralink", 11, 7200},           {23, 5, "2,With group highlight", 7, 7207},
        {24, 11, "B,Bus load", 11, 7239},          {25, 9, "D,Set device address", 210, 7233},
        {26, 2, "Standard printer", 6, 905},       {27, 3, "Redirect to Project-DIR", 4, 913},
        {28, 4, "4, 500 kBit/s (  95 m)", 4, 7424}, {29, 10, "Single instructions", 20, 0},
        // Grid corners; the instruction menu's help word holds the help
        // number's low byte and the availability byte.
        {2, 0, "S", 12, 0x1A00 | 31},              {2, 2, "SPA", 80, 0x4200 | 33},
        {2, 32, " ", 0, 78},                       {2, 45, "TA", 56, 0x4200 | 95},
        {2, 47, "SRV", 64, 0x5A00 | 89},
        {6, 0, "E ", 1, 1074},                     {6, 8, "MW", 9, 1074},
        {6, 19, " ", 0, 33842},                    {6, 27, "KB", 25, 1074},
        {6, 33, "SSNR", 27, 1074},                 {6, 35, " ", 0, 33842},
        {30, 0, "S", 12, 31},                      {30, 2, "SPA", 80, 33},
        {30, 26, "<>", 45, 70},                    {30, 39, "TA", 56, 95},
        {30, 41, "SRV", 64, 89},
    };
    for (const auto& c : cases) {
        const MenuItem* item = popupItem(c.index, menu(c.menu));
        ASSERT_NE(item, nullptr) << c.menu << "/" << c.index;
        EXPECT_STREQ(item->text, c.text) << c.menu << "/" << c.index;
        EXPECT_EQ(item->code, c.code) << c.menu << "/" << c.index;
        EXPECT_EQ(item->helpWord, c.helpWord) << c.menu << "/" << c.index;
    }
}

TEST_F(PopupCatalogue, SeparatorsAreHiddenAndNeverAvailable) {
    std::vector<std::pair<int, int>> found;
    for (uint16_t m = 0; m < kPopupMenuCount; ++m) {
        MenuRecord& r = menu(m);
        for (int16_t i = 0; const MenuItem* item = popupItem(i, r); ++i) {
            if (item->code != kPopupSeparator) continue;
            if (m != 21) found.emplace_back(m, i);
            EXPECT_STREQ(item->text, "  ---------");
            EXPECT_EQ(item->helpWord, kPopupSeparator);
            EXPECT_EQ(item->hotkey, -1);
            EXPECT_NE(popupItemState(static_cast<uint16_t>(m << 8), i, r) & kPopupUnavailable, 0);
        }
    }
    EXPECT_EQ(found, (std::vector<std::pair<int, int>>{{22, 9}, {25, 4}}));
}

// The decided hotkey position: the letter's first occurrence at the start of
// a word, else its first occurrence; "Select SB " takes the S of "SB".
int decidedPosition(const std::string& text, char key) {
    if (text.rfind("Select SB", 0) == 0 && key == 'S') return 7;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == key && (i == 0 || text[i - 1] == ' ')) return static_cast<int>(i);
    const size_t at = text.find(key);
    return at == std::string::npos ? -100 : static_cast<int>(at);
}

TEST_F(PopupCatalogue, EveryHotkeyLetterStandsAtItsDecidedPosition) {
    // The printed letters of each list menu, item by item ('-': none).
    const std::map<uint16_t, std::string> letters = {
        {0, "OPFSD"},        {1, "SahCrIDtLnokeyMvfUP12323"}, {3, "SBDiL"},
        {4, "PBntugsD"},     {5, "AP"},   {7, "S"},   {8, "TFgaovncdwymHBLSirprpoK"},
        {9, "LBSTA"},        {10, "cENLsjobTA"},     {11, "ALR"},  {12, "AOPFSD12345"},
        {13, "fa"},          {14, "OPFSDGwA12345k"}, {15, "OPFSDA"}, {16, "LAOPFSD12345"},
        {17, "AOPFSDinlkB"}, {18, "cOPFSgj"},        {19, "OPFSgj"}, {20, "FSE"},
        {22, "ZHBTXAOgr-K"}, {23, "GFDN02"},         {24, "MLSICOJPGDAB"},
        {25, "XYWV-BRGSD"},  {26, "LPtO"},           {27, "NPRd"}, {28, "01234"},
        {29, "BTLCAOPJRIS"},
    };
    for (uint16_t m = 0; m < kPopupMenuCount; ++m) {
        MenuRecord& r = menu(m);
        const auto list = letters.find(m);
        for (int16_t i = 0; const MenuItem* item = popupItem(i, r); ++i) {
            if (list == letters.end()) {  // the grid menus 2, 6, 21 and 30
                EXPECT_EQ(item->hotkey, -1) << m << "/" << i;
                continue;
            }
            ASSERT_LT(static_cast<size_t>(i), list->second.size()) << m;
            const char key = list->second[static_cast<size_t>(i)];
            const std::string text = item->text;
            if (key == '-') {
                EXPECT_EQ(item->hotkey, -1) << m << "/" << i;
                continue;
            }
            ASSERT_GE(item->hotkey, 0) << m << "/" << i;
            ASSERT_LT(static_cast<size_t>(item->hotkey), text.size()) << m << "/" << i;
            EXPECT_EQ(text[static_cast<size_t>(item->hotkey)], key) << m << "/" << i << " " << text;
            EXPECT_EQ(item->hotkey, decidedPosition(text, key)) << m << "/" << i << " " << text;
        }
    }
    // The cases where the rule decides between two places.
    EXPECT_EQ(popupItem(10, menu(1))->hotkey, 7);  // "Locate operand": the o of "operand"
    EXPECT_EQ(popupItem(3, menu(0))->hotkey, 7);   // "Select SB ": the S of "SB"
    EXPECT_EQ(popupItem(7, menu(22))->hotkey, 7);  // "Signal groups": the g of "groups"
}

TEST_F(PopupCatalogue, AttributeTable) {
    const std::map<int, uint16_t> nonZero = {
        {1, 0x2},   {2, 0x1},   {21, 0x11}, {22, 0x21}, {23, 0x31}, {24, 0x41}, {26, 0x61},
        {28, 0x2},  {29, 0x11}, {30, 0x21}, {31, 0x31}, {32, 0x41}, {34, 0x61},
    };
    for (int i = 0; i < kPopupAttrCount; ++i) {
        const auto it = nonZero.find(i);
        EXPECT_EQ(popupMenuAttrTable[i], it == nonZero.end() ? 0 : it->second) << i;
    }
}

TEST_F(PopupCatalogue, ItemStatesAndHelpNumbers) {
    MenuRecord& instructions = menu(2);
    EXPECT_EQ(popupItemState(0x215, 0, instructions), 8031);
    EXPECT_EQ(popupItemState(2, 0, instructions), 8031 | kPopupUnavailable);
    EXPECT_EQ(popupItemState(0x216, 21, instructions), 8070);  // ">" 0x16 has bit 2
    EXPECT_EQ(popupItemState(0x216, 0, instructions), 8031 | kPopupUnavailable);
    // An attribute index beyond the table reads entry 0: the help word as it is.
    EXPECT_EQ(popupItemState(0x0230, 0, instructions), 0x1A00 | 31);
    EXPECT_EQ(popupItemState(6, 19, menu(6)), 33842);
    EXPECT_EQ(popupItemState(0, 99, menu(0)), kPopupUnavailable);

    // The walk over every item gives the help numbers that the help viewer
    // gets; 0 where there is no help.
    std::map<std::pair<int, int>, uint16_t> seen;
    forEachPopupHelpNumber([&](uint16_t m, int16_t item, uint16_t help) {
        EXPECT_TRUE(seen.emplace(std::make_pair(m, item), help).second);
    });
    size_t total = 0;
    for (uint16_t m = 0; m < kPopupMenuCount; ++m)
        for (int16_t i = 0; popupItem(i, menu(m)) != nullptr; ++i) ++total;
    EXPECT_EQ(seen.size(), total);
    const struct {
        int menu, item;
        uint16_t help;
    } cases[] = {
        {0, 0, 1045}, {1, 8, 7064},  {2, 0, 8031},  {21, 47, 8089}, {2, 32, 0},  // 8078
        {2, 35, 8064}, {30, 0, 8031}, {30, 26, 8070}, {6, 19, 1074}, {6, 0, 1074},
        {22, 9, 0},   {25, 4, 0},     {5, 0, 0},     {29, 3, 0},     {8, 22, 7300},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seen.at({c.menu, c.item}), c.help) << c.menu << "/" << c.item;
        EXPECT_EQ(popupHelpNumber(static_cast<uint16_t>(c.menu), static_cast<int16_t>(c.item)),
                  c.help);
    }
    for (const auto& [key, help] : seen) EXPECT_LE(help, 10000) << key.first << "/" << key.second;
}

TEST_F(PopupCatalogue, EnableMasksWorkPerRow) {
    // Menu 8: rows 16-22 from the second mask.
    enablePopupItems(8, 0xFFFF, 0x0005);
    for (int16_t row = 0; row < 23; ++row) {
        const bool shown = row < 16 || row == 16 || row == 18;
        EXPECT_EQ((popupItem(row, menu(8))->code & kPopupRowHidden) == 0, shown) << row;
    }
    // A grid menu: only a row's first item carries the bit.
    enablePopupItems(6, 0x0005);
    EXPECT_NE(popupItem(9, menu(6))->code & kPopupRowHidden, 0);   // row 1
    EXPECT_EQ(popupItem(10, menu(6))->code & kPopupRowHidden, 0);
    EXPECT_EQ(popupItem(18, menu(6))->code & kPopupRowHidden, 0);  // row 2
    // A separator's row is shown by its bit and hidden again by a clear bit.
    enablePopupItems(25, 0x03FF);
    EXPECT_EQ(popupItem(4, menu(25))->code, kPopupSeparator & ~kPopupRowHidden);
    enablePopupItems(25, 0x03EF);
    EXPECT_EQ(popupItem(4, menu(25))->code, kPopupSeparator);
    EXPECT_EQ(enablePopupItems(31, 0), 0);  // no such menu
}

}  // namespace
