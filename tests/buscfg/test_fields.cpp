// Device fields: the number fields' text conversion and key filter.
#include <gtest/gtest.h>

#include <string>

#include "buscfg/fields.h"

namespace {

TEST(FieldNumbers, Formatting) {
    struct Case {
        uint16_t value, options;
        const char* want;
    } cases[] = {
        {95, 5, "00095 "},
        {95, 5 | kNumberBlankZeros, "   95 "},
        {0, 5 | kNumberBlankZeros, "    0 "},
        {0, 5 | kNumberEmptyZero, ""},
        {7, 2, "07 "},
        {0xFFFF, 5, "  --- "},
        {0xFFFF, 2, "--- "},
        {65534, 3, "65534 "},  // wider than its field: no digit lost
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " options " << c.options);
        char text[40];
        EXPECT_EQ(formatFieldNumber(c.value, text, c.options), std::string(c.want).size());
        EXPECT_EQ(std::string(text), c.want);
    }
    char small[4];
    EXPECT_EQ(formatFieldNumber(12345, small, 5), 3);
    EXPECT_EQ(std::string(small), "123");
}

TEST(FieldNumbers, ParsingReadsTheWholeNumber) {
    struct Case {
        const char* text;
        int16_t width;
        int32_t want;
    } cases[] = {
        {"95", 5, 95}, {"   95", 5, 95}, {"-", 5, 0xFFFF}, {"  -  ", 5, 0xFFFF},
        {"70000", 5, 70000},  // not wrapped into 16 bits: the caller refuses it
        {"65535", 5, 65535}, {"", 5, 0}, {"123456", 3, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseFieldNumber(c.text, c.width), c.want);
    }
}

TEST(FieldNumbers, KeyFilter) {
    struct Case {
        uint16_t key;
        const char* text;
        int16_t caret;
        uint16_t want;
        int16_t wantCaret;
    } cases[] = {
        {'5', "15   ", 1, kFieldAccept, 1},
        {'x', "1x   ", 1, kFieldReject, 1},
        {'-', "-    ", 0, kFieldAccept, 0},
        {' ', "1 5  ", 1, kFieldAccept, 1},
        {kKeyBackspace, "1    ", 1, kFieldAccept, 1},
        {kKeyLeft, "x    ", 0, kFieldAccept, 0},
        {kKeyDel, "x    ", 0, kFieldAccept, 0},
        {kKeyEnter, " 95  ", 4, kFieldAccept, 4},
        {kKeyEnter, "-    ", 2, kFieldAccept, 2},
        {kKeyEnter, "9 5  ", 4, kFieldReject, 2},
        {kKeyEnter, "95-3 ", 0, kFieldReject, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " text '" << c.text << "'");
        std::string text = c.text;
        FieldEditData data;
        data.key = c.key;
        data.buffer = text.data();
        data.caret = c.caret;
        data.untouched = 0;
        EXPECT_EQ(numberKeyFilter(data), c.want);
        EXPECT_EQ(data.caret, c.wantCaret);
    }
}

}  // namespace
