// Text tables written into a window: each text at its column and row (the
// row moved by the offset), in the window's colour, up to the end mark.
#include <gtest/gtest.h>

#include <string>

#include "online/online.h"
#include "screenfixture.h"
#include "ui/ui.h"

namespace {

class TextTable : public testing_support::ScreenFixture {};

TEST_F(TextTable, TextsGoToTheirColumnAndRowInTheWindowColourUpToTheEndMark) {
    const TextTableEntry table[] = {
        {textTablePosition(2, 0), "ALPHA"},
        {textTablePosition(20, 3), "BETA"},
        {kTextTableEnd, nullptr},
        {textTablePosition(0, 1), "NEVER"},
    };
    for (uint16_t offset : {0, 2}) {
        SCOPED_TRACE(offset);
        // A window at column 10, row 5 whose colour differs from the
        // screen's.
        uint16_t handle = kWinOnTop;
        ASSERT_TRUE(setwindow(&handle, 0x1E, 0, 0x1E, 10, 5, 40, 10));
        const auto window = static_cast<int16_t>(handle);
        if (offset == 0)
            drawTextTable(window, table);
        else
            drawTextTableAt(window, table, offset);
        win_show(window);
        EXPECT_EQ(console.rowText(static_cast<int16_t>(5 + offset)).substr(12, 5), "ALPHA");
        EXPECT_EQ(console.rowText(static_cast<int16_t>(8 + offset)).substr(30, 4), "BETA");
        EXPECT_EQ(console.cellAt(12, static_cast<int16_t>(5 + offset)).attr, 0x1E);
        EXPECT_EQ(console.cellAt(33, static_cast<int16_t>(8 + offset)).attr, 0x1E);
        EXPECT_EQ(console.screenText().find("NEVER"), std::string::npos);
        win_close(window);
    }
}

}  // namespace
