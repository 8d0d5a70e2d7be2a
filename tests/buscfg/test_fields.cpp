// Device fields: the number fields' text conversion, key filter and input
// window, the address lists, and the texts of the field codes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "buscfg/busload.h"
#include "buscfg/fields.h"
#include "buscfg/sidefiles.h"
#include "busimage.h"
#include "busmodel.h"
#include "keyfeeder.h"
#include "screenfixture.h"
#include "ui/ui.h"

namespace {

// A number field is its width in characters plus one trailing blank, so 95 in width 5 gives six
// characters, and the return value is that length without the NUL. The width travels in the low
// part of the options, the flags are ORed on top. 0xFFFF stands for "no value" and is drawn as
// right-aligned dashes. kNumberEmptyZero drops the trailing blank too, so the text is empty.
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
    // The text would need seven bytes with its blank and NUL. Four bytes leave room for three
    // characters, so the leading digits "123" stay and the return value counts what was written,
    // not what was wanted.
    char small[4];
    EXPECT_EQ(formatFieldNumber(12345, small, 5), 3);
    EXPECT_EQ(std::string(small), "123");
}

// The width bounds the characters read, so "123456" in width 3 gives 123. An empty text is the
// number 0, while a lone dash, with or without blanks around it, gives kParsedNoNumber; callers
// must keep these two apart. The result is 32 bits wide so that a value too large for the 16-bit
// store can still be seen as such.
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

// Pairs of rows sit on both sides of each limit: field 0 takes 32 to 95, fields 20, 23, 118 and
// 119 end at 300, fields 21 and 22 at 500. The maximum argument counts for field 19; the other
// rows pass 0 and still accept larger values. Of the fields tried with kParsedNoNumber, 121 alone
// accepts it, and 65535 is refused there because that pattern already means "no value".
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

// Field codes that edit the same setting share a flag: 20 and 118 give 0x0400, 23 and 119 give
// 0x0800. Fields 0 and 21 give no flag. The input window tests at the end check that the same
// values reach the model's altered flags.
TEST(FieldNumbers, StoringMarksTheChange) {
    const std::pair<uint16_t, uint16_t> cases[] = {
        {20, 0x0400}, {118, 0x0400}, {23, 0x0800}, {119, 0x0800}, {121, 0x0100}, {21, 0}, {0, 0}};
    for (const auto& [field, flag] : cases) {
        SCOPED_TRACE(field);
        EXPECT_EQ(fieldAlteredFlag(field), flag);
    }
}

// While typing, the filter looks at the key itself, so Left and Del pass even over an "x". Enter
// checks the whole text: one number or one dash, with blanks around it. On a refusal the caret
// moves to the character that breaks the number, for "9 5" to the 5 at index 2 and for "95-3" to
// the 3 at index 3. On acceptance the caret stays where it was.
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
        // The edit data takes a writable pointer, so each case works on its own copy of the
        // literal. The copy must live until the filter has returned.
        std::string text = c.text;
        FieldEditData data;
        data.key = c.key;
        data.buffer = text.data();
        data.caret = c.caret;
        // Marks the field as already edited. The first-look cases below leave this member at its
        // default and hand over an empty buffer instead.
        data.untouched = 0;
        EXPECT_EQ(numberKeyFilter(data), c.want);
        EXPECT_EQ(data.caret, c.wantCaret);
    }
    // The first look at a key, before it is placed in an empty field.
    const std::pair<uint16_t, uint16_t> firstLook[] = {
        {'7', kFieldAccept}, {'-', kFieldAccept}, {'x', kFieldReject}, {kKeyEsc, kFieldAccept}, {kKeyUp, kFieldAccept}};
    for (const auto& [key, want] : firstLook) {
        SCOPED_TRACE(testing::Message() << "first look at key " << key);
        char text[6] = {};
        FieldEditData data;
        data.key = key;
        data.buffer = text;
        EXPECT_EQ(numberKeyFilter(data), want);
    }
}

}  // namespace

namespace {

// A cursor over its own text buffer and DIO part, no model behind it.
struct FieldCursor {
    // The cursor holds views of these two arrays and does not own them. A copied or moved
    // FieldCursor would still point into the source object, so build one in place for each case.
    std::array<uint8_t, 1000> text{};
    std::array<uint8_t, 16> dio{};
    DeviceCursor cursor;
    FieldCursor() {
        cursor.textBuffer = text;
        // Record and DIO part are the same 16 bytes here, so a test sets a DIO byte by its offset
        // in the part, without the offset the part has inside a full device record.
        cursor.record = dio;
        cursor.dioPart = dio;
    }
    // The text is taken by its length, not up to a NUL, so a wrong textLength shows up as a wrong
    // string.
    std::string format(uint16_t fieldCode) {
        formatDeviceField(0, fieldCode, cursor);
        return std::string(reinterpret_cast<const char*>(text.data()), cursor.textLength);
    }
};

// Byte 9 holds four test outputs of X3 in its low nibble and four of X4 in its high nibble, and a
// clear bit means "listed". 0x05 has bits 1 and 3 clear in the low nibble and all four clear in
// the high one, hence "X3:T1,3, X4:T0-3". With 0xFF no bit is clear and the text is dashes.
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

// The version is written from its nibbles as decimal numbers: 0x1A in the high byte becomes 1 and
// 10, that is "110", and a leading zero in the low byte is dropped, so 0x1A05 reads "110.5+".
// Groups run up to 31, and a larger number shows as dashes. Field 115 shows just the low bits,
// 0x85 as 05.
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
        // The one value goes into all three members, so a row need not say which of them its field
        // reads.
        f.cursor.deviceVersion = c.value;
        f.cursor.group = c.value;
        f.cursor.formNumber = c.value;
        EXPECT_EQ(f.format(c.field), c.want);
    }
}

