// The bus model: its tables of classes, sizes and slots, the accessors of
// records and texts with their consistency questions, the checked offsets,
// and the device cursor with its write-back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "busmodel.h"
#include "buscfg/model.h"
#include "platform/calltrace.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing_support::BusModelBuilder;
namespace buskind = testing_support::buskind;

std::string textOf(std::span<const uint8_t> text) {
    if (text.empty()) return "<none>";
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() - 1);
}

class BusModel : public testing_support::BusScreenFixture {};

TEST(BusModelTables, DeviceClassOfKindWordsAndRoles) {
    // For I/O kinds the class is the kind in the high digit and the item in the low one: 0x1002 is
    // kind 2, role 1, so item 2 and class 0x22. A role beyond the kind's items falls back to the
    // first, as 0x2002 gives 0x21. For logic devices a capability bit can matter too: 0x0723 and
    // 0x0523 differ just in 0x200 and give 0x29 and 0x2A.
    const struct {
        uint16_t kindWord;
        uint16_t expected;
    } cases[] = {
        // I/O devices: the sub value is the kind, the role picks the item.
        {0x0000, 0x00}, {0x0001, 0x11}, {0x1001, 0x11},
        {0x0002, 0x21}, {0x1002, 0x22}, {0x2002, 0x21},
        {0x0003, 0x31}, {0x1003, 0x32}, {0x2003, 0x33}, {0x3003, 0x31},
        {0x0004, 0x41}, {0x1004, 0x42}, {0x2004, 0x43}, {0x3004, 0x44},
        {0x0005, 0x26}, {0x1005, 0x25},
        {0x0007, 0x71}, {0x000F, 0xF1}, {0x0011, 0x111},
        // The capability bits 0x100-0x800 of a kind word are not its role.
        {0x0302, 0x21}, {0x1302, 0x22}, {0x0305, 0x26}, {0x1305, 0x25}, {0x0204, 0x41},
        // Logic devices by their low nibble; any other nibble has no I/O.
        {0x0820, 0x08}, {0x0420, 0x08}, {0x0422, 0x08}, {0x0424, 0x08}, {0x0427, 0x08},
        {0x042F, 0x08}, {0x1420, 0x08},
        {0x0421, 0x19}, {0x0525, 0x19}, {0x1525, 0x19}, {0x0626, 0x1A}, {0x1626, 0x1A},
        {0x0723, 0x29}, {0x1723, 0x2A}, {0x2723, 0x29}, {0x3723, 0x29}, {0x0523, 0x2A},
        // Role bits beyond 0x3000 come back unchanged.
        {0x4001, 0x4000}, {0x5723, 0x5000}, {0x6420, 0x6000}, {0x7000, 0x7000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "kind word 0x" << c.kindWord);
        EXPECT_EQ(deviceClass(c.kindWord), c.expected);
    }
}

