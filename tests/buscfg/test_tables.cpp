// Table views: the column layouts of the table kinds and the short
// headings, checked against texts written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "buscfg/descriptions.h"
#include "buscfg/views.h"
#include "goldenscreen.h"
#include "tableview.h"
#include "ui/ui.h"

namespace {

// One column as it should decode from its three layout words: the minimum width, the text index of
// the heading, and the field code with the editable flag.
struct ExpectedColumn {
    int minimum;
    std::string heading;
    int field;
    bool editable;
};

// The expected layout of one kind. The head words hold the column count with the flags in the high
// byte, the text index of the title and the key field; a list without columns stands for a layout
// that is a head alone.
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
    // Texts are compared through tabtxt instead of by index, so a layout that points to the wrong
    // text fails even if the index looks plausible.
    for (const ExpectedLayout& want : layouts) {
        SCOPED_TRACE(testing::Message() << std::hex << "kind " << want.kind);
        const std::span<const uint16_t> layout = columnLayout(want.kind);
        // Has to stop the test on a mismatch, as the column loop indexes by the expected count.
        // The LD access rights need 3 head words and 3 * 3 column words, 12 in all.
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
            // The heading's index is the low byte; bits above it, such as kColumnCollapsible, are
            // no part of the text number and are masked off. The field code in the third word is
            // treated alike.
            EXPECT_EQ(tabtxt(triple[1] & 0xFF), column.heading);
            EXPECT_EQ(triple[2] & 0xFF, column.field);
            EXPECT_EQ((triple[2] & kColumnEditable) != 0, column.editable);
        }
    }
    // Comparing the data pointers shows that 0x9000 uses the very layout of 0x8000, not a copy
    // with equal contents.
    EXPECT_EQ(columnLayout(0x9000).data(), columnLayout(0x8000).data());
    // Kinds without a layout give an empty span, which preparation turns into its result 1.
    for (uint16_t kind : {0x0000, 0x1000, 0x6000, 0x6300, 0x7000, 0xC000}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(columnLayout(kind).empty());
    }
}

TEST(TableLayouts, OnlyTableColumnsMayCollapseAndNeverTheFirst) {
    // Steps through the top four bits. 0xF000 + 0x1000 wraps to 0 in 16 bits, which ends the loop;
    // without the cast to 16 bits being the loop's type, 0 would not be reached.
    for (uint16_t kind = 0x1000; kind != 0; kind = static_cast<uint16_t>(kind + 0x1000)) {
        const std::span<const uint16_t> layout = columnLayout(kind);
        if (layout.empty()) continue;
        SCOPED_TRACE(kind);
        const bool table = kind == 0x2000 || kind == 0x3000 || kind == 0x4000;
        bool any = false;
        for (size_t c = 0; c < (layout[0] & 0xFFu); ++c) {
            const bool collapsible = (layout[kLayoutHeadWords + 3 * c + 1] & kColumnCollapsible) != 0;
            // The first column identifies the row, and forms have one line per column, so neither
            // may lose width.
            if (c == 0 || !table) {
                EXPECT_FALSE(collapsible);
            }
            // The cursor works in editable columns, so one of these must not be marked as
            // collapsible.
            if (collapsible) {
                EXPECT_FALSE(layout[kLayoutHeadWords + 3 * c + 2] & kColumnEditable);
            }
            any |= collapsible;
        }
        // Each of the three tables must have at least one collapsible column, or fitting would
        // have nothing to shrink.
        EXPECT_EQ(any, table);
    }
}

TEST(TableLayouts, ShortHeadings) {
    const std::pair<uint16_t, const char*> cases[] = {
        {9, "pulses"}, {11, "2-pole out."}, {16, "no test"}, {25, "adr."}, {8, "Inputs"}, {128, "adr."}};
    // shortHeading maps a text index to another text index, so its result still goes through
    // tabtxt. Different full headings may share a short one, as 25 and 128 do.
    for (const auto& [index, want] : cases) {
        SCOPED_TRACE(index);
        EXPECT_STREQ(tabtxt(shortHeading(index)), want);
    }
}

}  // namespace

