// The bus-load estimate, the bus texts of the management device's form and
// the cross-checks of the configuration test.
#include <gtest/gtest.h>

#include <vector>

#include "busmodel.h"
#include "buscfg/busload.h"
#include "buscfg/descriptions.h"
#include "buscfg/devices.h"
#include "ctrlcfg/ctrlcfg.h"

using namespace testing_support;

namespace {

// The lowest bus address. The tables below hold addresses as distances from it, so the management
// device has index 0.
constexpr uint16_t kMd = 32;

// The fixture builds a bus in the model of `b`, runs the estimate on it and reads the outcome from
// three places: the return value and the AlteredFlags header word carry the warnings, and the
// cursor's text buffer carries the two calculated timeouts. The text functions read those timeouts
// from the same buffer, so a test that wants calculated values in a text must have them there
// first.
class BusLoad : public BusScreenFixture {
protected:
    void SetUp() override {
        BusScreenFixture::SetUp();
        // The global is saved before it is pointed at this fixture's own array. Without the
        // restore in TearDown it would point into a destroyed fixture once the test is over.
        savedBasicData = g_basicDataValues;
        g_basicDataValues = basicData;
    }
    void TearDown() override {
        g_basicDataValues = savedBasicData;
        BusScreenFixture::TearDown();
    }
    BusConfigModel& model() { return b.model(); }
    DeviceCursor& cursor() { return b.cursor(); }
    // Words are counted from the start of the management device's table entry and doubled into
    // byte offsets, so word 3 lies at byte 6 of the entry.
    void setMdWord(uint16_t word, uint16_t value) { model().setWord(deviceTableEntry(kMd, model()) + 2u * word, value); }
    // Here the words are counted from the start of the model. The tests use word 11 for the basis,
    // word 12 for the number of events and words 13 to 17 for the saved counts.
    void setModelWord(uint16_t word, uint16_t value) { model().setWord(2u * word, value); }
    uint16_t modelWord(uint16_t word) { return model().word(2u * word); }

    // The bus of the worked example: the management device, two LDs, a
    // single-channel device in group 1 and a two-channel device whose
    // channels are in groups 1 and 2; LD 40 masters both groups, LD 41 is
    // slave of both.  500 kBit/s, 10 events, the default basis.
    void exampleBus() {
        b.typedDevice(kMd, buskind::kManagement, 2);
        b.device(40, buskind::kLogic).device(41, buskind::kLogic);
        b.device(33, buskind::kIo).device(34, buskind::kIoTwoChannel);
        b.group(1, {33, 34 | kFirstSide}).group(2, {34 | kSecondSide});
        // A plain group number makes the LD master of the group; with 0x1000 added it is a slave,
        // so 0x1001 is a slave of group 1.
        b.ld(40, {1, 2}).ld(41, {0x1001, 0x1002});
        model().setHeader(ModelWord::ManagementDevice, kMd);
        setMdWord(kMdEventTimeoutWord, 50);
        setMdWord(kMdByteTimeoutWord, 20);
        setMdWord(kMdDomainTimeoutWord, 250);
        setMdWord(kMdCycleTimeoutWord, 100);
        setMdWord(kMdRateWord, 4);
        setMdWord(kMdRouterWord, 2);
        setModelWord(12, 10);
    }
    uint16_t estimate() {
        // The device is selected anew on each call, because bus_last needs a record under the
        // cursor. A test of the missing record must therefore call bus_last directly.
        selectDevice(1, kMd, cursor(), model());
        return bus_last(work.data(), cursor(), model());
    }
    std::vector<uint16_t> results() {
        const uint8_t* at = cursor().textBuffer.data() + kBusLoadResultOffset;
        // Both values are stored low byte first, the cycle timeout before the event timeout: bytes
        // 14 00 10 00 (hex) give 20 and 16.
        return {static_cast<uint16_t>(at[0] | at[1] << 8), static_cast<uint16_t>(at[2] | at[3] << 8)};
    }
    std::string busText(uint16_t field) {
        bus_txt(field, cursor());
        // The string ends at the first zero byte; the blanks that fill up the text field behind it
        // are not part of it.
        return reinterpret_cast<const char*>(cursor().textBuffer.data());
    }

    BusModelBuilder b;
    // The fill is not zero, so a usage entry that reads 0 after the estimate was really written by
    // it.
    std::vector<uint8_t> work = std::vector<uint8_t>(kBusLoadWorkBytes, 0xEE);
    uint16_t basicData[kBasicDataValueWords] = {};
    uint16_t* savedBasicData = nullptr;
};

}  // namespace