// The low byte is the address, 0x21 being 33, and 0x100 and 0x200 select side A or B. Class 16
// shows no suffix at all. For manufacturer 1 with types 5 and 0x103 the cursor's channel decides
// instead: 0x0121 carries the A bit, yet channel 1 makes it "33.B". Manufacturer 2 with the same
// type keeps the A.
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

// Bytes 10 and 12 stand for channels A and B, and a nonzero byte counts as set, such as the 2 in
// the third row. With neither set the text is empty, not the dashes other lists show.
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

// The output mask 0x00FF limits some fields and not others. Field 7 cuts 0x0F0F down to 0x000F,
// thus "0-3". Field 13 removes the given bits from the mask, 0x00FF without 0x0081 being 0x007E,
// thus "1-6". Field 14 still lists bit 8, which lies outside the output mask.
TEST(DeviceFields, BitListsOfTheScratchWords) {
    struct Case {
        uint16_t field;
        uint16_t scratchWord, value;
        const char* want;
    } cases[] = {
        {7, kScratchUntestedOutputs, 0x0F0F, "0-3"},  // only the outputs count
        {11, kScratchFirstPoles, 0x00F3, "0-1,4-7"},
        {13, kScratchSecondPoles, 0x0081, "1-6"},     // outputs without the 2-pole ones
        {14, kScratchInputMask, 0x0120, "5,8"},
        {7, kScratchUntestedOutputs, 0, "---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field);
        FieldCursor f;
        f.cursor.scratch[kScratchOutputMask] = 0x00FF;
        f.cursor.scratch[c.scratchWord] = c.value;
        // Layout word 127 keeps the list from being wrapped. The text then starts at byte 0 and
        // can be read as a plain string; wrapped text starts with its line pairs.
        formatDeviceField(127, c.field, f.cursor);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.text.data())), c.want);
        // Formatting leaves formPointer on the value just shown, the same address that
        // fieldValuePointer gives for the field.
        EXPECT_EQ(f.cursor.formPointer, fieldValuePointer(c.field, f.cursor).data());
    }
}

