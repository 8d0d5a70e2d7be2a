// The ladder renderer on a MemoryConsole: the records of a ladder scan
// fixture (block, allocation table, called blocks) and a display window of
// 80 columns at the top of the screen, with the colours the renderer uses
// set to values that tell them apart, and the window's rows read back as
// UTF-8 text.
#pragma once

#include <cstdint>
#include <string>

#include "laddergrid.h"

namespace testing_support {

class LadderRenderFixture : public LadderScanFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the display window anew with this height.
    void openWindow(int16_t height);
    // Clears the grid and loads the rows of a dump (see loadLadderGrid);
    // a row may give fewer than 16 cells.
    void grid(const std::string& dump);
    // Row r of the window as UTF-8, trailing blanks cut.
    std::string row(int r) const;
    // The attribute of the window cell at column x of row r.
    uint8_t attributeAt(int x, int r) const;

    static constexpr uint8_t kWindowColour = 0x07;
    static constexpr uint8_t kPassive = 0x17;
    static constexpr uint8_t kActive = 0x70;
    static constexpr uint8_t kError = 0x4F;
    static constexpr uint8_t kExempt = 0x30;
    static constexpr uint8_t kOpen = 0x1C;
    static constexpr uint8_t kClosed = 0x2A;

    int16_t window = -1;

private:
    uint16_t saved_[6] = {};
};

}  // namespace testing_support
