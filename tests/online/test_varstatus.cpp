// The variable table of "Display variables": the values unpacked from the
// controller's reply, the table drawn in both program kinds, the cursor
// and its pages, and the cyclic status display against the simulator.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "goldenscreen.h"
#include "online/online.h"
#include "online_fixture.h"
#include "programkind.h"
#include "ui/menubar.h"
#include "ui/ui.h"

namespace {

using namespace online_test;
using namespace testing_support::keys;
using namespace varstatus;
using testing_support::kFs;
using testing_support::kSt;
using Entry = std::array<uint8_t, 4>;

// Marks a row for which there is no value. It must stay distinct from 0, which is a real value
// here: a cleared bit, or the length of a data block that does not exist.
constexpr uint32_t kNone = kNoStatusValue;

// The status list of the entries, the rest free.
std::vector<uint8_t> statusList(const std::vector<Entry>& entries) {
    // 32 entries of 4 bytes fill the 128 bytes. An entry whose first byte is 0 counts as free, so
    // the zero fill ends the list behind the last entry given.
    std::vector<uint8_t> list(128, 0);
    // There is no bound check, so a caller may pass at most 32 entries.
    for (size_t i = 0; i < entries.size(); ++i) std::memcpy(&list[i * 4], entries[i].data(), 4);
    return list;
}

// A reply buffer of 576 bytes: the bytes given, then stale bytes of an
// earlier reply.
std::vector<uint8_t> valueReply(const std::vector<uint8_t>& bytes) {
    // With 0xEE behind the given bytes, a read past the received length yields a visibly wrong
    // value instead of a plausible 0.
    std::vector<uint8_t> reply(576, 0xEE);
    std::copy(bytes.begin(), bytes.end(), reply.begin());
    return reply;
}

// Entries have no offsets of their own in the reply: each one starts where the entry before it
// stopped. An entry that takes the wrong number of bytes would therefore shift the values of those
// behind it, and the mix of sizes here brings that to light.
TEST(UnpackVariableValues, TakesEachEntrysBytesInListOrder) {
    const std::vector<Entry> entries = {
        variableEntry(0x20, 1),       // E 0.1: 1 byte
        variableEntry(0x44, 8),       // MB: 1 byte
        variableEntry(0x48, 16),      // MW: 2 bytes, low first
        variableEntry(0x78, 5),       // timer with its base: 2 words
        variableEntry(0x70, 5),       // timer: 1 byte
        variableEntry(0x58, 2),       // DW before any DB: nothing
        variableEntry(0xF0, 5),       // DB 5: its length, 4 words
        variableEntry(0x58, 2),       // DW 2: 2 bytes
        variableEntry(0x58, 4),       // DW 4: at the length, nothing
        variableEntry(0x58, 0xFFFF),  // negative: nothing
        variableEntry(0x94, 1),       // DL 1: 1 byte
        variableEntry(0x80, 3),       // Z 3: 1 byte
    };
    // Taken in order: 01 | 7A | 34 12 | 02 00 E8 03 | 01 | nothing for the first DW | 04 00 | CD
    // AB | nothing for DW 4 and the negative one | 55 | 01. That is 1+1+2+4+1+2+2+1+1 = 15 bytes.
    const std::vector<uint8_t> bytes = {0x01, 0x7A, 0x34, 0x12, 0x02, 0x00, 0xE8, 0x03, 0x01,
                                        0x04, 0x00, 0xCD, 0xAB, 0x55, 0x01};
    const std::vector<uint8_t> list = statusList(entries);
    const std::vector<uint8_t> reply = valueReply(bytes);
    // The timer with its base packs two words into one value: the base 0x0002 in the upper half
    // and 0x03E8 in the lower half. DB 5 gives its length of 4 words, so words 0 to 3 exist and DW
    // 4 has no bytes in the reply.
    const uint32_t expected[12] = {1, 0x7A, 0x1234, 0x000203E8, 1, kNone, 4, 0xABCD, kNone, kNone, 0x55, 1};

    // The array is left uninitialised on purpose of the check below: comparing 32 slots shows that
    // the free entries are filled with kNone too, not just skipped.
    uint32_t values[32];
    unpackVariableValues(list.data(), reply.data(), static_cast<int>(bytes.size()), values);

    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(values[i], i < 12 ? expected[i] : kNone);
    }
}

