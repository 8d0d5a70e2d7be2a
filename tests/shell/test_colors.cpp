// The colour items of the main menu through key scripts: the 16 x 16
// picker, its questions, the restore of the delivery colours and the menu
// colours taken from the roles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "online/online.h"
#include "screenfixture.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;

std::vector<plat::InputEvent> times(int n, const plat::InputEvent& e) { return std::vector(n, e); }

// The picker on an 80 x 25 screen.
constexpr int16_t kLeftColumn = 45;
constexpr int16_t kTopRow = 5;
constexpr int16_t kLineRow = 23;

// The screen while the program waited for a key.
struct Snapshot {
    std::vector<plat::Cell> cells;
    std::string line;  // the message line
    plat::Cell at(int16_t x, int16_t y) const { return cells[static_cast<size_t>(y) * 80 + x]; }
};

class Colours : public testing_support::ScreenFixture {
protected:
    Colours() : ScreenFixture(testing_support::MessageTexts::Shipped) {}
    SessionRecord& session() { return frame.startBlock.sessionRecord; }

    // Gives the keys one at a time, each when the program waits for one,
    // and records the screen at every wait.
    void feedKeys(std::vector<plat::InputEvent> keys) {
        snapshots.clear();
        ScreenFixture::feedKeys(std::move(keys), [this](int) {
            Snapshot s;
            for (int16_t y = 0; y < 25; ++y)
                for (int16_t x = 0; x < 80; ++x) s.cells.push_back(console.cellAt(x, y));
            s.line = console.rowText(kLineRow);
            snapshots.push_back(std::move(s));
        });
    }

    // The grid cell of foreground x and background y in a snapshot, or on
    // the screen: its two characters and attributes.
    static void expectGrid(const Snapshot& s, uint16_t cursorF, uint16_t cursorB,
                           const std::string& context) {
        for (int16_t y = 0; y < 16; ++y) {
            for (int16_t x = 0; x < 16; ++x) {
                const plat::Cell first = s.at(static_cast<int16_t>(kLeftColumn + 1 + 2 * x),
                                              static_cast<int16_t>(kTopRow + 1 + y));
                const plat::Cell second = s.at(static_cast<int16_t>(kLeftColumn + 2 + 2 * x),
                                               static_cast<int16_t>(kTopRow + 1 + y));
                const bool cursor = x == cursorF && y == cursorB;
                ASSERT_EQ(first.ch, cursor ? 0x11 : 0xC5) << context << " x " << x << " y " << y;
                ASSERT_EQ(second.ch, cursor ? 0x10 : 0xC5) << context << " x " << x << " y " << y;
                ASSERT_EQ(first.attr, (y << 4) | x) << context;
                ASSERT_EQ(second.attr, (y << 4) | x) << context;
            }
        }
    }
    // The cursor cell of a snapshot: (foreground, background), or (-1, -1).
    static std::pair<int, int> cursorOf(const Snapshot& s) {
        for (int16_t y = 0; y < 16; ++y)
            for (int16_t x = 0; x < 16; ++x)
                if (s.at(static_cast<int16_t>(kLeftColumn + 1 + 2 * x), static_cast<int16_t>(kTopRow + 1 + y)).ch == 0x11)
                    return {x, y};
        return {-1, -1};
    }
    static bool pickerShown(const Snapshot& s) { return s.at(kLeftColumn, kTopRow).ch == 201; }
    // The main loop's status line: "F1 HELP " on the last row in "Foot
    // lines passive" (or its call in the trace while it is a placeholder).
    bool statusLineDrawn() const {
        const auto& t = trace();
        return std::find(t.begin(), t.end(), "drawStatusLine") != t.end() ||
               (console.rowText(24).rfind("F1 HELP ", 0) == 0 &&
                console.cellAt(0, 24).attr == g_colorFootLinePassive);
    }
    static std::string messageText(uint16_t number) {
        char text[90];
        ::messageText(number, text);
        return text;
    }

    std::vector<Snapshot> snapshots;
};