TEST_F(BusLoad, TheWorkedExample) {
    exampleBus();
    EXPECT_EQ(estimate(), 0);
    // The usage table: channels, groups, connections.
    const auto usage = [this](uint16_t address) {
        // One 16-bit entry for each address, low byte first: address 34 is at bytes 4 and 5.
        const size_t i = 2u * (address - 32);
        return static_cast<uint16_t>(work[i] | work[i + 1] << 8);
    };
    // Device 33 has one channel in one group, device 34 two channels in two groups. The management
    // device and the LDs are in no group, and their entries stay 0.
    EXPECT_EQ(usage(33), 0x1101);
    EXPECT_EQ(usage(34), 0x2202);
    EXPECT_EQ(usage(kMd), 0);
    EXPECT_EQ(usage(40), 0);
    // The float32 values in the order of the estimate (worked out apart).
    const BusLoadEstimate e = estimateBusLoad({2, 1, 1, 3, 3}, 4, 10, 90);
    // These are exact comparisons, so even a changed order of the float operations can fail them.
    // In round numbers, 10 events of 0.680 take 6.798; with the base time of 1.166 that is 7.964,
    // which is 8.849 percent of 90.
    EXPECT_EQ(e.baseTime, 0x1.2a7efcp+0f);
    EXPECT_EQ(e.timePerEvent, 0x1.5c0ecp-1f);
    EXPECT_EQ(e.eventTime, 0x1.b3127p+2f);
    EXPECT_EQ(e.load, 0x1.1b2a1cp+3f);  // 8.8488903
    // Theoretical cycle timeout 8 + 5 + router correction 2 + 5, event
    // timeout 6 + 10.
    EXPECT_EQ(results(), (std::vector<uint16_t>{20, 16}));
    EXPECT_EQ(model().header(ModelWord::AlteredFlags), 0);
}

TEST_F(BusLoad, WarningsOfTheConfiguredTimeouts) {
    struct Case {
        const char* what;
        uint16_t word;
        uint16_t value;
        uint16_t scanTime;  // basic data word 0
        uint16_t flags;
    };
    // Each row changes one timing word or the scan time and expects a single flag or none, mostly
    // on both sides of a limit. The rows agree with a time left of the cycle timeout less 10: a
    // timeout of 100 leaves 90, so a router time of 90 uses it up, 46 is above half of it and 45
    // is not. A scan time of 91 no longer fits, while 90 does.
    const Case cases[] = {
        {"as configured", kMdCycleTimeoutWord, 100, 0, 0},
        {"cycle 10 at rate 4", kMdCycleTimeoutWord, 10, 0, 0x0002},
        {"cycle 11 at rate 4", kMdCycleTimeoutWord, 11, 0, 0x0004},
        {"router leaves no time", kMdRouterWord, 90, 0, 0x0004},
        {"router above half", kMdRouterWord, 46, 0, 0x0008},
        {"router at half", kMdRouterWord, 45, 0, 0},
        {"event 300", kMdEventTimeoutWord, 300, 0, 0x0010},
        {"event 299", kMdEventTimeoutWord, 299, 0, 0},
        {"cycle 300", kMdCycleTimeoutWord, 300, 0, 0x0020},
        {"domain 500", kMdDomainTimeoutWord, 500, 0, 0x0040},
        {"byte 500", kMdByteTimeoutWord, 500, 0, 0x0080},
        {"cycle below the scan time", kMdCycleTimeoutWord, 100, 91, 0x4000},
        {"cycle at the scan time", kMdCycleTimeoutWord, 100, 90, 0},
    };
    exampleBus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All words that a row may change are set back first, so no warning carries over from the
        // row before. The rate is left alone because no row changes it.
        setMdWord(kMdEventTimeoutWord, 50);
        setMdWord(kMdByteTimeoutWord, 20);
        setMdWord(kMdDomainTimeoutWord, 250);
        setMdWord(kMdCycleTimeoutWord, 100);
        setMdWord(kMdRouterWord, 2);
        setMdWord(c.word, c.value);
        basicData[0] = c.scanTime;
        // This also wipes the flags the previous row left in the header. The two bits set here
        // must survive the estimate but do not appear in its return value.
        model().setHeader(ModelWord::AlteredFlags, 0x0C00);
        EXPECT_EQ(estimate(), c.flags);
        // The hand-entry bits are kept.
        EXPECT_EQ(model().header(ModelWord::AlteredFlags), c.flags | 0x0C00);
    }
    // A rate code beyond the table counts as the highest rate.
    setMdWord(kMdRateWord, 9);
    setMdWord(kMdCycleTimeoutWord, 10);
    // Only the one bit is compared, since the scan time of 90 from the last row is still in force
    // and may add a warning of its own.
    EXPECT_EQ(estimate() & 0x0002, 0x0002);
}