// The missing block still takes two bytes, its length of 0, and shows 0 instead of kNone. With
// that length even DW 0 lies outside the block, so it takes nothing and the next two bytes go to
// the MW.
TEST(UnpackVariableValues, ADataBlockThatDoesNotExistHasLengthZero) {
    const std::vector<uint8_t> list = statusList({variableEntry(0xF0, 7), variableEntry(0x58, 0),
                                                  variableEntry(0x48, 2)});
    const std::vector<uint8_t> reply = valueReply({0x00, 0x00, 0x11, 0x22});
    uint32_t values[32];
    unpackVariableValues(list.data(), reply.data(), 4, values);
    EXPECT_EQ(values[0], 0u);
    EXPECT_EQ(values[1], kNone);
    // Low byte first: 0x11, 0x22 gives 0x2211. Had DW 0 used up these two bytes, the MW would have
    // been past the 4 received bytes and shown kNone.
    EXPECT_EQ(values[2], 0x2211u);
}

// A reply cut short: the entries whose bytes did not all come show no
// value, from the first of them on; nothing of the stale bytes behind the
// reply is taken.
TEST(UnpackVariableValues, AShortReplyGivesNoValueFromTheFirstEntryThatDidNotArrive) {
    // The entries take 1, 2, 4 and 1 bytes, so they end after bytes 1, 3, 7 and 8 of the reply.
    const std::vector<uint8_t> list = statusList({variableEntry(0x20, 1), variableEntry(0x48, 16),
                                                  variableEntry(0x78, 5), variableEntry(0x44, 8)});
    const std::vector<uint8_t> bytes = {0x01, 0x34, 0x12, 0x02, 0x00, 0xE8, 0x03, 0x09};
    const std::vector<uint8_t> reply = valueReply(bytes);
    struct Case {
        int received;
        int valuesShown;
    };
    // The received length decides, not the contents of the buffer, which holds the full reply in
    // each case. With 6 bytes the timer has 3 of its 4 and gives no value, so two values remain;
    // with 2 bytes the MW is cut in half and one remains.
    for (const Case c : {Case{8, 4}, Case{7, 3}, Case{6, 2}, Case{3, 2}, Case{2, 1}, Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.received);
        uint32_t values[32];
        unpackVariableValues(list.data(), reply.data(), c.received, values);
        const uint32_t whole[4] = {1, 0x1234, 0x000203E8, 9};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(values[i], i < c.valuesShown ? whole[i] : kNone) << i;
    }
}

// The result is an offset from the start of the buffer, not a number of entries, so an empty list
// that begins at 64 gives 64. The 0xFF bytes in front would look like used entries if the scan
// began at 0.
TEST(VariableLists, LengthStopsAtTheFirstFreeEntryAndTheListsEnd) {
    std::vector<uint8_t> buffer(200, 0);
    std::memset(buffer.data(), 0xFF, 64);
    EXPECT_EQ(variableListLength(buffer.data(), 64, 192), 64);
    // Setting just the first byte of each entry is enough to make it used. The fill runs on to
    // byte 199 so that the limit of 192 has to stop the scan, not a free entry.
    for (int offset = 64; offset < 200; offset += 4) buffer[static_cast<size_t>(offset)] = 0xC0;
    EXPECT_EQ(variableListLength(buffer.data(), 64, 192), 192);  // bytes 192-199 are no entry
    // Entry 5 of the list becomes free: 64 + 5 x 4 = 84, although the entries behind it are still
    // used.
    buffer[64 + 4 * 5] = 0;
    EXPECT_EQ(variableListLength(buffer.data(), 64, 192), 84);

    const std::vector<uint8_t> control = statusList({variableEntry(0x20, 1), variableEntry(0x44, 8),
                                                     variableEntry(0xF0, 5), variableEntry(0x58, 2)});
    EXPECT_EQ(variableListLength(control.data(), 0, 128), 16);
    // A data block selection adds no bytes to this count, unlike in the status reply, where it
    // takes two bytes for the length.
    EXPECT_EQ(variableValueBytes(control.data()), 1 + 1 + 0 + 2);
}

// ---------------------------------------------------------------------------
// The table on the screen
// ---------------------------------------------------------------------------

// A screen row of the work window's line.
std::string windowLine(const plat::MemoryConsole& console, int line) {
    return console.rowText(static_cast<int16_t>(line + 2));
}