TEST_F(Colours, PickerOpensWithTheRoleUnderTheCursorAndEscChangesNothing) {
    // "Main menu active" 0x4F: foreground 15, background 4.
    feedKeys(times(3, kRight) + std::vector{kDown, kEsc});
    EXPECT_EQ(editColors(session(), 120), 1);
    ASSERT_TRUE(allKeysTaken());
    ASSERT_EQ(snapshots.size(), 5u);

    const Snapshot& s = snapshots[0];
    // A double frame of 34 x 18 at column 45, row 5 in "Pulldown menu passive".
    EXPECT_EQ(s.at(kLeftColumn, kTopRow).ch, 201);
    EXPECT_EQ(s.at(kLeftColumn + 33, kTopRow).ch, 187);
    EXPECT_EQ(s.at(kLeftColumn, kTopRow + 17).ch, 200);
    EXPECT_EQ(s.at(kLeftColumn + 33, kTopRow + 17).ch, 188);
    EXPECT_EQ(s.at(kLeftColumn + 16, kTopRow).ch, 205);
    EXPECT_EQ(s.at(kLeftColumn, kTopRow).attr, g_colorPulldownPassive);
    EXPECT_EQ(s.at(kLeftColumn + 33, kTopRow + 9).attr, g_colorPulldownPassive);
    EXPECT_NE(s.at(kLeftColumn - 1, kTopRow).ch, 201);
    expectGrid(s, 15, 4, "at the start");
    expectGrid(snapshots[4], 2, 5, "after the moves");

    EXPECT_EQ(g_colorMainMenuActive, 0x4F);
    EXPECT_EQ(session().colourSlots[0], 0x4F);
    EXPECT_EQ(console.cellAt(kLeftColumn, kTopRow).ch, ' ');  // closed
}

TEST_F(Colours, ArrowsWrapAndEnterTakesTheColourForRoleSlotAndMenus) {
    // "Pulldown menu active" 0x1F: foreground 15, background 1; it ends on
    // 0x0E, which no other role has.
    feedKeys(std::vector{kRight, kUp, kUp, kLeft, kLeft, kDown, kEnter});
    EXPECT_EQ(editColors(session(), 122), 1);
    ASSERT_TRUE(allKeysTaken());
    const std::vector<std::pair<int, int>> cursors = {{15, 1}, {0, 1},  {0, 0}, {0, 15},
                                                      {15, 15}, {14, 15}, {14, 0}};
    ASSERT_EQ(snapshots.size(), cursors.size());
    for (size_t i = 0; i < cursors.size(); ++i) EXPECT_EQ(cursorOf(snapshots[i]), cursors[i]) << i;

    EXPECT_EQ(g_colorPulldownActive, 0x0E);
    EXPECT_EQ(session().colourSlots[1], 0x0E);
    EXPECT_EQ(console.cellAt(kLeftColumn, kTopRow).ch, ' ');
    // Every popup menu and every pull-down takes the new colour; the bar
    // keeps the main menu colours.
    for (MenuRecord* const* r = popupMenuTable; *r != nullptr; ++r) {
        EXPECT_EQ((*r)->selectedColour, 0x0E);
        EXPECT_EQ((*r)->hotkeyColour, 0x0E);
        EXPECT_EQ((*r)->colour, g_colorPulldownPassive);
    }
    for (int r = 1; r < kMainMenuRecords; ++r) {
        EXPECT_EQ(mainMenuTable[r]->selectedColour, 0x0E) << r;
        EXPECT_EQ(mainMenuTable[r]->hotkeyColour, 0x0E) << r;
        EXPECT_EQ(mainMenuTable[r]->colour, g_colorPulldownPassive) << r;
    }
    EXPECT_EQ(mainMenuTable[0]->selectedColour, g_colorMainMenuActive);
    EXPECT_EQ(mainMenuTable[0]->colour, g_colorMainMenuPassive);
}

