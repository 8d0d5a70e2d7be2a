// Table views: the column layouts of the table kinds and the short
// headings, checked against texts written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "buscfg/descriptions.h"
#include "buscfg/views.h"
#include "tableview.h"

namespace {

struct ExpectedColumn {
    int minimum;
    std::string heading;
    int field;
    bool editable;
};

struct ExpectedLayout {
    uint16_t kind;
    std::string title;
    int keyField;
    uint16_t flags;
    std::vector<ExpectedColumn> columns;
};

TEST(TableLayouts, EveryKindHasItsTitleHeadingsAndFields) {
    const std::vector<ExpectedLayout> layouts = {
        {0x2000, "I/O Device", 42, 0,
         {{8, "Device address", 4, false}, {8, "Manufacturer", 15, false}, {8, "Bus participant", 10, false},
          {8, "Version", 16, false}, {8, "Group", 2, false}, {9, "Inputs", 14, false},
          {9, "Test pulses", 12, false}, {9, "Outputs", 13, false}, {9, "2-pole outputs", 11, false},
          {9, "Untested outputs", 7, true}}},
        {0x3000, "LD access rights", 41, 0,
         {{8, "LD address", 115, false}, {8, "Master", 116, false}, {8, "Slave", 117, false}}},
        {0x4000, "Group access", 40, 0,
         {{8, "Group", 3, false}, {8, "Master", 5, false}, {8, "Slave", 6, false}, {15, "I/O Device", 43, false}}},
        {0x5000, "Management device and bus load analysis (theor.)", 49, 0,
         {{8, "Calculation basics", 120, true}, {8, "Transm. rate in kBit/s", 123, true},
          {8, "Router corr. time in ms", 19, true}, {8, "1 Entered     theor. calculated", 9, false},
          {8, "No. of events", 121, true}, {8, "Event timeout in ms", 118, true},
          {8, "Cycle timeout in ms", 119, true}, {8, "0", 9, false},
          {8, "2For a low event number the theor. calculated values can deviate.", 9, false}}},
        {0x6100, "Edit telegram", 47, 0,
         {{8, "Request ( HEX )", 54, true}, {8, "Data length", 56, true}, {8, "Reply length (max)", 57, true},
          {8, "Data :", 51, true}}},
        {0x6110, "Device error", 60, 0, {}},
        {0x6120, "Alarm configuration", 36, 0, {}},
        {0x6130, "Remedy", 39, 0, {}},
        {0x6140, "Reminder", 50, 0, {}},
        {0x6200, "Reply telegram", 48, 0,
         {{8, "Request ( HEX )", 54, false}, {8, "data[0]", 52, false}, {8, "Reply ID ( HEX )", 55, false},
          {8, "Reply data length", 58, false}, {8, "Data :", 53, false}}},
        {0x6000 | 207, "Device ID", 102, kLayoutNumberedTitle,
         {{8, "Manufacturer", 103, false}, {8, "Device type", 104, false}, {8, "Version number", 107, false},
          {8, "Release number", 106, false}, {8, "Serial number high", 105, false},
          {8, "Serial number low", 132, false}, {8, "Additional word 1", 134, false},
          {8, "Additional word 2", 135, false}, {8, "Additional word 3", 136, false},
          {8, "Additional word 4", 137, false}, {8, "Additional word 5", 138, false},
          {8, "Additional word 6", 139, false}}},
        {0x6000 | 208, "Keyralink error stack", 108, kLayoutNumberedTitle | kLayoutErrorPrefix, {}},
        {0x6000 | 209, "CAN diagnostic data", 101, 0,
         {{8, "Actual bus load in percent", 97, false}, {8, "Maximum bus load in percent", 98, false},
          {8, "Average bus load (10 Cycles)", 99, false}, {8, "Max. avg. bus load (10 Cycles)", 100, false},
          {8, "   CAN error :", 0, false}, {8, "Warning limit counter", 91, false},
          {8, "Data overrun counter", 92, false}, {8, "Passive error counter", 93, false},
          {8, "Warning limit counter (10 Cycles)", 94, false}, {8, "Data overrun counter (10 Cycles)", 95, false},
          {8, "Passive error counter (10 Cycles)", 96, false}}},
        {0x8000, "IOD", 46, 0,
         {{8, "Device address", 4, false}, {8, "Manufacturer", 15, false}, {8, "Bus participant", 10, false},
          {8, "Version", 16, false}, {8, "Group", 33, true}, {9, "Outputs", 13, false}, {9, "Inputs", 14, false},
          {8, "User-text 1", 128, true}, {8, "User-text 2", 129, true}, {8, "User-text 3", 130, true}}},
        {0xA000, "Logic Device", 45, 0,
         {{8, "Device address", 4, false}, {8, "Manufacturer", 15, false}, {8, "Bus participant", 10, false},
          {8, "Version", 16, false}, {8, "List of groups", 29, false}, {8, "User-text 1", 128, true},
          {8, "User-text 2", 129, true}, {8, "User-text 3", 130, true}}},
        {0xB000, "Management Device", 44, 0,
         {{8, "Device address", 4, false}, {8, "Manufacturer", 15, false}, {8, "Bus participant", 10, false},
          {8, "Version", 16, false}, {8, "Transm. rate in kBit/s", 24, true},
          {8, "Event Timeout in ms", 20, true}, {8, "Cycle Timeout in ms", 23, true},
          {8, "Router corr. time in ms", 19, true}, {8, "Byte Timeout in ms", 21, true},
          {8, "Domain Timeout in ms", 22, true}, {8, "List of Logic Devices", 28, false},
          {8, "List of groups", 27, false}, {8, "User-text 1", 128, true}, {8, "User-text 2", 129, true},
          {8, "User-text 3", 130, true}}},
    };
    for (const ExpectedLayout& want : layouts) {
        SCOPED_TRACE(testing::Message() << std::hex << "kind " << want.kind);
        const std::span<const uint16_t> layout = columnLayout(want.kind);
        ASSERT_EQ(layout.size(), kLayoutHeadWords + 3 * want.columns.size());
        EXPECT_EQ(layout[0] & 0xFF, want.columns.size());
        EXPECT_EQ(layout[0] & 0xFF00, want.flags);
        EXPECT_EQ(tabtxt(layout[1]), want.title);
        EXPECT_EQ(layout[2], want.keyField);
        for (size_t c = 0; c < want.columns.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "column " << c + 1);
            const ExpectedColumn& column = want.columns[c];
            const uint16_t* triple = &layout[kLayoutHeadWords + 3 * c];
            EXPECT_EQ(triple[0], column.minimum);
            EXPECT_EQ(tabtxt(triple[1] & 0xFF), column.heading);
            EXPECT_EQ(triple[2] & 0xFF, column.field);
            EXPECT_EQ((triple[2] & kColumnEditable) != 0, column.editable);
        }
    }
    EXPECT_EQ(columnLayout(0x9000).data(), columnLayout(0x8000).data());
    for (uint16_t kind : {0x0000, 0x1000, 0x6000, 0x6300, 0x7000, 0xC000}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(columnLayout(kind).empty());
    }
}