// Holds the steps shared by the tests of both program kinds: fill the record, draw the table, and
// keep the row map that the drawing, the cursor and the status display are given. The program kind
// comes in through the constructor because it is what decides whether the control part appears.
class TableScreen : public VariableScreenFixture {
protected:
    explicit TableScreen(uint16_t kind) : VariableScreenFixture(kind) {}

    void setRows(const std::vector<Entry>& entries) {
        // Clearing first leaves the entries behind the new ones free. Nominal values and control
        // flags are not touched, so a test sets those itself with setNominal.
        std::memset(record.statusList, 0, 128);
        for (size_t i = 0; i < entries.size(); ++i) std::memcpy(record.statusList + i * 4, entries[i].data(), 4);
        fillIdentityRowMap(rowMap);
    }
    void setNominal(int row, uint32_t value, uint16_t flag = 77) {
        // The value is stored in the byte order of the host. The flag is what gives the row a
        // control part in a standard program; the tests use 77 and 1, and both show one.
        std::memcpy(record.nominalValues + row * 4, &value, 4);
        record.controlFlags[row] = flag;
    }
    // The status values are not part of this call. Tests that need them call drawVariableStatus
    // afterwards with the same row map.
    void draw() { drawVariableRows(0, 0, 22, rowMap, context(), record); }

    int16_t rowMap[32] = {};
};

// Rows of every kind the status part knows, with their values; every row
// but the timers and data block rows controlled.
const std::vector<Entry> kShownRows = {
    variableEntry(0x20, 1),   // E 0.1
    variableEntry(0x44, 8),   // MB, left byte
    variableEntry(0x44, 16),  // MB, right byte
    variableEntry(0x48, 0),   // MW
    variableEntry(0x78, 5),   // timer, base 0
    variableEntry(0x78, 6),   // timer, base 5
    variableEntry(0xF0, 5),   // DB 5
    variableEntry(0x58, 2),   // DW 2
    variableEntry(0xF0, 7),   // DB 7, missing
    variableEntry(0x58, 0),   // DW 0, no value
    variableEntry(0x20, 10),  // E 0.10
};
// Index for index with kShownRows, then kNone for the free rows. 0x00050007 is time base 5 with a
// value of 7, while 300 has base 0 in its upper half. The 0 for DB 7 means a missing block, but
// the 0 for E 0.10 is a cleared bit.
const uint32_t kShownValues[32] = {1,    0x5A, 0x42, 0x4142, 300, 0x00050007, 4, 0x1234, 0, kNone, 0,
                                   kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                   kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};

// TEST_F needs a fixture that can be built without arguments, so each program kind gets its own
// small class. This kind shows the control part to the right of the status part.
class StandardTable : public TableScreen {
protected:
    StandardTable() : TableScreen(kSt) {}
};
// The same table for the kind that leaves the control part blank.
class FailSafeTable : public TableScreen {
protected:
    FailSafeTable() : TableScreen(kFs) {}
};