namespace {

TEST(HexDumpLines, HeadingRuleAndRowsOfAFortyByteReply) {
    std::vector<uint8_t> reply(40);
    // The values run from A0 to C7, so a byte shown in the wrong row or place is visible in the
    // text.
    for (size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<uint8_t>(0xA0 + i);
    EXPECT_EQ(hexDumpHeading(16), "Adr \xB3 0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f  ");
    EXPECT_EQ(hexDumpHeading(3), "Adr \xB3 0  1  2  ");
    EXPECT_EQ(hexDumpRule(2), "\xC4\xC4\xC4\xC4\xB3\xC4\xC4\xC4\xC4\xC4\xC4");
    // Four characters for the row number, the bar, and three per byte: 4 + 1 + 16 * 3 = 53. For
    // two bytes the same sum gives the 11 characters above.
    EXPECT_EQ(hexDumpRule(16).size(), 53u);
    const std::span<const uint8_t> bytes(reply);
    // The literal is split after \xB3 because a hex escape takes in as many hex digits as follow,
    // and "a0" would become part of it.
    EXPECT_EQ(hexDumpRow(0, bytes.subspan(0, 16)),
              "00 \xB3" "a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 aa ab ac ad ae af ");
    EXPECT_EQ(hexDumpRow(1, bytes.subspan(16, 16)).size(), 4u + 16 * 3);
    // The number in front counts rows, not bytes, and a short last row ends after its 8 bytes
    // without padding.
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
    // The layout's flags decide what is added: 208 asks for the prefix and the number, 207 for the
    // number alone, which gets two digits, and 0x2000 ignores the 45 it is given.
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
        // The head words: ten columns, title text 4, key field 42.
        layout = {10, 4, 42};
        for (int c = 1; c <= 10; ++c) {
            layout.push_back(8);
            // Text 7 is a heading for all ten columns; what differs between them is the flags,
            // which is what the fitting looks at.
            layout.push_back(static_cast<uint16_t>(c >= 2 && c <= 9 ? 7 | kColumnCollapsible : 7));
            layout.push_back(static_cast<uint16_t>(c == 10 ? 7 | kColumnEditable : 7));
        }
        table.layout = layout;
        table.columnWidth.fill(10);
        // Column masks count from bit 0 for column 1, so bit 9 is column 10.
        table.editableColumns = 1u << 9;
        view.fitWidth = 79;
        view.contentWidth = 101;
        view.width = 79;
        // The height limit is in the high byte and the width limit in the low one. The 40 lines
        // set below exceed 23, so the height limit decides the number of rows.
        view.sizeLimit = (23 << 8) | 79;
        view.firstLine = 0;
        view.endLine = 40;
        view.style = kViewShown;
    }
    // Shows the collapsed mask as one character per column, column 1 first, so a failed comparison
    // can be read directly.
    std::string collapsed() const {
        std::string text;
        for (int c = 1; c <= 10; ++c) text += (table.collapsedColumns & (1u << (c - 1))) ? 'c' : '-';
        return text;
    }
    std::vector<uint16_t> layout;
    TableContext table;
    BusView view;
};

// The steps build on each other, since the table keeps its collapsed columns between calls. Ten
// columns of 10 put 90 to the left of column 10. A collapsed column counts 1, so one collapse
// leaves 81, still too wide for 79, and the second leaves 72.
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
        // A change takes kViewShown away, so the flag is put back before each step; the check
        // below then tells whether this step changed something.
        view.style = kViewShown;
        EXPECT_EQ(fitColumnsToCursor(table, view, s.column), s.changed);
        EXPECT_EQ(collapsed(), s.want);
        EXPECT_EQ(!(view.style & kViewShown), s.changed);
    }
    // The view has 21 rows at a height limit of 23, although it has 40 lines.
    EXPECT_EQ(view.rows, 21);
}

TEST_F(ColumnFitting, ATableThatFitsKeepsItsWidth) {
    // Content exactly as wide as the limit still counts as fitting. The window, set to 40 here, is
    // widened to the content, and the return value stays false because no column changed.
    view.contentWidth = 79;
    view.width = 40;
    EXPECT_FALSE(fitColumnsToCursor(table, view, 10));
    EXPECT_EQ(view.width, 79);
    EXPECT_EQ(table.collapsedColumns, 0);
}