TEST(TableLayouts, OnlyTableColumnsMayCollapseAndNeverTheFirst) {
    for (uint16_t kind = 0x1000; kind != 0; kind = static_cast<uint16_t>(kind + 0x1000)) {
        const std::span<const uint16_t> layout = columnLayout(kind);
        if (layout.empty()) continue;
        SCOPED_TRACE(kind);
        const bool table = kind == 0x2000 || kind == 0x3000 || kind == 0x4000;
        bool any = false;
        for (size_t c = 0; c < (layout[0] & 0xFFu); ++c) {
            const bool collapsible = (layout[kLayoutHeadWords + 3 * c + 1] & kColumnCollapsible) != 0;
            if (c == 0 || !table) {
                EXPECT_FALSE(collapsible);
            }
            if (collapsible) {
                EXPECT_FALSE(layout[kLayoutHeadWords + 3 * c + 2] & kColumnEditable);
            }
            any |= collapsible;
        }
        EXPECT_EQ(any, table);
    }
}

TEST(TableLayouts, ShortHeadings) {
    const std::pair<uint16_t, const char*> cases[] = {
        {9, "pulses"}, {11, "2-pole out."}, {16, "no test"}, {25, "adr."}, {8, "Inputs"}, {128, "adr."}};
    for (const auto& [index, want] : cases) {
        SCOPED_TRACE(index);
        EXPECT_STREQ(tabtxt(shortHeading(index)), want);
    }
}

}  // namespace

namespace {

TEST(HexDumpLines, HeadingRuleAndRowsOfAFortyByteReply) {
    std::vector<uint8_t> reply(40);
    for (size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<uint8_t>(0xA0 + i);
    EXPECT_EQ(hexDumpHeading(16), "Adr \xB3 0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f  ");
    EXPECT_EQ(hexDumpHeading(3), "Adr \xB3 0  1  2  ");
    EXPECT_EQ(hexDumpRule(2), "\xC4\xC4\xC4\xC4\xB3\xC4\xC4\xC4\xC4\xC4\xC4");
    EXPECT_EQ(hexDumpRule(16).size(), 53u);
    const std::span<const uint8_t> bytes(reply);
    EXPECT_EQ(hexDumpRow(0, bytes.subspan(0, 16)),
              "00 \xB3" "a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 aa ab ac ad ae af ");
    EXPECT_EQ(hexDumpRow(1, bytes.subspan(16, 16)).size(), 4u + 16 * 3);
    EXPECT_EQ(hexDumpRow(2, bytes.subspan(32)), "02 \xB3" "c0 c1 c2 c3 c4 c5 c6 c7 ");
}

}  // namespace

namespace {

TEST(TableTitles, PrefixAndDeviceNumberWhereTheLayoutAsks) {
    const std::tuple<uint16_t, uint16_t, std::string> cases[] = {
        {0x6000 | 208, 45, "Class\xCD\xCD\xCDNo.\xCD\xCDP\xCD\xCDKeyralink error stack ( Device : 45 )"},
        {0x6000 | 207, 7, "Device ID ( Device : 07 )"},
        {0x2000, 45, "I/O Device"},
    };
    for (const auto& [kind, number, want] : cases) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(tableTitle(columnLayout(kind), number), want);
    }
}

}  // namespace

