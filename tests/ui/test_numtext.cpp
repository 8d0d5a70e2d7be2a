/*
 * Runs tables of 16-bit values through two zero-padding formatters, pinning how each treats signs
 * and widths that are too small.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/ui.h"

namespace {

struct DecimalCase {
    int16_t value;
    int16_t width;
    const char* expected;  // nullptr: no text
};

TEST(NumberText, DecimalPadded) {
    // Zeros go before the sign, so -5 in width 5 is "000-5"; 12345 in width 4 gives nullptr, not
    // cut digits.
    const DecimalCase cases[] = {
        {42, 5, "00042"}, {-5, 5, "000-5"},   {-32768, 6, "-32768"}, {0, 1, "0"},
        {42, 18, nullptr}, {12345, 4, nullptr}, {-5, 1, nullptr},    {32767, 17, "00000000000032767"},
    };
    for (const auto& c : cases) {
        char out[24] = "unchanged";
        const char* result = formatDecimalPadded(c.value, out, c.width);
        if (c.expected == nullptr) {
            EXPECT_EQ(result, nullptr) << c.value << "/" << c.width;
        } else {
            ASSERT_NE(result, nullptr) << c.value << "/" << c.width;
            EXPECT_STREQ(result, c.expected);
        }
    }
}

struct RadixCase {
    int16_t value;
    int16_t radix;
    int16_t width;
    const char* expected;
};

TEST(NumberText, RadixPadded) {
    // Here the sign comes first (-5 in width 4 is "-005") and excess digits drop from the left:
    // 12345 in width 3 is "345". In radix 16, -1 shows its bit pattern.
    const RadixCase cases[] = {
        {255, 16, 4, "00FF"},   {0x1234, 16, 2, "34"},  {-5, 10, 4, "-005"},
        {5, 2, 8, "00000101"},  {-1, 16, 4, "FFFF"},    {12345, 10, 3, "345"},
        {0, 10, 3, "000"},      {-32768, 10, 6, "-32768"}, {42, 10, 0, ""},
    };
    for (const auto& c : cases) {
        // Not initialised, so width 0 needs the formatter itself to supply the terminator.
        char out[24];
        EXPECT_STREQ(formatRadixPadded(c.value, c.radix, out, c.width), c.expected)
            << c.value << " radix " << c.radix << " width " << c.width;
    }
}

}  // namespace
