// The shipped page descriptions of data/JEMKX.TXT drawn by the page engine
// on fixture configurations: each loads whole into its text area, renders
// to its golden screen, defines the fields its page edits and lays its
// grids where the grid cells are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "configfixture.h"
#include "ctrlcfg/configpage.h"
#include "goldenscreen.h"

namespace {

using testing_support::ConfigPageFixture;

// The capacity of the text area each page message is loaded into.
uint16_t areaCapacity(uint16_t message) {
    // Message 1008 has a text area of its own, so its size comes from the capacity table and
    // follows changes there. The 1000 for the other messages is written out here and has to be
    // kept in step by hand.
    if (message == 1008) return kPageTextAreaCapacity[kSubPageArea];
    return 1000;
}

class ShippedPages : public ConfigPageFixture {
protected:
    // Row and column count from 0. substr shortens the result when the row ends early and throws
    // when the column lies beyond its end.
    std::string text(int row, int column, size_t n) const {
        return console.rowText(static_cast<int16_t>(row)).substr(column, n);
    }
    void golden(const std::string& name) { testing_support::expectGoldenScreen(console, "ctrlcfg", name); }
};

// Loads the same message twice, into a buffer of the size the program uses and into one of the
// largest size a record can state. Equal results mean that the smaller area cut nothing off.
TEST_F(ShippedPages, EachMessageFitsItsAreaUncut) {
    for (const uint16_t message : kPageMessages) {
        SCOPED_TRACE(message);
        std::vector<uint8_t> area(areaCapacity(message));
        std::vector<uint8_t> whole(kCapacityMask);
        // The record is built in place at the start of the vector's bytes, with its text following
        // in the same buffer. The vector owns the memory, so the record must not be deleted or
        // used after the vector is gone.
        auto* record = new (area.data()) MessageLineRecord{areaCapacity(message)};
        auto* full = new (whole.data()) MessageLineRecord{static_cast<uint16_t>(kCapacityMask)};
        ASSERT_EQ(loadMessageLines(message, *full), 1);
        ASSERT_EQ(loadMessageLines(message, *record), 1);
        EXPECT_EQ(record->textLength, full->textLength);
        EXPECT_EQ(record->lineCount, full->lineCount);
        // A line limit that applies to both loads would cut them alike and pass the comparisons,
        // so the line count is checked by itself.
        EXPECT_LT(full->lineCount, 99);
        // The compared stretch is the text, one more byte and one byte per line: 300 bytes of text
        // in 12 lines make 313.
        EXPECT_EQ(std::memcmp(record->textArea(), full->textArea(), full->textLength + 1u + full->lineCount), 0);
    }
}

TEST_F(ShippedPages, AlignmentLabelsAreLinesTwoToEight) {
    MessageLineBuffer<1000> labels;
    ASSERT_EQ(loadMessageLines(kPageLabelMessage, labels.record), 1);
    const char* expected[kPageLabelCount] = {"none",
                                             "12 bits, right-aligned",
                                             "12 bits, left-aligned",
                                             "14 bits, right-aligned",
                                             "14 bits, left-aligned",
                                             "16 bits, signed",
                                             "16 bits, unsigned"};
    for (uint16_t line = 2; line <= 8; ++line) {
        const uint16_t length = getMessageLineLength(line, labels.record);
        const char* text = getMessageLine(line, labels.record);
        // The first six characters of a line are not part of its label. The subtraction below is
        // unsigned, so a line shorter than six would wrap to a huge length; the assertion stops
        // the test before that.
        ASSERT_GT(length, 6);
        const std::string label(text + 6, length - 6u);
        EXPECT_LE(label.size(), static_cast<size_t>(kPageLabelLength));
        EXPECT_EQ(label, expected[line - 2]);
    }
}

// The basic data as the Basic data page takes them from the image.
void takeBasicData(ConfigWorkArea& area) {
    for (int w = 0; w < 6; ++w) area.basicDataValues[w] = area.ioPointTable[w];
}

TEST_F(ShippedPages, ModularPagesRender) {
    // A high byte other than 0 fails the test; the low byte of the result is not looked at.
    ASSERT_EQ(prepare(testing_support::modularConfigDb()) & 0xFF00, 0);
    // The XW bit and the channel set below are for slot 3, so the fixture has to reach that far.
    ASSERT_EQ(pageWord(pagestate::kLastModuleSlot), 3);
    takeBasicData(area_);
    // The XW modules, as the XW page finds them.
    area_.pageState.word[pagestate::kXwModules] = 1 << 3;
    g_currentSignalGroup = 0;
    const struct {
        const char* golden;
        uint16_t page;
        int infoPage;  // -1 none
    } pages[] = {
        {"modular_basicdata.txt", kPageBasicData, 2},
        {"modular_hardware.txt", kPageHardware, -1},
        {"modular_testpulses.txt", kPageTestPulses, -1},
        {"modular_alarms.txt", kPageAlarms, 12},
        {"modular_xw.txt", kPageXw, 7},
        {"modular_signalgroups.txt", kPageSignalGroups, -1},
        {"modular_outputpairs.txt", kPageOutputPairs, -1},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.golden);
        if (p.page == kPageXw) {
            // The channel in the form, as the XW page copies it there from
            // its tables: slot 3, XW 26 (its defaults W, S, alignment 2),
            // tolerance 5, overwrite 1234.
            g_xwChannelCursor = 16 * 3 + 2;
            const uint16_t tolerance = 5;
            // The table holds 16 overwrite words for each of nine slots, 144 in all, and then 8
            // tolerance words per slot. Slot 3, input 2 therefore has its tolerance in word 144 +
            // 24 + 2 = 170, at offset 340, and its overwrite value in word 50, at offset 100.
            std::memcpy(area_.xwWordTable + 2 * (144 + 8 * 3 + 2), &tolerance, 2);
            const uint16_t overwrite = 0x1234;
            std::memcpy(area_.xwWordTable + 2 * g_xwChannelCursor, &overwrite, 2);
            std::strcpy(g_pageLabelTexts[2], "12 bits, left-aligned");
        }
        showConfigPage(p.page);
        // The box goes on top of the page already drawn, so the golden screen holds both and the
        // order of the two calls matters.
        if (p.infoPage >= 0) showConfigPage(static_cast<uint16_t>(p.infoPage));
        golden(p.golden);
    }
    // These globals outlive the fixture; they are put back so that later tests do not start with
    // this channel and label.
    g_pageLabelTexts[2][0] = '\0';
    g_xwChannelCursor = 0;
}