TEST(BusModelTables, SizesOffsetsAndSlots) {
    // An I/O record is 16 bytes plus 26 for each item, which gives 42, 68, 94 and 120. The header
    // word stands for the same layout, so the size found through the header and the size found
    // through the kind word must agree.
    const struct {
        uint16_t kindWord, header, size;
    } kinds[] = {
        {0x0000, 0x2D10, 42}, {0x0001, 0x2D10, 42}, {0x0005, 0x2D10, 42}, {0x0305, 0x2D10, 42},
        {0x0002, 0x4D10, 68}, {0x0302, 0x4D10, 68}, {0x0012, 0x4D10, 68},
        {0x0003, 0x6D10, 94}, {0x0004, 0x8D10, 120},
        // Kinds without a layout of their own take the one-item layout.
        {0x0006, 0x2D10, 42}, {0x000F, 0x2D10, 42},
        {0x0420, 0x493C, 96}, {0x0723, 0x493C, 96}, {0x087F, 0x493C, 96},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(testing::Message() << std::hex << "kind word 0x" << k.kindWord);
        EXPECT_EQ(compactRecordHeader(k.kindWord), k.header);
        EXPECT_EQ(recordSizeFromHeader(k.header), k.size);
        EXPECT_EQ(deviceRecordSize(k.kindWord), k.size);
    }
    // A header word of 0 describes no record and yields size 0, not a default layout.
    EXPECT_EQ(recordSizeFromHeader(0), 0);
    // The reserve equals the largest size in the table above, the four-item record, so it is
    // enough for each kind listed there.
    EXPECT_EQ(deviceRecordReserve(), 120);

    // The low digit of a class picks the part: items 1 to 4 lie 26 bytes apart from offset 16,
    // while 9 and 10 lie at 60 and 78. That is why 0x29 gives the same offset as 9, and 0x2A the
    // same as 10.
    const uint16_t dio[][2] = {{0, 60}, {1, 16}, {2, 42}, {3, 68},  {4, 94},    {5, 16},
                               {6, 16}, {8, 60}, {9, 60}, {10, 78}, {0x29, 60}, {0x2A, 78}};
    for (const auto& d : dio) {
        SCOPED_TRACE(testing::Message() << "class " << d[0]);
        EXPECT_EQ(dioPartOffset(d[0]), d[1]);
    }

    // The slot is the index of the word in the device record that holds the text's index; 0 means
    // the field has no text. Different codes may share a slot: 8 and 16 both give 9, 5 and 17 both
    // give 10.
    const uint16_t slots[][2] = {{2, 5},   {4, 6},   {5, 10},  {6, 11},  {7, 8},   {8, 9},
                                 {12, 31}, {13, 32}, {14, 40}, {15, 41}, {16, 9},  {17, 10},
                                 {18, 22}, {19, 23}, {20, 35}, {21, 36}, {22, 48}, {23, 49},
                                 {0, 0},   {1, 0},   {3, 0},   {9, 0},   {11, 0},  {24, 0},  {63, 0}};
    for (const auto& s : slots) {
        SCOPED_TRACE(testing::Message() << "field code " << s[0]);
        EXPECT_EQ(textSlotForField(s[0]), s[1]);
    }
}

TEST_F(BusModel, ClassAtAnAddressTakesItsInstanceBitsAsRole) {
    BusModelBuilder bus;
    bus.device(40, buskind::kIoFourItems).device(50, buskind::kLogicWithIo);
    // Bits 0x200, 0x400 and 0x800 stand for roles 1, 2 and 3, while 0x100 leaves role 0. When
    // several are set the lowest decides: 0xC00 gives role 2 and class 0x43, 0xE00 gives role 1
    // and class 0x42.
    const uint16_t cases[][2] = {
        {40, 0x41},         {40 | 0x100, 0x41}, {40 | 0x200, 0x42}, {40 | 0x400, 0x43},
        {40 | 0x800, 0x44}, {40 | 0x600, 0x42}, {40 | 0xC00, 0x43}, {40 | 0xE00, 0x42},
        {50, 0x29},         {50 | 0x200, 0x2A}, {41, 0},            {20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "address word 0x" << c[0]);
        EXPECT_EQ(deviceClassAt(c[0], bus.model()), c[1]);
    }
    // The addresses without a device, 41 and 20, gave class 0 without a message: asking for the
    // class of an empty address is no inconsistency.
    EXPECT_EQ(messageLine(), "");
}

TEST_F(BusModel, RoleBitsAndCountsOfDevicesWithARole) {
    BusModelBuilder bus;
    bus.device(33, buskind::kIo)
        .device(34, buskind::kManagement)
        .device(35, buskind::kLogic)
        .device(36, buskind::kLogicWithIo)
        .device(37, 0x0C20)
        .device(38, buskind::kIoTwoItems)
        .device(39, 0x0426);
    // The first argument selects which questions are answered, and the answers are combined by OR.
    // Device 37 gives 0x80 for 0x80, 2 for 0x2000 and 4 for 0x4000, so asking 0x7080 gives 0x86.
    // An address without a device gives 0 for all of them, even for 0x80.
    const struct {
        uint16_t address, r80, r1000, r2000, r4000, all;
    } cases[] = {
        {33, 0x90, 1, 0, 0, 0x91}, {34, 0x80, 0, 0, 4, 0x84}, {35, 0x80, 0, 2, 0, 0x82},
        {36, 0xA0, 1, 2, 0, 0xA3}, {37, 0x80, 0, 2, 4, 0x86}, {38, 0xA0, 1, 0, 0, 0xA1},
        // A logic device with I/O but without its side bits is no group member.
        {39, 0x90, 0, 2, 0, 0x92}, {40, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "address " << c.address);
        EXPECT_EQ(deviceRoleBits(0x80, c.address, bus.model()), c.r80);
        EXPECT_EQ(deviceRoleBits(0x1000, c.address, bus.model()), c.r1000);
        EXPECT_EQ(deviceRoleBits(0x2000, c.address, bus.model()), c.r2000);
        EXPECT_EQ(deviceRoleBits(0x4000, c.address, bus.model()), c.r4000);
        EXPECT_EQ(deviceRoleBits(0x7080, c.address, bus.model()), c.all);
    }
    EXPECT_EQ(countDevicesWithRole(1, bus.model()), 3);  // 33, 36, 38
    EXPECT_EQ(countDevicesWithRole(2, bus.model()), 4);  // 35, 36, 37, 39
    EXPECT_EQ(countDevicesWithRole(4, bus.model()), 2);  // 34, 37
    // A mask with several roles counts a device once if it has at least one of them. Device 37 has
    // both 2 and 4, so the result is 4 + 2 - 1 = 5.
    EXPECT_EQ(countDevicesWithRole(6, bus.model()), 5);
}

