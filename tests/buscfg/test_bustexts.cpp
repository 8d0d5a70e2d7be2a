// The bus texts beside tabtxt: the usage table, the matrix cell marks and
// line templates, the form builder and the configuration test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "busimage.h"
#include "busmodel.h"
#include "buscfg/bustexts.h"
#include "buscfg/descriptions.h"
#include "buscfg/image.h"
#include "formlines.h"
#include "keyfeeder.h"
#include "ui/ui.h"

using namespace testing_support;

namespace {

// ---------------------------------------------------------------------------
// The usage table
// ---------------------------------------------------------------------------

class UsageTable : public BusScreenFixture {};

// Expected words are built from bits that can be read by comparing the rows. For a group, bit 0 is
// its record, 0x04 a master, 0x10 an accessing LD, 0x80 the Project LD among them, and the high
// byte the first LD's address less 32. LD 41 therefore leaves group 2 at 0x08, while group 3,
// reached by LD 41 alone, gets 0x09.
TEST_F(UsageTable, WordsOfGroupsAndAddressesFollowTheModel) {
    BusModelBuilder b;
    b.device(33, buskind::kManagement)
        .device(40, buskind::kLogic)
        .device(41, buskind::kLogic)
        .device(50, buskind::kIo)
        .device(51, buskind::kIoTwoItems)
        .group(0, {52})                              // a member without device, no LD
        .group(1, {50, 0x200 | 51})                  // one master, the Project LD
        .group(2, {0x200 | 51})                      // two masters
        .ld(40, {1, 2})
        .ld(41, {2, kSlaveAccess | 3});              // group 3 has no record
    // The Project LD must be set before the table is built, because its bit 0x80 goes into the
    // words of the groups LD 40 accesses and of their members: 0x0895 for group 1, where the image
    // test below gets 0x0815 without it.
    b.model().setHeader(ModelWord::ProjectLd, 40);
    buildUsageTable(b.session());

    // Groups 1 and 2 differ by 0x28 only, the bits that a second master LD adds. Group 3 has 0x10
    // without bit 0, so an access to a group is recorded even when the group itself has no record.
    const struct {
        const char* what;
        uint16_t group;
        uint16_t word;
    } groups[] = {
        {"exists, no LD", 0, 0x0001},
        {"one master, the Project LD (40 - 32 in the high byte)", 1, 0x0895},
        {"two masters and accessors", 2, 0x08BD},
        {"accessed as a slave, no record", 3, 0x0910},
        {"nothing", 4, 0x0000},
        {"beyond the groups", 32, 0x7F00},
        {"last fixed word", 39, 0x7F00},
    };
    for (const auto& c : groups) {
        SCOPED_TRACE(c.what);
        // Only 0 to 31 are group numbers. From 32 on the answer has to be the filler 0x7F00, which
        // the cell marks turn into a blank.
        EXPECT_EQ(usageGroupWord(b.session(), c.group), c.group < 32 ? c.word : 0x7F00);
        if (c.group >= 32) {
            // The filler words are also read straight from the table, one little-endian word per
            // group from its start, so that the stored bytes are checked and not only the
            // accessor's answer.
            const uint8_t* area = b.catalogue().addDeviceArea;
            EXPECT_EQ(area[2 * c.group] | area[2 * c.group + 1] << 8, c.word);
        }
    }
    // Each address has two words, one per side. The high byte is the first group the side belongs
    // to, 0x04 says the device exists, 0x08 that it is class 8, 0x01 that it is a member and 0x02
    // that it is in more than one group. Side two of device 51 is in groups 1 and 2, which gives
    // 0x0187 with group 1 kept in the high byte. A second word of 0x7F00 stands for a side the
    // device does not have.
    const struct {
        const char* what;
        uint16_t address;
        uint16_t first;
        uint16_t second;
    } addresses[] = {
        {"below the bus addresses", 30, 0x7F00, 0x7F00},
        {"class 8 management device", 33, 0x000C, 0x7F00},
        {"class 8 logic device", 40, 0x000C, 0x7F00},
        {"one-sided device in the Project LD's group", 50, 0x0185, 0x7F00},
        {"two-sided device, second side in two groups", 51, 0x0004, 0x0187},
        {"member without device", 52, 0x0001, 0x0000},
        {"no device", 60, 0x0000, 0x0000},
        {"above the bus addresses", 99, 0x7F00, 0x7F00},
    };
    for (const auto& c : addresses) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(usageWord(b.session(), c.address, false), c.first);
        EXPECT_EQ(usageWord(b.session(), c.address, true), c.second);
    }
}