namespace {

// Ten columns ten wide: the first stays, 2-9 may collapse, 10 is edited.
class ColumnFitting : public testing::Test {
protected:
    void SetUp() override {
        layout = {10, 4, 42};
        for (int c = 1; c <= 10; ++c) {
            layout.push_back(8);
            layout.push_back(static_cast<uint16_t>(c >= 2 && c <= 9 ? 7 | kColumnCollapsible : 7));
            layout.push_back(static_cast<uint16_t>(c == 10 ? 7 | kColumnEditable : 7));
        }
        table.layout = layout;
        table.columnWidth.fill(10);
        table.editableColumns = 1u << 9;
        view.fitWidth = 79;
        view.contentWidth = 101;
        view.width = 79;
        view.sizeLimit = (23 << 8) | 79;
        view.firstLine = 0;
        view.endLine = 40;
        view.style = kViewShown;
    }
    std::string collapsed() const {
        std::string text;
        for (int c = 1; c <= 10; ++c) text += (table.collapsedColumns & (1u << (c - 1))) ? 'c' : '-';
        return text;
    }
    std::vector<uint16_t> layout;
    TableContext table;
    BusView view;
};

TEST_F(ColumnFitting, CollapsesLeftOfTheCursorAndExpandsAsItGoesLeft) {
    struct Step {
        int column;
        const char* want;
        bool changed;
    } steps[] = {
        {10, "-cc-------", true},   // left of 10 below 79 after two collapse
        {10, "-cc-------", false},
        {3, "-c--------", true},    // the cursor's column opens
        {2, "----------", true},
        {10, "-cc-------", true},
        {1, "-cc-------", false},   // nothing left of it to collapse, nothing changes
        {0, "-cc-------", false},   // the key column: nothing happens
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.column);
        view.style = kViewShown;
        EXPECT_EQ(fitColumnsToCursor(table, view, s.column), s.changed);
        EXPECT_EQ(collapsed(), s.want);
        EXPECT_EQ(!(view.style & kViewShown), s.changed);
    }
    EXPECT_EQ(view.rows, 21);
}

TEST_F(ColumnFitting, ATableThatFitsKeepsItsWidth) {
    view.contentWidth = 79;
    view.width = 40;
    EXPECT_FALSE(fitColumnsToCursor(table, view, 10));
    EXPECT_EQ(view.width, 79);
    EXPECT_EQ(table.collapsedColumns, 0);
}

TEST_F(ColumnFitting, AColumnThatMayNotCollapseStays) {
    table.columnWidth.fill(30);
    EXPECT_TRUE(fitColumnsToCursor(table, view, 10));
    EXPECT_FALSE(table.collapsedColumns & 1u);
    EXPECT_EQ(collapsed(), "-ccccccc--");  // 30 + 7 + 30 left of the cursor fit
}

}  // namespace

// ---------------------------------------------------------------------------
// The renderer and the handler on a fixture model
// ---------------------------------------------------------------------------

namespace {

using testing_support::TableViewFixture;
namespace buskind = testing_support::buskind;

class TableViews : public TableViewFixture {
protected:
    // A device type without device-specific checks.
    static constexpr uint16_t kPlainType = 0x0999;
    // Three I/O devices, the cursor's one at 41.
    void threeIoDevices() {
        bus.typedDevice(40, buskind::kIo, kPlainType, 1, 0x0123)
            .typedDevice(41, buskind::kIo, kPlainType, 2, 0x0201)
            .typedDevice(42, buskind::kIo, kPlainType, 3, 0x0110);
    }
};

TEST_F(TableViews, Explore) {
    threeIoDevices();
    setUpTable(0x2000 | 0x100 | 41);
    feedKeys(std::vector<plat::InputEvent>(40, testing_support::keys::kEnter));
    EXPECT_EQ(prepare(), 0);
    for (auto& s : waitScreens) printf("%s\n", s.c_str());
    show();
    printf("first %d end %d top %d bottom %d rows %d width %d cr %d\n", view->firstLine, view->endLine, view->topLine, view->bottomLine, view->rows, view->width, view->contentRow);
    view->drawFrom = 4; view->drawTo = 7; tableViewHandler(*view, kViewDrawLines);
    for (auto [d, v] : lineTable()) printf("%04x %04x\n", d, v);
    for (auto [d, v] : keyPairs()) printf("key %04x %04x\n", d, v);
    printf("%s\n", screen().c_str());
}

}  // namespace
