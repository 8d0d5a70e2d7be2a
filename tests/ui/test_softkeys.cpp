// The soft-key bar on the in-memory console: which keys show, the slots of
// inactive keys, the fallback bar, clipping, colours and line-drawing labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screenfixture.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

constexpr uint8_t kWindowColour = 0x30;
constexpr uint8_t kFrameColour = 0x3F;
constexpr int16_t kBarRow = 24;

class SoftKeys : public testing_support::ScreenFixture {
protected:
    // A one-row window on the last screen row, shown.
    int16_t openBar(int16_t width = 80, int16_t height = 1) {
        uint16_t handle = kWinOnTop;
        EXPECT_EQ(setwindow(&handle, kWindowColour, 0, kFrameColour, 0,
                            static_cast<int16_t>(25 - height), width, height),
                  1);
        win_show(static_cast<int16_t>(handle));
        return static_cast<int16_t>(handle);
    }

    std::string cells(int16_t from, int16_t count) {
        return console.rowText(kBarRow).substr(static_cast<size_t>(from),
                                               static_cast<size_t>(count));
    }
};

TEST_F(SoftKeys, ContextWithAllKeysShowsLabelsAndBlanks) {
    const int16_t bar = openBar();
    drawFunctionKeyBar(bar, 910, 0x3FF);
    EXPECT_EQ(cells(0, 8), "1Help   ");
    EXPECT_EQ(cells(8, 56), std::string(56, ' '));  // F2 to F8 have no label
    EXPECT_EQ(cells(64, 8), "9Command");
    EXPECT_EQ(cells(72, 8), "10  OP  ");
    // Numbers in the frame colour, labels and blanks in the window colour.
    EXPECT_EQ(console.cellAt(0, kBarRow).attr, kFrameColour);
    EXPECT_EQ(console.cellAt(1, kBarRow).attr, kWindowColour);
    EXPECT_EQ(console.cellAt(8, kBarRow).attr, kWindowColour);
    EXPECT_EQ(console.cellAt(64, kBarRow).attr, kFrameColour);
    EXPECT_EQ(console.cellAt(72, kBarRow).attr, kFrameColour);
    EXPECT_EQ(console.cellAt(73, kBarRow).attr, kFrameColour);
    EXPECT_EQ(console.cellAt(74, kBarRow).attr, kWindowColour);
}

TEST_F(SoftKeys, MaskSelectsTheKeysShown) {
    struct Case {
        uint16_t context;
        uint16_t mask;
        std::string row;
    };
    const std::vector<Case> cases = {
        {910, 0x200, "1Help   " + std::string(72, ' ')},
        {910, 0x001, std::string(72, ' ') + "10  OP  "},
        {910, 0xFFFF, "1Help   " + std::string(56, ' ') + "9Command10  OP  "},
        // Bar 4 asked for by context 93: F4 and F7 are blank labels.
        {93, 0x3FF,
         "1Help   2Info   3UNDO           5LDs    6I/O-Grp        8STATUS 9Options10cont. "},
        // Context 92 gives bar 25, context 42 bar 18.
        {92, 0x1C0, "        2Info   3UNDO           " + std::string(48, ' ')},
        {42, 0x090, std::string(16, ' ') + "3CONFIG." + std::string(16, ' ') + "6 EDIT  " +
                        std::string(32, ' ')},
        {0, 0, std::string(80, ' ')},
    };
    const int16_t bar = openBar();
    for (const Case& c : cases) {
        drawFunctionKeyBar(bar, c.context, c.mask);
        EXPECT_EQ(console.rowText(kBarRow), c.row) << "context " << c.context << " mask " << c.mask;
    }
}

TEST_F(SoftKeys, UnknownContextShowsTheFallbackBar) {
    const int16_t bar = openBar();
    for (uint16_t context : {0, 1, 16, 911, 65535}) {
        drawFunctionKeyBar(bar, context, 0x3FF);
        EXPECT_EQ(console.rowText(kBarRow), "1FEHLER 2IN     3JACP_T 4ODER   5JECPT  6ODER   "
                                            "7LASTLIN8ODER   9SONST  10WO    ")
            << context;
    }
}