TEST_F(UsageTable, ParsingAConfigurationImageFillsIt) {
    // LD 40 masters group 1, whose member is the I/O device 50.
    BusImageParts parts;
    // The group's words end with its member, the LD's with the group it accesses. An access word
    // without kSlaveAccess makes the LD a master, so group 1 gets the master bit 0x04 below.
    for (uint16_t w : {1, 1, 50}) appendImageWord(parts.groups, w);
    for (uint16_t w : {40, 1, 1}) appendImageWord(parts.lds, w);
    parts.ldCount = 1;
    parts.devices = imageDevice(40, buskind::kLogic, 3) + imageDevice(50, buskind::kIo, 2);
    const std::string image = busImage(parts);
    BusModelBuilder b;
    // Stale words are planted for address 50 first. If parsing did not rebuild the table, 0x1234
    // and 0x5678 would still be there and the expectations below would fail.
    b.usage(50, 0x1234, 0x5678);
    parseBusConfigImage(std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()), b.model(),
                        &b.session());
    EXPECT_EQ(usageGroupWord(b.session(), 1), 0x0815);
    EXPECT_EQ(usageWord(b.session(), 50, false), 0x0105);
    EXPECT_EQ(usageWord(b.session(), 50, true), 0x7F00);
    // LD 40 accesses group 1 but is no member of it, so its own word shows just an existing class
    // 8 device and no group.
    EXPECT_EQ(usageWord(b.session(), 40, false), 0x000C);
}

// ---------------------------------------------------------------------------
// Cell marks and templates
// ---------------------------------------------------------------------------