TEST_F(BusModel, FreshModelLayout) {
    BusModelBuilder bus(2000);
    BusConfigModel& model = bus.model();
    // The offsets follow from the table sizes: 64 bytes of groups from 46 lead to 110, 130 bytes
    // of LD list to 240, and 128 bytes each for the device and parameter tables to 368 and 496.
    // The text index takes 200 bytes and the display index 128, which puts the free pointer at
    // 824.
    EXPECT_EQ(model.header(ModelWord::GroupTableOffset), 46);
    EXPECT_EQ(model.header(ModelWord::LdListOffset), 110);
    EXPECT_EQ(model.header(ModelWord::DeviceTableOffset), 240);
    EXPECT_EQ(model.header(ModelWord::BusParameterTableOffset), 368);
    EXPECT_EQ(model.header(ModelWord::DynamicStart), 496);
    EXPECT_EQ(model.header(ModelWord::TextIndexOffset), 496);
    EXPECT_EQ(model.header(ModelWord::DisplayIndexOffset), 696);
    EXPECT_EQ(model.freePointer(), 824);
    EXPECT_EQ(model.header(ModelWord::ControllerDataOffset), 0);
    EXPECT_EQ(model.word(110), 1);                      // LD list: no entry
    EXPECT_EQ(model.word(496), 2);                      // next free text index
    EXPECT_EQ(model.word(498), 95);                     // its capacity
    EXPECT_EQ(model.word(696), 0);                      // no display entry
    for (uint32_t at = 368; at < 496; ++at) EXPECT_EQ(model.byte(at), 0xFF) << at;

    // Rebuilt fresh, the alarm table and the dynamic area's start stay.
    bus.device(40, buskind::kIo, "PUMP");
    // Offset 370 lies in the table from 368 to 496. The value must survive the rebuild, while the
    // device and its text, stored behind the free pointer, are dropped.
    model.setWord(370, 0x1234);
    ASSERT_TRUE(buildFreshModel(model));
    EXPECT_EQ(model.word(370), 0x1234);
    EXPECT_EQ(model.freePointer(), 824);
    EXPECT_TRUE(deviceRecord(0, 40, model).empty());

    // An area too small for a model says so.
    testing_support::GuardedArea small(800);
    BusConfigModel tooSmall(small.span());
    EXPECT_FALSE(initBusModel(tooSmall));
    EXPECT_THAT(messageLine(), HasSubstr("memory"));
    EXPECT_TRUE(small.guardsIntact());
}

