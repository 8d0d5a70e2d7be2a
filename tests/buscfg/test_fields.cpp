// Device fields: the number fields' text conversion and key filter.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>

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
        {"95", 5, 95}, {"   95", 5, 95}, {"-", 5, kParsedNoNumber}, {"  -  ", 5, kParsedNoNumber},
        {"70000", 5, 70000},  // not wrapped into 16 bits: the caller refuses it
        {"65535", 5, 65535}, {"", 5, 0}, {"123456", 3, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseFieldNumber(c.text, c.width), c.want);
    }
}

TEST(FieldNumbers, LimitsByField) {
    struct Case {
        uint16_t field;
        int32_t parsed;
        uint16_t maximum;
        bool fits;
    } cases[] = {
        {0, 95, 0, true}, {0, 96, 0, false}, {0, 32, 0, true}, {0, 31, 0, false},
        {0, kParsedNoNumber, 0, false},
        {1, 31, 0, true}, {2, 32, 0, false},
        {20, 300, 0, true}, {118, 301, 0, false}, {23, 301, 0, false}, {119, 300, 0, true},
        {21, 500, 0, true}, {22, 501, 0, false},
        {121, 65534, 0, true}, {121, 65535, 0, false}, {121, 70000, 0, false},
        {121, kParsedNoNumber, 0, true},
        {19, 40, 40, true}, {19, 41, 40, false}, {19, kParsedNoNumber, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " value " << c.parsed << " max " << c.maximum);
        EXPECT_EQ(fieldNumberFits(c.field, c.parsed, c.maximum), c.fits);
    }
}

TEST(FieldNumbers, StoringMarksTheChange) {
    const std::pair<uint16_t, uint16_t> cases[] = {
        {20, 0x0400}, {118, 0x0400}, {23, 0x0800}, {119, 0x0800}, {121, 0x0100}, {21, 0}, {0, 0}};
    for (const auto& [field, flag] : cases) {
        SCOPED_TRACE(field);
        EXPECT_EQ(fieldAlteredFlag(field), flag);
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

namespace {

// A cursor over its own text buffer and DIO part, no model behind it.
struct FieldCursor {
    std::array<uint8_t, 1000> text{};
    std::array<uint8_t, 16> dio{};
    DeviceCursor cursor;
    FieldCursor() {
        cursor.textBuffer = text;
        cursor.record = dio;
        cursor.dioPart = dio;
    }
    std::string format(uint16_t fieldCode) {
        formatDeviceField(0, fieldCode, cursor);
        return std::string(reinterpret_cast<const char*>(text.data()), cursor.textLength);
    }
};

TEST(DeviceFields, TestPulseTerminalBlocks) {
    const std::pair<uint8_t, const char*> cases[] = {
        {0xF0, "X3:T0-3"}, {0x05, "X3:T1,3, X4:T0-3"}, {0xFF, "---"},
        {0x0F, "X4:T0-3"}, {0xEF, "X4:T0"}, {0xFE, "X3:T0"}, {0x5F, "X4:T1,3"},
    };
    for (const auto& [byte, want] : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(byte));
        FieldCursor f;
        f.dio[9] = byte;
        EXPECT_EQ(f.format(74), want);
    }
}

TEST(DeviceFields, VersionGroupAndNumber) {
    struct Case {
        uint16_t field;
        uint16_t value;  // version, group or form number by the field
        const char* want;
    } cases[] = {
        {16, 0x0123, "1.23+"}, {16, 0x1A05, "110.5+"}, {16, 0x0000, "0.0+"},
        {2, 5, "   05"}, {2, 31, "   31"}, {2, 32, "   --"}, {33, 40, "   --"},
        {3, 7, "   07"}, {115, 0x85, "05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " value " << c.value);
        FieldCursor f;
        f.cursor.deviceVersion = c.value;
        f.cursor.group = c.value;
        f.cursor.formNumber = c.value;
        EXPECT_EQ(f.format(c.field), c.want);
    }
}

TEST(DeviceFields, AddressSuffixes) {
    struct Case {
        uint16_t address, classCode, manufacturer, type, channel;
        const char* want;
    } cases[] = {
        {0x0021, 16, 0, 0, 0, "33"},      // no channels
        {0x0121, 17, 0, 0, 0, "33.A"},
        {0x0221, 17, 0, 0, 0, "33.B"},
        {0x0421, 17, 0, 0, 0, "33"},      // a logic device's side
        {0x0821, 17, 0, 0, 0, "33"},
        {0x0121, 17, 1, 5, 1, "33.B"},    // channel B of a two-channel type
        {0x0121, 17, 1, 0x103, 1, "33.B"},
        {0x0121, 17, 2, 5, 1, "33.A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " class " << std::dec << c.classCode);
        FieldCursor f;
        f.cursor.address = c.address;
        f.cursor.deviceClassCode = c.classCode;
        f.cursor.manufacturer = c.manufacturer;
        f.cursor.deviceType = c.type;
        f.cursor.channel = c.channel;
        EXPECT_EQ(f.format(4), c.want);
    }
}

TEST(DeviceFields, TestPulseChannels) {
    const std::tuple<uint8_t, uint8_t, const char*> cases[] = {
        {1, 1, "A,B"}, {1, 0, "A"}, {0, 2, "B"}, {0, 0, ""}};
    for (const auto& [a, b, want] : cases) {
        SCOPED_TRACE(want);
        FieldCursor f;
        f.dio[10] = a;
        f.dio[12] = b;
        EXPECT_EQ(f.format(73), want);
    }
}

TEST(DeviceFields, WrapWidthsFromTheLayoutWord) {
    const std::tuple<uint16_t, uint16_t, uint16_t> cases[] = {
        {0x0000, 8, 8}, {0x000C, 12, 12}, {0x1E0C, 12, 30}, {0x1E00, 8, 30}};
    for (const auto& [word, first, next] : cases) {
        SCOPED_TRACE(word);
        DeviceCursor cursor;
        cursor.lineCount = 3;
        setWrapWidths(word, cursor);
        EXPECT_EQ(cursor.firstWrapWidth, first);
        EXPECT_EQ(cursor.wrapWidth, next);
        EXPECT_EQ(cursor.lineCount, 0);
    }
}

}  // namespace
