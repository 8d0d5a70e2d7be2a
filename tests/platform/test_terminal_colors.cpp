// Tests of the mapping of console attributes to terminal colours.

#include "platform/terminal_colors.h"

#include <gtest/gtest.h>

#include <ostream>

namespace plat {
void PrintTo(const TerminalColors& c, std::ostream* os) {
    *os << "{fg " << c.fg << ", bg " << c.bg << (c.bold ? ", bold" : "") << (c.reverse ? ", reverse" : "") << "}";
}
}  // namespace plat

namespace {

using plat::attributeColors;
using plat::TerminalColors;

// Curses colour numbers: red and blue have changed places against the
// console's bit order.
constexpr short kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kMagenta = 5, kCyan = 6,
                kWhite = 7;

struct Case {
    uint8_t attr;
    TerminalColors with16;
    TerminalColors with8;
};

TEST(TerminalColors, AttributesOnSixteenAndEightColours) {
    const Case cases[] = {
        // grey on black
        {0x07, {kWhite, kBlack, false, false}, {kWhite, kBlack, false, false}},
        // bright white on blue
        {0x1F, {kWhite + 8, kBlue, false, false}, {kWhite, kBlue, true, false}},
        // black on cyan
        {0x30, {kBlack, kCyan, false, false}, {kBlack, kCyan, false, false}},
        // yellow (bright brown) on red
        {0x4E, {kYellow + 8, kRed, false, false}, {kYellow, kRed, true, false}},
        // black on grey
        {0x70, {kBlack, kWhite, false, false}, {kBlack, kWhite, false, false}},
        // bright white on bright red: the bright background is lost on 8
        {0xCF, {kWhite + 8, kRed + 8, false, false}, {kWhite, kRed, true, false}},
        // blue and red alone, to pin the exchange down
        {0x14, {kRed, kBlue, false, false}, {kRed, kBlue, false, false}},
        {0x52, {kGreen, kMagenta, false, false}, {kGreen, kMagenta, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "attribute 0x" << std::hex << int(c.attr));
        EXPECT_EQ(attributeColors(c.attr, 16), c.with16);
        EXPECT_EQ(attributeColors(c.attr, 256), c.with16);
        EXPECT_EQ(attributeColors(c.attr, 8), c.with8);
    }
}

// Without colours, a light background (a menu bar, a selection) shows as
// reverse video and a bright foreground as bold.
TEST(TerminalColors, WithoutColours) {
    struct MonoCase {
        uint8_t attr;
        bool bold;
        bool reverse;
    };
    const MonoCase cases[] = {
        {0x07, false, false}, {0x0F, true, false}, {0x70, false, true},
        {0x1F, true, false},  {0x30, false, true}, {0x4E, true, false},
    };
    for (const auto& c : cases) {
        const TerminalColors colors = attributeColors(c.attr, 2);
        EXPECT_EQ(colors.fg, -1);
        EXPECT_EQ(colors.bg, -1);
        EXPECT_EQ(colors.bold, c.bold) << std::hex << int(c.attr);
        EXPECT_EQ(colors.reverse, c.reverse) << std::hex << int(c.attr);
    }
}

}  // namespace