// Rows and status values are drawn in two steps, then checked by column. The status part ends with
// the double line in column 45, and the control part fills columns 46 to 79.
TEST_F(StandardTable, ShowsHeadsFrameValuesAndNominalValues) {
    setRows(kShownRows);
    setNominal(0, 1);
    setNominal(1, 0x41);
    setNominal(3, 0xFFFE);
    setNominal(7, 0x3132, 1);
    draw();
    drawVariableStatus(record.statusList, rowMap, kShownValues, 0);

    EXPECT_EQ(windowLine(console, 0).substr(11), " Status displ." + std::string(21, ' ') + "Control - Nominal" + std::string(17, ' '));
    // The literals are split after \xB3 where the next letter is a hex digit. In one piece,
    // "\xB3Dec" would be read as a single long escape, since D, e and c all belong to it.
    EXPECT_EQ(windowLine(console, 2),
              " Contact   \xB3 High          Low\xB3" "Dec.  \xB3Hex \xB3" "AS\xBA High          Low\xB3" "Dec.  \xB3Hex \xB3" "AS\xB3");
    // The crossings fall on columns 11, 30, 37, 42, 45, 64, 71, 76 and 79, the same columns the
    // loop below checks in the rows.
    EXPECT_EQ(windowLine(console, 3), " " + std::string(10, '\xC4') + "\xC5" + std::string(18, '\xC4') + "\xC5" +
                                          std::string(6, '\xC4') + "\xC5" + std::string(4, '\xC4') + "\xC5" +
                                          std::string(2, '\xC4') + "\xBA" + std::string(18, '\xC4') + "\xC5" +
                                          std::string(6, '\xC4') + "\xC5" + std::string(4, '\xC4') + "\xC5" +
                                          std::string(2, '\xC4') + "\xB4");
    for (int line = 4; line < 22; ++line) {
        SCOPED_TRACE(line);
        const std::string row = windowLine(console, line);
        for (int column : {11, 30, 37, 42, 64, 71, 76, 79}) EXPECT_EQ(row[static_cast<size_t>(column)], '\xB3') << column;
        EXPECT_EQ(row[45], '\xBA');
    }
    struct Case {
        int line;
        int column;
        std::string text;
    };
    // Bits are shown from 15 down to 0 with a gap between the bytes, starting in column 13: bit 1
    // is at 13 + 14 + 1 = 28, bit 10 at 13 + 5 = 18. A single byte stays in its own half, also in
    // the character column. Decimals are signed, so 0xFFFE shows as -2. Time base 5 gives a field
    // of x, a block length of 0 the text for a missing block, and kNone "No status info".
    const Case cases[] = {
        {4, 1, "E  00.01"},  {4, 12, std::string(16, ' ') + "1 "},  {4, 47, std::string(15, ' ') + "1"},
        {5, 13, "01011010"}, {5, 31, "    90\xB3" "005A\xB3" "Z "},   {5, 47, "01000001"},
        {5, 65, "    65\xB3" "0041\xB3" "A "},
        {6, 13, "         01000010"}, {6, 43, " B"},
        {7, 13, "01000001 01000010"}, {7, 31, " 16706\xB3" "4142\xB3" "AB"}, {7, 65, "    -2\xB3" "FFFE"},
        {8, 12, "Time left[ 50 ms ]"}, {8, 31, "   300\xB3" "012C"},
        {9, 12, "Time left[xxxxxxx]"}, {9, 31, "     7"},
        {10, 1, "DB 005"}, {10, 12, " No. of data words\xB3     4\xB3" "0004"},
        {11, 1, "DW 0002"}, {11, 13, "00010010 00110100"}, {11, 47, "00110001 00110010"}, {11, 77, "12"},
        {12, 12, "DB does not exist \xB3      \xB3    \xB3  "},
        {13, 12, " No status info   \xB3      \xB3    \xB3  "},
        {14, 1, "E  00.10"}, {14, 12, "      0           \xB3      \xB3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(windowLine(console, c.line).substr(static_cast<size_t>(c.column), c.text.size()), c.text);
    }
    // A row with no control shows an empty control part.
    EXPECT_EQ(windowLine(console, 8).substr(46, 18), std::string(18, ' '));
    testing_support::expectGoldenScreen(console, "online", "varstatus_st.txt");
}

// Row 1 has a nominal value and its flag set, and still columns 46 to 79 stay blank in the head,
// the frame and the row. The double line in column 45 remains as the right edge.
TEST_F(FailSafeTable, ShowsNoControlPart) {
    setRows(kShownRows);
    setNominal(1, 0x41);
    draw();
    drawVariableStatus(record.statusList, rowMap, kShownValues, 0);

    EXPECT_EQ(windowLine(console, 0).substr(11), " Status displ." + std::string(55, ' '));
    EXPECT_EQ(windowLine(console, 2).substr(46), std::string(34, ' '));
    EXPECT_EQ(windowLine(console, 3).substr(46), std::string(34, ' '));
    EXPECT_EQ(windowLine(console, 5).substr(46), std::string(34, ' '));
    EXPECT_EQ(windowLine(console, 5)[45], '\xBA');
    testing_support::expectGoldenScreen(console, "online", "varstatus_fs.txt");
}

// ---------------------------------------------------------------------------
// The cursor
// ---------------------------------------------------------------------------

TEST(VariableCaret, SitsOnTheOperandsPlaceInEachColumn) {
    struct Case {
        Entry entry;
        int16_t column;
        int16_t caret;
    };
    // Bits 0 to 7 lie behind the gap between the bytes and need one column more than bits 8 to 15.
    // For 0x44 the number picks the half, 8 left and 0x10 right; for 0x54 and 0x94 the type does,
    // so the same number 0x10 gives 56 and 47. A byte's decimal and hex fields begin further right
    // than a word's, at 68 instead of 65 and 74 instead of 72.
    const Case cases[] = {
        {variableEntry(0x20, 3), kColumnBinary, 47 + 13},   // bit 3: 15 - 3 + 1
        {variableEntry(0x20, 9), kColumnBinary, 47 + 6},    // bit 9: 15 - 9
        {variableEntry(0x44, 8), kColumnBinary, 47},        // left byte
        {variableEntry(0x44, 0x10), kColumnBinary, 56},     // right byte
        {variableEntry(0x54, 0x10), kColumnBinary, 56},     // right data byte
        {variableEntry(0x94, 0x10), kColumnBinary, 47},     // left data byte
        {variableEntry(0x44, 8), kColumnDecimal, 68},
        {variableEntry(0x44, 8), kColumnHex, 74},
        {variableEntry(0x44, 8), kColumnChars, 78},
        {variableEntry(0x48, 0), kColumnDecimal, 65},
        {variableEntry(0x48, 0), kColumnHex, 72},
        {variableEntry(0x48, 0), kColumnChars, 77},
        {variableEntry(0x48, 0), kColumnOperand, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.entry[1]) << " " << std::dec << c.column);
        EXPECT_EQ(variableCaretColumn(c.entry.data(), c.column), c.caret);
    }
}