TEST_F(ShippedPages, CompactPagesRender) {
    ASSERT_EQ(prepare(testing_support::compactConfigDb()) & 0xFF00, 0);
    ASSERT_EQ(pageWord(pagestate::kLastModuleSlot), 1);
    showConfigPage(kPageHardware);
    golden("compact_hardware.txt");
    // The test-pulse page of a compact type has its pulse base behind the
    // points.
    g_configMaskBase = kConfigPoints;
    showConfigPage(kPageTestPulses);
    golden("compact_testpulses.txt");
    g_configMaskBase = 0;
}

TEST_F(ShippedPages, PresetComparisonRenders) {
    prepare(testing_support::compactConfigDb());
    // The slot modules as the comparison gets them: current 40 and 6,
    // presets 40 and 42.
    std::fill(std::begin(area_.configBuf288), std::end(area_.configBuf288), 0);
    // The entries of neighbouring slots lie two apart, and the presets start at 18. Slot 0 has
    // equal values (40 and 40) and slot 1 different ones (6 and 42), so the screen shows a match
    // as well as a mismatch.
    area_.configBuf288[0] = 40;
    area_.configBuf288[2] = 6;
    area_.configBuf288[18] = 40;
    area_.configBuf288[20] = 42;
    showConfigPage(kPagePresets);
    golden("compact_presets.txt");
}

// Builds the list from its parts in order: the opening part 7, part 10 once per entry, and the
// closing part 12. values[5] is moved on between them: 3 for the opening, 5 and 6 for the entries,
// 7 at the close.
TEST_F(ShippedPages, TypeListLinesKeepTheirEdgesOutOfTheHighlight) {
    prepare(testing_support::modularConfigDb());
    uint16_t* values = area_.basicDataValues;
    values[5] = 3;
    showConfigPage(kPageLists | 7);
    values[5] = 5;
    for (const uint16_t entry : {8, 9}) {
        values[3] = entry;
        // Entry 9 is drawn in the highlight colour and entry 8 in the plain window colour, so the
        // golden screen can show where the highlight ends.
        g_fieldAttribute = entry == 9 ? g_colorEditorActive : static_cast<uint16_t>(kAttrWindow);
        showConfigPage(kPageLists | 10);
        ++values[5];
    }
    g_fieldAttribute = kAttrWindow;
    showConfigPage(kPageLists | 12);
    golden("type_list.txt");
    EXPECT_EQ(g_fieldCursorColumn, 4);
    EXPECT_EQ(g_fieldCursorRow, 6);
    EXPECT_EQ(g_fieldCursorKind, 14);
}