TEST(CellMarks, GroupMarksByUsageWord) {
    // The star needs record, master and accessor together, 0x15. Without the record (0x14) or
    // without the master (0x11) the mark is F, and 0x08 or 0x20 on top turns it into M. With
    // option 0x40 the star gives way to the LD's address, high byte 8 plus 32 making 40, but M
    // still wins over the number.
    const struct {
        uint16_t options;
        uint16_t word;
        const char* mark;
    } cases[] = {
        {0, 0x7F00, " "}, {0, 0x0010, "F"},    {0, 0x0014, "F"}, {0, 0x0011, "F"},
        {0, 0x001D, "M"}, {0, 0x0035, "M"},    {0, 0x0000, "."}, {0, 0x0015, "*"},
        {0x40, 0x0815, "40"}, {0x40, 0x0035, "M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word << " options " << c.options);
        EXPECT_EQ(groupCellMark(c.options, c.word), c.mark);
    }
}

TEST(CellMarks, DeviceMarksByUsageWord) {
    // The class 8 bit changes the meaning of membership: 0x0105 is an ordinary member, while
    // 0x010D, the same word with 0x08 added, is marked F. Outside a group the same bit makes the
    // difference between L and a question mark.
    const struct {
        uint16_t word;
        char mark;
    } cases[] = {
        {0x7F00, ' '},  // nothing to show
        {0x0301, 'F'},  // member without device
        {0x000C, 'L'},  // class 8 in no group
        {0x0004, '?'},  // other device in no group
        {0x010D, 'F'},  // class 8 in a group
        {0x0107, 'F'},  // in several groups
        {0x0105, '*'},  // member
        {0x0000, '.'},  // none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        EXPECT_EQ(deviceCellMark(c.word), c.mark);
    }
}

TEST_F(UsageTable, MatrixCellsShowBothSidesAndBlankForNothing) {
    BusModelBuilder b;
    b.device(50, buskind::kIoTwoItems).device(40, buskind::kLogic).group(1, {50}).ld(40, {1});
    buildUsageTable(b.session());
    // The cell text is not relied on to end with a zero; the returned length says how many
    // characters count, one or two in these cases.
    char out[4] = {};
    // A key is 0x80 plus an address for a device cell and 0x1000 plus a number for a group cell.
    // Options 0x700 ask for both sides, so the cell is two characters wide. An empty address is
    // then blank, whereas the one-character cell shows a dot.
    const struct {
        const char* what;
        uint16_t options;
        uint16_t key;
        std::string cell;
    } cases[] = {
        {"first side in a group, second in none", 0x700, 0x80 | 50, "*?"},
        {"one side only", 0, 0x80 | 50, "*"},
        {"class 8 device", 0x700, 0x80 | 40, "L "},
        {"empty address in the two-side rows", 0x700, 0x80 | 60, "  "},
        {"empty address", 0, 0x80 | 60, "."},
        {"group that does not exist", 0, 0x1000 | 5, " "},
        {"group with its LD's address", 0x40, 0x1000 | 1, "40"},
        {"group", 0, 0x1000 | 1, "*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint16_t n = matrixCell(c.options, c.key, b.session(), out);
        EXPECT_EQ(std::string(out, n), c.cell);
    }
}

TEST(GridTemplates, EveryCodeGivesItsLineAndCellSteps) {
    // The flags give the distance between cells, the high digit for the first matrix in the line
    // and the low digit for the second. Dots two columns apart give 0x20, three apart 0x30, and a
    // group part with step 1 beside a device part with step 3 gives 0x13. Lines without cells to
    // fill have 0.
    const struct {
        uint16_t code;
        const char* line;
        uint16_t flags;
    } cases[] = {
        {0x0001, "  │0 1 2 3 4 5 6 7 8 9 │", 0},
        {0x0002, "──┼────────────────────│", 0},
        {0x0003, "──┴────────────────────┘", 0},
        {0x1001, "  │0123456789││  │0  1  2  3  4  5  6  7  8  9  │", 0},
        {0x1002, "──┼──────────││──┼──────────────────────────────│", 0},
        {0x1004, "    Group    ││             Device              │", 0},
        {0x1005, "──┬──────────││──┬──────────────────────────────│", 0},
        {0x1006, "              └──┴──────────────────────────────┘", 0},
        {0x2001, "  │0  1  2  3  4  5  6  7  8  9  │", 0},
        {0x2002, "──┼──────────────────────────────│", 0},
        {0x2003, "──┴──────────────────────────────┘", 0},
        {0x3001, "                  Inputs : │01234567│", 0},
        {0x3002, "───────────────────────────┼────────│", 0},
        {0x3003, "───────────────────────────┴────────┘", 0},
        {0x4003, " .│. . . . . . . . . . │ ", 0x20},
        {0x5100, " .│. . . . . . . . . . │ ", 0x20},
        {0x6200, " .│. . . . . . . . . . │ ", 0x20},
        {0x4301, " .│.  .  .  .  .  .  .  .  .  .  │", 0x30},
        {0x5430, " .│..........││6.│.  .  .  .  .  .  .  .  .  .  │", 0x13},
        {0x6573, "──┴──────────┘│7.│.  .  .  .  .  .  .  .  .  .  │", 0x13},
        {0x4680, "              │8.│.  .  .  .  .  .  .  .  .  .  │", 0x13},
        {0x4700, "Test pulse            T0 : │........│", 0x10},
        {0x4701, "Test pulse            T1 : │........│", 0x10},
        {0x4702, "Untested outputs         : │........│", 0x10},
        {0x4703, "# 2-pole outputs         : │   x    │", 0x10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        std::string line;
        const uint16_t result = gridTemplate(c.code, line);
        // The template is in code page 850, where a frame character is one byte, so it is
        // converted before it is compared with the UTF-8 text here.
        EXPECT_EQ(fromCodePage850(line), c.line);
        // The low byte is the length in code page bytes, not that of the UTF-8 literal. For 0x4003
        // the line has 25 characters, so the result is 0x2019.
        EXPECT_EQ(result, c.flags << 8 | line.size());
    }
    // The string starts filled, so that finding it empty proves an unknown code clears the
    // caller's line instead of leaving the old text in it.
    std::string none = "x";
    EXPECT_EQ(gridTemplate(0x0009, none), 0);
    EXPECT_EQ(gridTemplate(0x4800, none), 0);
    EXPECT_TRUE(none.empty());
}

TEST(FormFormatters, BracketsSidesAndSmallNumbers) {
    char out[8];
    // Bit 0x4000 marks the number as a bus address, which is held to its range: 5 is shown as 32,
    // and 96, one past the last address, as 99. Without the bit the number is a group, so 32, one
    // past the last group, becomes 99 while 7 gets a leading zero.
    const struct {
        uint16_t word;
        const char* text;
    } brackets[] = {{0x4000 | 40, "[40]"}, {0x4000 | 5, "[32]"}, {0x4000 | 96, "[99]"},
                    {0x4000 | 95, "[95]"}, {7, "[07]"},           {32, "[99]"}};
    for (const auto& c : brackets) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatBracket(c.word, out), 4);
        EXPECT_EQ(std::string(out, 4), c.text);
    }
    // Only the second side gets a suffix. With 0x100 the address stays two characters long, so
    // callers have to use the returned length.
    EXPECT_EQ(formatAddressSide(0x200 | 41, out), 4);
    EXPECT_EQ(std::string(out, 4), "41.B");
    EXPECT_EQ(formatAddressSide(0x100 | 41, out), 2);
    // A blank is written behind the digits but is not counted in the result, which is why one
    // character more than the returned length is compared.
    EXPECT_EQ(formatSmallNumber(7, out), 1);
    EXPECT_EQ(std::string(out, 2), "7 ");
    EXPECT_EQ(formatSmallNumber(17, out), 2);
    EXPECT_EQ(std::string(out, 3), "17 ");
    // Both words are stored low byte first. The trailer needs four bytes; with room for three,
    // nothing is reported as stored.
    uint8_t trailer[4];
    EXPECT_EQ(storeFieldTrailer(0x0203, 0x0405, trailer), 4);
    EXPECT_EQ(std::vector<uint8_t>(trailer, trailer + 4), (std::vector<uint8_t>{3, 2, 5, 4}));
    EXPECT_EQ(storeFieldTrailer(1, 2, std::span<uint8_t>(trailer, 3)), 0);
}

// ---------------------------------------------------------------------------
// Forms
// ---------------------------------------------------------------------------

class Forms : public BusScreenFixture {
protected:
    // The view and the result are kept by the fixture, so a test can change the model and build
    // again, and afterwards read the measures of the last form built. In the returned lines a bar
    // separates label and value.
    std::vector<std::string> build(uint16_t kind) {
        BusView& view = b.view(9, kFormContentBytes);
        view.viewKind = kind;
        buildForm(b.session(), view, &result);
        return formLines(view, b.model());
    }
    BusModelBuilder b;
    FormResult result;
};

TEST_F(Forms, CalculationBasicsShowTheDefaultForZero) {
    const struct {
        uint16_t percent;
        const char* line;
    } cases[] = {{0, "Bus load in % (10-99)|90 ( default ) "}, {45, "Bus load in % (10-99)|45"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        // A stored 0 means that no value was chosen; the form then shows 90 and says that it is
        // the default. A stored 45 appears without the remark.
        b.model().setHeader(ModelWord::BusParameter5, c.percent);
        EXPECT_EQ(build(kFormCalculationBasics), std::vector<std::string>{c.line});
    }
    // These are the measures of the second build: the label up to its closing bracket has 21
    // characters, and the single line takes two words.
    EXPECT_EQ(result.labelWidth, 21);
    EXPECT_EQ(result.lineWords, 2);
}

TEST_F(Forms, AddressMatrixMarksDevicesByGroupAndClass) {
    b.device(33, buskind::kManagement).device(40, buskind::kLogic).device(45, buskind::kIo)
        .device(50, buskind::kIo).group(1, {45}).ld(40, {1});
    // The current address appears twice, in the bottom border and as the value of the entry line.
    // It needs no device: 47 is free and has a dot in its row.
    b.catalogue().addressWord = 47;
    const auto lines = build(kFormSelectDevice);

    // A heading, a rule, seven rows for the tens 3 to 9, the bottom border and the entry line make
    // eleven. The row of a ten is thus found at its digit less one.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "  │0 1 2 3 4 5 6 7 8 9 │");
    EXPECT_EQ(lines[2], "3.│    . L . . . . . . │ ");  // 30 and 31 are no bus addresses
    EXPECT_EQ(lines[3], "4.│L . . . . * . . . . │ ");
    EXPECT_EQ(lines[4], "5.│? . . . . . . . . . │ ");
    EXPECT_EQ(lines[9], "──┴───────────────[47]─┘");
    EXPECT_EQ(lines[10], "Device (32-95)|47");
}

TEST_F(Forms, GroupAllocationMatrixWritesBothParts) {
    b.device(40, buskind::kLogic).device(45, buskind::kIoTwoItems).group(1, {45}).ld(40, {1});
    b.catalogue().addressWord = 45;
    const auto lines = build(kFormGroupIoAllocation);
    // The last line read below is number 11, so fewer than twelve lines must stop the test before
    // the vector is indexed past its end.
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "    Group    ││             Device              │");
    // Device cells stand three columns apart and hold two marks, so device 45 shows its first side
    // in group 1 and its second side in none. Ten 3 has no devices and stays blank, since the
    // two-side cells have no dot for an empty address. On the left, group 1 has its star in column
    // 1.
    EXPECT_EQ(lines[4], "0.│ *        ││3.│                              │");
    EXPECT_EQ(lines[5], "1.│          ││4.│L              *?             │");
    EXPECT_EQ(lines[11], "              └──┴──────────────────────────[45]┘");
}

// ---------------------------------------------------------------------------
// The configuration test
// ---------------------------------------------------------------------------

class ConfigTest : public Forms {};

// A management device at 33 whose own check passes: the timeouts of a
// 500 kBit/s bus with 10 events.
void cleanManagementDevice(BusModelBuilder& m) {
    // The device has to be added before its record is looked up, because the six values are
    // written relative to that record. Word numbers are doubled into byte offsets, so word 18 lies
    // 36 bytes into the record.
    m.typedDevice(33, buskind::kManagement, 2);
    const uint16_t record = deviceTableEntry(33, m.model());
    const std::pair<uint16_t, uint16_t> words[] = {{18, 50}, {19, 20}, {20, 250}, {21, 100}, {22, 4}, {23, 2}};
    for (auto [word, value] : words) m.model().setWord(record + 2u * word, value);
    // This word belongs to the start of the model and not to the device's record, hence the offset
    // without the record's position.
    m.model().setWord(2u * 12, 10);
    m.model().setHeader(ModelWord::ManagementDevice, 33);
}
// An I/O device with one 8-in/8-out item whose own check passes.
void ioDevice(BusModelBuilder& m, uint16_t address) { m.typedDevice(address, buskind::kIo, 5); }

TEST_F(ConfigTest, AMissingManagementDeviceIsReplacedByTheFirstCapableOne) {
    b.device(35, buskind::kManagement).device(36, buskind::kManagement).device(40, buskind::kLogic);
    // No device is at 33, so the test has to pick a new one. Both 35 and 36 can manage the bus;
    // the lower address is taken and the other is reported as a second management device.
    b.model().setHeader(ModelWord::ManagementDevice, 33);  // deleted
    b.model().setHeader(ModelWord::AlteredFlags, 0x1234);
    b.model().setHeader(ModelWord::ProjectLd, 40);
    std::vector<uint16_t> entries;
    const uint16_t flags = runConfigTest(b.session(), entries);
    EXPECT_EQ(b.model().header(ModelWord::ManagementDevice), 35);
    EXPECT_EQ(b.model().header(ModelWord::AlteredFlags), 0);
    EXPECT_EQ(b.model().header(ModelWord::ProjectLd), 40);
    // Only the two management bits are compared, since this bus has other findings too. The full
    // result is checked against the copy that the test leaves in the model.
    EXPECT_EQ(flags & (kTestNoManagement | kTestSecondManagement), kTestSecondManagement);
    EXPECT_EQ(b.model().header(ModelWord::BusParameter3), flags);
}

TEST_F(ConfigTest, LinesByCase) {
    // A heading is followed by detail lines only where its check fails. Two masters and no master
    // both fail the access check, whereas a group no LD accesses passes it and fails the
    // allocation check instead.
    const struct {
        const char* what;
        std::function<void(BusModelBuilder&)> make;
        uint16_t flags;
        std::vector<std::string> lines;
    } cases[] = {
        {"no management device, no Project LD", [](BusModelBuilder& m) { ioDevice(m, 50); },
         kTestNoManagement | kTestNoProjectLd | kTestNoGroup,
         {"MD missing|error", "No Project-LD selected|error", "LD read/write access|ok",
          "Group-LD allocation|ok", "Groups|error", "    Devices : |50", "    do not belong to any group"}},
        {"a group with two masters",
         [](BusModelBuilder& m) {
             cleanManagementDevice(m);
             m.device(40, buskind::kLogic).device(41, buskind::kLogic);
             ioDevice(m, 50);
             m.group(2, {50}).ld(40, {2}).ld(41, {2});
         },
         kTestSeveralMasters,
         {"LD read/write access|error", "    Groups : |2", "    Multiple masters exist",
          "Group-LD allocation|ok", "Groups|ok"}},
        {"a group without master",
         [](BusModelBuilder& m) {
             cleanManagementDevice(m);
             m.device(40, buskind::kLogic);
             ioDevice(m, 50);
             m.group(3, {50}).ld(40, {kSlaveAccess | 3});
         },
         kTestNoMaster,
         {"LD read/write access|error", "    Groups : |3", "    No Master exists", "Group-LD allocation|ok",
          "Groups|ok"}},
        {"a group without accessor",
         [](BusModelBuilder& m) {
             cleanManagementDevice(m);
             m.device(40, buskind::kLogic);
             ioDevice(m, 50);
             m.group(4, {50});
         },
         kTestNoAccessor,
         {"LD read/write access|ok", "Group-LD allocation|error", "    Groups : |4",
          "    do not belong a project", "Groups|ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a model of its own, because running the test writes to the model, as the
        // management device and the flags above show.
        BusModelBuilder m;
        c.make(m);
        BusView& view = m.view(9, kFormContentBytes);
        view.viewKind = kFormConfigTest;
        // Building this form must not stop for an answer from the user, so the questions gathered
        // meanwhile have to be none.
        EXPECT_TRUE(questionsDuring(3, [&] { buildForm(m.session(), view); }).empty());
        EXPECT_EQ(formLines(view, m.model()), c.lines);
        // The flags are read from the model, where the run started by the form stored them. The
        // two highest bits are left out of the comparison.
        EXPECT_EQ(m.model().header(ModelWord::BusParameter3) & 0x3FFF, c.flags);
    }
}

// ---------------------------------------------------------------------------
// Bounds
// ---------------------------------------------------------------------------

class FormBounds : public ScreenFixture {};

TEST_F(FormBounds, AFormTextThatPassesItsAreaEndsAtItsLastWholeLine) {
    // The form text has 100 bytes behind the model's free pointer: three
    // lines of the address matrix fit, the fourth does not.
    BusModelBuilder probe;
    // The probe is built with the default size just to learn where an empty model ends. The second
    // builder then gets an area cut to that end, the gap before the form text and 100 bytes.
    const uint32_t free = probe.model().freePointer();
    BusModelBuilder b(free + kFormTextGap + 100);
    BusView& view = b.view(9, kFormContentBytes);
    view.viewKind = kFormSelectDevice;
    FormResult result;
    // The line count returned, the text length and the lines read back must agree on the cut. The
    // message with number 900 tells the user, and the guards show that nothing was written outside
    // the area.
    const uint16_t lines = buildForm(b.session(), view, &result);
    EXPECT_EQ(lines, 3);
    EXPECT_LE(result.textLength, 100);
    EXPECT_EQ(formLines(view, b.model()).size(), 3u);
    EXPECT_NE(screen().find("900"), std::string::npos);
    EXPECT_TRUE(b.area().guardsIntact());
}

TEST_F(FormBounds, NoRoomBehindTheModelGivesAnEmptyForm) {
    BusModelBuilder probe;
    // With 10 bytes behind the model not even the first line fits. The form then has no lines, and
    // the same message 900 appears as for a text cut short.
    BusModelBuilder b(probe.model().freePointer() + 10);
    BusView& view = b.view(9, kFormContentBytes);
    view.viewKind = kFormSelectDevice;
    EXPECT_EQ(buildForm(b.session(), view), 0);
    EXPECT_NE(screen().find("900"), std::string::npos);
    EXPECT_TRUE(b.area().guardsIntact());
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The allocation forms
// ---------------------------------------------------------------------------

class Allocations : public BusScreenFixture {
protected:
    Allocations() { reset(); }
    // LDs 40 and 41, I/O devices 45 and 46 in groups 1 and 2, LD 40 master
    // of group 1.
    void reset() {
        // The whole builder is replaced, so views and models fetched before a reset must not be
        // used after it. LD 41 is left without groups and group 2 without an accessor, which the
        // tests below rely on.
        model = std::make_unique<BusModelBuilder>();
        model->device(40, buskind::kLogic).device(41, buskind::kLogic);
        model->typedDevice(45, buskind::kIo, 5).typedDevice(46, buskind::kIo, 5);
        model->group(1, {45}).group(2, {46}).ld(40, {1});
    }
    // Builds the form with a chosen group (LD) and, when not 0, a pending
    // entry; the form's last line.
    std::string build(uint16_t kind, uint16_t chosen, uint16_t pending = 0) {
        BusView& view = model->view(9, kFormContentBytes);
        view.viewKind = kind;
        // Flags are only added here. A changed mark set by one build is therefore still there at
        // the next, which is what makes loading another group or LD ask whether to store; a test
        // that wants a fresh start clears the options itself.
        model->catalogue().commandWord |= kAllocationChosen | (pending != 0 ? kAllocationPending : 0);
        model->catalogue().activationWord = chosen;
        model->catalogue().allowedActivations = pending;
        buildForm(model->session(), view);
        const auto lines = formLines(view, model->model());
        // The allocation is the last line of these forms. A form without lines gives an empty
        // string, so that the comparison fails and nothing is read from an empty vector.
        return lines.empty() ? std::string() : lines.back();
    }
    uint16_t& options() { return model->catalogue().commandWord; }
    std::unique_ptr<BusModelBuilder> model;
};

TEST_F(Allocations, PendingAdditionsThatCannotBeMadeAddNothing) {
    // The message tells the refusals apart: 958 for an entry that is there already, 910 for a
    // device or side that cannot be a member, 909 for a group without record and 914 for a chosen
    // device that is no LD. An empty line means that the form's text is not compared.
    const struct {
        const char* what;
        uint16_t kind;
        uint16_t chosen;
        uint16_t pending;
        uint16_t message;
        const char* line;
    } cases[] = {
        {"a device already in the group", kFormGroupIoAllocation, 1, 45, 958, "  |01 : 45"},
        {"the second side of a one-sided device", kFormGroupIoAllocation, 1, kSecondSide | 46, 910, "  |01 : 45"},
        {"a logic device as member", kFormGroupIoAllocation, 1, 41, 910, "  |01 : 45"},
        {"a group the LD has already", kFormGroupLdAllocation, 40, 1, 958, "  |40 : 1.M"},
        {"a group without record", kFormGroupLdAllocation, 40, 5, 909, "  |40 : 1.M"},
        {"a device that is no LD", kFormGroupLdAllocation, 45, 2, 914, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Options and message lines are cleared for each case, so that a mark or number left by
        // the case before cannot pass for this one's. The model is kept, since a refused entry
        // changes nothing in it.
        options() = 0;
        clearMessageLines();
        const std::string line = build(c.kind, c.chosen, c.pending);
        if (*c.line != '\0') {
            EXPECT_EQ(line, c.line);
        }
        EXPECT_EQ(lastMessageNumber(), c.message);
        // A refused entry is also used up: its pending mark is gone, so the next build does not
        // try it again.
        EXPECT_EQ(options() & (kAllocationChanged | kAllocationPending), 0);
    }
}

TEST_F(Allocations, AnAddedEntryMarksTheAllocationChanged) {
    // Neighbouring addresses are joined into a range, so 45 and 46 appear as 45-46. Device 46 is
    // in group 2 already, which does not keep it out of group 1.
    EXPECT_EQ(build(kFormGroupIoAllocation, 1, 46), "  |01 : 45-46");
    EXPECT_EQ(options() & kAllocationChanged, kAllocationChanged);
    EXPECT_EQ(model->view(9).style & kViewMatrixMarks, kViewMatrixMarks);
    // Without this the change just made to group 1 would still count as unsaved when LD 40 is
    // loaded.
    options() = 0;
    // Master access is shown with .M and slave access as the bare number, so the new entry for
    // group 2 follows 1.M as 2.
    EXPECT_EQ(build(kFormGroupLdAllocation, 40, kSlaveAccess | 2), "  |40 : 1.M,2");
    EXPECT_EQ(options() & kAllocationChanged, kAllocationChanged);

    // The masters of a group listed for the chosen LD end the form, and the
    // matrix marks give way to them.
    BusList masters({model->view(9).content + 800, 160});
    masters.start(2);
    masters.append(41);
    masters.append(40);
    EXPECT_EQ(build(kFormGroupLdAllocation, 40), "  |02.M : 40-41");
    EXPECT_EQ(model->view(9).style & kViewMatrixMarks, 0);
}

TEST_F(Allocations, GroupLdFormListsTheLdsAndTheirMatrix) {
    // The display entries carry their devices' kind words, as the device
    // list leaves them.
    BusConfigModel& m = model->model();
    // Display entries are counted from 1. The first word of an entry is the address; the kind is
    // asked for with the field number in the high byte and the address in the low byte, and goes
    // into the second word.
    for (uint16_t i = 1; i <= displayCount(m); ++i) {
        const uint16_t entry = displayEntryAt(i, m);
        m.setWord(entry + 2u, deviceWord(static_cast<uint16_t>(kRecordKindWord << 8 | m.word(entry)), m));
    }
    BusView& view = model->view(9, kFormContentBytes);
    view.viewKind = kFormGroupLdAllocation;
    model->catalogue().addressWord = 41;
    buildForm(model->session(), view);
    const auto lines = formLines(view, model->model());

    // Two heading lines, four rows for groups 0 to 31, the border and three text lines make ten.
    // LD 41 exists but has no groups, so it is missing from the second list.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[2], "0.│   40 F                       │");  // group 1 with its LD's address, group 2 without master
    EXPECT_EQ(lines[6], "──┴────────────────────────[00]──┘");  // the current group, 0
    EXPECT_EQ(lines[7], "Existing LDs|40-41");
    EXPECT_EQ(lines[8], "LDs with groups|40");
    EXPECT_EQ(lines[9], "Select LD (32-95)|41");
    // The mark is the index of the entry line, counted from 0.
    EXPECT_EQ(view.formMark, 9);
    EXPECT_EQ(view.style & kViewMatrixMarks, 0);  // no LD chosen
}

TEST_F(Allocations, AChangedAllocationIsStoredOnlyWhenTheAnswerIsYes) {
    const struct {
        const char* what;
        plat::InputEvent answer;
        std::vector<uint16_t> group1;
        std::vector<uint16_t> ld40;
    } cases[] = {
        {"No discards", keys::kNo, {45}, {1}},
        {"Yes stores", keys::kYes, {45, 46}, {1, kSlaveAccess | 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A Yes stores into the model, so each answer starts from a fresh one.
        reset();
        build(kFormGroupIoAllocation, 1, 46);
        // The addition to group 1 is only pending in the form until now. Keys are fed just before
        // the build that loads another group, since that is where the question comes; both being
        // taken proves that it was asked.
        feedKeys({c.answer, keys::kEnter});
        EXPECT_EQ(build(kFormGroupIoAllocation, 2), "  |02 : 46");  // another group is loaded
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(groupMembers(1, model->model()), c.group1);

        // The LD half starts without marks from the group half, so its question can only come from
        // the entry added to LD 40.
        options() = 0;
        build(kFormGroupLdAllocation, 40, kSlaveAccess | 2);
        feedKeys({c.answer, keys::kEnter});
        EXPECT_EQ(build(kFormGroupLdAllocation, 41), "  |41 : ---");
        EXPECT_TRUE(allKeysTaken());
        // Yes keeps the master entry for group 1 and adds group 2 with the slave bit; No leaves
        // the stored words as reset made them.
        EXPECT_EQ(ldGroupWords(40, model->model()), c.ld40);
    }
}

}  // namespace
