/*
 * Prepares the screen and the grid for tests of the ladder renderer and reads back what was drawn.
 * SetUp swaps the global colours for distinct test values and opens a window; TearDown undoes
 * both. In between, a test loads rows with grid and checks the console through row and
 * attributeAt.
 */
#include "ladderrender.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/codepage.h"
#include "shell/records.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace testing_support {

namespace {
// The order must match the values in SetUp; saved_ uses the same indexes.
uint16_t* const kColours[6] = {&g_colorEditorPassive, &g_colorEditorActive, &g_colorErrorMessage,
                               &g_colorDynExempt,     &g_colorDynOpenCircuit, &g_colorDynClosedCircuit};
}

void LadderRenderFixture::SetUp() {
    LadderScanFixture::SetUp();
    const uint8_t values[6] = {kPassive, kActive, kError, kExempt, kOpen, kClosed};
    for (int i = 0; i < 6; ++i) {
        saved_[i] = *kColours[i];
        *kColours[i] = values[i];
    }
    openWindow(20);
}

void LadderRenderFixture::TearDown() {
    if (window >= 0) win_close(window);
    window = -1;
    for (int i = 0; i < 6; ++i) *kColours[i] = saved_[i];
    LadderScanFixture::TearDown();
}

// `handle` carries the placement request in and the new window's handle out.
void LadderRenderFixture::openWindow(int16_t height) {
    if (window >= 0) win_close(window);
    uint16_t handle = kWinOnTop;
    ASSERT_EQ(setwindow(&handle, kWindowColour, 0, kWindowColour, 0, 0, 80, height), 1);
    window = static_cast<int16_t>(handle);
    win_show(window);
}

void LadderRenderFixture::grid(const std::string& dump) {
    // Clears every row first, so that rows absent from the dump hold 0.
    for (int r = 0; r < kLineTableRows; ++r)
        for (int w = 0; w < kLineTableWords; ++w) tables().lineTable[r][w] = 0;
    // Rows may give fewer than 16 cells: the rest are 0.
    std::istringstream in(dump);
    std::string full;
    for (std::string line; std::getline(in, line);) {
        const size_t bar = line.find('|');
        std::string cells = line.substr(0, bar);
        std::istringstream count(cells);
        // Starting at -1 discounts the row number: "3 151 176" counts as 2 cells and gets 14 dots.
        int tokens = -1;  // the row number
        for (std::string token; count >> token;) ++tokens;
        while (!cells.empty() && cells.back() == ' ') cells.pop_back();
        // The padding goes before the bar, so the link words after it keep their place.
        for (; tokens < 16; ++tokens) cells += " .";
        full += cells + (bar == std::string::npos ? "" : " " + line.substr(bar)) + "\n";
    }
    loadLadderGrid(tables(), full, start());
}

std::string LadderRenderFixture::row(int r) const {
    std::string text = console.rowText(static_cast<int16_t>(r));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return plat::cp850ToUtf8(text);
}

uint8_t LadderRenderFixture::attributeAt(int x, int r) const {
    return console.cellAt(static_cast<int16_t>(x), static_cast<int16_t>(r)).attr;
}

}  // namespace testing_support
