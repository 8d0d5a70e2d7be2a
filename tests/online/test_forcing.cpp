// "Status and Forcing": the table read from the controller, its rows and
// control flags, the operand and value fields, and the control sent to the
// controller, against the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "online/messages.h"
#include "online/online.h"
#include "online_fixture.h"
#include "programkind.h"
#include "terminalkeys.h"
#include "ui/menubar.h"
#include "ui/ui.h"

namespace {

using namespace online_test;
using namespace testing_support::keys;
using namespace varstatus;
using testing_support::kFs;
using testing_support::kSt;
using Entry = std::array<uint8_t, 4>;
using Keys = std::vector<plat::InputEvent>;

// Function keys carry no character, so the first argument is 0 and the scan code alone tells them
// apart.
const plat::InputEvent kF2 = key(0, 60);
const plat::InputEvent kF4 = key(0, 62);
const plat::InputEvent kF5 = key(0, 63);
const plat::InputEvent kF6 = key(0, 64);
const plat::InputEvent kF8 = key(0, 66);
const plat::InputEvent kShiftTab = testing_support::terminalKey(testing_support::terminal::kShiftTab);
const plat::InputEvent kDel = nav(83);

// An entry is four bytes: a first byte of 0xC0 for a row in use, the area and size byte, then the
// address with its low byte first. An entry of four zeros is a free row. In byte entries the
// address bit 0x10 selects the right byte, so address 8 is a left byte.
const Entry kBit = variableEntry(0x20, 1);       // E 0.1
const Entry kByte = variableEntry(0x44, 8);      // MB 0.08, the left byte
const Entry kWord = variableEntry(0x48, 0);      // MW 0.00
const Entry kBlock5 = variableEntry(0xF0, 5);    // DB 5
const Entry kDataWord = variableEntry(0x58, 2);  // DW 2

// A status display record on its own areas, without a connection.
struct Table {
    // The constructor body runs after both members exist, so the record can be set up on the areas
    // although they are declared behind it.
    Table() { setUpStatusDisplay(record, areas, nullptr, 0); }
    // Writes from row 0 on and leaves the rows behind the last given entry as they were. A second
    // call therefore replaces just the leading rows.
    void rows(const std::vector<Entry>& entries) {
        for (size_t i = 0; i < entries.size(); ++i) std::memcpy(record.statusList + i * 4, entries[i].data(), 4);
    }
    Entry row(int i) const {
        Entry e{};
        std::memcpy(e.data(), record.statusList + i * 4, 4);
        return e;
    }
    // The nominal values lie in a byte area, four bytes to a row, so they are copied out instead
    // of being read through a cast pointer.
    uint32_t nominal(int i) const {
        uint32_t v = 0;
        std::memcpy(&v, record.nominalValues + i * 4, 4);
        return v;
    }
    // Sets value and flag together but not the operand. A test can thus put stale control data on
    // a free row.
    void control(int i, uint32_t value, uint16_t flag) {
        std::memcpy(record.nominalValues + i * 4, &value, 4);
        record.controlFlags[i] = flag;
    }
    StatusDisplayRecord record;
    StatusDisplayAreas areas;
};

// ---------------------------------------------------------------------------
// The table operations
// ---------------------------------------------------------------------------

TEST(MergeControlList, EqualEntriesInOrderAreControlledWithTheirValues) {
    // The value bytes in packed follow each other without gaps, low byte first, and a data block
    // row takes none. In the first case the byte row takes 0x41, the block row nothing, and the
    // data word 0x34 and 0x12, which give 0x1234.
    struct Case {
        const char* name;
        std::vector<Entry> rows;
        std::vector<Entry> control;
        std::vector<uint8_t> packed;
        std::vector<uint16_t> flags;
        std::vector<uint32_t> values;
    };
    // The control list is a subsequence of the table. In the second case the byte row does not
    // match the waiting control entry, so it stays at 0 and the word row takes 0x22, 0x11 as
    // 0x1122. In the third, one byte is left when the data word needs two, so that row and the one
    // behind it stay uncontrolled.
    const Case cases[] = {
        {"bytes, words and a data block row without value bytes",
         {kBit, kByte, kBlock5, kDataWord, kWord},
         {kByte, kBlock5, kDataWord},
         {0x41, 0x34, 0x12},
         {0, 77, 77, 77, 0},
         {0, 0x41, 0, 0x1234, 0}},
        {"only the next control entry is looked for",
         {kByte, kWord},
         {kWord},
         {0x22, 0x11},
         {0, 77},
         {0, 0x1122}},
        {"a value that did not come leaves its row uncontrolled",
         {kByte, kDataWord, kWord},
         {kByte, kDataWord, kWord},
         {0x41, 0x34},
         {77, 0, 0},
         {0x41, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table t;
        t.rows(c.rows);
        // The control list is written directly because the merge reads it as received from the
        // controller, separate from the rows of the status list.
        for (size_t i = 0; i < c.control.size(); ++i) std::memcpy(t.record.controlList + i * 4, c.control[i].data(), 4);
        t.record.controlFlags[20] = 5;  // stale flags and values of free rows go
        t.control(21, 9, 1);
        mergeControlList(t.record, c.packed.data(), static_cast<int>(c.packed.size()));
        // The loop covers the whole table, not just the rows of the case: behind the expected
        // entries flag and value must be 0, which catches the stale data put into rows 20 and 21.
        for (size_t i = 0; i < 32; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(t.record.controlFlags[i], i < c.flags.size() ? c.flags[i] : 0);
            EXPECT_EQ(t.nominal(static_cast<int>(i)), i < c.values.size() ? c.values[i] : 0u);
        }
    }
}

TEST(MarkControlledBlocks, ADataBlockRowIsControlledByItsDataWords) {
    // The flag of a block row is derived, never kept: it becomes 1 when a data row between it and
    // the next block row is controlled, and 0 otherwise, even if it was 77 before. The flags of
    // the other rows must come through unchanged.
    struct Case {
        const char* name;
        std::vector<Entry> rows;
        std::vector<uint16_t> flags;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"a controlled data word", {kBlock5, kDataWord}, {0, 77}, {1, 77}},
        {"no controlled data word", {kBlock5, kDataWord}, {77, 0}, {0, 0}},
        {"a flag word is no data word", {kBlock5, kWord}, {0, 1}, {0, 1}},
        {"the block before the data word", {kBlock5, kDataWord, variableEntry(0xF0, 6), kDataWord}, {0, 0, 0, 1},
         {0, 0, 1, 1}},
        {"a left data byte", {kBlock5, variableEntry(0x94, 1)}, {0, 1}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table t;
        t.rows(c.rows);
        for (size_t i = 0; i < c.flags.size(); ++i) t.record.controlFlags[i] = c.flags[i];
        markControlledBlocks(t.record);
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(t.record.controlFlags[i], c.expected[i]) << i;
    }
}

// Operand, flag and value live in three parallel areas that share the row index. Each operation
// has to move them together, or a value would end up controlling a different operand.
TEST(VariableRows, DeleteInsertAndCompactMoveFlagsAndValuesWithTheRows) {
    Table t;
    t.rows({kBit, kByte, kWord});
    t.control(0, 1, 77);
    t.control(1, 0x41, 1);
    t.control(2, 0x1234, 77);

    // Deleting row 0 pulls the rows behind it up by one, so the word and its 0x1234 go from row 2
    // to row 1. The row freed at the end must be cleared in its flag too, not left as a copy.
    deleteVariableRow(t.record, 0);
    EXPECT_EQ(t.row(0), kByte);
    EXPECT_EQ(t.row(1), kWord);
    EXPECT_EQ(t.row(2), Entry{});
    EXPECT_EQ(t.record.controlFlags[0], 1);
    EXPECT_EQ(t.nominal(1), 0x1234u);
    EXPECT_EQ(t.record.controlFlags[2], 0);

    // Inserting at row 1 pushes the word back to row 2 and leaves an empty, uncontrolled row in
    // between.
    ASSERT_TRUE(insertVariableRow(t.record, 1));
    EXPECT_EQ(t.row(1), Entry{});
    EXPECT_EQ(t.row(2), kWord);
    EXPECT_EQ(t.record.controlFlags[1], 0);
    EXPECT_EQ(t.record.controlFlags[2], 77);
    EXPECT_EQ(t.nominal(2), 0x1234u);

    // Compacting closes the gap just inserted: the word moves from row 2 to row 1 with its flag 77
    // and its value, and row 2 becomes free.
    compactVariableList(t.record);
    EXPECT_EQ(t.row(1), kWord);
    EXPECT_EQ(t.nominal(1), 0x1234u);
    EXPECT_EQ(t.record.controlFlags[1], 77);
    EXPECT_EQ(t.row(2), Entry{});

    // Entry 31 in use: nothing can be inserted, nothing moves.
    std::memcpy(t.record.statusList + 31 * 4, kBit.data(), 4);
    // An insertion would push row 31 off the table, so it is refused as long as that row is in
    // use, even though there are free rows further up.
    EXPECT_FALSE(insertVariableRow(t.record, 0));
    EXPECT_EQ(t.row(0), kByte);
    EXPECT_EQ(t.row(31), kBit);
    // Row 5 is already free, yet deleting it still pulls up what lies behind it, so the entry in
    // row 31 arrives in row 30.
    deleteVariableRow(t.record, 5);
    EXPECT_EQ(t.row(30), kBit);
    EXPECT_EQ(t.row(31), Entry{});
}

TEST(CheckDataWordsHaveBlock, FindsTheFirstDataWordBeforeAnyBlock) {
    // The result is the row index of the offending entry, or -1 when there is none. Free rows do
    // not end the search: with rows 1 to 4 empty, the data word in row 5 is still found. A block
    // row further down does not help, as the case with rows 3 and 4 shows.
    struct Case {
        std::vector<std::pair<int, Entry>> rows;
        int expected;
    };
    const Case cases[] = {
        {{{0, kBlock5}, {1, kDataWord}}, -1},
        {{{0, kWord}, {5, kDataWord}}, 5},
        {{{0, kWord}, {31, variableEntry(0x54, 3)}}, 31},  // the last row counts
        {{{3, variableEntry(0x94, 1)}, {4, kBlock5}}, 3},
        {{{0, kByte}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Table t;
        // Entries go to the given row numbers and the rows between them stay free, which
        // Table::rows could not do.
        for (const auto& [row, entry] : c.rows) std::memcpy(t.record.statusList + row * 4, entry.data(), 4);
        EXPECT_EQ(checkDataWordsHaveBlock(t.record.statusList), c.expected);
    }
}

// This is the reverse of the merge: the flagged rows become the control list and their values the
// packed bytes. A result of -1 means that the list is complete.
TEST(BuildControlList, PacksTheControlledRowsInTableOrder) {
    Table t;
    t.rows({kBit, kByte, kBlock5, kDataWord, kWord, variableEntry(0x94, 1)});
    // Rows 1 and 4 keep flag 0 and must be missing from the list. Flags 1 and 77 both count as
    // controlled here.
    t.control(0, 1, 77);
    t.control(2, 0, 1);
    t.control(3, 0x1234, 1);
    t.control(5, 0x7F, 1);
    uint8_t packed[128] = {};
    int bytes = 0;
    EXPECT_EQ(buildControlList(t.record, packed, bytes), -1);
    // Five entries are compared though four rows are controlled: the fifth must be zero, since a
    // free entry ends the list.
    EXPECT_EQ(std::vector<uint8_t>(t.record.controlList, t.record.controlList + 20),
              (std::vector<uint8_t>{0xC0, 0x20, 1, 0, 0xC0, 0xF0, 5, 0, 0xC0, 0x58, 2, 0, 0xC0, 0x94, 1, 0, 0, 0, 0, 0}));
    // The bit gives one byte, the block row none, the data word two with the low byte first, and
    // the data byte one, so bytes is 4.
    EXPECT_EQ(std::vector<uint8_t>(packed, packed + bytes), (std::vector<uint8_t>{1, 0x34, 0x12, 0x7F}));
    // The byte count worked out from the finished list alone must agree with what was packed,
    // since list and values are separate blocks of data.
    EXPECT_EQ(variableValueBytes(t.record.controlList), bytes);

    // Just rows 0 and 1 are replaced. The result is now the index of the row that cannot be
    // packed, here 1, so that a caller can put the cursor there.
    t.rows({kBit, variableEntry(0x4C, 2)});  // a size that has no value
    t.control(1, 3, 77);
    EXPECT_EQ(buildControlList(t.record, packed, bytes), 1);
}

// ---------------------------------------------------------------------------
// The value fields
// ---------------------------------------------------------------------------

TEST(VariableValueField, TemplateWidthAndCaretPerSizeAndColumn) {
    // The caret offset counts from the left edge of the value column. A word in binary takes 17
    // places: bits 15 to 8 at 0 to 7, a blank at 8, bits 7 to 0 at 9 to 16. Bit 3 therefore sits
    // at 16 - 3 = 13 and bit 12 at 15 - 12 = 3.
    struct Case {
        Entry entry;
        int16_t column;
        const char* fieldTemplate;  // nullptr: no field
        int16_t width, caret;
    };
    const Entry bit3 = variableEntry(0x20, 3);
    const Entry bit12 = variableEntry(0x20, 12);
    // The right byte differs from the left one just in the places of the binary, hexadecimal and
    // character columns. In decimal both are right-aligned in six places, so three digits start at
    // offset 3.
    const Entry right = variableEntry(0x44, 0x10);
    const Case cases[] = {
        {bit3, kColumnBinary, "_", 1, 13},  {bit12, kColumnBinary, "_", 1, 3},
        {bit3, kColumnDecimal, "_", 1, 5},  {bit3, kColumnHex, "_", 1, 3},
        {bit3, kColumnChars, nullptr, 0, 0},
        {kByte, kColumnBinary, "________", 8, 0}, {right, kColumnBinary, "________", 8, 9},
        {kByte, kColumnDecimal, "___", 3, 3},     {right, kColumnDecimal, "___", 3, 3},
        {kByte, kColumnHex, "__", 2, 0},          {right, kColumnHex, "__", 2, 2},
        {kByte, kColumnChars, "_", 1, 0},         {right, kColumnChars, "_", 1, 1},
        {kWord, kColumnBinary, "________ ________", 16, 0}, {kWord, kColumnDecimal, "______", 6, 0},
        {kWord, kColumnHex, "____", 4, 0},        {kWord, kColumnChars, "__", 2, 0},
        {variableEntry(0x4C, 0), kColumnDecimal, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.entry[1]) << " " << int(c.entry[2]) << std::dec << " "
                                        << c.column);
        const VariableValueField field = variableValueField(c.entry.data(), c.column);
        // A null template is the sign for "no field here": a bit has no character form, and a size
        // without a value has no field. Width and caret are not compared then.
        if (c.fieldTemplate == nullptr) {
            EXPECT_EQ(field.fieldTemplate, nullptr);
            continue;
        }
        ASSERT_NE(field.fieldTemplate, nullptr);
        EXPECT_STREQ(field.fieldTemplate, c.fieldTemplate);
        EXPECT_EQ(field.width, c.width);
        EXPECT_EQ(field.caretOffset, c.caret);
    }
}

TEST(ParseVariableValue, EachColumnsForm) {
    // Leading blanks are skipped and a sign may precede a decimal number. Of two characters the
    // first is the high byte: "AB" is 0x41 * 256 + 0x42. The second is added as a signed byte, so
    // "A\xE4" gives 0x4100 - 28 = 0x40E4, not 0x41E4.
    struct Case {
        const char* text;
        ValueKind kind;
        uint32_t value;
    };
    const Case cases[] = {
        {"  101", ValueKind::Binary, 5},
        {"0000000111111111", ValueKind::Binary, 511},
        {"  -123", ValueKind::Decimal, static_cast<uint32_t>(-123)},
        {"+42", ValueKind::Decimal, 42},
        {" 1a", ValueKind::Hexadecimal, 0x1A},
        {"FFFF", ValueKind::Hexadecimal, 0xFFFF},
        {"A", ValueKind::Characters, 0x41},
        {"AB", ValueKind::Characters, 0x4142},
        {"\xE4", ValueKind::Characters, static_cast<uint32_t>(-28)},            // a signed byte
        {"A\xE4", ValueKind::Characters, static_cast<uint32_t>(0x4100 - 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseVariableValue(c.text, c.kind), c.value);
    }
}

// The rules report through the message lines, so these tests need a screen but no controller
// behind it.
class ValueValidation : public ScreenFixture {};

TEST_F(ValueValidation, RefusesWithTheMessageOfEachRule) {
    // For a key event the text already holds the typed character at the caret, as in "0020" with
    // '2' at position 2. For a leave event the whole text is judged against the limits.
    struct Case {
        const char* name;
        ValueKind kind;
        long minimum, maximum;
        uint16_t event;  // key or leave
        uint16_t key;
        const char* text;
        int16_t caret;
        uint16_t answer;
        uint16_t message;  // 0: none
        int16_t caretAfter;
    };
    constexpr uint16_t kKey = kFieldEventKey;
    constexpr uint16_t kLeave = kFieldEventLeave;
    // The limits also choose the message: a value that is too large gives 237 for a maximum of 1,
    // 240 for 4, 235 for 255, 236 for 32767 and 234 for 65535. On refusal the caret goes to the
    // offending place where there is one: in " 1 2" it moves from 3 back to the blank at 2.
    const Case cases[] = {
        {"binary takes 0 and 1", ValueKind::Binary, 0, 255, kKey, '2', "0020", 2, kFieldReject, 250, 2},
        {"binary digit", ValueKind::Binary, 0, 255, kKey, '1', "01", 1, kFieldAccept, 0, 1},
        {"no minus where no sign may be", ValueKind::Decimal, 0, 255, kKey, '-', "-", 0, kFieldReject, 234, 0},
        {"minus first", ValueKind::Decimal, -32768, 32767, kKey, '-', "-", 0, kFieldAccept, 0, 0},
        {"a sign later", ValueKind::Decimal, -32768, 32767, kKey, '+', "1+", 1, kFieldReject, 392, 1},
        {"behind a minus", ValueKind::Decimal, 0, 65535, kKey, 'x', "-x", 1, kFieldReject, 234, 1},
        {"hexadecimal digits", ValueKind::Hexadecimal, 0, 65535, kKey, 'G', "G", 0, kFieldReject, 252, 0},
        {"a character that is none", ValueKind::Characters, 0, 255, kKey, 0x7F, "\x7F", 0, kFieldReject, 247, 0},
        {"Left always", ValueKind::Binary, 0, 1, kKey, kKeyLeft, "x", 0, kFieldAccept, 0, 0},
        {"a blank inside", ValueKind::Decimal, -32768, 32767, kLeave, kKeyEnter, " 1 2", 3, kFieldReject, 393, 2},
        {"a character above 127", ValueKind::Characters, 0, 255, kLeave, kKeyEnter, "\xE4", 0, kFieldReject, 248, 0},
        {"a byte above 255", ValueKind::Decimal, 0, 255, kLeave, kKeyEnter, "256", 0, kFieldReject, 235, 0},
        {"a byte below 0", ValueKind::Decimal, 0, 255, kLeave, kKeyEnter, "-1", 0, kFieldReject, 235, 0},
        {"a bit above 1", ValueKind::Decimal, 0, 1, kLeave, kKeyEnter, "2", 0, kFieldReject, 237, 0},
        {"a maximum of 4", ValueKind::Decimal, 0, 4, kLeave, kKeyEnter, "5", 0, kFieldReject, 240, 0},
        {"a word above 32767", ValueKind::Decimal, -32768, 32767, kLeave, kKeyEnter, "40000", 0, kFieldReject, 236, 0},
        {"a timer above 65535", ValueKind::Decimal, 0, 65535, kLeave, kKeyEnter, "70000", 0, kFieldReject, 234, 0},
        {"all blank", ValueKind::Decimal, 0, 255, kLeave, kKeyEnter, "   ", 0, kFieldAccept, 0, 0},
        {"within the limits", ValueKind::Hexadecimal, 0, 65535, kLeave, kKeyEnter, "FFFF", 0, kFieldAccept, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearMessageLines();
        // The check works on a field buffer, so the literal is copied into a writable array first.
        char text[20];
        std::snprintf(text, sizeof text, "%s", c.text);
        VariableValueCheck check;
        check.kind = c.kind;
        check.minimum = c.minimum;
        check.maximum = c.maximum;
        check.event = c.event;
        check.key = c.key;
        check.buffer = text;
        check.caret = c.caret;
        // Read after the lines were cleared, so that an accepted input can be shown to have added
        // no message.
        const uint16_t before = lastMessageNumber();
        EXPECT_EQ(validateVariableValue(check), c.answer);
        if (c.message != 0) EXPECT_EQ(lastMessageNumber(), c.message);
        else EXPECT_EQ(lastMessageNumber(), before);
        EXPECT_EQ(check.caret, c.caretAfter);
    }
}

// ---------------------------------------------------------------------------
// The screen against the simulator
// ---------------------------------------------------------------------------

class Forcing : public VariableScreenFixture {
protected:
    explicit Forcing(uint16_t kind) : VariableScreenFixture(kind) {}

    // What the controller holds when the screen opens.
    void holdInController(const std::vector<Entry>& rows, const std::vector<Entry>& control = {},
                          const std::vector<uint8_t>& nominal = {}) {
        // The last argument of setControl is true just when a control list is given. A call with
        // rows alone thus also replaces the control of an earlier call, which matters to tests
        // that run the screen several times.
        line.sim.setVariableList(lineList(rows, true));
        line.sim.setControl(lineList(control, false), nominal, !control.empty());
    }
    // Reads the live record of the screen, so it can be used inside a feedKeys callback to see the
    // table between two keys as well as after the run.
    Entry row(int i) const {
        Entry e{};
        std::memcpy(e.data(), record.statusList + i * 4, 4);
        return e;
    }
    uint32_t nominal(int i) const {
        uint32_t v = 0;
        std::memcpy(&v, record.nominalValues + i * 4, 4);
        return v;
    }
    // The request codes after the three of the opening.
    std::vector<int> requestsAfterOpening() const {
        // The opening always asks 38, 49 and 51 in this order. Checking them here lets the tests
        // compare just what their keys caused. The log covers the whole test, so tests with
        // several runs compare its size before and after instead.
        std::vector<int> codes = requestCodes();
        EXPECT_GE(codes.size(), 3u);
        EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 3), (std::vector<int>{38, 49, 51}));
        return {codes.begin() + 3, codes.end()};
    }
    // A line of the work window in one of the wait screens.
    std::string shownLine(size_t wait, int line) const {
        return testing_support::screenRow(waitScreens.at(wait), line + 2);
    }
    std::string windowLine(int line) const { return console.rowText(static_cast<int16_t>(line + 2)); }
};

// In the standard program the screen edits nominal values and controls operands. These tests cover
// the value columns and the requests that send the control.
class StandardForcing : public Forcing {
protected:
    StandardForcing() : Forcing(kSt) {}
};
// In the fail-safe program the same screen displays the status but offers no way to set or send a
// value.
class FailSafeForcing : public Forcing {
protected:
    FailSafeForcing() : Forcing(kFs) {}
};

TEST_F(StandardForcing, OpensOnTheControllersTableWithItsControl) {
    holdInController({kBit, kByte, kBlock5, kDataWord, kWord}, {kByte, kBlock5, kDataWord}, {0x41, 0x34, 0x12});
    bool insertShown = false;
    int16_t cursorX = -1, cursorY = -1;
    // The callback runs while the screen waits for a key, before that key is taken. Entry n of a
    // recorded list therefore shows the effect of key n - 1, and entry 0 the freshly opened
    // screen. waitScreens is counted the same way.
    feedKeys({kEsc}, [&](int) {
        insertShown = g_indicatorShown == 1 && isInsertMode() == 1;
        cursorX = console.cursorX();
        cursorY = console.cursorY();
    });

    EXPECT_EQ(runScreen(), 1);

    EXPECT_EQ(requestsAfterOpening(), std::vector<int>{});
    EXPECT_EQ(row(0), kBit);
    EXPECT_EQ(row(3), kDataWord);
    EXPECT_EQ(row(4), kWord);
    // The merge alone would leave 77 in the block row. The 1 in row 2 shows that the block rows
    // were marked afterwards from their data words.
    const uint16_t flags[5] = {0, 77, 1, 77, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(record.controlFlags[i], flags[i]) << i;
    EXPECT_EQ(nominal(1), 0x41u);
    EXPECT_EQ(nominal(3), 0x1234u);
    EXPECT_EQ(shownLine(0, 0).substr(26, 3), "OFF");
    EXPECT_EQ(shownLine(0, 4).substr(0, 9), " E  00.01");
    // The binary column starts at 47 and is 17 wide, with the left byte in its first eight places.
    // Decimal follows at 65, hexadecimal at 72 and the characters at 77.
    EXPECT_EQ(shownLine(0, 5).substr(47, 32), "01000001         \xB3    65\xB3" "0041\xB3" "A ");
    EXPECT_EQ(shownLine(0, 6).substr(46, 34), std::string(18, ' ') + "\xB3      \xB3    \xB3  \xB3");  // frame only
    EXPECT_EQ(shownLine(0, 7).substr(65, 14), "  4660\xB3" "1234\xB3" " 4");
    // 0x1234 is 4660. Its high byte 0x12 is no printable character and shows as a blank, and 0x34
    // is '4'.
    EXPECT_TRUE(insertShown);
    EXPECT_EQ(cursorX, 1);  // row 0, operand column
    EXPECT_EQ(cursorY, 2 + 4);
    // Insert mode belongs to this screen and its indicator must not stay behind for the next one.
    EXPECT_EQ(g_indicatorShown, 0);  // insert mode off again
    EXPECT_EQ(testing_support::screenRow(waitScreens[0], 24).find("Help"), 1u);
}

TEST_F(StandardForcing, AFailedOpeningRequestEndsWithResultZero) {
    for (int refused : {38, 49, 51}) {
        SCOPED_TRACE(refused);
        // The simulator lives through the whole loop, so the fault of the previous pass has to go
        // before the next one is set.
        line.sim.clearFaults();
        sim::Fault refusal = fault(sim::Fault::Type::Refuse, 1, refused);
        refusal.errorClass = 1;
        refusal.detail = 1;
        line.sim.inject(refusal);
        const size_t before = requestCodes().size();
        feedKeys({kEnter, kEnter});

        EXPECT_EQ(runScreen(), 0);

        const std::vector<int> codes = requestCodes();
        // The refused request is the last one sent: the opening stops there instead of going on
        // with an incomplete table.
        EXPECT_EQ(codes.back(), refused);
        EXPECT_EQ(codes.size() - before, static_cast<size_t>(refused == 38 ? 1 : refused == 49 ? 2 : 3));
    }
}

TEST_F(StandardForcing, OperandsTypedIntoTheTable) {
    holdInController({});
    // DB 5: a data block row, the cursor goes down to the row inserted
    // behind it; MW 10.00 its area and size byte, the cursor into the
    // decimal column; "." into an empty field is no operand (216) and the
    // field runs again until Esc.
    const Keys keys = typed("DB5") + Keys{kEnter} + typed("MW10.0") + Keys{kEnter, kDown} + typed(".") +
                      Keys{kEsc, kEsc, kYes, kEnter};
    // Cursor and message are recorded together, because a refused operand has to show both its
    // message and the field again in the same place.
    struct Wait {
        int16_t x, y;
        uint16_t message;
    };
    std::vector<Wait> waits;
    feedKeys(keys, [&](int) { waits.push_back({console.cursorX(), console.cursorY(), lastMessageNumber()}); });

    EXPECT_EQ(runScreen(), 1);

    // The address is stored low byte first: 10 x 32 = 320 = 0x0140 becomes 0x40, 0x01 in the next
    // row.
    EXPECT_EQ(row(0), (Entry{0xC0, 0xF0, 5, 0}));
    EXPECT_EQ(row(1), (Entry{0xC0, 0x48, 0x40, 0x01}));  // 10 x 32
    EXPECT_EQ(row(2), Entry{});
    // One wait for each key. The indices below rely on it: "DB5" and Enter are keys 0 to 3, so
    // wait 4 shows their result, and "MW10.0" with its Enter ends at wait 11.
    ASSERT_EQ(waits.size(), keys.size());
    EXPECT_EQ(waits[4].x, 1);    // after DB 5: row 1, operand column
    EXPECT_EQ(waits[4].y, 7);
    EXPECT_EQ(waits[11].x, 65);  // after MW 10.00: its decimal column
    EXPECT_EQ(waits[11].y, 7);
    EXPECT_EQ(waits[13].message, msg::kVarOperandRefused);
    EXPECT_EQ(waits[13].x, 1);   // the field again
    EXPECT_EQ(waits[13].y, 8);
    // The first Esc ends the open field and the second leaves the table. That one asks because the
    // new rows have not been sent.
    EXPECT_EQ(waits[15].message, msg::kVarLeaveUnsent);
    EXPECT_EQ(requestsAfterOpening(), std::vector<int>{});
}

TEST_F(StandardForcing, EnterInsertsAndDelDeletesRowsWithTheirControl) {
    holdInController({kBit, kByte, kWord}, {kByte, kWord}, {0x41, 0x34, 0x12});
    // Row 1: Enter inserts a free row there and Del deletes it again; Del
    // deletes the byte row; then Del in the word row's decimal column
    // clears its value; N to the question stays, then Y leaves.
    const Keys keys = {kDown, kEnter, kDel, kDel, kF5, kDel, kEsc, kNo, kEnter, kEsc, kYes, kEnter};
    // The rows are copied at each wait, since the record goes on changing with the next key.
    std::vector<std::vector<Entry>> tables;
    std::vector<std::vector<uint16_t>> flags;
    feedKeys(keys, [&](int) {
        tables.push_back({row(0), row(1), row(2), row(3)});
        flags.push_back({record.controlFlags[0], record.controlFlags[1], record.controlFlags[2], record.controlFlags[3]});
    });

    EXPECT_EQ(runScreen(), 1);

    ASSERT_EQ(tables.size(), keys.size());
    EXPECT_EQ(tables[2], (std::vector<Entry>{kBit, Entry{}, kByte, kWord}));  // after Enter
    EXPECT_EQ(flags[2], (std::vector<uint16_t>{0, 0, 77, 77}));
    EXPECT_EQ(tables[3], (std::vector<Entry>{kBit, kByte, kWord, Entry{}}));
    EXPECT_EQ(tables[4], (std::vector<Entry>{kBit, kWord, Entry{}, Entry{}}));  // the byte row deleted
    // The word's flag 77 moved up to row 1 with its operand. Had the flags stayed behind, the
    // bytes' control would now apply to the word.
    EXPECT_EQ(flags[4], (std::vector<uint16_t>{0, 77, 0, 0}));
    EXPECT_EQ(flags[6], (std::vector<uint16_t>{0, 0, 0, 0}));  // Del in the value column
    // Clearing the control also clears the value, so no old number comes back if the row is
    // controlled again.
    EXPECT_EQ(nominal(1), 0u);
    EXPECT_TRUE(allKeysTaken());
}

TEST_F(StandardForcing, AFullTableTakesNoFurtherRow) {
    std::vector<Entry> rows;
    // Words are 32 addresses apart, so this gives MW 0.00 to MW 31.00 and fills the table to its
    // last row.
    for (uint16_t i = 0; i < 32; ++i) rows.push_back(variableEntry(0x48, static_cast<uint16_t>(32 * i)));
    holdInController(rows);
    std::vector<uint16_t> messages;
    feedKeys({kEnter, kEsc}, [&](int) { messages.push_back(lastMessageNumber()); });

    EXPECT_EQ(runScreen(), 1);

    EXPECT_EQ(messages.at(1), msg::kVarTableFull);
    // Enter on row 0 would have to push row 31 out. The table stays as it was, so Esc then leaves
    // without a question.
    EXPECT_EQ(row(0), rows[0]);
    EXPECT_EQ(row(31), rows[31]);
}

TEST_F(StandardForcing, ValueFieldsSetKeepAndClearTheNominalValue) {
    holdInController({kByte, kBlock5, kDataWord}, {kByte}, {0x41});
    // Row 0 decimal (" 65"): "9" then Esc keeps 0x41; "1", Backspace and
    // Del twice empty the field: Enter makes the row uncontrolled and goes
    // down, over the data block row.  Row 2 in hex: 12AB.
    const Keys keys = Keys{kF5} + typed("9") + Keys{kEsc} + typed("1") +
                      Keys{key(8, 14), kDel, kDel, kEnter, kTab} + typed("12AB") + Keys{kEnter, kEsc, kYes, kEnter};
    // Flag, value and cursor line are taken at each wait, to tell a field left by Esc from one
    // that was emptied and confirmed.
    std::vector<uint16_t> byteFlags;
    std::vector<uint32_t> byteValues;
    std::vector<int16_t> lines;
    feedKeys(keys, [&](int) {
        byteFlags.push_back(record.controlFlags[0]);
        byteValues.push_back(nominal(0));
        lines.push_back(console.cursorY());
    });

    EXPECT_EQ(runScreen(), 1);

    ASSERT_EQ(byteFlags.size(), keys.size());
    EXPECT_EQ(byteFlags[3], 77);  // after Esc in the field
    EXPECT_EQ(byteValues[3], 0x41u);
    EXPECT_EQ(byteFlags[8], 0);   // after the emptied field
    // The cursor lands on row 2: row 1 is a data block row and has no value field to stop at.
    EXPECT_EQ(lines[8], 2 + 4 + 2);
    // A typed value sets the flag to 1. The 77 appears when the row's control came from the
    // controller or was sent to it.
    EXPECT_EQ(record.controlFlags[2], 1);
    EXPECT_EQ(nominal(2), 0x12ABu);
    EXPECT_EQ(row(1), kBlock5);
}

// Tab goes right over the columns of a byte row, Shift+Tab, as the
// terminal sends it, back: operand 1, binary 47, decimal 65.
TEST_F(StandardForcing, ShiftTabGoesBackOverTheColumnsTabWentThrough) {
    holdInController({kByte});
    std::vector<int16_t> columns;
    feedKeys({kTab, kTab, kShiftTab, kShiftTab, kEsc}, [&](int) { columns.push_back(console.cursorX()); });

    EXPECT_EQ(runScreen(), 1);

    // Operand, binary, decimal (the cursor inside its field), and back.
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0], 1);
    EXPECT_EQ(columns[1], 47);
    // A byte's decimal field is right-aligned in its column, so the cursor stands to the right of
    // column 65. The check leaves the exact place open.
    EXPECT_GE(columns[2], 65);
    EXPECT_EQ(columns[3], 47);
    EXPECT_EQ(columns[4], 1);
}

TEST_F(StandardForcing, NoValueFieldOnADataBlockRow) {
    holdInController({kBlock5, kDataWord});
    std::vector<uint16_t> messages;
    // Tab does reach the binary column of a block row. It is the digit, which would open a field,
    // that is refused.
    feedKeys(Keys{kTab} + typed("1") + Keys{kEsc}, [&](int) { messages.push_back(lastMessageNumber()); });

    EXPECT_EQ(runScreen(), 1);

    EXPECT_EQ(messages.at(2), msg::kVarNoField);
    EXPECT_EQ(record.controlFlags[0], 0);
}

TEST_F(StandardForcing, ControlSendsListAndValuesAndTheStatusShowsThem) {
    holdInController({kByte, kWord});
    // Byte 200 and word -2 typed into emptied decimal fields, then F6; the
    // status runs one poll and a key ends it; Esc leaves without asking.
    // A field starts with zeros: the first key opens it, Del takes the
    // zeros behind the caret away.
    const Keys keys = Keys{kF5} + typed("2") + Keys{kDel, kDel} + typed("00") + Keys{kEnter} + typed("-") +
                      Keys{kDel, kDel, kDel, kDel, kDel} + typed("2") + Keys{kEnter, kF6, kTimeOut, key('x'), kEsc};
    feedKeys(keys);

    EXPECT_EQ(runScreen(), 1);

    // 48 carries the list, 50 the values, and 52 activates them. The status follows at once: 37
    // and 39 start it, the single 42 is its poll, and 40 ends it.
    EXPECT_EQ(requestsAfterOpening(), (std::vector<int>{48, 50, 52, 37, 39, 42, 40}));
    EXPECT_EQ(lastData(48), lineList({kByte, kWord}, false));
    // The byte 200 comes first, then -2 as the word 0xFFFE with its low byte in front.
    EXPECT_EQ(lastData(50), (std::vector<uint8_t>{200, 0xFE, 0xFF}));
    EXPECT_TRUE(line.sim.controlActive());
    // The poll after the control shows the forced values.
    const std::string byteRow = shownLine(waitScreens.size() - 2, 4);
    // The last recorded screen was taken before Esc, when the status was already over. The one
    // before it still shows the values of the poll.
    const std::string wordRow = shownLine(waitScreens.size() - 2, 5);
    EXPECT_EQ(byteRow.substr(13, 8), "11001000");
    EXPECT_EQ(byteRow.substr(31, 6), "   200");
    EXPECT_EQ(wordRow.substr(31, 6), "    -2");
    // A successful control turns the flags of the typed values from 1 into 77.
    EXPECT_EQ(record.controlFlags[0], 77);
    EXPECT_EQ(record.controlFlags[1], 77);
}

TEST_F(StandardForcing, ARefusedControlRequestSendsNoActivationAndAsksToLeave) {
    holdInController({kByte}, {kByte}, {0x41});
    sim::Fault refusal = fault(sim::Fault::Type::Refuse, 1, 50);
    refusal.errorClass = 1;
    refusal.detail = 1;
    line.sim.inject(refusal);
    // The row's value is changed, F6 fails at 50: the Esc pushed back asks
    // question 139, Y leaves.
    std::vector<uint16_t> messages;
    const Keys keys = Keys{kF5} + typed("7") + Keys{kDel, kDel, kEnter, kF6, kEnter, kYes, kEnter};
    feedKeys(keys, [&](int) { messages.push_back(lastMessageNumber()); });

    EXPECT_EQ(runScreen(), 1);

    // The list was accepted and the values were refused. Without 52 the controller must not force
    // anything with a list whose values never came.
    EXPECT_EQ(requestsAfterOpening(), (std::vector<int>{48, 50}));
    EXPECT_FALSE(line.sim.controlActive());
    EXPECT_NE(std::find(messages.begin(), messages.end(), msg::kVarLeaveUnsent), messages.end());
}

TEST_F(StandardForcing, ADataWordWithoutItsBlockRowIsRefusedBeforeAnythingIsSent) {
    struct Case {
        int dataWordRow;
        plat::InputEvent key;
    };
    // F4 and F6 are both tried because the status needs the block as much as the control does. Row
    // 31 makes sure that the check reaches the end of the table and that the screen scrolls to the
    // row it reports.
    for (const Case& c : {Case{5, kF4}, Case{5, kF6}, Case{31, kF4}, Case{31, kF6}}) {
        SCOPED_TRACE(testing::Message() << c.dataWordRow << " " << c.key.key.scanCode);
        std::vector<Entry> rows;
        // The rows before the data word are flag words, which need no block, so the data word is
        // the first entry that can be refused.
        for (uint16_t i = 0; i < c.dataWordRow; ++i) rows.push_back(variableEntry(0x48, static_cast<uint16_t>(32 * i)));
        rows.push_back(kDataWord);
        holdInController(rows);
        // The request log goes on growing over the passes, so each pass counts from here.
        const size_t before = requestCodes().size();
        struct Wait {
            uint16_t message;
            int16_t y;
        };
        std::vector<Wait> waits;
        feedKeys({c.key, kEsc}, [&](int) { waits.push_back({lastMessageNumber(), console.cursorY()}); });

        EXPECT_EQ(runScreen(), 1);

        ASSERT_EQ(waits.size(), 2u);
        EXPECT_EQ(waits[1].message, msg::kVarDataWordNeedsBlock);
        // The cursor on the row: row 5 on line 9, row 31 on the last line.
        EXPECT_EQ(waits[1].y, c.dataWordRow == 5 ? 2 + 4 + 5 : 2 + 21);
        EXPECT_EQ(requestCodes().size() - before, 3u);  // the opening only
    }
}

TEST_F(StandardForcing, ASizeWithoutValueIsAnInternalError) {
    const Entry odd = variableEntry(0x4C, 2);
    // The odd row has to be in the control list too: building the list looks at controlled rows,
    // and an uncontrolled one would pass unnoticed.
    holdInController({kByte, odd}, {odd}, {});
    std::vector<uint16_t> messages;
    std::vector<int16_t> rows;
    feedKeys({kF6, kEsc}, [&](int) {
        messages.push_back(lastMessageNumber());
        rows.push_back(console.cursorY());
    });

    EXPECT_EQ(runScreen(), 1);

    EXPECT_EQ(messages.at(1), 901);
    EXPECT_NE(waitScreens.at(1).find("Internal error at SE"), std::string::npos);
    // The cursor goes to the row that could not be packed, row 1.
    EXPECT_EQ(rows.at(1), 2 + 4 + 1);
    EXPECT_EQ(requestsAfterOpening(), std::vector<int>{});
}

// The chooser that sets no trigger leaves the table unchanged: Esc leaves
// without question 139.
TEST_F(StandardForcing, TriggerChooserAndStatusInformation) {
    holdInController({kByte});
    std::vector<uint16_t> messages;
    // F2 opens the chooser's "Trigger point" menu; Esc there chooses
    // nothing, which leaves nothing to send.
    feedKeys({kF2, kEscKey, kF8, kEsc}, [&](int) { messages.push_back(lastMessageNumber()); });

    EXPECT_EQ(runScreen(), 1);

    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(std::find(messages.begin(), messages.end(), msg::kVarLeaveUnsent), messages.end());
    // The one request comes from F8. Opening and closing the chooser sends nothing.
    EXPECT_EQ(requestsAfterOpening(), std::vector<int>{53});
    ASSERT_GE(waitScreens.size(), 2u);
    EXPECT_NE(waitScreens[1].find("Trigger point"), std::string::npos) << waitScreens[1];
}

TEST_F(StandardForcing, AnAltHotkeyEndsTheStatusAndTheScreen) {
    holdInController({kByte});
    feedKeys({kF4, kTimeOut, kAltP});

    // The result is the menu's code for the hotkey instead of the 1 for a normal end, so the
    // caller can go straight to that menu. The status is still ended properly first, as the
    // closing 40 shows.
    EXPECT_EQ(runScreen(), mainMenuHotkey(kKeyAltP));

    EXPECT_EQ(requestsAfterOpening(), (std::vector<int>{37, 39, 42, 40}));
}

// Ctrl+C while the status runs aborts the one poll it meets; the status
// ends with its end request, and the next F4 runs again.
TEST_F(StandardForcing, ACtrlCDuringTheStatusAbortsOnePollOnly) {
    holdInController({kByte});
    int waits = 0;
    feedKeys({kF4, kTimeOut, kTimeOut, kF4, kTimeOut, key('x'), kEscKey}, [&](int) {
        // The third wait lies inside the first status, after its first poll, so the break meets
        // the poll that would come next.
        if (++waits == 3) g_breakFlag = 1;
    });

    EXPECT_EQ(runScreen(), 1);

    EXPECT_TRUE(allKeysTaken());
    // The first status has the 42 from before the break and its 40. The aborted poll leaves no
    // second 42, and the second status runs its full sequence.
    EXPECT_EQ(requestsAfterOpening(), (std::vector<int>{37, 39, 42, 40, 37, 39, 42, 40}));
    // The aborted poll must use the break up. If the flag stayed at 1, the next status would be
    // stopped as well.
    EXPECT_EQ(g_breakFlag, 0);
    // The flag is global and outlives this test, so it is not left at 0 for the tests that follow.
    g_breakFlag = -1;
}

TEST_F(FailSafeForcing, OnlyDisplays) {
    holdInController({kByte, kWord});
    // F5, F6, F8, Tab and Shift-Tab leave the cursor in the operand column
    // and send nothing; F4 shows the status.
    std::vector<int16_t> columns;
    feedKeys({kF5, kF6, kF8, kTab, kShiftTab, kDown, kF4, kTimeOut, key('x'), kEsc},
             [&](int) { columns.push_back(console.cursorX()); });

    EXPECT_EQ(runScreen(), 1);

    // These four belong to F4. F6 must not add 48, 50 or 52, and F8 must not add the 53 it sends
    // in the standard program.
    EXPECT_EQ(requestsAfterOpening(), (std::vector<int>{37, 39, 42, 40}));
    // Waits 1 to 5 show the cursor after F5, F6, F8, Tab and Shift+Tab. The status started later
    // is not part of this check.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(columns.at(i), 1) << i;
    const std::string bar = testing_support::screenRow(waitScreens[0], 24);
    EXPECT_NE(bar.find("Status"), std::string::npos) << bar;
    // The bar must not offer the keys that do nothing here, so the three labels for values and
    // control are missing.
    EXPECT_EQ(bar.find("Ednomin"), std::string::npos) << bar;
    EXPECT_EQ(bar.find("Control"), std::string::npos) << bar;
    EXPECT_EQ(bar.find("CtrlOff"), std::string::npos) << bar;
    EXPECT_EQ(shownLine(0, 0).find("Control"), std::string::npos);
}

// The work window still holds what a screen before left there (the program
// structure's heading, its rule and its roots): the table's heads and lines
// are drawn on a clean window, with nothing of it left between or beside
// them.
TEST_F(FailSafeForcing, TheTableIsDrawnOnACleanWindow) {
    holdInController({kByte});
    const std::string rule = std::string(7, '\xC4') + "\xC5";
    const std::string remains[] = {"E 0     E 1     E 2", rule + rule + rule, "OB101", "MB  M    ", "OB101"};
    // The five lines cover the four heading lines and the first table line, where leftovers would
    // show between the new texts.
    for (int16_t line = 0; line < 5; ++line)
        win_writeText(g_onlineWorkWindow, 0, line, kAttrWindow, remains[line].c_str());
    feedKeys({kEsc});

    EXPECT_EQ(runScreen(), 1);

    // Whole rows of 80 columns are compared, so that a leftover character beside the heading fails
    // too. The text must not be longer than 80, since the difference is unsigned.
    const auto padded = [](const std::string& text) { return text + std::string(80 - text.size(), ' '); };
    EXPECT_EQ(shownLine(0, 0), padded(std::string(11, ' ') + " Status displ. OFF"));
    EXPECT_EQ(shownLine(0, 1), padded(""));
    EXPECT_EQ(shownLine(0, 2), padded(" Contact   \xB3 High          Low\xB3" "Dec.  \xB3Hex \xB3" "AS\xBA"));
    // The crossings lie at columns 11, 30, 37 and 42 and the double line at 45. The rest of the
    // row stays blank, because the value columns from 47 on are missing here.
    EXPECT_EQ(shownLine(0, 3), padded(" " + std::string(10, '\xC4') + "\xC5" + std::string(18, '\xC4') + "\xC5" +
                                      std::string(6, '\xC4') + "\xC5" + std::string(4, '\xC4') + "\xC5" +
                                      std::string(2, '\xC4') + "\xBA"));
    // The table lines from line 4: the byte's row, then free rows.
    EXPECT_EQ(shownLine(0, 4).find("OB101"), std::string::npos) << shownLine(0, 4);
    EXPECT_EQ(shownLine(0, 4)[0], ' ');
    EXPECT_EQ(shownLine(0, 5).substr(0, 11), std::string(11, ' '));
}

// An operand typed into a fail-safe table leaves the cursor in the operand
// column, on the next row: a digit typed then opens the operand field, no
// value field, and no key of the value columns moves the cursor there.
TEST_F(FailSafeForcing, NoKeyReachesAValueColumn) {
    holdInController({});
    std::vector<int16_t> columns;
    std::vector<int16_t> rows;
    const Keys keys = typed("EW 2.0") + Keys{kEnter, kUp, kF5, kTab, kShiftTab} + typed("5") +
                      Keys{kEscKey, kEscKey, kYes, kEnter};
    feedKeys(keys, [&](int) {
        columns.push_back(console.cursorX());
        rows.push_back(console.cursorY());
    });

    EXPECT_EQ(runScreen(), 1);

    // The waits before Up, F5, Tab, Shift-Tab and "5": after Enter on
    // row 1, then on row 0, always in the operand column.
    ASSERT_GE(columns.size(), 12u);
    // In the standard program Enter on a word operand leads into its decimal column. Here the
    // cursor goes down to the next row instead.
    EXPECT_EQ(rows.at(7), 2 + 4 + 1);
    for (size_t i = 7; i < 12; ++i) EXPECT_EQ(columns.at(i), 1) << "wait " << i;
    EXPECT_EQ(row(0)[0], 0xC0) << "EW 2.0 in row 0";
    // The digit must not have left a flag or a value in some row without being visible.
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(record.controlFlags[i], 0) << i;
        EXPECT_EQ(nominal(i), 0u) << i;
    }
    // A word's decimal field starts with six zeros and the first key replaces the leading one.
    // "500000" on a screen would mean that the 5 had opened a value field.
    for (const std::string& screen : waitScreens)
        EXPECT_EQ(screen.find("500000"), std::string::npos) << screen;
    // The typed operand changed the table, but without F4 nothing goes to the controller.
    EXPECT_EQ(requestsAfterOpening(), std::vector<int>{});
}

}  // namespace