TEST_F(ShippedPages, FormsDefineTheirFields) {
    prepare(testing_support::modularConfigDb());
    area_.pageState.word[pagestate::kXwModules] = 1 << 3;
    struct Field {
        int number;
        uint16_t kind, parameter, check, column, row;
    };
    // Walks through the whole field table and not just the expected list, so a field that a page
    // defines in excess fails too.
    const auto check = [](const std::vector<Field>& expected) {
        for (int f = 0; f < kFormFieldCount; ++f) {
            const FormField& got = g_formFields[f];
            const Field* want = nullptr;
            for (const Field& e : expected)
                if (e.number == f) want = &e;
            if (want == nullptr) {
                EXPECT_EQ(got.row, kFieldUnused) << "field " << f << " is not the page's";
                continue;
            }
            EXPECT_EQ(got.kind, want->kind) << f;
            EXPECT_EQ(got.parameter, want->parameter) << f;
            EXPECT_EQ(got.checkIndex, want->check) << f;
            EXPECT_EQ(got.column, want->column) << f;
            EXPECT_EQ(got.row, want->row) << f;
        }
    };
    // Fields left by the previous page would be taken for fields of the next one, so this has to
    // run before each page that is checked.
    const auto clear = [] {
        for (int f = 0; f < kFormFieldCount; ++f) g_formFields[f] = FormField{0, 0, 0, kFieldUnused};
    };

    clear();
    showConfigPage(kPageBasicData);
    // The numbers follow the order of Field: the first entry is field 0 of kind 3 with parameter 0
    // and check 1, at column 69, row 7.
    check({{0, 3, 0, 1, 69, 7}, {1, 3, 1, 2, 69, 8}, {2, 3, 2, 3, 69, 9}, {3, 2, 3, 4, 69, 10}, {4, 1, 4, 5, 69, 11},
           {5, 3, 5, 6, 69, 12}});

    clear();
    showConfigPage(kPageHardware);
    std::vector<Field> slots;
    for (uint16_t s = 0; s < 9; ++s) slots.push_back({s, 7, s, 0, 11, static_cast<uint16_t>(5 + s)});
    check(slots);

    // The XW form: all five fields, then without alignment and tolerance
    // (a second word), without the overwrite value (no selective shutdown),
    // and length and time point only.
    const Field length{0, 11, 2, 0, 19, 12}, time{1, 11, 19, 0, 19, 13}, alignment{2, 11, 36, 0, 19, 14};
    // Where alignment and tolerance drop out, the overwrite value moves up: from column 43, row 15
    // to column 19, row 14.
    const struct {
        uint16_t cursor;
        bool shutdown;
        std::vector<Field> fields;
    } forms[] = {
        {0, true, {length, time, alignment, {3, 3, 5, 0, 19, 15}, {4, 6, 7, 0, 43, 15}}},
        {8, true, {length, time, {4, 6, 7, 0, 19, 14}}},
        {0, false, {length, time, alignment, {3, 3, 5, 0, 19, 15}}},
        {8, false, {length, time}},
    };
    for (const auto& form : forms) {
        // The trace number joins both conditions: 108 is cursor 8 with selective shutdown, 8 the
        // same cursor without it.
        SCOPED_TRACE(form.cursor + (form.shutdown ? 100 : 0));
        // The option counts as present when its bit is clear: 0xFFFE has bit 0 cleared and gives a
        // form with shutdown, 0xFFFF one without.
        area_.params.optionBits = form.shutdown ? 0xFFFE : 0xFFFF;
        g_xwChannelCursor = form.cursor;
        clear();
        showConfigPage(kPageXw);
        check(form.fields);
    }
    g_xwChannelCursor = 0;
}