// The low byte is the width of the first line and the high byte that of the lines after it. A zero
// low byte means 8, and a zero high byte repeats the first width, so 0x000C gives 12 and 12 while
// 0x1E00 gives 8 and 30.
TEST(DeviceFields, WrapWidthsFromTheLayoutWord) {
    const std::tuple<uint16_t, uint16_t, uint16_t> cases[] = {
        {0x0000, 8, 8}, {0x000C, 12, 12}, {0x1E0C, 12, 30}, {0x1E00, 8, 30}};
    for (const auto& [word, first, next] : cases) {
        SCOPED_TRACE(word);
        DeviceCursor cursor;
        // A leftover count from an earlier text, to show that setting the widths also starts the
        // line count again.
        cursor.lineCount = 3;
        setWrapWidths(word, cursor);
        EXPECT_EQ(cursor.firstWrapWidth, first);
        EXPECT_EQ(cursor.wrapWidth, next);
        EXPECT_EQ(cursor.lineCount, 0);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Address lists: runs, marks, wrapping and their bounds
// ---------------------------------------------------------------------------

namespace {

using testing_support::GuardedArea;
using testing_support::WordList;

// Reads textLength characters whatever they are, including the pair bytes at the front of a
// wrapped text. The start must not lie beyond textLength, or the unsigned subtraction wraps to a
// huge length.
std::string cursorText(const DeviceCursor& cursor, size_t from = 0) {
    return std::string(reinterpret_cast<const char*>(cursor.textBuffer.data()) + from, cursor.textLength - from);
}

// Wrapped text: the lines as the pairs place them, each line's text behind
// the text and skipped blanks of the lines before it.
std::vector<std::string> wrappedLines(const DeviceCursor& cursor) {
    const uint8_t* buffer = cursor.textBuffer.data();
    // Byte 0 counts the pair bytes that follow it, two for each line, so the text proper starts
    // right behind them. Two lines give a count of 4 and text from byte 5.
    const size_t head = 1u + buffer[0];
    std::vector<std::string> lines;
    size_t at = head;
    for (size_t i = 1; i < head; i += 2) {
        // A start column beyond the first one tells how many blanks were skipped at the break.
        // With pairs {7,4} and {6,5} the first line covers bytes 5 to 11, the blank at byte 12 is
        // stepped over, and the second line starts at byte 13.
        at += buffer[i + 1] - kWrapFirstColumn;
        lines.emplace_back(reinterpret_cast<const char*>(buffer) + at, buffer[i]);
        at += buffer[i];
    }
    return lines;
}

// Neighbouring numbers join into runs: 0x01A7 has bits 0, 1, 2, 5, 7 and 8 set. Channel B adds 16
// to each number of a bit list but leaves list entries alone. In group words a clear 0x1000 bit
// adds ".M". In address words side A stays bare and side B gets ".B"; the B entry comes out last
// although it was given first, and it does not join the run of side A.
TEST(AddressLists, RunsMarksAndEmptyLists) {
    struct Case {
        const char* name;
        uint16_t options;
        uint16_t bitSet;
        std::vector<uint16_t> list;  // entries with kListFromList
        uint16_t cursorFlags;
        const char* want;
    } cases[] = {
        {"bit list", 137, 0x01A7, {}, 0, "0-2,5,7-8"},
        {"channel B", 137, 0x01A7, {}, kCursorChannelB, "16-18,21,23-24"},
        {"empty", kListEndText, 0, {}, 0, "---"},
        {"group words", kListEndText | kListFromList | kListGroupWords, 0, {3, 0x1004}, 0, "3.M,4"},
        {"address words", kListEndText | kListFromList | kListAddressWords, 0, {0x221, 0x121, 0x122}, 0, "33-34,33.B"},
        {"list ignores channel B", kListEndText | kListFromList, 0, {40, 41, 43}, kCursorChannelB, "40-41,43"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint8_t, 100> text{};
        DeviceCursor cursor;
        cursor.textBuffer = text;
        cursor.cursorFlags = c.cursorFlags;
        setWrapWidths(127, cursor);  // no wrapping
        WordList list(0, c.list);
        EXPECT_EQ(formatAddressList(c.options, c.bitSet, cursor, &list.list()), std::string(c.want).size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data())), c.want);
        // The channel flag must survive the call, as the cursor is used again for further fields.
        EXPECT_EQ(cursor.cursorFlags, c.cursorFlags);
    }
}

// With layout word 0x0A08 the first line may hold 8 characters and the next 10, so the break falls
// right after "6," and the rest fills its line exactly. In the second case the break falls between
// two blanks: one stays at the end of line one, the other is skipped and moves the start column
// from 4 to 5. Text without a comma or blank is cut hard at the width.
TEST(AddressLists, WrappedLinesCarryTheirLengthAndStartColumn) {
    struct Case {
        const char* name;
        const char* before;  // text already built (appended to)
        uint16_t bits;
        uint16_t layoutWord;
        std::vector<std::pair<uint8_t, uint8_t>> pairs;
        std::vector<std::string> lines;
    } cases[] = {
        {"after a comma", "", 0x5555, 0x0A08, {{8, 4}, {10, 4}}, {"0,2,4,6,", "8,10,12,14"}},
        {"at a blank, the blank skipped", "T0:0-3  T1:4-7", 0, 0x0008, {{7, 4}, {6, 5}}, {"T0:0-3 ", "T1:4-7"}},
        {"no break: cut at the width", "123456789012", 0, 0x0005, {{5, 4}, {5, 4}, {2, 4}}, {"12345", "67890", "12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint8_t, 200> text{};
        DeviceCursor cursor;
        cursor.textBuffer = text;
        setWrapWidths(c.layoutWord, cursor);
        cursor.textLength = static_cast<uint16_t>(std::strlen(c.before));
        std::memcpy(text.data(), c.before, cursor.textLength);
        // The text stands at byte 0 when the call begins and behind the pairs when it returns, so
        // wrapping has to move it. Without kListEndText a bit set of 0 adds nothing, which leaves
        // the prepared text as the whole input.
        formatAddressList(kListWrap | kListKeepZero | kListAppend, c.bits, cursor);
        // The loop below indexes the buffer by the expected pairs, so a wrong count has to end the
        // test here.
        ASSERT_EQ(text[0], 2 * c.pairs.size());
        EXPECT_EQ(cursor.lineCount, c.pairs.size());
        for (size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_EQ(text[1 + 2 * i], c.pairs[i].first);
            EXPECT_EQ(text[2 + 2 * i], c.pairs[i].second);
        }
        EXPECT_EQ(wrappedLines(cursor), c.lines);
    }
}

// A list that does not fit its buffer ends at its last whole entry: message
// 900, and nothing written past the buffer (the guards stay).
class ListBounds : public testing_support::ScreenFixture {};

// The full list has 18 characters and fills 19 bytes with its NUL. In 16 bytes "0,2,4,6,8,10,12"
// just fits. In the third row the full text is "0,2,4,6-9"; "0,2,4,6" would fit in 8 bytes, but
// the run's end would not, and a lone 6 would be a false list, so the start goes as well. One byte
// holds nothing but the NUL.
TEST_F(ListBounds, ListEndsAtItsLastWholeEntry) {
    struct Case {
        const char* name;
        size_t bytes;
        uint16_t bits;
        const char* want;
        bool shown900;
    } cases[] = {
        {"exactly", 19, 0x5555, "0,2,4,6,8,10,12,14", false},
        {"fits with its NUL", 16, 0x5555, "0,2,4,6,8,10,12", true},
        {"a run's end takes its start back", 8, 0x03D5, "0,2,4", true},
        {"nothing fits", 1, 0x0001, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 900 left on the screen by the row before would satisfy the search below.
        clearMessageLines();
        // The area has exactly the size under test, so a single byte too many lands in a guard. It
        // is declared before the cursor that views it.
        GuardedArea area(c.bytes);
        DeviceCursor cursor;
        cursor.textBuffer = area.span();
        setWrapWidths(127, cursor);
        formatAddressList(kListEndText | kListKeepZero, c.bits, cursor);
        EXPECT_EQ(cursorText(cursor), c.want);
        EXPECT_EQ(screen().find("900") != std::string::npos, c.shown900);
        EXPECT_TRUE(area.guardsIntact());
    }
}

// Here the limit is the number of lines, not the size of the buffer: 64 entries in lines of 8
// characters need more than kWrapMaxLines.
TEST_F(ListBounds, WrappedListEndsAtItsLastWholeLine) {
    std::vector<uint16_t> entries;
    // Entry 0 is in the list but not in the text: the call leaves out kListKeepZero, so the first
    // line starts with 2.
    for (uint16_t n = 0; n < 128; n += 2) entries.push_back(n);
    WordList list(0, entries);
    GuardedArea area(kCursorTextBufferBytes);
    DeviceCursor cursor;
    cursor.textBuffer = area.span();
    setWrapWidths(0x0808, cursor);
    formatAddressList(kListEndText | kListFromList | kListWrap, 0, cursor, &list.list());
    EXPECT_EQ(cursor.lineCount, kWrapMaxLines);
    EXPECT_EQ(area.span()[0], 2 * kWrapMaxLines);
    const std::vector<std::string> lines = wrappedLines(cursor);
    ASSERT_EQ(lines.size(), kWrapMaxLines);
    EXPECT_EQ(lines[0], "2,4,6,8,");
    // The text ends with the last whole line.
    size_t shown = 0;
    for (const std::string& line : lines) shown += line.size();
    // Count byte, pairs and shown text add up exactly, since a list broken behind its commas has
    // no skipped blanks and the cut part is no longer counted.
    EXPECT_EQ(cursor.textLength, 1 + 2 * kWrapMaxLines + shown);
    EXPECT_NE(screen().find("900"), std::string::npos);
    EXPECT_TRUE(area.guardsIntact());
}

// Fourteen characters fit into 20 bytes, but their pairs do not fit beside them. At width 2 each
// line costs four bytes, two for the pair and two for the text: five lines would take 1 + 10 + 10
// = 21 bytes, four take 17. The prepared text is therefore cut after "78" and message 900 appears.
TEST_F(ListBounds, TextBuiltBeforeLosesTheLinesThatLeaveNoRoomForThePairs) {
    GuardedArea area(20);
    DeviceCursor cursor;
    cursor.textBuffer = area.span();
    setWrapWidths(2, cursor);
    const std::string before = "12345678901234";
    std::memcpy(area.span().data(), before.data(), before.size());
    cursor.textLength = static_cast<uint16_t>(before.size());
    formatAddressList(kListAppend | kListWrap | kListEndText, 0, cursor);
    EXPECT_EQ(wrappedLines(cursor), (std::vector<std::string>{"12", "34", "56", "78"}));
    EXPECT_EQ(cursor.textLength, 1 + 8 + 8);
    EXPECT_NE(screen().find("900"), std::string::npos);
    EXPECT_TRUE(area.guardsIntact());
}

}  // namespace

// ---------------------------------------------------------------------------
// Field values and texts with a model and a session
// ---------------------------------------------------------------------------

namespace {

using testing_support::BusModelBuilder;
namespace buskind = testing_support::buskind;

// Plain addresses; the tests OR the side bits 0x100 and 0x200 on top. The expected texts depend on
// the numbers: 40 and 41 are neighbours and show as the run "40-41", and 40 is part of the default
// comment line.
constexpr uint16_t kMd = 40;
constexpr uint16_t kLd = 41;
constexpr uint16_t kIo = 33;
constexpr uint16_t kUnnamed = 42;

// A model with a management device and two logic devices, a
// session around it with a reply buffer, and the cursor on a device.
struct FieldModel {
    // The session inside the builder gets raw pointers to the reply and masks of this object, so a
    // FieldModel must stay where it was built.
    BusModelBuilder b;
    std::array<uint8_t, 64> reply{};
    BusDeviceMasks masks;

    FieldModel() {
        // The three devices cover the three cases of the name field: a printable name, one with a
        // control character, and none.
        b.device(kMd, buskind::kManagement, "Valve block")
            .device(kLd, buskind::kLogicWithIo, std::string("bad\x01name"))
            .device(kUnnamed, buskind::kLogic);
        b.session().replyBuffer = reply.data();
        b.session().replyCapacity = reply.size();
        b.session().deviceMasks = &masks;
    }
    // Puts the cursor on a device, which has to happen before format is called. The tests that
    // change a record word select the device afterwards, so the cursor is set up from the new
    // value.
    DeviceCursor& select(uint16_t address) {
        selectDevice(1, address, b.cursor(), b.model());
        return b.cursor();
    }
    void setRecordWord(uint16_t address, uint16_t word, uint16_t value) {
        // The table entry is a byte offset into the model while the word is an index, hence the
        // factor 2.
        b.model().setWord(deviceTableEntry(address, b.model()) + 2u * word, value);
    }
    std::string format(uint16_t field, uint16_t layoutWord = 0) {
        formatDeviceField(layoutWord, field, b.cursor());
        return cursorText(b.cursor());
    }
    // Big-endian words of the reply, from word 0 on.
    void setReply(const std::vector<uint16_t>& words) {
        // Clears what a longer reply before this one left behind. The 64 bytes hold 32 words, and
        // nothing below checks that limit.
        reply.fill(0);
        for (size_t i = 0; i < words.size(); ++i) {
            // Reply words have their high byte first, unlike the words of the device records,
            // which are read low byte first.
            reply[2 * i] = static_cast<uint8_t>(words[i] >> 8);
            reply[2 * i + 1] = static_cast<uint8_t>(words[i]);
        }
    }
};

// Each value must be found in place, at byte 2 * word of the cursor's record, and not as a copy.
// Fields 20 and 118 share word 18. Fields 24 and 123 share word 22, which holds a code and not a
// rate: 0 shows as 20 with 3500 m, 3 as 250 with 240 m, 9 as 500 with 95 m.
TEST(DeviceFieldValues, RecordWordsOfTheManagementDevice) {
    struct Case {
        uint16_t field, word, value;
        const char* want;
    } cases[] = {
        {20, 18, 5, "  5"},      {118, 18, 5, nullptr},  // 118 is the bus text
        {21, 19, 500, "500"},    {22, 20, 40, " 40"},     {23, 21, 300, "300"},
        {19, 23, 1234, " 1234"}, {24, 22, 3, "250 ( 240 m)"}, {123, 22, 0, " 20 (3500 m)"},
        {123, 22, 9, "500 (  95 m)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field);
        FieldModel f;
        f.setRecordWord(kMd, c.word, c.value);
        DeviceCursor& cursor = f.select(kMd);
        const std::span<uint8_t> value = fieldValuePointer(c.field, cursor);
        ASSERT_FALSE(value.empty());
        EXPECT_EQ(value.data(), cursor.record.data() + 2 * c.word);
        EXPECT_EQ(value[0] | value[1] << 8, c.value);
        const std::string text = f.format(c.field);
        EXPECT_EQ(cursor.formPointer, value.data());
        if (c.want != nullptr) {
            EXPECT_EQ(text, c.want);
        }
    }
}

// Each side has its own block in the logic device's record, side B six bytes behind side A: field
// 31 lies at 48 or 54, field 35 at 52 or 58. Field 31 is shown five characters wide, the others
// three.
TEST(DeviceFieldValues, IoDeviceWordsOfALogicDeviceBySide) {
    struct Case {
        uint16_t field, side;
        size_t offset;
    } cases[] = {{31, 0x100, 48}, {32, 0x100, 50}, {34, 0x100, 51}, {35, 0x100, 52},
                 {31, 0x200, 54}, {35, 0x200, 58}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " side " << std::hex << c.side);
        FieldModel f;
        DeviceCursor& cursor = f.select(kLd);
        // The side is added after the selection, since the record is found by the plain address
        // and the side then picks the block inside it.
        cursor.address = static_cast<uint16_t>(kLd | c.side);
        // The next line writes through this offset, so a record that is too short must stop the
        // test first.
        ASSERT_GT(cursor.record.size(), c.offset);
        cursor.record[c.offset] = 7;
        const std::span<uint8_t> value = fieldValuePointer(c.field, cursor);
        EXPECT_EQ(value.data(), cursor.record.data() + c.offset);
        EXPECT_EQ(f.format(c.field), c.field == 31 ? "    7" : "  7");
    }
}

TEST(DeviceFieldValues, DeviceNameAndManufacturer) {
    FieldModel f;
    // Code 12 is described although it has no fixed name, and 10 is left out. The two rows after
    // the loop need exactly this difference to reach "unbekannt1" and "unbekannt2".
    f.b.describedManufacturers({1, 2, 3, 4, 5, 6, 7, 8, 9, 12});
    const char* names[] = {"Quon GmbH & Co.", "Norvan Elektronik GmbH", "Halbert Elektronik",
                           "Wardline GmbH", "Lumen Optosafe GmbH & Co.", "Kessel & Brand - Optrix",
                           "Sensoria AG", "Datavista S.p.A.", "Vedra S.p.A."};
    for (uint16_t code = 1; code <= 9; ++code) {
        SCOPED_TRACE(code);
        f.setRecordWord(kMd, kRecordManufacturerWord, code);
        f.select(kMd);
        EXPECT_EQ(f.format(15), names[code - 1]);
    }
    f.setRecordWord(kMd, kRecordManufacturerWord, 12);  // described, but not one of the nine
    f.select(kMd);
    EXPECT_EQ(f.format(15), "unbekannt1");
    f.setRecordWord(kMd, kRecordManufacturerWord, 10);  // no description
    f.select(kMd);
    EXPECT_EQ(f.format(15), "unbekannt2");

    EXPECT_EQ(f.format(10), "Valve block");
    f.select(kLd);  // a name with a control character
    EXPECT_EQ(f.format(10), "----");
    f.select(kUnnamed);
    EXPECT_EQ(f.format(10), "----");
}

// The name field ends after 18 characters, in the middle of a word and without any mark that
// something is missing.
TEST(DeviceFieldValues, LongDeviceNameIsCut) {
    BusModelBuilder b;
    b.device(kMd, buskind::kManagement, "A name of more than eighteen characters");
    selectDevice(1, kMd, b.cursor(), b.model());
    formatDeviceField(0, 10, b.cursor());
    EXPECT_EQ(cursorText(b.cursor()), "A name of more tha");
}

// Word k of the reply, from 3 on, holds 100 + k, so an expected text names the word it came from.
// Kind 1 with type 3 has no version word: field 107 shows 0 and the later fields move one word
// forward, field 134 from word 7 to word 6. With type 5 the version word is there and field 134 is
// back at word 7.
TEST(DeviceFieldValues, IdentificationReplyWithTheShortForms) {
    // Word 0 the words that follow, 1 the kind, 2 the type, then 103...
    const auto reply = [](uint16_t words, uint16_t kind, uint16_t type) {
        // The buffer is filled up to word 12 even when word 0 says 10. A field that falls behind
        // the announced words has to show 0 and not the 111 or 112 that stand there.
        std::vector<uint16_t> w{words, kind, type};
        for (uint16_t k = 3; k <= 12; ++k) w.push_back(static_cast<uint16_t>(100 + k));
        return w;
    };
    struct Case {
        const char* name;
        std::vector<uint16_t> reply;
        std::vector<std::pair<uint16_t, const char*>> fields;
    } cases[] = {
        {"whole reply", reply(12, 2, 3),
         {{103, "    2"}, {104, "    3"}, {105, "  103"}, {132, "  104"}, {106, "  105"}, {107, "  106"},
          {134, "  107"}, {138, "  111"}, {139, "  112"}}},
        {"kind 1 without the version word", reply(10, 1, 3),
         {{106, "  105"}, {107, "    0"}, {134, "  106"}, {137, "  109"}, {138, "  110"}, {139, "    0"}}},
        {"kind 1 of a type with the version word", reply(10, 1, 5),
         {{107, "  106"}, {134, "  107"}, {137, "  110"}, {138, "    0"}, {139, "    0"}}},
        {"type 9 takes field 138 one word earlier", reply(10, 1, 9), {{138, "  110"}}},
    };
    for (const Case& c : cases) {
        FieldModel f;
        f.setReply(c.reply);
        f.select(kMd);
        for (const auto& [field, want] : c.fields) {
            SCOPED_TRACE(testing::Message() << c.name << ", field " << field);
            EXPECT_EQ(f.format(field), want);
        }
    }
}

// Fields 97 to 100 read words 1 to 4 at a width of three characters. Fields 91 and 96 read words 5
// and 10 at a width of five.
TEST(DeviceFieldValues, CanDiagnosticReply) {
    FieldModel f;
    f.setReply({10, 11, 12, 13, 14, 1015, 1016, 1017, 1018, 1019, 1020});
    f.select(kMd);
    const std::pair<uint16_t, const char*> cases[] = {
        {97, " 11"}, {98, " 12"}, {99, " 13"}, {100, " 14"}, {91, " 1015"}, {96, " 1020"}};
    for (const auto& [field, want] : cases) {
        SCOPED_TRACE(field);
        EXPECT_EQ(f.format(field), want);
    }
}

// Codes are shown as two hex digits and lengths as five characters. The two byte dumps take three
// characters a byte plus six: three reply bytes give 15, and field 51 gives the 54 of 16 bytes
// although the send length is 40.
TEST(DeviceFieldValues, TelegramFieldsOfTheSession) {
    FieldModel f;
    BusSession& s = f.b.session();
    s.requestCode = 0x4A;
    s.replyCode = 7;
    s.sendLength = 40;
    s.replyCapacity = 64;
    s.replyLength = 3;
    f.masks.bytes[BusDeviceMasks::kSendDatum] = 0x1F;
    f.select(kMd);
    const std::pair<uint16_t, std::string> cases[] = {
        {54, "4a"}, {55, "07"}, {52, "1f"}, {56, "   40"}, {57, "   64"}, {58, "    3"},
        {51, std::string(16 * 3 + 6, '0')}, {53, std::string(3 * 3 + 6, '0')},
    };
    for (const auto& [field, want] : cases) {
        SCOPED_TRACE(field);
        EXPECT_EQ(f.format(field), want);
    }
    // Lengths and reply are reached in the session itself, so the pointer must be the address of
    // the member or buffer and not that of a copy.
    EXPECT_EQ(fieldValuePointer(56, f.b.cursor()).data(), reinterpret_cast<uint8_t*>(&s.sendLength));
    EXPECT_EQ(fieldValuePointer(53, f.b.cursor()).data(), f.reply.data());
}

// These values lie in words 11 and 12 at the front of the model, at bytes 22 and 24, and not in a
// device record. The field texts of 118 to 121 must equal what bus_txt writes for the same code.
TEST(DeviceFieldValues, ModelWordsAndBusTexts) {
    FieldModel f;
    f.b.model().setWord(2 * 11, 1);
    f.b.model().setWord(2 * 12, 250);
    DeviceCursor& cursor = f.select(kMd);
    EXPECT_EQ(fieldValuePointer(122, cursor).data(), f.b.model().bytes().data() + 22);
    EXPECT_EQ(fieldValuePointer(121, cursor).data(), f.b.model().bytes().data() + 24);
    EXPECT_EQ(f.format(122), "1");
    for (uint16_t field : {118, 119, 120, 121}) {
        SCOPED_TRACE(field);
        bus_txt(field, cursor);
        // Both calls write into the same cursor buffer, so the first text is copied out before the
        // second call overwrites it.
        const std::string busText = cursorText(cursor);
        EXPECT_EQ(f.format(field), busText);
    }
}

// A code without a meaning gives a fixed error text and a null formPointer, so no value can be
// edited through it. The codes in the second loop are known but have no text of their own and give
// an empty string.
TEST(DeviceFieldValues, FieldsWithoutMeaningAndKeyColumns) {
    FieldModel f;
    f.select(kMd);
    for (uint16_t field : {8, 17, 25, 90, 124, 200}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(f.format(field), "INTR-FHL-1");
        EXPECT_EQ(f.b.cursor().formPointer, nullptr);
    }
    for (uint16_t field : {36, 39, 40, 42, 46, 49, 60, 101, 102, 108, 126, 127}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(f.format(field), "");
    }
}

// Each logic device uses both groups, one by a word with the 0x1000 bit and one without. Field 5
// lists both devices for a group, field 6 the one whose word has the bit: 41 for group 3, 40 for
// group 5. Fields 116 and 117 split a device's groups the same way. Group 7 has no members and
// shows dashes.
TEST(DeviceFieldValues, ListsOfGroupsAndLogicDevices) {
    BusModelBuilder b;
    b.device(kIo, buskind::kIoTwoItems).device(kMd, buskind::kLogic).device(kLd, buskind::kLogic);
    b.group(3, {kIo | 0x100, kIo | 0x200}).group(5, {kIo | 0x100});
    b.ld(kMd, {3, 0x1005}).ld(kLd, {5, 0x1003});
    selectDevice(1, kMd, b.cursor(), b.model());
    DeviceCursor& cursor = b.cursor();
    struct Case {
        uint16_t field, formNumber;
        const char* want;
    } cases[] = {
        // Mode 0xB10 lists every LD that accesses the group.
        {5, 3, "40-41"},      {6, 3, "41"},    {5, 5, "40-41"}, {6, 5, "40"},
        {116, kMd, "3"},      {117, kMd, "5"}, {116, kLd, "5"}, {117, kLd, "3"},
        {29, 0, "3.M,5"},     {27, 0, "3,5"},  {28, 0, "40-41"},
        {43, 3, "33,33.B"},   {43, 7, "---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " number " << c.formNumber);
        cursor.formNumber = c.formNumber;
        formatDeviceField(0x7F7F, c.field, cursor);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(cursor.textBuffer.data())), c.want);
    }
}

// Each point has one byte: 0x28 puts it in T0's list, 0x29 in T1's, and 0x2E, at points 3 and 4,
// in neither. "T0:0-1,5" fills the width of 8 exactly, so the break falls on the two blanks
// between the lists.
TEST(DeviceFieldValues, TestPulsesOfTheDeviceAreWrapped) {
    // An 8-input/8-output device, not split: points 0, 1 and 5 tested by T0,
    // 2, 6 and 7 by T1.
    constexpr uint16_t kDio = 16;
    BusModelBuilder b;
    b.typedDevice(kIo, buskind::kIo, 1);
    const uint16_t record = deviceTableEntry(kIo, b.model());
    b.model().setByte(record + kDio + 12, 2);
    b.model().setByte(record + kDio + 24, 0xFF);
    const uint8_t points[8] = {0x28, 0x28, 0x29, 0x2E, 0x2E, 0x28, 0x29, 0x29};
    for (uint16_t n = 0; n < 8; ++n) b.model().setByte(record + kDio + 14 + n, points[n]);
    selectDevice(1, kIo, b.cursor(), b.model());
    formatDeviceField(8, 12, b.cursor());
    EXPECT_EQ(b.cursor().lineCount, 2);
    EXPECT_EQ(wrappedLines(b.cursor()), (std::vector<std::string>{"T0:0-1,5", "T1:2,6-7"}));
    // Bytes 3 and 4 are the second line's pair, behind the count byte and the first pair.
    EXPECT_EQ(b.cursor().textBuffer[4], kWrapFirstColumn + 2);  // the two blanks skipped
}

// The side files' fields: comment lines, the ADD byte and the MFP mode.
class SideFileFields : public testing_support::ScreenFixture {
protected:
    // The directory has to exist before the project is opened on it, and the project before the
    // side files can be read through its session.
    void SetUp() override {
        ScreenFixture::SetUp();
        std::filesystem::create_directory(dir.file("A"));
        project_ = std::make_unique<testing_support::BusProject>(dir.file("A"));
        resetSideFiles();
        b.device(kMd, buskind::kManagement);
        selectDevice(1, kMd, b.cursor(), b.model());
    }
    // Undoes SetUp in reverse. The side files are reset while the project still lives, because the
    // reset uses its session.
    void TearDown() override {
        resetSideFiles();
        project_.reset();
        ScreenFixture::TearDown();
    }
    // The side files of a project without them: every value its default.
    void resetSideFiles() {
        BusSession* session = &project_->session();
        deviceCommentFile(kSideRead, session, kMd, 0, nullptr);
        mfpFile(kSideRead, session, kMd, 0, nullptr);
        addFile(kSideRead, session, kIo, nullptr);
    }
    std::string format(uint16_t field) {
        formatDeviceField(0, field, b.cursor());
        return cursorText(b.cursor());
    }

    BusModelBuilder b;
    std::unique_ptr<testing_support::BusProject> project_;
};

TEST_F(SideFileFields, CommentLinesShowControlCharactersAsBlanks) {
    deviceCommentFile(kSideSet, nullptr, kMd, 2, "Pump\x07 room");
    EXPECT_EQ(format(129), "Pump  room        ");
    EXPECT_EQ(format(128), "Device 40         ");  // the default line
}

TEST_F(SideFileFields, SignalChangeAndMfpMode) {
    const std::tuple<uint16_t, uint8_t, const char*> cases[] = {
        {131, 1, "fast"}, {131, 0, "default"},
        {133, 1, "default"}, {133, 2, "user defined"}, {133, 3, "none"},
    };
    for (auto [field, byte, want] : cases) {
        SCOPED_TRACE(testing::Message() << field << " " << int(byte));
        if (field == 131) addFile(kSideSet, nullptr, b.cursor().address, &byte);
        else mfpFile(kMfpSetMode, nullptr, b.cursor().address, 0, &byte);
        EXPECT_EQ(format(field), want);
        // The field's pointer leads to the stored byte itself, so both its text and its raw value
        // follow the set call.
        EXPECT_EQ(*fieldValuePointer(field, b.cursor()).data(), byte);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The number input window
// ---------------------------------------------------------------------------

namespace {

using namespace testing_support;
using namespace testing_support::keys;

// Joins typed texts and single keys into one sequence, in the order given. A key such as Enter is
// passed as a list of one event.
std::vector<plat::InputEvent> keys(std::initializer_list<std::vector<plat::InputEvent>> parts) {
    std::vector<plat::InputEvent> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class NumberInput : public ScreenFixture {
protected:
    // A refusal may be wiped from the screen by the time the input ends, so the screens kept
    // during the waits are searched as well as the last one.
    bool seen(const std::string& text) const {
        for (const std::string& s : waitScreens)
            if (s.find(text) != std::string::npos) return true;
        return screen().find(text) != std::string::npos;
    }
};

// A result of 1 means a value was stored, 0 that the input was left with Esc and the old value
// stands. A refused number keeps the window open, so those rows go on with another number or with
// Esc. Start key 3 << 4 already supplies the digit 3, and typing "00" completes 300. A lone dash
// in field 121 is stored as 0xFFFF.
TEST_F(NumberInput, ValuesAreCheckedAgainstTheFieldsLimits) {
    struct Case {
        const char* name;
        uint16_t field, startKey, initial, maximum;
        std::vector<plat::InputEvent> keys;
        uint16_t result, value, altered;
        bool refused;
    } cases[] = {
        {"96 refused, 95 stored", 0, kEnterNoStartKey, 40, 0,
         keys({typed("96"), {kEnter}, typed("95"), {kEnter}}), 1, 95, 0, true},
        {"70000 does not wrap", 121, kEnterNoStartKey, 0, 0, keys({typed("70000"), {kEnter}, {kEsc}}), 0, 0, 0, true},
        {"- is no value", 121, kEnterNoStartKey, 0, 0, keys({typed("-"), {kEnter}}), 1, 0xFFFF, 0x0100, false},
        {"events", 121, kEnterNoStartKey, 0, 0, keys({typed("65534"), {kEnter}}), 1, 65534, 0x0100, false},
        {"event timeout", 20, kEnterNoStartKey, 0, 0, keys({typed("300"), {kEnter}}), 1, 300, 0x0400, false},
        {"event timeout of the bus text", 118, kEnterNoStartKey, 0, 0, keys({typed("301"), {kEnter}, {kEsc}}), 0, 0, 0, true},
        {"event timeout of the bus text stored", 118, kEnterNoStartKey, 0, 0, keys({typed("250"), {kEnter}}), 1, 250, 0x0400, false},
        {"cycle timeout", 23, kEnterNoStartKey, 0, 0, keys({typed("25"), {kEnter}}), 1, 25, 0x0800, false},
        {"cycle timeout of the bus text", 119, kEnterNoStartKey, 0, 0, keys({typed("12"), {kEnter}}), 1, 12, 0x0800, false},
        {"byte timeout", 21, kEnterNoStartKey, 0, 0, keys({typed("500"), {kEnter}}), 1, 500, 0, false},
        {"the caller's maximum", 19, kEnterNoStartKey, 0, 40, keys({typed("41"), {kEnter}, typed("40"), {kEnter}}), 1, 40, 0, true},
        {"the typed digit starts the input", 20, 3 << 4, 77, 0, keys({typed("00"), {kEnter}}), 1, 300, 0x0400, false},
        {"two digits", 121, kEnterTwoDigits, 0, 0, keys({typed("99"), {kEnter}}), 1, 99, 0x0100, false},
        {"Esc keeps the value", 20, kEnterNoStartKey, 12, 0, keys({typed("99"), {kEsc}}), 0, 12, 0, false},
        {"a letter is refused", 20, kEnterNoStartKey, 0, 0, keys({typed("x12"), {kEnter}}), 1, 12, 0x0400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearMessageLines();
        waitScreens.clear();
        // A new model for each row, so the altered flags start at 0 and the comparison below also
        // catches a flag that should not be set.
        BusModelBuilder b;
        uint16_t value = c.initial;
        feedKeys(c.keys);
        EXPECT_EQ(enterFieldNumber(c.field, (5 << 8) | 10, c.startKey, value, c.maximum, &b.session()), c.result);
        // Keys left over would mean that the input ended too early, and they would run into the
        // next row.
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(b.model().header(ModelWord::AlteredFlags), c.altered);
        EXPECT_EQ(seen("914"), c.refused);
    }
}

// No keys are fed, as none of these inputs may wait for one. A one-digit field takes the start
// key's digit at once and still returns 0, so callers must not read 0 as "value unchanged". The
// start value 7 differs from both digits, which makes the change visible.
TEST_F(NumberInput, StartKeysWithoutAWindow) {
    struct Case {
        const char* name;
        uint16_t field, startKey;
        uint16_t value;
        bool refused;
    } cases[] = {
        {"a one-digit field takes the digit", 120, 1 << 4, 1, false},
        {"rate code", 123, 4 << 4, 4, false},
        {"a letter b to f changes nothing", 20, 12 << 4, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearMessageLines();
        BusModelBuilder b;
        uint16_t value = 7;
        EXPECT_EQ(enterFieldNumber(c.field, (5 << 8) | 10, c.startKey, value, 0, &b.session()), 0);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(screen().find("914") != std::string::npos, c.refused);
    }
}

// The position has 30 in its high byte where the working calls have 5, and the window cannot be
// made there. Value and altered flags must stay as they were, whether or not a digit opened the
// field.
TEST_F(NumberInput, WindowThatCannotBeMadeShows902AndChangesNothing) {
    BusModelBuilder b;
    for (uint16_t startKey : {kEnterNoStartKey, uint16_t{3 << 4}}) {
        SCOPED_TRACE(startKey);
        clearMessageLines();
        uint16_t value = 12;
        EXPECT_EQ(enterFieldNumber(20, (30 << 8) | 10, startKey, value, 0, &b.session()), 0);
        EXPECT_EQ(value, 12);
        EXPECT_EQ(b.model().header(ModelWord::AlteredFlags), 0);
        EXPECT_NE(screen().find("902"), std::string::npos);
    }
    // The typed key that opened the field is not left for the next input.
    uint16_t value = 0;
    // The loop ended with a start key for the digit 3. Had that key stayed queued, this input
    // would read 35 instead of 5.
    feedKeys(keys({typed("5"), {kEnter}}));
    EXPECT_EQ(enterFieldNumber(20, (5 << 8) | 10, kEnterNoStartKey, value, 0, &b.session()), 1);
    EXPECT_EQ(value, 5);
}

}  // namespace