TEST_F(StandardTable, CursorStepsTable) {
    // Rows 0-5 used, row 3 a data block selection, row 1 a bit.
    setRows({variableEntry(0x48, 0), variableEntry(0x20, 1), variableEntry(0x48, 32), variableEntry(0xF0, 5),
             variableEntry(0x58, 1), variableEntry(0x48, 64)});
    draw();
    struct Case {
        int16_t row, column, step;
        int16_t newRow, newColumn;
    };
    // Row 6 is the first free row and the furthest the cursor can go, and there it stands in the
    // operand column. kStepLast stops at row 5, the last used one. Steps that are too large are
    // cut: 2 + 16 = 18 becomes 6, and 3 - 1000 becomes 0. Outside the operand column a data block
    // row is jumped over, in both directions, and a bit row forces the binary column.
    const Case cases[] = {
        {4, kColumnOperand, kStepFirst, 0, kColumnOperand},
        {0, kColumnOperand, kStepLast, 5, kColumnOperand},
        {5, kColumnDecimal, 1, 6, kColumnOperand},   // the free row behind the last
        {6, kColumnOperand, 1, 6, kColumnOperand},   // never past the first free row
        {2, kColumnDecimal, 1, 4, kColumnDecimal},   // over the data block row
        {4, kColumnHex, -1, 2, kColumnHex},
        {2, kColumnOperand, 1, 3, kColumnOperand},   // the operand column stops on it
        {0, kColumnDecimal, 1, 1, kColumnBinary},    // a bit row
        {3, kColumnOperand, -1000, 0, kColumnOperand},
        {0, kColumnOperand, -1, 0, kColumnOperand},
        {2, kColumnOperand, 16, 6, kColumnOperand},  // a page, then back to the first free row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " " << c.column << " " << c.step);
        // Each case starts from fresh variables. The line starts at 0, which is no table line, so
        // the check of 4 + row shows that the move sets it.
        int16_t row = c.row, column = c.column, line = 0, first = 0;
        moveVariableCursor(row, column, line, rowMap, first, c.step, context(), record);
        EXPECT_EQ(row, c.newRow);
        EXPECT_EQ(column, c.newColumn);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(line, 4 + c.newRow);
        EXPECT_EQ(console.cursorY(), 2 + line);
        // The caret is worked out from the entry of the new row and the column after the move,
        // which may differ from the one asked for.
        EXPECT_EQ(console.cursorX(), variableCaretColumn(record.statusList + c.newRow * 4, column));
    }
}