TEST_F(ColumnFitting, AColumnThatMayNotCollapseStays) {
    // At 30 each, six collapsed columns would leave 30 + 6 + 60 = 96 to the left of column 10, so
    // a seventh has to go. Column 1 is passed over although it is the leftmost.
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

// Tests that prepare a view on a small bus model and then look at its key pairs, its line table
// and the window drawn. The order matters: fill the bus, call setUpTable, adjust the table or the
// session if needed, then prepare, and show last.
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

TEST_F(TableViews, IoDeviceTableHasAKeyPairAndALinePerDevice) {
    threeIoDevices();
    // The kind word combines the table kind in the top bits, the side, and the current device's
    // address in the low byte.
    setUpTable(0x2000 | kFirstSide | 41);
    ASSERT_EQ(prepare(), 0);
    using Pairs = std::vector<std::pair<uint16_t, uint16_t>>;
    // The low byte of the second word is the device address: 0x28, 0x29 and 0x2A are 40, 41 and
    // 42.
    EXPECT_EQ(keyPairs(), (Pairs{{0x0520, 0x0128}, {0x0520, 0x0129}, {0x0520, 0x012A}}));
    // Each line names its entry by the content word of the entry's pair.
    EXPECT_EQ(lineTable(), (Pairs{{0x4002, 0}, {0x4004, 0}, {0x4006, 0}}));
    // Line numbers count pairs of words in the content buffer. One pair stands before the three
    // key pairs, so the first line is pair 4 and the end is 4 + 3 = 7.
    EXPECT_EQ(view->firstLine, 4);
    EXPECT_EQ(view->endLine, 7);
    EXPECT_EQ(getViewCursor(nullptr, *view), 5) << "the cursor starts on the current device";
    EXPECT_EQ(view->helpNumber, 7602);
    EXPECT_EQ(view->rows, 3);
    EXPECT_EQ(view->contentRow, 3);

    // -6 reports the line under a packed cursor.
    tableViewHandler(*view, kViewUpdate);
    EXPECT_EQ(static_cast<uint16_t>(view->drawTo), 0x4004);
    EXPECT_EQ(view->drawFrom, 0);

    // A second preparation keeps the cursor where the user put it.
    setViewCursor(6, 0, *view);
    prepare();
    EXPECT_EQ(getViewCursor(nullptr, *view), 6);
}

TEST_F(TableViews, FormHasALinePerColumnWithItsFieldCode) {
    bus.device(50, buskind::kLogic);
    setUpTable(0xA000 | kFirstSide | 50, kViewFormLayout);
    ASSERT_EQ(prepare(), 0);
    using Pairs = std::vector<std::pair<uint16_t, uint16_t>>;
    // In a form the first word counts the columns from 1 and the second is the column's field code
    // from the layout, for example 0x4005 with 29 for the list of groups.
    EXPECT_EQ(lineTable(), (Pairs{{0x4001, 4}, {0x4002, 15}, {0x4003, 10}, {0x4004, 16}, {0x4005, 29},
                                  {0x4006, 128}, {0x4007, 129}, {0x4008, 130}}));
    EXPECT_EQ(view->helpNumber, 7601);
    EXPECT_EQ(view->contentRow, 1);
    // The label width is the widest heading ("Bus participant") + 2; the
    // window stands against the right edge of the screen.
    EXPECT_EQ(view->labelWidth, 17);
    // The low byte of the position is the left column of the window.
    EXPECT_EQ(view->position & 0xFF, 80 - view->width);
    // The frame and a blank take 2 characters and the label with its colon 17, so the colon is
    // character 19. One blank follows, and the value starts at index 20.
    const std::string line = renderFormLine(view->firstLine, table);
    EXPECT_EQ(line.substr(0, 19), "\xB3 Device address  :");
    EXPECT_EQ(line.substr(20), "50") << "full headings as labels, the value behind \": \"";
}

TEST_F(TableViews, AFortyByteReplyIsAHexDumpOfThreeRows) {
    std::vector<uint8_t> reply(64);
    for (size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<uint8_t>(0xA0 + i);
    BusSession& session = bus.session();
    session.replyBuffer = reply.data();
    session.replyCapacity = static_cast<uint16_t>(reply.size());
    // 40 of the 64 bytes are valid. The dump has to follow the reply length, not the capacity.
    session.replyLength = 40;
    setUpTable(0x6200, kViewFormLayout);
    ASSERT_EQ(prepare(), 0);
    const auto lines = lineTable();
    // Four ordinary columns give a line each; the fifth, the data, becomes six: its label, the
    // heading, the rule and three rows. The check must stop the test because the lines are indexed
    // below.
    ASSERT_EQ(lines.size(), 4u + 6u);
    using Pair = std::pair<uint16_t, uint16_t>;
    EXPECT_EQ(lines[4], (Pair{0x5805, 55}));
    EXPECT_EQ(lines[5], (Pair{0x5905, 16}));
    EXPECT_EQ(lines[6], (Pair{0x5A05, 16}));
    // For a data row the high byte is the row number, 0x80 marks the reply as the source, and the
    // low bits count the bytes. 0x0090 is row 0 with 16 bytes, and 0x0288 is row 2 with the
    // remaining 8.
    EXPECT_EQ(lines[7], (Pair{0x5B05, 0x0090}));
    EXPECT_EQ(lines[8], (Pair{0x5B05, 0x0190}));
    EXPECT_EQ(lines[9], (Pair{0x5B05, 0x0288}));
    const int first = view->firstLine;
    EXPECT_EQ(renderFormLine(static_cast<int16_t>(first + 4), table), "\xB3 Data :");
    EXPECT_EQ(renderFormLine(static_cast<int16_t>(first + 5), table), "\xB3 " + hexDumpHeading(16));
    EXPECT_EQ(renderFormLine(static_cast<int16_t>(first + 6), table), "\xB3 " + hexDumpRule(16));
    EXPECT_EQ(renderFormLine(static_cast<int16_t>(first + 8), table),
              "\xB3 " + hexDumpRow(1, std::span<const uint8_t>(reply).subspan(16, 16)));
    EXPECT_EQ(renderFormLine(static_cast<int16_t>(first + 9), table),
              "\xB3 " + hexDumpRow(2, std::span<const uint8_t>(reply).subspan(32, 8)));

    SCOPED_TRACE("no reply, no dump");
    session.replyLength = 0;
    table.tableNumber = 0;
    prepare();
    // With nothing to dump, the data column has no line at all, not even its label.
    EXPECT_EQ(lineTable().size(), 4u);
}

TEST_F(TableViews, AnEditTelegramDumpsItsRequestDataUpToTheSendLength) {
    BusDeviceMasks masks{};
    // 20 bytes are filled but 18 are sent, so a dump that ignores the send length would show two
    // bytes too many.
    for (int i = 0; i < 20; ++i) masks.bytes[i] = static_cast<uint8_t>(i + 1);
    BusSession& session = bus.session();
    session.deviceMasks = &masks;
    session.sendLength = 18;
    setUpTable(0x6100, kViewFormLayout);
    ASSERT_EQ(prepare(), 0);
    const auto lines = lineTable();
    // Three ordinary columns, then label, heading, rule and two rows for 18 bytes.
    ASSERT_EQ(lines.size(), 3u + 5u);
    using Pair = std::pair<uint16_t, uint16_t>;
    EXPECT_EQ(lines[3], (Pair{0x5804, 55}));
    EXPECT_EQ(lines[6], (Pair{0x5B04, 0x0010})) << "request data rows have no reply bit";
    // Row 1 holds the 2 bytes left after the first 16.
    EXPECT_EQ(lines[7], (Pair{0x5B04, 0x0102}));
    EXPECT_EQ(renderFormLine(static_cast<int16_t>(view->firstLine + 7), table),
              "\xB3 " + hexDumpRow(1, std::span<const uint8_t>(masks.bytes).subspan(16, 2)));
}

TEST_F(TableViews, ColumnsCollapseForTheEditableColumnAndShowShortHeadings) {
    threeIoDevices();
    setUpTable(0x2000 | kFirstSide | 41);
    ASSERT_EQ(prepare(), 0);
    show();
    EXPECT_EQ(g_currentHelpNumber, 7602) << "the highlight makes the view's help current";
    EXPECT_GT(view->contentWidth, 79);
    // The content is wider than the window, so the right-hand columns are cut off until others
    // collapse.
    EXPECT_EQ(view->width, 79);
    EXPECT_NE(windowRow(1).find("adr."), std::string::npos);
    EXPECT_EQ(windowRow(1).find("no test"), std::string::npos) << "right of the window";

    struct Case {
        int column;
        uint16_t answer;
    };
    // The key column 0 is accepted as it is. Column 3 exists but cannot be edited, and 11 lies
    // beyond the ten columns; the two answers differ, so the caller can tell going on from
    // stepping back.
    for (const Case& c : {Case{0, 0}, Case{3, kPositionNoColumnField}, Case{11, kPositionBackOneColumn}}) {
        SCOPED_TRACE(c.column);
        setViewCursor(kViewNoKey, static_cast<int16_t>(c.column), *view);
        EXPECT_EQ(tableViewHandler(*view, kViewTestPosition), c.answer);
        EXPECT_EQ(table.collapsedColumns, 0) << "nothing collapses off the editable column";
    }
    setViewCursor(kViewNoKey, 10, *view);
    // Testing a position has a side effect: accepting the editable column 10 also collapses
    // columns to the left to bring it into the window.
    EXPECT_EQ(tableViewHandler(*view, kViewTestPosition), 0);
    EXPECT_NE(table.collapsedColumns, 0);
    EXPECT_EQ(table.collapsedColumns & 1, 0) << "the address column stays";
    EXPECT_FALSE(view->style & kViewShown) << "the window is to be opened again";
    // Collapsing took kViewShown away, so the heading on the screen is out of date until the view
    // is shown again.
    show();
    const std::string heading = windowRow(1);
    for (const char* shortForm : {"adr.", "pulses", "2-pole out.", "no test"}) {
        SCOPED_TRACE(shortForm);
        EXPECT_NE(heading.find(shortForm), std::string::npos) << heading;
    }
    for (const char* fullForm : {"Device address", "Test pulses", "2-pole outputs", "Untested outputs"}) {
        SCOPED_TRACE(fullForm);
        EXPECT_EQ(heading.find(fullForm), std::string::npos) << "short headings in tables";
    }
}

TEST_F(TableViews, TheEngineStepsOverColumnsThatAreNotEditable) {
    threeIoDevices();
    setUpTable(0x2000 | kFirstSide | 41);
    view->style |= kViewPacked8;
    ASSERT_EQ(prepare(), 0);
    show();
    // All three keys are queued in advance, and each runViewStep below handles one of them. The
    // final allKeysTaken would fail if a step left a key behind.
    feedKeys({testing_support::keys::kRight, testing_support::keys::kDown, testing_support::keys::kLeft});
    int16_t column = 0;
    EXPECT_EQ(runViewStep(*view), kViewStepDone);
    EXPECT_EQ(getViewCursor(&column, *view), 5);
    EXPECT_EQ(column, 10) << "Right goes on to the only editable column";
    // The move to column 10 goes through the position test, so the columns collapse here too
    // without a call from the test.
    EXPECT_NE(table.collapsedColumns, 0);
    EXPECT_NE(windowRow(1).find("no test"), std::string::npos);
    EXPECT_EQ(runViewStep(*view), kViewStepDone);
    EXPECT_EQ(getViewCursor(&column, *view), 6);
    // Down moves one line and keeps the column, as column 10 is editable in the next row as well.
    EXPECT_EQ(column, 10);
    EXPECT_EQ(runViewStep(*view), kViewStepDone);
    EXPECT_EQ(getViewCursor(&column, *view), 6);
    EXPECT_EQ(column, 0) << "Left goes back to the key column";
    EXPECT_TRUE(allKeysTaken());
}

TEST_F(TableViews, ErrorStackTitleHasThePrefixAndTheDevice) {
    setUpTable(0x6000 | 208, kViewFormLayout);
    // The device number in the title comes from the table number, so it has to be set before the
    // title is drawn.
    table.tableNumber = 45;
    ASSERT_EQ(prepare(), 0);
    show();
    EXPECT_NE(windowRow(0).find("Class\xCD\xCD\xCDNo.\xCD\xCDP\xCD\xCDKeyralink error stack ( Device : 45 )"),
              std::string::npos)
        << windowRow(0);
}

TEST_F(TableViews, PreparationChoosesLayoutHelpAndKeysByKind) {
    bus.typedDevice(32, buskind::kManagement, 2).device(40, buskind::kLogic).typedDevice(33, buskind::kIo, kPlainType);
    // The header names 32 as the management device; the case for kind 0x2000 | 0x800 gives no
    // address in its kind word.
    bus.model().setHeader(ModelWord::ManagementDevice, 32);
    struct Case {
        const char* name;
        uint16_t kind;
        uint16_t style;
        bool withLists;
        uint16_t result;
        uint16_t title;
        uint16_t help;
    };
    // The order of the cases counts. Groups and LDs added for one case stay in the bus for the
    // later ones, so the case without groups has to come before the first one with lists. A help
    // of 0 means that the help number is not checked.
    const Case cases[] = {
        {"I/O devices", 0x2000 | kFirstSide | 33, 0, false, 0, 4, 7602},
        {"logic devices in the I/O table", 0x2000 | 0x400, 0, false, 0, 24, 7601},
        {"management device in a form", 0x2000 | 0x800, kViewFormLayout, false, 0, 23, 7600},
        {"group access without groups", 0x4000, 0, false, 1, 0, 0},
        {"group access", 0x4000, 0, true, 0, 1, 0},
        {"LD access", 0x3000, 0, true, 0, 2, 0},
        {"bus load", 0x5000, kViewFormLayout, false, 0, 40, 0},
        {"edit telegram", 0x6100, kViewFormLayout, false, 0, 50, 0},
        {"remedy", 0x6130, kViewFormLayout, false, 0, 32, 0},
        {"device ID", 0x6000 | 207, kViewFormLayout, false, 0, 116, 0},
        {"CAN diagnostics", 0x6000 | 209, kViewFormLayout, false, 0, 99, 0},
        {"I/O device form", 0x8000 | kFirstSide | 33, kViewFormLayout, false, 0, 36, 7603},
        {"logic device form", 0xA000 | kFirstSide | 40, kViewFormLayout, false, 0, 24, 7601},
        {"management device form", 0xB000 | kFirstSide | 32, kViewFormLayout, false, 0, 23, 7600},
        {"management device without the form flag", 0xB000 | kFirstSide | 32, 0, false, 0, 24, 7601},
        {"unknown kind 0x1000", 0x1000, 0, false, 1, 0, 0},
        {"unknown kind 0x7000", 0x7000, 0, false, 1, 0, 0},
        {"unknown online display", 0x6000 | 100, kViewFormLayout, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withLists) bus.group(1, {33}).ld(40, {1});
        setUpTable(c.kind, c.style);
        EXPECT_EQ(prepare(), c.result);
        // A result of 1 means there is nothing to show, so title, help and rows are not looked at.
        if (c.result != 0) continue;
        ASSERT_GE(table.layout.size(), 3u);
        EXPECT_EQ(table.layout[1], c.title);
        if (c.help != 0) {
            EXPECT_EQ(view->helpNumber, c.help);
        }
        EXPECT_GE(view->rows, 1);
        // A line takes two words of the line table, so half its words is the highest number of
        // lines.
        EXPECT_LE(view->endLine - view->firstLine, kLineTableMaxWords / 2);
    }
}

TEST_F(TableViews, AWrappedCellGivesAFirstLineAndContinuationLines) {
    // Group 1 of eight devices that are not consecutive: its member list
    // is wider than the 15 columns of its cell.
    for (uint16_t address : {33, 35, 37, 39, 41, 43, 45, 47}) bus.typedDevice(address, buskind::kIo, kPlainType);
    bus.group(1, {33, 35, 37, 39, 41, 43, 45, 47}).group(2, {33});
    bus.device(60, buskind::kLogic).ld(60, {1, 2});
    setUpTable(0x4000);
    ASSERT_EQ(prepare(), 0);
    const auto lines = lineTable();
    ASSERT_GE(lines.size(), 3u);
    // In a wrapped line the high byte of the second word is the number of pieces and the low byte
    // the piece. With three pieces the second words are 0x300, 0x301 and 0x302.
    const uint16_t pieces = lines[0].second >> 8;
    ASSERT_GE(pieces, 2);
    EXPECT_EQ(lines[0].first & 0xF000, kLineFirstPiece);
    for (uint16_t k = 1; k < pieces; ++k) {
        SCOPED_TRACE(k);
        // Continuation lines repeat the low 12 bits of the first line, so they still name the same
        // entry; the top four bits tell the two types apart.
        EXPECT_EQ(lines[k].first, kLineNextPiece | (lines[0].first & 0xFFF));
        EXPECT_EQ(lines[k].second, (pieces << 8) | k);
    }
    EXPECT_EQ(lines[pieces].first & 0xF000, kLineEntry) << "group 2 has one line";
    show();
    std::string members;
    // The list is spread over several screen rows, so the rows are joined before the addresses are
    // looked for.
    for (uint16_t k = 0; k < pieces; ++k) members += windowRow(view->contentRow + k);
    for (const char* address : {"33", "39", "47"}) EXPECT_NE(members.find(address), std::string::npos) << members;
}

TEST_F(TableViews, EmptyListsOfLdsAndGroupsShowNothing) {
    bus.typedDevice(33, buskind::kIo, kPlainType);
    for (uint16_t kind : {0x3000, 0x4000}) {
        SCOPED_TRACE(kind);
        setUpTable(kind);
        // Lines of an earlier preparation are not shown again.
        view->firstLine = 2;
        view->endLine = 5;
        EXPECT_EQ(prepare(), 1);
        EXPECT_TRUE(keyPairs().empty());
        // Equal line numbers mean an empty range. The values 2 and 5 set above would otherwise
        // have left three old lines to draw.
        EXPECT_EQ(view->endLine, view->firstLine);
        // Even an empty view keeps one row.
        EXPECT_EQ(view->rows, 1);
    }
}

// The I/O device table and the bus-load table of the example bus as they
// stand on the screen, on 25 and on 50 rows.
class TableScreens : public TableViewFixture, public testing::WithParamInterface<int16_t> {
protected:
    // GoogleTest runs the constructor before SetUp, so the base fixture sets up with the screen
    // size already chosen.
    TableScreens() { screenSize(GetParam()); }
    // Each screen height has its own golden file, for example iodevice_table_25.txt and
    // iodevice_table_50.txt.
    std::string golden(const char* name) const {
        return std::string(name) + "_" + std::to_string(GetParam()) + ".txt";
    }
};

TEST_P(TableScreens, IoDeviceTable) {
    exampleBus();
    // The height grows with the screen, 20 on 25 rows and 45 on 50, while the width and the
    // position stay the same.
    setUpTable(0x2000 | kFirstSide | 34, kViewPacked8, GetParam() - 5, 79, 2, 0);
    ASSERT_EQ(prepare(), 0);
    show();
    testing_support::expectGoldenScreen(console, "buscfg", golden("iodevice_table"));
}

TEST_P(TableScreens, BusLoadTable) {
    exampleBus();
    setUpTable(0x5000, kViewFormLayout, GetParam() - 5, 79, 2, 0);
    ASSERT_EQ(prepare(), 0);
    show();
    testing_support::expectGoldenScreen(console, "buscfg", golden("busload_table"));
}

INSTANTIATE_TEST_SUITE_P(Rows, TableScreens, testing::Values(int16_t{25}, int16_t{50}),
                         [](const testing::TestParamInfo<int16_t>& info) {
                             // GoogleTest wants unique suffixes of letters, digits or underscores;
                             // these give Rows25 and Rows50.
                             return "Rows" + std::to_string(info.param);
                         });

TEST(CellPieces, PlainAndWrappedCells) {
    // A wrapped cell: three lines "0-2,5,", "7-8,10,", then "  12" with two
    // blanks of indent (start column 6).
    const std::string text = "0-2,5,7-8,10,  12";
    // A plain cell of two characters comes first, so the wrapped cell starts at offset 2 and a
    // result that forgets the cell's offset is noticed.
    std::vector<uint8_t> cells = {'x', 'y'};
    const size_t at = cells.size();
    // A wrapped cell starts with the number of bytes in its piece list, here 6, followed by a
    // length and a start column per piece: 6 at 4, 7 at 4 and 2 at 6. The text of the pieces comes
    // after the list.
    cells.insert(cells.end(), {6, 6, 4, 7, 4, 2, 6});
    cells.insert(cells.end(), text.begin(), text.end());
    cells.push_back(0);
    // The text begins behind the count byte and the 6 list bytes: 2 + 1 + 6 = 9.
    const uint16_t base = static_cast<uint16_t>(at + 1 + 6);
    struct Case {
        const char* name;
        uint16_t offset, type, value;
        uint32_t expected;
    };
    const Case cases[] = {
        {"plain text on its line", 0, kLineEntry, 0, kCellPlain},
        {"plain text on a first line", 0, kLineFirstPiece, 0x300, kCellPlain},
        {"plain text has no continuation", 0, kLineNextPiece, 0x301, 0},
        {"first piece", static_cast<uint16_t>(at), kLineFirstPiece, 0x300, (6u << 16) | base},
        {"second piece", static_cast<uint16_t>(at), kLineNextPiece, 0x301, (7u << 16) | (base + 6)},
        {"indented third piece", static_cast<uint16_t>(at), kLineNextPiece, 0x302, (2u << 16) | (base + 15)},
        {"beyond the last piece", static_cast<uint16_t>(at), kLineNextPiece, 0x303, static_cast<uint32_t>(at)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A piece is returned as its length in the high 16 bits and its offset in the low ones.
        // The second is 7 characters at 9 + 6 = 15. The third skips the two blanks of its indent:
        // 9 + 6 + 7 + 2 = 24. Past the last piece the length is 0 and the cell's own offset
        // remains.
        EXPECT_EQ(cellPiece(c.offset, c.type, c.value, cells.data()), c.expected);
    }
    // Two list bytes per piece, so a list of 6 bytes means three lines; a plain cell has one.
    EXPECT_EQ(cellLines(cells.data() + at, static_cast<uint16_t>(cells.size() - at)), 3);
    EXPECT_EQ(cellLines(cells.data(), 2), 1);
}

TEST_F(TableViews, FullBuffersShowMessage900AndWriteNothingBeyond) {
    threeIoDevices();
    // Message 900 waits for a key, so enough Enter keys are queued to keep the test from running
    // out of input.
    feedKeys(std::vector<plat::InputEvent>(10, testing_support::keys::kEnter));
    {
        SCOPED_TRACE("a content buffer with room for the keys and one line");
        // The last argument is the buffer size in bytes: 2 words in front, 6 for the three key
        // pairs and 2 for one line, at two bytes a word, make 20.
        setUpTable(0x2000 | kFirstSide | 41, 0, 20, 79, 2, 0, 2 * (2 + 6 + 2));
        ASSERT_EQ(prepare(), 0);
        EXPECT_EQ(lineTable().size(), 1u);
        EXPECT_EQ(lastMessageNumber(), 900);
    }
    {
        SCOPED_TRACE("a cell text area of 5 bytes");
        setUpTable(0x2000 | kFirstSide | 41);
        // The limit has to be lowered after setUpTable and before the preparation that fills the
        // cells.
        table.cellTextBytes = 5;
        ASSERT_EQ(prepare(), 0);
        // A full text area costs cell text, not lines: all three devices keep theirs, unlike with
        // the full content buffer above.
        EXPECT_EQ(lineTable().size(), 3u);
        EXPECT_EQ(lastMessageNumber(), 900);
        // A second message 900 would wait for the first to be read.
        const size_t waits = waitScreens.size();
        show();
        EXPECT_EQ(waitScreens.size(), waits) << "drawing the cut cells reports nothing again";
        EXPECT_NE(windowRow(4).find("41"), std::string::npos) << "the first whole cells fit";
    }
}

TEST_F(TableViews, AWrappedCellThatDoesNotFitEndsAtItsLastWholeLine) {
    for (uint16_t address : {33, 35, 37, 39, 41, 43, 45, 47}) bus.typedDevice(address, buskind::kIo, kPlainType);
    bus.group(1, {33, 35, 37, 39, 41, 43, 45, 47});
    bus.device(60, buskind::kLogic).ld(60, {1});
    feedKeys(std::vector<plat::InputEvent>(4, testing_support::keys::kEnter));
    setUpTable(0x4000);
    // Room for the group, master and slave cells and the first line of the
    // members, not for the second.
    table.cellTextBytes = 32;
    // The preparation still returns 0, as what did fit can be shown; the shortage is reported by
    // the message alone.
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(lastMessageNumber(), 900);
    using Pairs = std::vector<std::pair<uint16_t, uint16_t>>;
    // The line has the ordinary entry type, not kLineFirstPiece, because a cell cut down to one
    // piece has no continuation to announce.
    EXPECT_EQ(lineTable(), (Pairs{{0x4002, 0}})) << "one line is left of the members";
    const size_t waits = waitScreens.size();
    show();
    EXPECT_EQ(waitScreens.size(), waits);
    const std::string row = windowRow(view->contentRow);
    EXPECT_NE(row.find("33,35,37,39,41,"), std::string::npos) << row;
    // 43 is the first member of the second piece. That piece must be missing as a whole, not shown
    // in part.
    EXPECT_EQ(row.find("43"), std::string::npos) << row;
}

}  // namespace