TEST_F(BusLoad, EventsAndSavedCounts) {
    exampleBus();
    // No events: flagged, the event timeout is the bare 10 ms.
    setModelWord(12, 0);
    EXPECT_EQ(estimate(), 0);  // 0x2000 is not among the bits given back
    EXPECT_EQ(model().header(ModelWord::AlteredFlags), 0x2000);
    EXPECT_EQ(results()[1], 10);
    EXPECT_EQ(busText(121), " ---");
    EXPECT_EQ(busText(118), "( 50)        ---");

    // The number of events entered: the counts are saved with it.
    setModelWord(12, 10);
    // Bit 0x0100 asks the estimate to save the counts. The estimate takes the bit away and leaves
    // 0x0001 in its place, as the header check below shows.
    model().setHeader(ModelWord::AlteredFlags, 0x0100);
    EXPECT_EQ(estimate(), 0);
    EXPECT_EQ(model().header(ModelWord::AlteredFlags), 0x0001);
    const std::vector<uint16_t> saved = {modelWord(13), modelWord(14), modelWord(15), modelWord(16), modelWord(17)};
    EXPECT_EQ(saved, (std::vector<uint16_t>{2, 1, 1, 3, 3}));
    // With the bus unchanged, the counts match the saved ones and nothing is reported.
    EXPECT_EQ(estimate(), 0);

    // A device added to a group afterwards changes the counts.
    b.device(35, buskind::kIo);
    b.group(3, {35});
    b.ld(40, {1, 2, 3});
    // The new device raises the count in word 14 from 1 to 2, which no longer matches the saved
    // value.
    EXPECT_EQ(estimate(), 0x1000);
    EXPECT_EQ(modelWord(14), 1);  // the saved counts stay until entered again
    // Entered again: saved anew, and not reported as changed.
    model().setHeader(ModelWord::AlteredFlags, model().header(ModelWord::AlteredFlags) | 0x0100);
    // The request bit is added to the flags already there, so the estimate sees that counts were
    // saved before and still must not report a change.
    EXPECT_EQ(estimate(), 0);
    EXPECT_EQ(modelWord(14), 2);
}