TEST_F(Colours, ColourOfAnotherRoleAsksFirst) {
    // "Main menu passive" 0x70 is the colour of four other roles as well.
    // N keeps the picker open; Y takes the colour.
    feedKeys(std::vector{kEnter, kNo, kEnter, kEnter, kYes, kEnter});
    EXPECT_EQ(editColors(session(), 121), 1);
    ASSERT_TRUE(allKeysTaken());
    ASSERT_EQ(snapshots.size(), 6u);
    const std::string question = messageText(msg::kColourInUseQuestion);
    EXPECT_NE(snapshots[1].line.find(question.substr(0, 30)), std::string::npos) << snapshots[1].line;
    EXPECT_TRUE(pickerShown(snapshots[1]));
    // Back on the grid after N.
    EXPECT_EQ(snapshots[3].line.find(question.substr(0, 30)), std::string::npos);
    expectGrid(snapshots[3], 0, 7, "after N");
    EXPECT_NE(snapshots[4].line.find(question.substr(0, 30)), std::string::npos);
    EXPECT_EQ(g_colorMainMenuPassive, 0x70);
    EXPECT_EQ(session().colourSlots[9], 0x70);
    EXPECT_EQ(console.cellAt(kLeftColumn, kTopRow).ch, ' ');
}

TEST_F(Colours, InvisibleTextAsksAfterTheColourInUse) {
    // "Error messages" 0x4E moved to 0x11; another role has 0x11 too.
    session().colourSlots[20] = 0x11;
    g_colorSlot20 = 0x11;
    const auto moves = times(13, kLeft) + times(3, kUp);  // foreground 14 -> 1, background 4 -> 1
    feedKeys(moves + std::vector{kEnter, kYes, kEnter, kNo, kEnter,  // both asked, N at the second
                                 kEnter, kYes, kEnter, kYes, kEnter});
    EXPECT_EQ(editColors(session(), 131), 1);
    ASSERT_TRUE(allKeysTaken());
    const std::string inUse = messageText(msg::kColourInUseQuestion).substr(0, 30);
    const std::string unreadable = messageText(msg::kColourUnreadableQuestion).substr(0, 30);
    const size_t m = moves.size();
    ASSERT_EQ(snapshots.size(), m + 10);
    EXPECT_EQ(cursorOf(snapshots[m]), std::make_pair(1, 1));
    EXPECT_NE(snapshots[m + 1].line.find(inUse), std::string::npos);
    EXPECT_NE(snapshots[m + 3].line.find(unreadable), std::string::npos);
    EXPECT_EQ(snapshots[m + 5].line.find(unreadable), std::string::npos);  // back on the grid
    EXPECT_TRUE(pickerShown(snapshots[m + 5]));
    EXPECT_NE(snapshots[m + 8].line.find(unreadable), std::string::npos);
    EXPECT_EQ(g_colorErrorMessage, 0x11);
    EXPECT_EQ(session().colourSlots[15], 0x11);

    // A colour of its own with the same foreground and background asks only
    // whether the text may be unreadable.
    feedKeys(times(6, kRight) + times(6, kDown) + std::vector{kEnter, kYes, kEnter});
    EXPECT_EQ(editColors(session(), 131), 1);
    ASSERT_EQ(snapshots.size(), 15u);
    EXPECT_NE(snapshots[13].line.find(unreadable), std::string::npos);
    EXPECT_EQ(g_colorErrorMessage, 0x77);
}

TEST_F(Colours, AltHotkeyLeavesThePickerWithItsCommand) {
    feedKeys(std::vector{kRight, kAltP});
    EXPECT_EQ(editColors(session(), 129), 1360);
    ASSERT_TRUE(allKeysTaken());
    EXPECT_EQ(g_colorFootLinePassive, 0x70);
    EXPECT_EQ(session().colourSlots[13], 0x70);
    EXPECT_EQ(console.cellAt(kLeftColumn, kTopRow).ch, ' ');
    EXPECT_FALSE(statusLineDrawn());
}