TEST_F(StandardTable, PagesScrollTheTableAndDrawOnlyTheUncoveredLines) {
    std::vector<Entry> rows;
    // Numbers 32 apart give successive words: 32 x 18 = 576 is shown as MW 018.00. With 32 entries
    // the list is full and has no free row behind it.
    for (uint16_t i = 0; i < 32; ++i) rows.push_back(variableEntry(0x48, static_cast<uint16_t>(32 * i)));
    setRows(rows);
    draw();
    const std::string rowText17 = windowLine(console, 21);  // row 17, the last line shown

    int16_t row = 17, column = kColumnOperand, line = 21, first = 0;
    // The writes of the first full drawing must be gone from the log, or the count of lines below
    // would include them.
    console.clearLogs();
    moveVariableCursor(row, column, line, rowMap, first, 1, context(), record);
    EXPECT_EQ(row, 18);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(line, 21);
    // Row 17 has moved up one line unchanged, and the bottom line now holds row 18.
    EXPECT_EQ(windowLine(console, 20), rowText17);
    EXPECT_NE(windowLine(console, 21).find("MW 018.00"), std::string::npos) << windowLine(console, 21);
    // Only the uncovered line was written as a table line.
    int lineWrites = 0;
    for (const auto& rect : console.rectWrites())
        if (rect.h == 1 && rect.w >= 69) ++lineWrites;
    EXPECT_EQ(lineWrites, 1);

    struct Case {
        int16_t step, newRow, newFirst;
    };
    // These steps go on from row 18 with first row 1, each from where the last one ended. 18 + 16
    // is cut to 31, and with 18 rows visible the first becomes 31 - 17 = 14. Going back to row 15
    // does not scroll, because rows 14 to 31 are still shown. The next page up is cut at 0.
    const Case cases[] = {{16, 31, 14}, {-16, 15, 14}, {-16, 0, 0}, {kStepLast, 31, 14}, {kStepFirst, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        moveVariableCursor(row, column, line, rowMap, first, c.step, context(), record);
        EXPECT_EQ(row, c.newRow);
        EXPECT_EQ(first, c.newFirst);
        char operand[16];
        std::snprintf(operand, sizeof operand, "MW %03d.00", c.newRow);
        EXPECT_NE(windowLine(console, line).find(operand), std::string::npos) << windowLine(console, line);
        EXPECT_NE(windowLine(console, 4).find(std::to_string(c.newFirst) + ".00"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------
// The status display against the simulator
// ---------------------------------------------------------------------------

// A data block 5 of four data words in the block store.
std::vector<uint8_t> dataBlock5() {
    // The 28 bytes are 20 bytes in front of the data and 8 bytes of data. Words stand high byte
    // first, so DW 1 is 0x2233.
    std::vector<uint8_t> image = blockImage(0x08, 5, 28);
    const uint8_t words[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    std::copy(std::begin(words), std::end(words), image.begin() + 20);
    return image;
}

// DB 5 has to come before the DW, which belongs to the block selected above it and would have no
// value otherwise.
const std::vector<Entry> kPolledRows = {variableEntry(0x20, 1), variableEntry(0x48, 32), variableEntry(0xF0, 5),
                                        variableEntry(0x58, 1)};

// A pause that runs out leads to a poll, request 42, and a cursor key moves the cursor without
// one. The five waits are thus poll, poll, cursor down, poll, and the key that ends the display
// with result 1.
TEST_F(StandardTable, StatusSendsTheListPollsAfterEachPauseAndEndsOnAKey) {
    // The block must be in the simulator before the status starts, or the DB row would not report
    // 4 words and DW 1 would have no value.
    line.sim.putBlock(0x08, 5, dataBlock5());
    setRows(kPolledRows);
    draw();
    std::vector<int> waits;
    feedKeys({kTimeOut, kTimeOut, kDown, kTimeOut, key('x')}, [&](int ms) { waits.push_back(ms); });
    int16_t row = 0, column = kColumnOperand, lineNo = 4, first = 0;

    EXPECT_EQ(runVariableStatus(column, lineNo, rowMap, first, row, context(), record), 1);

    // Three polls for the three pauses that ran out, then request 40 to end the status in the
    // controller.
    EXPECT_EQ(requestCodes(), (std::vector<int>{37, 39, 42, 42, 42, 40}));
    EXPECT_EQ(lastData(37), lineList(kPolledRows, true));  // 64 + 4 x 4 bytes, numbers swapped
    EXPECT_EQ(waits, (std::vector<int>{200, 200, 200, 200, 200}));
    EXPECT_EQ(row, 1);
    EXPECT_FALSE(line.sim.variableStatusRunning());
    // "ON " while it runs, "OFF" after; the table keeps the workstation's
    // byte order.
    EXPECT_EQ(testing_support::screenRow(waitScreens[0], 2).substr(26, 3), "ON ");
    EXPECT_EQ(windowLine(console, 0).substr(26, 3), "OFF");
    const std::vector<uint8_t> kept = statusList(kPolledRows);
    // The numbers are swapped for sending, but the record must not keep the swap, since the table
    // and the cursor read the same list.
    EXPECT_EQ(std::vector<uint8_t>(record.statusList, record.statusList + 128), kept);
    // Each reply redraws the values of its scan: screens 1 and 2 after
    // scans 1 and 2, screen 4 after scan 3 (screen 3 came after the key).
    const std::pair<int, int> shown[] = {{1, 1}, {2, 2}, {4, 3}};
    // The simulator's operand values depend on the scan, so comparing with operandValue for that
    // scan shows that the screen holds the newest reply and not an earlier one.
    for (auto [screen, scan] : shown) {
        SCOPED_TRACE(scan);
        const std::string flag = testing_support::screenRow(waitScreens[static_cast<size_t>(screen)], 2 + 4);
        EXPECT_EQ(flag[13 + 15], sim::operandValue(0x20, 1, scan) ? '1' : '0');
        const std::string word = testing_support::screenRow(waitScreens[static_cast<size_t>(screen)], 2 + 5);
        char decimal[8];
        // "%6d" of a 16-bit number needs at most 6 characters, as in -32768, and fits the buffer
        // with its end mark.
        std::snprintf(decimal, sizeof decimal, "%6d", static_cast<int16_t>(sim::operandValue(0x48, 32, scan)));
        EXPECT_EQ(word.substr(31, 6), decimal);
        const std::string block = testing_support::screenRow(waitScreens[static_cast<size_t>(screen)], 2 + 6);
        EXPECT_EQ(block.substr(12, 25), " No. of data words\xB3     4");
        const std::string dataWord = testing_support::screenRow(waitScreens[static_cast<size_t>(screen)], 2 + 7);
        EXPECT_EQ(dataWord.substr(13, 17), "00100010 00110011");
    }
}

// The Alt key's hotkey is handed back to the caller as the result, after request 40 has ended the
// status as with an ordinary key.
TEST_F(StandardTable, StatusEndsWithTheHotkeyOfAnAltKey) {
    setRows(kPolledRows);
    draw();
    feedKeys({kTimeOut, kAltP});
    int16_t row = 0, column = kColumnOperand, lineNo = 4, first = 0;

    const uint16_t result = runVariableStatus(column, lineNo, rowMap, first, row, context(), record);

    // Result 1 stands for an ordinary key, so a hotkey with that number could not be told apart
    // from it.
    EXPECT_NE(result, 1);
    EXPECT_EQ(result, mainMenuHotkey(kKeyAltP));
    EXPECT_EQ(requestCodes(), (std::vector<int>{37, 39, 42, 40}));
    EXPECT_EQ(windowLine(console, 0).substr(26, 3), "OFF");
}

TEST_F(StandardTable, AFailedRequestEndsTheStatusWithResultZero) {
    struct Case {
        int refused;
        std::vector<int> requests;
    };
    // Request 40 follows just where 37 and 39 have both succeeded. If one of them is refused,
    // there is no running status to end, but a refused poll leaves one behind that has to be
    // stopped.
    const Case cases[] = {
        {37, {37}},
        {39, {37, 39}},
        {42, {37, 39, 42, 40}},
    };
    setRows(kPolledRows);
    draw();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        // A fault left from the case before could hit this one's requests and change their order.
        line.sim.clearFaults();
        sim::Fault refusal = fault(sim::Fault::Type::Refuse, 1, c.refused);
        refusal.errorClass = 1;
        refusal.detail = 1;
        line.sim.inject(refusal);
        line.sim.takeVerdicts();
        // The list of requests grows over the cases, so the comparison below starts at the length
        // it had before this run.
        const size_t before = requestCodes().size();
        // A refusal's message may wait for a key when it replaces another.
        feedKeys({kTimeOut, kEnter});
        int16_t row = 0, column = kColumnOperand, lineNo = 4, first = 0;

        EXPECT_EQ(runVariableStatus(column, lineNo, rowMap, first, row, context(), record), 0);

        const std::vector<int> codes = requestCodes();
        EXPECT_EQ(std::vector<int>(codes.begin() + static_cast<std::ptrdiff_t>(before), codes.end()), c.requests);
        // The head must read "OFF" after each of the failures, whether or not the status had been
        // started.
        EXPECT_EQ(windowLine(console, 0).substr(26, 3), "OFF");
    }
}

}  // namespace