TEST_F(BusLoad, NothingToEstimate) {
    exampleBus();
    // No management device: nothing computed, the flags as they were.
    model().setHeader(ModelWord::AlteredFlags, 0x0A01);
    model().setHeader(ModelWord::ManagementDevice, 0);
    selectDevice(1, kMd, cursor(), model());
    // The scan-time warning has the same value, but there the flags are also written to the
    // header; here the header stays untouched.
    EXPECT_EQ(bus_last(work.data(), cursor(), model()), 0x4000);
    EXPECT_EQ(model().header(ModelWord::AlteredFlags), 0x0A01);
    // No group member: the flag result only.
    BusModelBuilder bare;
    bare.typedDevice(kMd, buskind::kManagement, 2).device(40, buskind::kLogic);
    bare.model().setHeader(ModelWord::ManagementDevice, kMd);
    bare.model().setHeader(ModelWord::AlteredFlags, 0x0A01);
    selectDevice(1, kMd, bare.cursor(), bare.model());
    // With no events, 0x2000 goes to the header and is not returned. Without group members it is
    // the other way round.
    EXPECT_EQ(bus_last(work.data(), bare.cursor(), bare.model()), 0x2000);
    EXPECT_EQ(bare.model().header(ModelWord::AlteredFlags), 0x0A01);
    // A cursor without a record: message 45.
    model().setHeader(ModelWord::ManagementDevice, kMd);
    cursor().record = {};
    // The management device is entered in the header again beforehand, otherwise the first early
    // exit would be taken and no message would come.
    std::vector<std::string> lines = questionsDuring(1, [&] { EXPECT_EQ(bus_last(work.data(), cursor(), model()), 0); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("bus_last (amdld)"), std::string::npos) << lines[0];
}

TEST_F(BusLoad, TextsOfTheTimingFields) {
    exampleBus();
    // Besides the results, this puts the management device under the cursor; the entered timeouts
    // of 50 and 100 in the texts come from its record.
    estimate();  // cycle 20, event 16
    struct Case {
        const char* what;
        uint16_t field;
        uint16_t flags;
        uint16_t events;
        uint16_t basis;
        std::vector<uint16_t> results;  // cycle, event
        const char* text;
    };
    // An entered value stands in brackets until its hand-entry bit is set: 0x0400 for the event
    // timeout, 0x0800 for the cycle timeout. The calculated value has three digits with leading
    // zeros, turns into stars from 300 on, and into dashes when there are no events.
    const Case cases[] = {
        {"event timeout", 118, 0, 10, 0, {20, 16}, "( 50)       016"},
        {"event timeout by hand", 118, 0x0400, 10, 0, {20, 16}, "  50        016"},
        {"cycle timeout", 119, 0, 10, 0, {20, 16}, "(100)       020"},
        {"cycle timeout by hand", 119, 0x0800, 10, 0, {20, 16}, " 100        020"},
        {"calculated above 299", 119, 0, 10, 0, {300, 16}, "(100)       ***"},
        {"calculated 299", 119, 0, 10, 0, {299, 16}, "(100)       299"},
        {"no events", 119, 0, 0, 0, {20, 10}, "(100)        ---"},
        {"default basis", 120, 0, 10, 0, {20, 16}, "( default ) "},
        {"altered basis", 120, 0, 10, 50, {20, 16}, "( altered ) "},
        {"events", 121, 0, 10, 0, {20, 16}, "  10 "},
        {"no events 121", 121, 0, 0, 0, {20, 16}, " ---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model().setHeader(ModelWord::AlteredFlags, c.flags);
        setModelWord(12, c.events);
        setModelWord(11, c.basis);
        for (uint16_t i = 0; i < 2; ++i) {
            // The results are written straight into the buffer, in the byte order results() reads,
            // so that limits such as 299 and 300 need no bus that produces them.
            cursor().textBuffer[kBusLoadResultOffset + 2 * i] = static_cast<uint8_t>(c.results[i]);
            cursor().textBuffer[kBusLoadResultOffset + 2 * i + 1] = static_cast<uint8_t>(c.results[i] >> 8);
        }
        // The marks show whether the whole field is rewritten. The results lie outside the filled
        // part and survive it.
        std::fill_n(cursor().textBuffer.begin(), kBusTextBytes, uint8_t{'#'});
        EXPECT_EQ(busText(c.field), c.text);
        // The rest of the first 100 bytes is blank.
        EXPECT_EQ(cursor().textBuffer[kBusTextBytes - 1], ' ');
    }
    // Without a management-device record the entered values are 0.
    setModelWord(12, 10);
    model().setHeader(ModelWord::AlteredFlags, 0);
    cursor().record = {};
    // The calculated 020 is still the value the last row left in the buffer; only the entered
    // value depends on the record.
    std::vector<std::string> lines = questionsDuring(1, [&] { EXPECT_EQ(busText(119), "(  0)       020"); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("bus_txt (amdld)"), std::string::npos) << lines[0];
}

// The generic handler's check of the management device runs the estimate.
TEST_F(BusLoad, TheManagementDeviceCheckRunsTheEstimate) {
    exampleBus();
    BusView& checks = b.view(4);
    // The message text is expected at this offset of the model, where it is read back below.
    model().setHeader(ModelWord::TextAreaOffset, 25000);
    selectDevice(1, kMd, cursor(), model());
    EXPECT_EQ(udevice_xxxx(0x205, cursor()), 0);
    setMdWord(kMdCycleTimeoutWord, 10);
    // This is the bit the warnings test expects for a cycle timeout of 10 at rate 4.
    EXPECT_EQ(udevice_xxxx(0x205, cursor()), 2);
    const uint16_t result = udevice_xxxx(0x305, cursor());
    // The low byte is the message number 29, which also appears in the view's content as 0x1D.
    EXPECT_EQ(result, 0x0400 | 29);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(model().span(25000, 40).data())), "Cycle timeout value too small");
    EXPECT_EQ(checks.content[4], 0x1D);
    EXPECT_EQ(checks.content[5], 0x52);
}

TEST(BusCrossCheck, SameDeviceInstance) {
    struct Case {
        uint16_t deviceClass;
        uint16_t a;
        uint16_t b;
        uint16_t result;
    };
    // Result 0 means the same instance, 2 a different address and 3 the same address with marks
    // that do not match, such as 0x100 against 0x200. Class 0 gives 1 even for equal addresses. An
    // address without a side mark matches either side, and the marks 0x1000 and 0x2000 do not
    // count.
    const Case cases[] = {
        {0, 33, 33, 1},          {0x11, 33, 34, 2},        {0x11, 33, 33 | 0x200, 0},
        {0x26, 33, 33 | 0x100, 0}, {0x26, 33 | 0x100, 33 | 0x200, 3}, {0x26, 33 | 0x200, 33 | 0x200, 0},
        {0x29, 40 | 0x400, 40, 3}, {0x26, 33 | 0x1000, 33 | 0x2100, 0}, {0x26, 33, 34 | 0x200, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.deviceClass) + " " + std::to_string(c.a) + " " + std::to_string(c.b));
        EXPECT_EQ(sameDeviceInstance(c.deviceClass, c.a, c.b), c.result);
    }
}

