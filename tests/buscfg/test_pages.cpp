// The page machinery of the device-specific configuration: locating a
// field position, keeping the cursor on the editable places of each page
// form, building a page into the form view, and the shared field texts.
#include <gtest/gtest.h>

#include "busmodel.h"
#include "buscfg/pages.h"
#include "buscfg/views.h"

using namespace testing_support;

namespace {

// The number before each text is the field number, and 0 marks a plain line. In the last text the
// literal is split after \xB3 because a hex escape takes in every hex digit that follows it, so
// the digits would otherwise become part of the escape.
constexpr PageLine kLines[] = {
    {2, "Device : \xB3  xx?   \xB3"},
    {0, "\xC4\xC4\xC4\xC5\xC4\xC4"},
    {3, "Row    : \xB3........\xB3"},
    {14, "Inputs : \xB3" "01234567\xB3"},
};
constexpr PageForm kForm{4999, "Sample", kLines};

TEST(DevicePages, LocatingAPosition) {
    struct Case {
        const char* what;
        int16_t line, column;
        char mark;
        uint16_t result;
    };
    // The column counts marks only for dots. For 'x' and '0' the first occurrence is the answer:
    // column 5 still gives offset 12, the first x. A plain line is reported as having no field
    // even though it has no dot either.
    const Case cases[] = {
        {"line 0", 0, 1, '.', kPageNoLine},
        {"beyond the form", 5, 1, '.', kPageNoLine},
        {"plain line", 2, 1, '.', kPageNoField},
        {"first dot", 3, 1, '.', 3 << 8 | 10},
        {"eighth dot", 3, 8, '.', 3 << 8 | 17},
        {"no ninth dot", 3, 9, '.', kPageNoMark},
        {"column 0", 3, 0, '.', kPageNoMark},
        {"address by its first x", 1, 5, 'x', 2 << 8 | 12},
        {"number field by its first 0", 4, 3, '0', 14 << 8 | 10},
        {"a line without the mark", 1, 1, '0', kPageNoMark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(locatePagePosition(kForm, c.line, c.column, c.mark), c.result);
    }
}

TEST(DevicePages, CursorKeptOnTheEditablePlacesOfEachForm) {
    struct Case {
        uint16_t form;
        int16_t row, column;
        int16_t wantRow, wantColumn;
        uint16_t result;
    };
    // The row is brought into range first, then the column within that row: on form 4002, 9,0
    // becomes row 7 and then column 1. Both cases that return 1 are on row 6, and the cursor stays
    // where it was.
    const Case cases[] = {
        {4001, 0, 0, 1, 1, 0},   {4001, 3, 4, 1, 1, 0},   {4002, 1, 3, 5, 3, 0},   {4002, 5, 12, 5, 8, 0},
        {4002, 6, 2, 6, 2, 1},   {4002, 7, 5, 7, 1, 0},   {4002, 9, 0, 7, 1, 0},   {4003, 2, 9, 6, 8, 0},
        {4003, 7, 4, 7, 4, 0},   {4004, 8, 1, 6, 1, 0},   {4004, 5, 0, 5, 1, 0},   {4005, 5, 8, 6, 8, 0},
        {4011, 1, 20, 4, 16, 0}, {4011, 6, 16, 5, 16, 0}, {4012, 6, 3, 6, 3, 1},   {4012, 11, 17, 10, 16, 0},
        {4012, 3, 1, 4, 1, 0},   {4015, 9, 9, 5, 8, 0},   {4015, 5, 1, 5, 1, 0},
    };
    BusView view;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.form << " at " << c.row << "," << c.column);
        setViewCursor(c.row, c.column, view);
        EXPECT_EQ(clampPageCursor(c.form, view), c.result);
        int16_t column = 0;
        EXPECT_EQ(getViewCursor(&column, view), c.wantRow);
        EXPECT_EQ(column, c.wantColumn);
    }
    // A form without pages leaves the cursor alone.
    setViewCursor(9, 9, view);
    EXPECT_EQ(clampPageCursor(4000, view), 0);
    int16_t column = 0;
    EXPECT_EQ(getViewCursor(&column, view), 9);
}

TEST(DevicePages, BuildingAPageIntoTheFormView) {
    BusModelBuilder b;
    BusView& view = b.pageView();
    // The callback edits the template text in place, by field number. Field 14 is not handled, so
    // its digits must come out as they stand in the form.
    buildPage(kForm, b.cursor(), [](uint16_t field, std::string& text) {
        if (field == 2) formatFormAddress(text, 34);
        if (field == 3) formatMaskRow(text, '.', [](int n) { return n % 2 == 0 ? '*' : '.'; });
    });
    const std::vector<std::string> expected = {"Device : \xB3  34    \xB3", "\xC4\xC4\xC4\xC5\xC4\xC4",
                                               "Row    : \xB3*.*.*.*.\xB3", "Inputs : \xB3" "01234567\xB3"};
    EXPECT_EQ(b.pageLines(), expected);
    // Line 0 is the empty line above the form; the texts lie one behind
    // the other, each with its NUL.
    EXPECT_EQ(view.content[0] | view.content[1] << 8, 0x5200);
    EXPECT_EQ(view.content[4] | view.content[5] << 8, 0x5200 | 19);
    EXPECT_EQ(view.content[10] | view.content[11] << 8, 20);
    // The first value is the size of the four texts with their NULs, 67.
    const std::array<uint16_t, 5> result = {20 + 7 + 20 + 20, 19, 0, 19, 10};
    EXPECT_EQ(b.formResult(), result);
    EXPECT_EQ(b.cursor().formLineCount, 5);
}

TEST(DevicePages, SharedFieldTexts) {
    struct Case {
        const char* what;
        std::string text;
        uint16_t address;
        std::string expected;
    };
    // Without a channel bit the question mark turns into a blank. With either bit it and the blank
    // behind it become ".a", so the width stays the same.
    const Case cases[] = {
        {"plain address", "  xx   ", 34, "  34   "},
        {"question mark without channel", "  xx?  ", 0x22, "  34   "},
        {"channel B bit", "  xx?  ", 0x200 | 34, "  34.a "},
        {"channel A bit", "  xx?  ", 0x100 | 5, "  05.a "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        formatFormAddress(text, c.address);
        EXPECT_EQ(text, c.expected);
    }
    std::string halves = "\xB3  xx.A  \xB3\xB3  xx.B  \xB3";
    // Both halves get the bare address 41; the channel bit does not alter the fixed .A and .B.
    formatChannelAddresses(halves, 0x200 | 41);
    EXPECT_EQ(halves, "\xB3  41.A  \xB3\xB3  41.B  \xB3");
    // Only the marks are written: a row's frame and what lies behind it stay.
    std::string row = "T0 : \xB3........\xB3 tail";
    // The callback gets the index of the mark, counted from 0, not its text column: 0 to 2 become
    // blanks and 3 to 7 stars.
    formatMaskRow(row, '.', [](int n) { return n < 3 ? ' ' : '*'; });
    EXPECT_EQ(row, "T0 : \xB3   *****\xB3 tail");
}

}  // namespace