// Compares two sources of a position: the page text that draws the separators, and the grid origin
// from which drawGridText works out a cell. Blank cells are checked first, then a '#' written
// through the grid must appear at the same places.
TEST_F(ShippedPages, GridCellsLieWhereTheRowsDrewThem) {
    prepare(testing_support::modularConfigDb());
    area_.pageState.word[pagestate::kXwModules] = 1 << 3;
    // Tables that show every cell blank.
    std::fill(std::begin(area_.alarmTable), std::end(area_.alarmTable), '!');
    std::fill(std::begin(area_.xwChannelTable), std::end(area_.xwChannelTable), 0x80);
    std::fill(std::begin(area_.pulseTable), std::end(area_.pulseTable), '!');
    g_configMask = 0;
    const struct {
        uint16_t page;
        uint16_t grid;
        uint16_t options;     // spacing
        // With eight cells to a group, cells 0-7 take columns 0-7, the separator column 8 and cell
        // 8 column 9. The tens spacing puts cell 10 in column 11. In grid 18 the number and the
        // column are both 5, with the separator in column 4.
        uint16_t behind;      // the first cell behind a separator
        int behindColumn;     // its column from the origin
    } grids[] = {
        {kPageTestPulses, 17, 0, 8, 9},  {kPageTestPulses, 11, 0, 8, 9},      {kPageAlarms, 19, 0, 8, 9},
        {kPageAlarms, 5, kGridTens, 10, 11}, {kPageXw, 18, 0, 5, 5},          {kPageSignalGroups, 13, 0, 8, 9},
        {kPageSignalGroups, 21, 0, 8, 9}, {kPageOutputPairs, 22, 0, 8, 9},
    };
    for (const auto& g : grids) {
        SCOPED_TRACE(g.grid);
        showConfigPage(g.page);
        const uint16_t origin = g_gridOrigins[g.grid];
        ASSERT_NE(origin, kNoGridOrigin);
        // The origin packs the row into the high byte and the column into the low byte: 0x0A05 is
        // row 10, column 5. The check for kNoGridOrigin comes first because that value is no
        // position.
        const int row = origin >> 8;
        const int column = origin & 0xFF;
        EXPECT_EQ(text(row, column, 1), " ") << "the first cell";
        EXPECT_EQ(text(row, column + g.behindColumn - 1, 2), "\xB3 ") << "the first cell behind a separator";
        drawGridText(static_cast<uint16_t>(g.options | g.grid | kFieldTextKeepCursor), 0, '#');
        drawGridText(static_cast<uint16_t>(g.options | g.grid | kFieldTextKeepCursor), g.behind, '#');
        EXPECT_EQ(text(row, column, 1), "#");
        EXPECT_EQ(text(row, column + g.behindColumn - 1, 2), "\xB3#");
    }
}

// Takes a copy of the page before the box is drawn and compares it character by character
// afterwards.
TEST_F(ShippedPages, InformationBoxesCoverNoFieldOrGrid) {
    prepare(testing_support::modularConfigDb());
    takeBasicData(area_);
    // Every slot full: the grids at their largest.
    area_.pageState.word[pagestate::kLastModuleSlot] = 8;
    area_.pageState.word[pagestate::kXwModules] = 0x1FF;
    area_.pageState.word[pagestate::kAlarmModules] = 0x1FF;
    const struct {
        uint16_t page;
        std::vector<uint16_t> infoPages;
    } cases[] = {
        {kPageBasicData, {2}},
        {kPageAlarms, {12}},
        {kPageXw, {3, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        for (const uint16_t info : c.infoPages) {
            SCOPED_TRACE(testing::Message() << c.page << " " << info);
            // The page is drawn anew for every box, so that the copy does not contain the box
            // before it.
            showConfigPage(c.page);
            std::vector<std::string> page;
            // Rows 1-21 go into entries 0-20, hence the row - 1 when the copy is read below. The
            // outermost rows and columns are left out of the comparison.
            for (int16_t row = 1; row < 22; ++row) page.push_back(console.rowText(row));
            showConfigPage(info);
            bool drawn = false;
            for (int16_t row = 1; row < 22; ++row) {
                const std::string now = console.rowText(row);
                for (size_t column = 1; column < 79; ++column) {
                    const char before = page[static_cast<size_t>(row - 1)][column];
                    // The box may fill blanks; a character that the page itself drew has to stay
                    // as it was.
                    if (before != ' ') {
                        EXPECT_EQ(now[column], before) << "row " << row << " column " << column;
                    }
                    drawn = drawn || now[column] != before;
                }
            }
            // A box that drew nothing would pass all comparisons above, so at least one changed
            // character is required.
            EXPECT_TRUE(drawn) << "the box is drawn";
        }
    }
}

}  // namespace