TEST_F(BusLoad, CrossChecksOfCraftedModels) {
    std::vector<uint16_t> list(kCrossCheckWords, 0xEEEE);
    const auto check = [&](BusModelBuilder& bus) {
        std::fill(list.begin(), list.end(), uint16_t{0xEEEE});
        const uint16_t result = configCrossCheck(list, bus.session());
        // The low 11 bits of the result are the number of words listed and the bits above them
        // tell the kind of finding: 0x9003 means three words. If the count were too high, the
        // 0xEEEE fill would show up in the comparison.
        return std::pair{result, std::vector<uint16_t>(list.begin(), list.begin() + (result & 0x7FF))};
    };
    {
        SCOPED_TRACE("an LD that masters the group of its own I/O");
        BusModelBuilder bus;
        bus.device(40, buskind::kLogicWithIo).group(3, {40 | kFirstSide}).ld(40, {3});
        // The low byte of the first word is the device, 0x28 for LD 40, and the 0x7003 behind it
        // names group 3.
        EXPECT_EQ(check(bus), std::pair(uint16_t{0x2002}, std::vector<uint16_t>{0x3528, 0x7003}));
    }
    {
        SCOPED_TRACE("a cross connection");
        BusModelBuilder bus;
        bus.device(40, buskind::kLogicWithIo).device(41, buskind::kLogicWithIo);
        bus.group(3, {40 | kFirstSide}).group(4, {41 | kFirstSide});
        bus.ld(40, {4}).ld(41, {3});
        // Each LD masters the group that holds the other's I/O. The list names them in turn: LD
        // 40, group 3, LD 41 (0x29), group 4.
        EXPECT_EQ(check(bus), std::pair(uint16_t{0x4004}, std::vector<uint16_t>{0x3428, 0x7003, 0x7029, 0x7004}));
    }
    {
        SCOPED_TRACE("a device in two groups");
        BusModelBuilder bus;
        bus.device(33, buskind::kIo).device(34, buskind::kIoTwoChannel);
        for (uint16_t address : {33, 34}) bus.model().setByte(deviceTableEntry(address, bus.model()) + 16u + 12u, 2);
        // Device 33 is listed whole in both groups, while device 34 is divided between them by its
        // sides. Only 33 is reported.
        bus.group(1, {33, 34 | kFirstSide}).group(2, {33, 34 | kSecondSide});
        // Device 33's own check also finds it in two groups (0x3621).
        EXPECT_EQ(check(bus), std::pair(uint16_t{0x9003}, std::vector<uint16_t>{0x3021, 0x7002, 0x3621}));
    }
    {
        SCOPED_TRACE("devices whose own check fails");
        BusModelBuilder bus;
        bus.typedDevice(kMd, buskind::kManagement, 2).device(40, buskind::kLogic);
        bus.typedDevice(35, 0x0001, 5);
        bus.model().setHeader(ModelWord::ManagementDevice, kMd);
        // The fixture's setMdWord works on the model of `b`, so the words of this local bus are
        // set directly.
        bus.model().setWord(deviceTableEntry(kMd, bus.model()) + 2u * kMdCycleTimeoutWord, 10);
        bus.model().setWord(deviceTableEntry(kMd, bus.model()) + 2u * kMdRateWord, 4);
        bus.model().setWord(deviceTableEntry(35, bus.model()) + 16u + 16u, 0x0003);  // T0 on inputs 0 and 1
        bus.group(1, {35}).ld(40, {1});
        // Two words, one for each failing device: 0x23 is address 35, and 0xA0 is address 32 with
        // bit 0x80 set.
        EXPECT_EQ(check(bus), std::pair(uint16_t{0x1802}, std::vector<uint16_t>{0x36A0, 0x3623}));
    }
}