TEST_F(BusModel, PoolTextGivesNoTextOutsideTheGivenIndexes) {
    BusModelBuilder bus;
    bus.device(40, buskind::kIo, "PUMP");
    BusConfigModel& model = bus.model();
    EXPECT_EQ(textOf(poolText(0, 2, model)), "PUMP");
    // Index words are two bytes each, so the offset of text 2 is found 4 bytes into the text
    // index. The byte just before the text counts its users, here one device.
    EXPECT_EQ(model.byte(model.word(model.header(ModelWord::TextIndexOffset) + 4) - 1u), 1);  // reference count
    // Words 0 and 1 of the text index hold the next free index and the capacity, so 0 and 1 can't
    // name texts. 3 is the next free index after "PUMP" took 2.
    for (uint16_t index : {0, 1, 3}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(textOf(poolText(0, index, model)), "<none>");
    }
    EXPECT_EQ(messageLine(), "");

    // Asked with flag 1, an index not given yet and a damaged pool are
    // reported; indexes 0 and 1 are not.
    EXPECT_TRUE(questionsDuring(1, [&] { EXPECT_TRUE(poolText(1, 1, model).empty()); }).empty());
    auto lines = questionsDuring(1, [&] { EXPECT_TRUE(poolText(1, 3, model).empty()); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("inconsistent (B0_TEXT_2)"));
    // With 0 as the next free index the pool itself is damaged. Index 2, which was fine before, is
    // now reported under the pool's name and not as a bad index.
    model.setWord(model.header(ModelWord::TextIndexOffset), 0);
    lines = questionsDuring(1, [&] { EXPECT_TRUE(poolText(1, 2, model).empty()); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("(B0_TEXT_1)"));
}

TEST_F(BusModel, DeviceTextByMode) {
    BusModelBuilder bus;
    BusConfigModel& model = bus.model();
    const auto source =
        testing_support::deviceSource(40, buskind::kIo, {{2, "Pump"}, {4, "Hall"}, {16, "In"}, {17, "Out"}});
    ASSERT_NE(insertDeviceRecord(0, 0, source, {}, model), 0);
    // 0x2000 asks for the name at an address and 0x6000 for a field, with its code in bits 8 to
    // 12. Without mode bits the selector is a text index, and the four texts were stored in order
    // as 2 to 5. Field 3 has slot 0, and field 18 has slot 22, which lies beyond the 21 words of
    // this 42-byte record; both give no text.
    const struct {
        uint16_t selector;
        const char* text;
    } cases[] = {
        {0x2000 | 40, "Pump"},          {0x6000 | 4 << 8 | 40, "Hall"}, {0x6000 | 16 << 8 | 40, "In"},
        {0x6000 | 17 << 8 | 40, "Out"}, {0x6000 | 2 << 8 | 40, "Pump"}, {0x6000 | 3 << 8 | 40, "<none>"},
        {0x6000 | 18 << 8 | 40, "<none>"}, {0x2000 | 41, "<none>"},     {3, "Hall"},
        {5, "Out"},                     {2, "Pump"},                    {0, "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "selector 0x" << c.selector);
        EXPECT_EQ(textOf(deviceText(c.selector, model)), c.text);
    }
    // Mode 0x4000 gives the record itself. The pointer comparison below shows that the span refers
    // into the model and is not a copy, so it is valid only while the record stays where it is.
    const auto record = deviceText(0x4000 | 40, model);
    ASSERT_GE(record.size(), 42u);
    EXPECT_EQ(record.data(), model.bytes().data() + deviceTableEntry(40, model));
    // Bits 8 and up select the word of the record. Word 5 is the slot of field code 2, and the
    // first text stored got index 2. The same question for an address without a device gives 0.
    EXPECT_EQ(deviceWord(40 | 5 << 8, model), 2);  // the name's index
    EXPECT_EQ(deviceWord(41 | 5 << 8, model), 0);
    EXPECT_EQ(messageLine(), "");
}

TEST_F(BusModel, InconsistentRecordsAreNamedInMessage45) {
    BusModelBuilder bus;
    bus.device(40, 0x0020).device(41, 0x0000).device(42, buskind::kLogic).device(43, buskind::kIo);
    BusConfigModel& model = bus.model();
    // A record whose own address is another.
    model.setWord(deviceTableEntry(43, model), 44);
    const struct {
        uint16_t address;
        const char* name;
    } cases[] = {{40, "(ADV_KENN)"}, {41, "(ADV_KENN)"}, {43, "(ADV_DEV_NR)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto lines = questionsDuring(1, [&] { deviceClassAt(c.address, model); });
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], HasSubstr(c.name));
        EXPECT_THAT(lines[0], testing::EndsWith("[N]"));
    }
    EXPECT_TRUE(questionsDuring(1, [&] { EXPECT_EQ(deviceClassAt(42, model), 0x08); }).empty());
    // A missing record is reported only on request.
    EXPECT_TRUE(questionsDuring(1, [&] { deviceRecord(0, 50, model); }).empty());
    // The same address was silent with flags 0 just above; kReportMissing alone turns the missing
    // record into a question.
    const auto lines = questionsDuring(1, [&] { deviceRecord(kReportMissing, 50, model); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("(ADV_ADR)"));
}

TEST_F(BusModel, CursorWithoutARecordIsReportedByName) {
    DeviceCursor cursor;
    const struct {
        // The three accessors share one signature, so a plain function pointer will do. Each
        // returns an empty span without a record, and the flag decides merely whether a question
        // is asked as well.
        std::span<uint8_t> (*accessor)(uint16_t, const DeviceCursor&);
        const char* name;
    } cases[] = {{cursorMdRecord, "(ADEV_MD)"}, {cursorHeaderRecord, "(ADEV_AHDR)"}, {cursorDioPart, "(ADEV_DIO)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(questionsDuring(1, [&] { EXPECT_TRUE(c.accessor(0, cursor).empty()); }).empty());
        const auto lines = questionsDuring(1, [&] { EXPECT_TRUE(c.accessor(kReportMissing, cursor).empty()); });
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], HasSubstr(c.name));
    }
}

// Offsets read from the model lead nowhere outside its used area: a bad one
// is reported and counts as nothing.
TEST_F(BusModel, OffsetsOutsideTheUsedAreaCountAsNone) {
    BusModelBuilder bus(4000);
    bus.device(40, buskind::kIo, "PUMP").device(41, buskind::kLogic).group(3, {40}).ld(41, {3});
    BusConfigModel& model = bus.model();
    // This offset is past the used part but still inside the 4000-byte area, so a check against
    // the size of the area alone would let it through.
    const uint16_t beyond = static_cast<uint16_t>(model.freePointer() + 10);
    const uint16_t deviceTable = model.header(ModelWord::DeviceTableOffset);
    const uint16_t groupTable = model.header(ModelWord::GroupTableOffset);
    const uint16_t ldList = model.header(ModelWord::LdListOffset);
    const uint16_t textIndex = model.header(ModelWord::TextIndexOffset);
    const struct {
        const char* what;
        uint32_t at;
        uint16_t value;
        // std::function and not a function pointer, because these lambdas capture the model. Entry
        // 8 of the device table belongs to address 40, since the table starts at address 32.
        std::function<bool()> seesNothing;
        const char* name;
    } cases[] = {
        {"device table entry", deviceTable + 2u * 8, beyond,
         [&] { return deviceRecord(0, 40, model).empty(); }, "(ADV_ADR)"},
        {"device table entry on the header", deviceTable + 2u * 8, 10,
         [&] { return deviceWord(40 | 1 << 8, model) == 0; }, "(ADV_ADR)"},
        {"group table entry", groupTable + 2u * 3, beyond,
         [&] { return groupOfDevice(40 | 0x100, model) == kNoGroup; }, "(AGRP_ADR)"},
        {"LD list entry", ldList + 2u, 0xFFF0,
         [&] { return ldGroupAccess(3, 41, model) == 0; }, "(ALD_ADR)"},
        {"text index", textIndex + 4u, beyond, [&] { return poolText(0, 2, model).empty(); }, "(B0_TEXT_2)"},
        {"display index", model.header(ModelWord::DisplayIndexOffset) + 2u, beyond,
         [&] { return displayEntryAt(1, model) == 0; }, "(AZ_I)"},
        {"device table itself", 0, 0xFFFE, [&] { return deviceRecord(0, 40, model).empty(); }, "(AMOD_TAB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint16_t saved = model.word(c.at);
        model.setWord(c.at, c.value);
        bool nothing = false;
        // One bad offset may be met more than once during a lookup, so several questions are
        // allowed for. Just the first has to name the damaged table.
        const auto lines = questionsDuring(4, [&] { nothing = c.seesNothing(); });
        EXPECT_TRUE(nothing);
        ASSERT_FALSE(lines.empty());
        EXPECT_THAT(lines[0], HasSubstr(c.name));
        // The good value goes back before the next case, so that each one runs with a single
        // damaged word.
        model.setWord(c.at, saved);
    }
    EXPECT_TRUE(bus.area().guardsIntact());
}

TEST_F(BusModel, ReadsOutsideTheAreaGiveZeroAndWritesChangeNothing) {
    testing_support::GuardedArea area(1000);
    BusConfigModel model(area.span());
    // 998 is the last offset at which a whole word fits into 1000 bytes.
    EXPECT_TRUE(model.setWord(998, 0x1234));
    EXPECT_EQ(model.word(998), 0x1234);
    EXPECT_FALSE(model.setWord(999, 0xFFFF));
    EXPECT_FALSE(model.setByte(1000, 0xFF));
    // Byte 999 is not zero, as it holds half of 0x1234. A result of 0 therefore shows that a word
    // reaching over the end is refused as a whole and not read in part.
    EXPECT_EQ(model.word(999), 0);
    EXPECT_EQ(model.byte(1000), 0);
    // A span that starts inside is cut at the end of the area: of the 100 bytes from 990, 10
    // remain.
    EXPECT_EQ(model.span(990, 100).size(), 10u);
    EXPECT_TRUE(model.span(1000, 4).empty());
    EXPECT_TRUE(area.guardsIntact());
}

// ---------------------------------------------------------------------------
// The device cursor
// ---------------------------------------------------------------------------

class BusCursor : public BusModel {
protected:
    void SetUp() override {
        BusModel::SetUp();
        bus.device(40, buskind::kIo, "A").device(41, buskind::kIo, "B").device(50, buskind::kLogic);
        bus.device(51, buskind::kLogic).device(52, buskind::kManagement).device(53, buskind::kLogicWithIo);
        // Group 3 gets two masters, 50 and 53, and the slave 51, which is entered first so that a
        // lookup that ignored kSlaveAccess would find it. Group 4 holds device 53 through its side
        // 0x100 only.
        bus.group(3, {40}).group(4, {53 | 0x100}).ld(51, {3 | kSlaveAccess}).ld(50, {3}).ld(53, {4, 3});
        // I/O devices of a type without a handler of its own: selecting
        // them loads nothing of their type into the cursor.
        for (uint16_t address : {40, 41})
            bus.model().setWord(deviceTableEntry(address, bus.model()) + 2u * kRecordTypeWord, 10);
        // The trace is emptied last, so that each test sees the calls made by its own selections
        // and none from building the model.
        plat::clearCallTrace();
    }
    BusModelBuilder bus;
};

TEST_F(BusCursor, AnotherTokenWritesTheDeviceBackBeforeTheNextIsLoaded) {
    DeviceCursor& cursor = bus.cursor();
    // In the trace 0x302 is the load of a device and 0x402 its write-back. The token marks who
    // uses the cursor, and it is kept as pendingToken until another token or a flush causes the
    // write-back.
    selectDevice(1, 40, cursor, bus.model());
    EXPECT_THAT(trace(), ElementsAre("udevice_xxxx 0x302 40"));
    EXPECT_EQ(cursor.pendingToken, 1);

    plat::clearCallTrace();
    selectDevice(2, 41, cursor, bus.model());
    EXPECT_THAT(trace(), ElementsAre("udevice_xxxx 0x402 40", "udevice_xxxx 0x302 41"));

    plat::clearCallTrace();
    // Same token, other device: 40 is loaded, but 41 is not written back. What causes a write-back
    // is a change of token, not a change of address.
    selectDevice(2, 40, cursor, bus.model());
    EXPECT_THAT(trace(), ElementsAre("udevice_xxxx 0x302 40"));

    plat::clearCallTrace();
    flushCursorDevice(2, cursor, bus.model());  // the same token: nothing to do
    EXPECT_TRUE(trace().empty());
    flushCursorDevice(0, cursor, bus.model());
    EXPECT_THAT(trace(), ElementsAre("udevice_xxxx 0x402 40"));
    EXPECT_EQ(cursor.pendingToken, 0);
    flushCursorDevice(5, cursor, bus.model());  // written back once
    // The trace was not cleared after the flush with 0, so the unchanged list shows that the flush
    // with 5 added no second write.
    EXPECT_THAT(trace(), ElementsAre("udevice_xxxx 0x402 40"));
}

TEST_F(BusCursor, DeviceSelectionFillsTheCursorByClass) {
    DeviceCursor& cursor = bus.cursor();
    BusConfigModel& model = bus.model();
    // The mask is filled beforehand so that the 0 expected below proves the selection clears it.
    // The channel is an input: 1 makes the selection set kCursorChannelB, and with 0 further down
    // the flag is gone.
    cursor.scratch[kScratchOutputMask] = 0xFFFF;
    cursor.channel = 1;
    selectDevice(1, 40, cursor, model);
    EXPECT_EQ(cursor.address, 40);
    EXPECT_EQ(cursor.kind, buskind::kIo);
    EXPECT_EQ(cursor.deviceClassCode, 0x11);
    EXPECT_EQ(cursor.record.data(), model.bytes().data() + deviceTableEntry(40, model));
    EXPECT_EQ(cursor.dioPart.data(), cursor.record.data() + 16);
    EXPECT_EQ(cursor.group, 3);
    EXPECT_EQ(cursor.groupMasterLd, 50);  // the master; 51 is a slave and 53 comes later
    EXPECT_EQ(cursor.cursorFlags, kCursorIoDevice | kCursorGroupList | kCursorChannelB);
    EXPECT_EQ(cursor.scratch[kScratchOutputMask], 0);

    cursor.channel = 0;
    selectDevice(2, 53, cursor, model);  // a logic device with I/O in group 4 without master
    EXPECT_EQ(cursor.deviceClassCode, 0x29);
    EXPECT_EQ(cursor.dioPart.data(), cursor.record.data() + 60);
    // The group table has 32 words, from 46 to 110, so groups run from 0 to 31 and 32 is no real
    // group.
    EXPECT_EQ(cursor.group, 32);  // its side 0x100 is asked for by side 0x100 only
    EXPECT_EQ(cursor.cursorFlags, kCursorLdWithIo);
    selectDevice(3, 53 | 0x100, cursor, model);
    EXPECT_EQ(cursor.group, 4);
    EXPECT_EQ(cursor.groupMasterLd, 53);

    selectDevice(4, 52, cursor, model);  // the management device
    EXPECT_EQ(cursor.deviceClassCode, 0x08);
    EXPECT_EQ(cursor.group, kNoGroup);
    EXPECT_EQ(cursor.groupMasterLd, 0);
    EXPECT_EQ(cursor.cursorFlags, 0);

    plat::clearCallTrace();
    selectDevice(5, 60, cursor, model);  // no device there: nothing to load
    EXPECT_TRUE(cursor.record.empty());
    // The new token still writes 52 back before the lookup fails. No 0x302 follows, as there is no
    // record to load.
    EXPECT_THAT(trace(), ElementsAre("udevice_xxxx 0x402 52"));
}

TEST_F(BusCursor, GroupSelectionLoadsItsMasters) {
    DeviceCursor& cursor = bus.cursor();
    selectDevice(1, kGroupSelect | 3, cursor, bus.model());
    EXPECT_EQ(cursor.group, 3);
    EXPECT_EQ(cursor.cursorFlags & kCursorGroupList, kCursorGroupList);
    BusList list(cursor.textBuffer);
    // The used count covers two leading words besides the entries: two masters make 4, and a list
    // without entries makes 2, as for group 7 below. The slave 51 is left out.
    EXPECT_EQ(list.used(), 4);
    EXPECT_EQ(list.key(), 3);
    EXPECT_EQ(list.entry(0), 50);
    EXPECT_EQ(list.entry(1), 53);
    EXPECT_EQ(cursor.groupMasterLd, 50);

    selectDevice(2, kGroupSelect | 7, cursor, bus.model());  // no such group
    // The list reads the cursor's buffer in place, so it shows the second selection without being
    // built again.
    EXPECT_EQ(list.used(), 2);
    EXPECT_EQ(cursor.groupMasterLd, 0);
}

TEST_F(BusCursor, HeaderPseudoDeviceIsScratchBehindTheFreePointer) {
    DeviceCursor& cursor = bus.cursor();
    BusConfigModel& model = bus.model();
    const std::vector<uint8_t> source = [] {
        std::vector<uint8_t> words(24, 0);
        const uint16_t seeds[3] = {0x1111, 0x2222, 0x3333};
        for (int i = 0; i < 3; ++i) {
            // The three seeds are stored low byte first in words 9 to 11 of the source record. The
            // selection of address 0 copies them to words 2 to 4 of the scratch record, at offsets
            // 4, 6 and 8.
            words[18 + 2 * i] = static_cast<uint8_t>(seeds[i]);
            words[19 + 2 * i] = static_cast<uint8_t>(seeds[i] >> 8);
        }
        return words;
    }();
    cursor.sourceRecord = source;
    selectDevice(1, 40, cursor, model);
    cursor.scratch[kScratchInputMask] = 7;
    const uint16_t free = model.freePointer();
    plat::clearCallTrace();
    selectDevice(2, 0, cursor, model);
    EXPECT_EQ(cursor.record.data(), model.bytes().data() + free + 256);
    EXPECT_EQ(cursor.dioPart.data(), model.bytes().data() + free + 512);
    EXPECT_EQ(model.word(free + 256u + 4), 0x1111);
    EXPECT_EQ(model.word(free + 256u + 6), 0x2222);
    EXPECT_EQ(model.word(free + 256u + 8), 0x3333);
    EXPECT_EQ(cursor.group, kNoGroup);
    EXPECT_EQ(cursor.groupMasterLd, 0);
    EXPECT_EQ(cursor.scratch[kScratchInputMask], 0);
    // The scratch record and its I/O part are merely borrowed space behind the free pointer. As
    // the pointer doesn't move, whatever is stored in the model next may overwrite them.
    EXPECT_EQ(model.freePointer(), free);
    EXPECT_THAT(trace(), ElementsAre("udevice_xxxx 0x402 40"));

    // Nothing of the pseudo-device is written back, and no question comes.
    plat::clearCallTrace();
    // Token 3 replaces token 2, which would normally write the old device back. For the
    // pseudo-device that step is left out, so the load of 41 is the one call in the trace.
    EXPECT_TRUE(questionsDuring(1, [&] { selectDevice(3, 41, cursor, model); }).empty());
    EXPECT_THAT(trace(), ElementsAre("udevice_xxxx 0x302 41"));
}

TEST_F(BusCursor, RecordThatMovedBeforeTheWriteBackIsReported) {
    DeviceCursor& cursor = bus.cursor();
    BusConfigModel& model = bus.model();
    selectDevice(1, 40, cursor, model);
    // The cursor still refers to the old record of 40 while the table entry now leads to a new
    // one. Writing back would put old data into a place that no longer belongs to the device, so
    // the question comes instead and no 0x402 call is made.
    ASSERT_EQ(deleteDevice(40, model), 0);
    bus.device(40, buskind::kIo, "A2");
    plat::clearCallTrace();
    const auto lines = questionsDuring(1, [&] { selectDevice(2, 41, cursor, model); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("(ADV_ADR_WRTELM)"));
    EXPECT_THAT(trace(), ElementsAre("udevice_xxxx 0x302 41"));
}

TEST_F(BusModel, HeaderPseudoDeviceWithoutRoomLeavesTheCursorWithoutARecord) {
    // The fixed part ends at 824 and the pseudo-device needs 768 bytes behind the free pointer,
    // together at least 1592, so 1400 cannot hold it.
    BusModelBuilder bus(1400);
    BusConfigModel& model = bus.model();
    DeviceCursor& cursor = bus.cursor();
    bus.device(40, buskind::kIo);
    model.setByte(deviceTableEntry(40, model) + 16u + 12u, 2);  // a valid 8-input/8-output variant
    selectDevice(0, 40, cursor, model);
    ASSERT_FALSE(cursor.record.empty());
    ASSERT_FALSE(model.hasRoom(768));
    // Both selections use token 0, so no write-back comes between them and the whole area must
    // stay byte for byte the same.
    const auto before = bus.area().contents();
    selectDevice(0, 0, cursor, model);
    // The failed selection empties the cursor and doesn't leave it on device 40, so later accesses
    // can't take the old record for the header.
    EXPECT_TRUE(cursor.record.empty());
    EXPECT_TRUE(cursor.dioPart.empty());
    EXPECT_THAT(messageLine(), HasSubstr("memory"));
    EXPECT_EQ(bus.area().contents(), before);
    EXPECT_TRUE(bus.area().guardsIntact());
}

}  // namespace