TEST_F(Colours, FootLinesPassiveRedrawsTheStatusLine) {
    feedKeys(std::vector{kEsc});
    EXPECT_EQ(editColors(session(), 130), 1);
    EXPECT_FALSE(statusLineDrawn());
    feedKeys(std::vector{kRight, kEnter});  // 0x70 -> 0x71
    EXPECT_EQ(editColors(session(), 129), 1);
    EXPECT_EQ(g_colorFootLinePassive, 0x71);
    EXPECT_TRUE(statusLineDrawn());
}

TEST_F(Colours, RestoreGivesTheDeliveryColoursOfTheMenuRoles) {
    for (int slot = 0; slot < kColourSlots; ++slot) session().colourSlots[slot] = 0x99;
    for (uint16_t* role : colorRoleTable) *role = 0x99;
    EXPECT_EQ(editColors(session(), 138), 1);
    const uint8_t delivery[19] = {0x4F, 0x1F, 0x4E, 0x74, 0x74, 0x70, 0x4E, 0x74, 0x1C, 0x70,
                                  0x70, 0x1E, 0x70, 0x70, 0x1B, 0x4E, 0x1F, 0x1B, 0x1E};
    for (int slot = 0; slot < 19; ++slot) {
        EXPECT_EQ(session().colourSlots[slot], delivery[slot]) << slot;
        EXPECT_EQ(*colorRoleTable[slot], delivery[slot]) << slot;
    }
    for (int slot = 19; slot < kColourSlots; ++slot) EXPECT_EQ(session().colourSlots[slot], 0x99) << slot;
    EXPECT_EQ(g_colorSlot19, 0x99);
    EXPECT_EQ(g_colorSlot20, 0x99);
    EXPECT_TRUE(statusLineDrawn());
    EXPECT_EQ(mainMenuTable[0]->selectedColour, 0x4F);
    EXPECT_EQ(mainMenuTable[3]->colour, 0x70);
    EXPECT_EQ(popupMenuTable[0]->selectedColour, 0x1F);
}

TEST_F(Colours, OtherCodesOnlyRefreshTheMenus) {
    g_colorMainMenuActive = 0x2A;
    EXPECT_EQ(editColors(session(), 0), 1);
    EXPECT_EQ(mainMenuTable[0]->selectedColour, 0x2A);
    EXPECT_FALSE(statusLineDrawn());
}

TEST_F(Colours, NoWindowLeftShowsMessage902AndKeepsTheColour) {
    for (int i = 1; i < kMaxWindows; ++i) {
        uint16_t handle = kWinLowestFreeLevel;
        ASSERT_EQ(setwindow(&handle, 7, 0, 7, 0, 0, 1, 1), 1);
    }
    EXPECT_EQ(editColors(session(), 124), 1);
    EXPECT_EQ(lastMessageNumber(), msg::kNoMoreWindows);
    EXPECT_EQ(g_colorEditorActive, 0x4E);
    EXPECT_EQ(session().colourSlots[2], 0x4E);
}

TEST(ColourInUse, FindsTheFirstOtherSlot) {
    uint8_t slots[kColourSlots];
    std::fill(std::begin(slots), std::end(slots), 7);
    slots[0] = 0x4F;
    slots[3] = 0x9E;
    slots[5] = 0xFF;
    slots[8] = 0x9E;
    slots[32] = 0x80;
    const struct {
        uint16_t slot, count, colour, expected;
    } cases[] = {
        {0, kColourSlots, 0x9E, 4},   // bright backgrounds count like any value
        {3, kColourSlots, 0x9E, 9},   // its own slot is passed over
        {8, kColourSlots, 0x9E, 4},
        {0, kColourSlots, 0xFF, 6},
        {0, kColourSlots, 0x80, 33},
        {0, 32, 0x80, 0},             // beyond the count
        {0, kColourSlots, 0x4F, 0},   // only in its own slot
        {1, kColourSlots, 0x4F, 1},
        {0, kColourSlots, 0x12, 0},
        {0, kColourSlots, 0x19E, 0},  // not a colour
    };
    for (const auto& c : cases)
        EXPECT_EQ(colorInUse(slots, c.slot, c.count, c.colour), c.expected)
            << c.slot << " " << c.colour;
}

}  // namespace