TEST_F(SoftKeys, EightCharacterLabelLosesItsLastCharacter) {
    const int16_t bar = openBar();
    // Bar 11 (context 11): F5 is "CrossRef", F7 "Error   ".
    drawFunctionKeyBar(bar, 11, 0x3FF);
    EXPECT_EQ(cells(32, 9), "5CrossRe6");
    // An inactive F6 blanks the slot over the lost character as well.
    drawFunctionKeyBar(bar, 11, 0x021);
    EXPECT_EQ(cells(32, 16), "5CrossRe        ");
    // The F10 label of bar 11 has eight characters and ends at the edge.
    EXPECT_EQ(cells(72, 8), "10Contin");
}

TEST_F(SoftKeys, ShortLabelCoversTheBarDrawnBefore) {
    const int16_t bar = openBar();
    drawFunctionKeyBar(bar, 7, 0x3FF);
    EXPECT_EQ(cells(48, 8), "7Config.");
    drawFunctionKeyBar(bar, 8, 0x3FF);  // F7 "Cursor"
    EXPECT_EQ(cells(48, 8), "7Cursor ");
}

TEST_F(SoftKeys, NarrowWindowCutsTheTenthKey) {
    const int16_t bar = openBar(76);
    drawFunctionKeyBar(bar, 910, 0x3FF);
    EXPECT_EQ(cells(64, 12), "9Command10  ");
    EXPECT_EQ(cells(76, 4), "    ");  // beyond the window: the screen is untouched
    // Narrower still: even the number of F10 is cut.
    const int16_t small = openBar(73);
    drawFunctionKeyBar(small, 910, 0x3FF);
    EXPECT_EQ(console.cellAt(72, kBarRow).ch, '1');
    EXPECT_EQ(console.cellAt(72, kBarRow).attr, kFrameColour);
    EXPECT_EQ(console.cellAt(71, kBarRow).ch, 'd');
}

TEST_F(SoftKeys, LineDrawingLabelsAppearAsTheirCodes) {
    const int16_t bar = openBar();
    drawFunctionKeyBar(bar, 931, 0x3FF);
    const std::vector<std::vector<uint8_t>> labels = {
        {32, 196, 196, 194, 196, 196, 32}, {32, 196, 196, 193, 196, 196, 32},
        {32, 196, 196, 196, 196, 196, 32}, {32, 32, 32, 25, 32, 32, 32},
        {32, 32, 196, 196, 196, 62, 32},   {32, 196, 180, 32, 195, 196, 32},
        {32, 196, 180, 47, 195, 196, 32},
    };
    for (size_t key = 1; key <= labels.size(); ++key) {
        const auto slot = static_cast<int16_t>(8 * key);
        EXPECT_EQ(console.cellAt(slot, kBarRow).ch, '1' + key);
        for (size_t i = 0; i < 7; ++i)
            EXPECT_EQ(console.cellAt(static_cast<int16_t>(slot + 1 + i), kBarRow).ch,
                      labels[key - 1][i])
                << "F" << key + 1 << " character " << i;
    }
    EXPECT_EQ(cells(64, 16), "9Command10   OP ");
}

TEST_F(SoftKeys, BarGoesOnTheWindowsLastRow) {
    const int16_t bar = openBar(80, 3);
    drawFunctionKeyBar(bar, 910, 0x200);
    EXPECT_EQ(console.rowText(kBarRow).substr(0, 8), "1Help   ");
    EXPECT_EQ(console.rowText(kBarRow - 1), std::string(80, ' '));
    // A window that does not exist draws nothing.
    drawFunctionKeyBar(25, 910, 0x3FF);
    EXPECT_EQ(console.rowText(kBarRow).substr(64, 8), std::string(8, ' '));
}

}  // namespace
