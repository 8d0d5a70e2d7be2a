// The configurator's online bus functions against the controller
// simulator: the derived device masks, the status line of the device under
// the list cursor, the reply views, the group requests and the address job.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "busonlinefixture.h"
#include "buscfg/busonline.h"
#include "buscfg/configurator.h"
#include "buscfg/devicelist.h"
#include "buscfg/image.h"
#include "buscfg/messages.h"
#include "buscfg/session.h"
#include "buscfg/views.h"
#include "screenwrites.h"
#include "online/messages.h"
#include "platform/calltrace.h"
#include "ui/ui.h"

using namespace testing_support;
using testing::HasSubstr;

namespace {

// The bit of a bus address in an 8-byte bitmap of the masks.
void setBit(BusDeviceMasks& masks, int bitmap, int address) {
    const int bit = address - 32;
    masks.bytes[bitmap + bit / 8] = static_cast<uint8_t>(masks.bytes[bitmap + bit / 8] | (1u << (bit % 8)));
}
std::vector<int> addressesIn(const BusDeviceMasks& masks, int bitmap) {
    std::vector<int> addresses;
    for (int bit = 0; bit < 64; ++bit)
        if (masks.bytes[bitmap + bit / 8] & (1u << (bit % 8))) addresses.push_back(32 + bit);
    return addresses;
}

TEST(DeviceMasks, UnexpectedAndMissingDevicesFollowTheBitmaps) {
    using M = BusDeviceMasks;
    struct Case {
        const char* what;
        std::vector<int> configured, in101, in102, in103;
        std::vector<int> unexpected, missing;
    };
    const Case cases[] = {
        {"all configured devices active", {32, 40}, {32, 40}, {}, {32, 40}, {}, {}},
        {"one configured device not active", {32, 33, 95}, {32, 33}, {}, {32, 95}, {}, {33}},
        {"a device in 101 not configured", {32}, {32, 50}, {}, {32}, {50}, {}},
        {"a device only in 102 not configured", {32}, {32}, {95}, {32}, {95}, {}},
        {"active but not configured is neither", {32}, {}, {}, {32, 60}, {}, {}},
        {"nothing on the bus", {32, 39, 40, 47, 48}, {}, {}, {}, {}, {32, 39, 40, 47, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BusDeviceMasks masks;
        // Left-overs of an earlier derivation are replaced.
        std::fill_n(masks.bytes + M::kUnexpected, 16, uint8_t{0xFF});
        masks.bytes[M::kAnyUnexpected] = 0xFF;
        for (int a : c.configured) setBit(masks, M::kConfigured, a);
        for (int a : c.in101) setBit(masks, M::kBitmap101, a);
        for (int a : c.in102) setBit(masks, M::kBitmap102, a);
        for (int a : c.in103) setBit(masks, M::kBitmap103, a);
        computeDeviceMasks(masks);
        EXPECT_EQ(addressesIn(masks, M::kUnexpected), c.unexpected);
        EXPECT_EQ(addressesIn(masks, M::kMissing), c.missing);
        EXPECT_EQ(masks.bytes[M::kAnyUnexpected] != 0, !c.unexpected.empty());
        EXPECT_EQ(masks.bytes[M::kMissingCount], c.missing.size());
    }
}

TEST(DeviceStatus, TheStateWordChoosesTheLineMessage) {
    struct Case {
        uint16_t entry, state, message;
    };
    const Case cases[] = {
        {33, 0x0C01, 890},   // 101 and 103, group not marked
        {0x421, 0x0C01, 894 * 0},  // an LD entry: not 890, nothing else fits
        {33, 0x0D01, 891 * 0},     // group marked: neither 890 nor a later row
        {33, 0x0201, 894},
        {33, 0x1A01, 894},   // 104 wins over 102
        {33, 0x1001, 892},
        {33, 0x0001, 893},
        {0x820, 0x0001, 0},  // the MD's entry without any bit
        {33, 0x0801, 891},
        {33, 0x1801, 891},
        {33, 0x0020, 893},   // no group, not active
        {33, 0x0420, 0},     // no group, active
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.entry << " " << c.state);
        EXPECT_EQ(deviceStatusMessage(c.entry, c.state), c.message);
    }
}

TEST(DeviceStatus, OnlineMarksComeFromTheGroupStatusAndTheFourBitmaps) {
    using M = BusDeviceMasks;
    BusDeviceMasks masks;
    masks.bytes[M::kStatus108 + 0] = 0x02;  // group 1 runs
    masks.bytes[M::kStatus108 + 3] = 0x80;  // group 31 runs
    setBit(masks, M::kBitmap104, 40);
    setBit(masks, M::kBitmap103, 33);
    setBit(masks, M::kBitmap103, 95);
    setBit(masks, M::kBitmap101, 33);
    setBit(masks, M::kBitmap102, 95);
    struct Case {
        const char* what;
        uint16_t group, address;
        uint8_t failed;  // error bits of the last read
        uint16_t marks;
    };
    const Case cases[] = {
        {"grouped, running, active, reported", 1, 33 | 0x100, 0, 0x0D00},
        {"group not running", 2, 33 | 0x200, 0, 0x0C00},
        {"last group, last address", 31, 95, 0, 0x1500},
        {"no group", 32, 40, 0, 0x0200},
        {"the group word's own marks are ignored", 0x0D01, 34, 0, 0x0100},
        {"the side bits of the address are ignored", 32, 0x800 | 40, 0, 0x0200},
        {"an address off the bus", 1, 31, 0, 0x0100},
        {"108 not read", 1, 33, M::kRead108Failed, 0x0C00},
        {"103 and 101 not read", 1, 33, M::kRead103Failed | M::kRead101Failed, 0x0100},
        {"104 not read", 32, 40, M::kRead104Failed, 0},
        {"102 not read", 31, 95, M::kRead102Failed, 0x0500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        masks.bytes[M::kErrorBits] = c.failed;
        EXPECT_EQ(onlineMarks(c.group, c.address, &masks), c.marks);
    }
    EXPECT_EQ(onlineMarks(1, 33, nullptr), 0);
}

TEST(DeviceStatus, GroupBytes) {
    EXPECT_EQ(busGroupByte(33, 0x0C02), 2);
    EXPECT_EQ(busGroupByte(0x400 | 40, 0x20), 0xFE);
    EXPECT_EQ(busGroupByte(0x800 | 32, 0x20), 0xFF);
}

// The online configurator on the example bus (MD 32 made the Project LD),
// the simulator holding the bus: 32, 33, 34 (group 1), 40 and 41 present
// and active, 35 (group 2) missing, 50 present and not configured.
class BusOnline : public BusOnlineFixture {
protected:
    void SetUp() override {
        BusOnlineFixture::SetUp();
        exampleBus(bus);
        std::vector<sim::Simulator::BusDevice> devices;
        for (uint8_t a : {32, 33, 34, 35, 40, 41, 50}) {
            sim::Simulator::BusDevice d;
            d.address = a;
            d.group = a == 35 ? 2 : (a == 33 || a == 34) ? 1 : 32;
            d.present = a != 35;
            d.stack = {0x00, 0x05, 0x00, 0x00, 0x00};
            devices.push_back(d);
        }
        ASSERT_NO_FATAL_FAILURE(openOnline(devices));
        // The address job asks the MD to be the Project LD.
        model().setHeader(ModelWord::ProjectLd, 32);
        g_busRepaint = 1;
    }
};

TEST_F(BusOnline, OpeningReadsTheBitmapsAndFindsTheMissingAndTheUnexpectedDevice) {
    EXPECT_EQ(addressesIn(masks, BusDeviceMasks::kMissing), std::vector<int>{35});
    EXPECT_EQ(addressesIn(masks, BusDeviceMasks::kUnexpected), std::vector<int>{50});
    EXPECT_EQ(masks.bytes[BusDeviceMasks::kMissingCount], 1);

    cursorOn(33);
    busOnlineStep(kOnlineShowStatus, session());
    EXPECT_THAT(screen(), HasSubstr("not configured: 50"));
}

TEST_F(BusOnline, TheStatusLineTellsTheBusStateOfTheDeviceUnderTheCursor) {
    // 34 flagged by the controller in 104 (sent inverted: a cleared bit).
    std::vector<uint8_t> flagged(8, 0xFF);
    flagged[0] = static_cast<uint8_t>(~(1u << 2));
    line.sim.setBusBitmap(104, flagged);
    busOnlineStep(kOnlineReadMasks, session());
    struct Case {
        uint16_t device;
        const char* shown;  // nullptr: no status text at all
    };
    const auto step = [&](const Case& c) {
        SCOPED_TRACE(c.device);
        // The key that moves the cursor takes the message line away (the
        // list of unexpected devices); the status line stands.
        showMessage(kMsgRemoveByFlags, kRemoveMessageLine);
        cursorOn(c.device);
        busOnlineStep(kOnlineShowStatus, session());
        for (const char* text : {"Device active on the bus", "Device flagged", "not reported"}) {
            if (c.shown != nullptr && std::string(text) == c.shown)
                EXPECT_THAT(screen(), HasSubstr(text));
            else
                EXPECT_THAT(screen(), testing::Not(HasSubstr(text)));
        }
    };
    // A flagged device whose group does not run shows the group's state.
    for (const Case& c : {Case{33, "Device active on the bus"}, Case{34, "Device active on the bus"},
                          Case{35, "not reported"}, Case{40, nullptr}})
        step(c);

    // Group 1 started: its devices are no longer waiting for their group.
    cursorOn(33);
    session().mode = 203;
    busOnlineStep(kOnlineStartFunction, session());
    EXPECT_EQ(masks.bytes[BusDeviceMasks::kStatus108], 0x02);
    step({33, nullptr});
    step({34, "Device flagged"});
}

TEST_F(BusOnline, TheOnlineListHighlightsSidesWhoseGroupDoesNotRunOrThatAreFlagged) {
    std::vector<uint8_t> flagged(8, 0xFF);
    flagged[1] = static_cast<uint8_t>(~(1u << 0));  // 40
    line.sim.setBusBitmap(104, flagged);
    busOnlineStep(kOnlineReadMasks, session());
    const auto highlighted = [&](uint16_t address) {
        BusView& list = view(kListView);
        list.style &= static_cast<uint16_t>(~kViewPrepared);
        list.handler(list, kViewPrepare);
        for (uint16_t i = 1; i <= displayCount(model()); ++i) {
            const uint16_t entry = displayEntry(0, i, model());
            if ((entryWord(entry, EntryWord::Address, model()) & 0x7F) == address)
                return (entryWord(entry, EntryWord::Highlight, model()) & 0x0F) != 0;
        }
        ADD_FAILURE() << "no entry for " << address;
        return false;
    };
    EXPECT_TRUE(highlighted(33));   // group 1 not started
    EXPECT_TRUE(highlighted(40));   // no group, flagged
    cursorOn(33);
    session().mode = 203;
    busOnlineStep(kOnlineStartFunction, session());
    EXPECT_FALSE(highlighted(33));
    EXPECT_FALSE(highlighted(34));
    EXPECT_TRUE(highlighted(35));   // group 2 still stopped
}

TEST_F(BusOnline, TheListOfUnexpectedDevicesIsCutAfter24Characters) {
    std::vector<sim::Simulator::BusDevice> devices;
    for (uint8_t a = 32; a <= 95; a += 2) {
        sim::Simulator::BusDevice d;
        d.address = a;
        devices.push_back(d);
    }
    line.sim.setBusDevices(devices);
    busOnlineStep(kOnlineReadMasks, session());
    busOnlineStep(kOnlineShowStatus, session());
    // 36,38,42-... : the first 24 characters of the list, no more.
    EXPECT_THAT(screen(), HasSubstr("not configured: 36,38,42,44,46,48,50,52,\n"));
}

TEST_F(BusOnline, StartAndStopSendTheGroupByteAndReadTheBitmapsAgain) {
    struct Case {
        uint16_t mode;
        uint16_t device;
        int request;
        uint8_t groupByte;
    };
    const Case cases[] = {{203, 33, 106, 1}, {204, 33, 107, 1}, {204, 35, 107, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        cursorOn(c.device);
        mark();
        session().mode = c.mode;
        busOnlineStep(kOnlineStartFunction, session());
        const std::vector<int> sent = requestsSinceMark();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), c.request);
        EXPECT_EQ(lastData(static_cast<uint8_t>(c.request)), std::vector<uint8_t>{c.groupByte});
        // The bitmaps read again behind it.
        EXPECT_THAT(sent, testing::Contains(103));
    }
    // Group 1 stopped: 33 and 34 are now missing.
    EXPECT_EQ(addressesIn(masks, BusDeviceMasks::kMissing), (std::vector<int>{33, 34, 35}));
}

TEST_F(BusOnline, EnterReadsTheDevicesStackShowsItAndTheIdleCodeReadsItAgain) {
    cursorOn(33);
    mark();
    EXPECT_EQ(busOnlineStep(kOnlineErrorStack, session()), kOnlineSend | kOnlineCloseList);
    EXPECT_EQ(session().mode, 208);
    EXPECT_EQ(requestsSinceMark(), std::vector<int>{100});
    EXPECT_EQ(lastData(100), std::vector<uint8_t>{33});
    EXPECT_EQ(session().replyCapacity, 2000);
    EXPECT_EQ(session().replyLength, 5);
    EXPECT_EQ(g_busLastReplyCode, 0xE4);
    EXPECT_FALSE(viewOpen(kListView));

    // Shown in view 3 with help 7301 until no key comes for the idle
    // interval: the stack is read again.
    plat::clearCallTrace();
    std::vector<uint16_t> helps;
    console.onWait([&](int timeoutMs) {
        helps.push_back(g_currentHelpNumber);
        system.clock += static_cast<uint64_t>(timeoutMs > 0 ? timeoutMs : 100);
    });
    mark();
    EXPECT_EQ(busOnlineStep(kOnlineRunFunction, session()), kOnlineSend | kOnlineRefresh);
    EXPECT_EQ(session().currentView, kPropertiesView);
    EXPECT_TRUE(traced("ukl_fstack 0"));
    EXPECT_TRUE(traced("ukl_fstack 1"));
    EXPECT_THAT(helps, testing::Each(help::kDeviceErrorStack));
    EXPECT_EQ(requestsSinceMark(), std::vector<int>{100});
    EXPECT_EQ(session().mode, 208);

    // Esc ends the display.
    console.onWait([&](int) { console.scriptEvent(keys::kEsc); });
    busOnlineStep(kOnlineRunFunction, session());
    console.onWait({});
    EXPECT_EQ(session().mode, 201);
    EXPECT_EQ(session().currentView, kListView);
    EXPECT_FALSE(viewOpen(kPropertiesView));
}

// The session's idle refresh reads the bitmaps while the stack is shown,
// which clears the send datum: the stack read again on the view's idle
// code is still the shown device's.
TEST_F(BusOnline, TheStackReadAgainAfterTheBitmapsIsTheShownDevices) {
    cursorOn(33);
    busOnlineStep(kOnlineErrorStack, session());
    busOnlineStep(kOnlineReadMasks, session());
    console.onWait([&](int timeoutMs) { system.clock += static_cast<uint64_t>(timeoutMs > 0 ? timeoutMs : 100); });
    mark();
    EXPECT_EQ(busOnlineStep(kOnlineRunFunction, session()), kOnlineSend | kOnlineRefresh);
    console.onWait({});
    EXPECT_EQ(requestsSinceMark(), std::vector<int>{100});
    EXPECT_EQ(lastData(100), std::vector<uint8_t>{33});
    EXPECT_EQ(g_busLastReplyCode, 0xE4);
    EXPECT_EQ(session().mode, 208);
}

TEST_F(BusOnline, TheDevicesStackShowsItsDecodedLinesAndTheRefreshKeepsTheCursorLine) {
    // 33's stack: an input discrepancy, a configuration mismatch, and an
    // entry the device file has no text for.
    std::vector<sim::Simulator::BusDevice> devices;
    sim::Simulator::BusDevice d;
    d.address = 33;
    d.group = 1;
    d.stack = {0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0,
               0x01, 0x10, 0x00, 0x01, 0x00, 0x02, 0x0F, 0x00,
               0x00, 0x15, 0x00, 0x01, 0x00, 0x04, 0x12, 0x34, 0x56, 0x78,
               0x00, 0x16, 0x00, 0x01, 0x00, 0x00};
    devices.push_back(d);
    line.sim.setBusDevices(devices);
    cursorOn(33);
    busOnlineStep(kOnlineErrorStack, session());

    std::vector<std::string> shown;
    int waits = 0;
    console.onWait([&](int) {
        shown.push_back(screen());
        if (++waits == 1) console.scriptEvent(keys::kDown);
        else if (waits == 2) system.clock += 60'000;  // no key for the idle interval
    });
    EXPECT_EQ(busOnlineStep(kOnlineRunFunction, session()), kOnlineSend | kOnlineRefresh);
    ASSERT_FALSE(shown.empty());
    const std::string bar = "\xB3";
    EXPECT_THAT(shown.front(), HasSubstr("F-10 " + bar + " 01 " + bar + " 0 " + bar + " Input discrepancy on inputs 0-3"));
    EXPECT_THAT(shown.front(), HasSubstr("S-15 " + bar + " 01 " + bar + " 0 " + bar +
                                        " Configuration mismatch: $1234 expected, $5678 found"));
    EXPECT_THAT(shown.front(), HasSubstr("S-16 " + bar + " 01 " + bar + " 0 " + bar + "       --------------"));
    EXPECT_THAT(shown.front(), HasSubstr("No.")) << "the error-stack heading";

    // Read again on the idle code and shown anew: the cursor stays on the
    // second line.
    EXPECT_EQ(getViewCursor(nullptr, view(kPropertiesView)), 2);
    shown.clear();
    std::vector<int16_t> rows;
    console.onWait([&](int) {
        shown.push_back(screen());
        rows.push_back(getViewCursor(nullptr, view(kPropertiesView)));
        console.scriptEvent(keys::kEsc);
    });
    busOnlineStep(kOnlineRunFunction, session());
    console.onWait({});
    ASSERT_FALSE(shown.empty());
    EXPECT_THAT(shown.front(), HasSubstr("Input discrepancy on inputs 0-3"));
    EXPECT_EQ(rows.front(), 2);
    EXPECT_EQ(session().mode, 201);
}

TEST_F(BusOnline, ALongStackScrollsToItsLastLine) {
    // Sixty entries without text, one line each, stations 1 to 60.
    sim::Simulator::BusDevice d;
    d.address = 33;
    d.group = 1;
    d.stack = {0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint8_t station = 1; station <= 60; ++station)
        d.stack.insert(d.stack.end(), {0x00, 0x16, 0x00, station, 0x00, 0x00});
    line.sim.setBusDevices({d});
    cursorOn(33);
    busOnlineStep(kOnlineErrorStack, session());
    std::string last;
    int waits = 0;
    console.onWait([&](int) {
        last = screen();
        console.scriptEvent(++waits <= 4 ? keys::kPgDn : keys::kEsc);
    });
    busOnlineStep(kOnlineRunFunction, session());
    console.onWait({});
    EXPECT_THAT(last, HasSubstr("S-16 \xB3 3C \xB3"));
    EXPECT_THAT(last, testing::Not(HasSubstr("S-16 \xB3 01 \xB3")));
    EXPECT_EQ(session().mode, 201);
}

TEST_F(BusOnline, DeviceIdAndDiagnosticsShowTheirTablesUntilF10OrEsc) {
    std::vector<uint8_t> id(32);
    for (size_t i = 0; i < id.size(); ++i) id[i] = static_cast<uint8_t>(0x11 * (i % 15 + 1));
    line.sim.setDeviceIdentification(id);
    struct Case {
        uint16_t mode;
        int request;
        std::vector<uint8_t> data;
        uint16_t help;
        plat::InputEvent key;
    };
    const Case cases[] = {
        {207, 99, {34}, help::kDeviceIdentification, buskeys::function(10)},
        {209, 105, {}, help::kBusDiagnostics, keys::kEsc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        cursorOn(34);
        mark();
        session().mode = c.mode;
        busOnlineStep(kOnlineStartFunction, session());
        EXPECT_EQ(requestsSinceMark(), std::vector<int>{c.request});
        EXPECT_EQ(lastData(static_cast<uint8_t>(c.request)), c.data);
        console.clearLogs();
        console.scriptEvent(c.key);
        busOnlineStep(kOnlineRunFunction, session());
        EXPECT_EQ(console.pendingEvents(), 0u);
        EXPECT_EQ(g_currentHelpNumber, c.help);
        if (c.mode == 207) {
            EXPECT_TRUE(written(console, "( Device : 34 )"));
        }
        EXPECT_EQ(session().mode, 201);
        EXPECT_FALSE(viewOpen(kPropertiesView));
    }
}

TEST_F(BusOnline, AFailedRequestEndsTheFunctionInMode201WithTheJobEnded) {
    cursorOn(33);
    sim::Fault refusal;
    refusal.type = sim::Fault::Type::Refuse;
    refusal.requestCode = 99;
    refusal.errorClass = 99;
    refusal.detail = 1;
    line.sim.inject(refusal);
    session().mode = 207;
    mark();
    busOnlineStep(kOnlineStartFunction, session());
    EXPECT_EQ(session().mode, 201);
    EXPECT_THAT(requestsSinceMark(), testing::ElementsAre(99, 91));
}

// The address job run to its end: the messages shown in turn, the waits
// between the polls.
struct JobRun {
    std::vector<uint16_t> messages;  // line messages
    std::vector<std::string> screens;  // the screen after each step
    std::vector<int> waits;
    int polls = 0;
};

// True when the texts stand on the screens in this order (each on the
// same screen as the one before it or a later one).
testing::AssertionResult seenInOrder(const std::vector<std::string>& screens, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& text : texts) {
        while (at < screens.size() && screens[at].find(text) == std::string::npos) ++at;
        if (at == screens.size()) return testing::AssertionFailure() << "not seen in order: " << text;
    }
    return testing::AssertionSuccess();
}

class AddressJob : public BusOnline {
protected:
    // Starts "Set device address" with the cursor on a device and polls
    // until the function ends (at most `passes` passes); `atWait` sees each
    // wait (with its time-out) and may script keys there.
    JobRun runJob(uint16_t cursorDevice, int passes = 60, std::function<void(int)> atWait = {}) {
        JobRun run;
        console.onWait([&](int timeoutMs) {
            run.waits.push_back(timeoutMs);
            if (atWait) atWait(timeoutMs);
        });
        auto note = [&] {
            run.screens.push_back(screen());
            const uint16_t m = lastMessageNumber();
            if (m != 0 && (run.messages.empty() || run.messages.back() != m)) run.messages.push_back(m);
        };
        cursorOn(cursorDevice);
        clearMessageLines();
        mark();
        session().mode = 210;
        busOnlineStep(kOnlineStartFunction, session());
        note();
        for (int pass = 0; pass < passes && session().mode != 201; ++pass) {
            busOnlineStep(kOnlineRunFunction, session());
            note();
        }
        console.onWait({});
        clearMessageLines();
        const std::vector<int> sent = requestsSinceMark();
        run.polls = static_cast<int>(std::count(sent.begin(), sent.end(), 98));
        return run;
    }
};

// The controller's report that the job ended, cut short: without its
// status and value it says nothing of the outcome, and the job ends
// abnormally instead of counting as set.
TEST_F(AddressJob, AnEndReportCutShortEndsTheJobAbnormally) {
    std::vector<uint8_t> report = {3, 0, 0, 0, 35};
    uint8_t* const replyArea = session().replyBuffer;
    for (uint16_t length = 1; length <= report.size(); ++length) {
        SCOPED_TRACE(length);
        clearMessageLines();
        session().catalogue->jobAddress = 35;
        session().mode = kModeAddressFound;
        session().replyBuffer = report.data();
        session().replyLength = length;
        busOnlineStep(kOnlineRunFunction, session());
        EXPECT_EQ(session().mode, 201);
        if (length < report.size()) {
            EXPECT_THAT(screen(), HasSubstr("Setting the address ended abnormally."));
            EXPECT_THAT(screen(), testing::Not(HasSubstr("The address was set")));
        } else {
            EXPECT_THAT(screen(), HasSubstr("The address was set (the controller reports 35)."));
        }
    }
    session().replyBuffer = replyArea;
}

TEST_F(AddressJob, TheJobsEndsAndTheirMessages) {
    struct Case {
        const char* what;
        sim::Simulator::AddressJob plan;
        std::vector<std::string> texts;
        bool devicePresent;
    };
    auto plan = [](int waiting, int found, uint16_t status, std::optional<uint8_t> stray = {}) {
        sim::Simulator::AddressJob job;
        job.waitingPolls = waiting;
        job.foundPolls = found;
        job.status = status;
        job.strayState = stray;
        return job;
    };
    const std::string found = "Device found, setting address 35";
    const std::string failed = "Setting address 35 failed";
    const std::string abnormal = "Setting the address ended abnormally.";
    const Case cases[] = {
        {"set", plan(2, 2, 0), {found, "The address was set (the controller reports 35)."}, true},
        {"status 263", plan(1, 1, 263), {found, failed, "the job reports status 263."}, false},
        {"status 6", plan(1, 1, 6), {found, failed, abnormal}, false},
        {"a state outside the table", plan(1, 1, 0, 7), {abnormal}, false},
        {"ended while waiting", plan(1, 0, 5), {abnormal}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line.sim.setAddressJob(c.plan);
        // With one missing device its address is used wherever the cursor
        // stands.
        const JobRun run = runJob(33);
        EXPECT_EQ(session().mode, 201);
        EXPECT_EQ(session().flags & kBusJobPending, 0);
        EXPECT_EQ(lastData(96), std::vector<uint8_t>{35});
        EXPECT_TRUE(seenInOrder(run.screens, c.texts));
        const std::vector<int> sent = requestsSinceMark();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), 96);
        EXPECT_EQ(sent.back(), 91);
        EXPECT_FALSE(line.sim.addressJobAddress().has_value());
        // One console wait of 200 ms before each poll, and no other.
        EXPECT_EQ(run.waits, std::vector<int>(static_cast<size_t>(run.polls), kAddressPollWaitMs));
        const auto devices = line.sim.busDevices();
        const auto at35 = std::find_if(devices.begin(), devices.end(), [](const auto& d) { return d.address == 35; });
        ASSERT_NE(at35, devices.end());
        EXPECT_EQ(at35->present, c.devicePresent);
        // The next job starts from a missing device again.
        if (c.devicePresent) {
            auto reset = devices;
            for (auto& d : reset) d.present = d.address != 35;
            line.sim.setBusDevices(reset);
        }
        busOnlineStep(kOnlineReadMasks, session());
    }
}

TEST_F(AddressJob, EscAsksToStopNoPollsOnYesEndsTheJobAndTheBarAdvancesEverySixPolls) {
    sim::Simulator::AddressJob endless;
    endless.neverEnds = true;
    line.sim.setAddressJob(endless);
    const int16_t savedBar = g_waitBarState;
    g_waitBarState = kWaitBarClosed;  // the bar enabled and closed
    std::vector<int16_t> bar;
    int polls = 0;
    bool asked = false;
    console.clearLogs();
    const JobRun run = runJob(33, 60, [&](int timeoutMs) {
        EXPECT_EQ(timeoutMs, kAddressPollWaitMs);
        bar.push_back(g_waitBarState);
        if (++polls == 13 || polls == 20) {
            // Esc, and the answer to the question it asks: No the first
            // time, then Yes.
            if (polls == 20) asked = written(console, "Stop the running operation?");
            console.scriptEvent(keys::kEsc);
            console.scriptEvent(polls == 13 ? keys::kNo : keys::kYes);
            console.scriptEvent(keys::kEnter);
        }
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(session().mode, 201);
    // Polls 1 to 13, the No goes on to poll 20; Yes sends no 98 but 91.
    EXPECT_EQ(run.polls, 19);
    const std::vector<int> sent = requestsSinceMark();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), 91);
    EXPECT_FALSE(line.sim.addressJobAddress().has_value());
    // The bar moves at polls 6, 12 and 18; the question (at poll 13)
    // closed it, and the next move opens it again.
    std::vector<int> moved;
    for (size_t k = 1; k < bar.size(); ++k)
        if (bar[k] != bar[k - 1]) moved.push_back(static_cast<int>(k + 1));
    EXPECT_EQ(moved, (std::vector<int>{6, 12, 14, 18})) << testing::PrintToString(bar);
    closeWaitProgress();
    g_waitBarState = savedBar;
}

TEST_F(AddressJob, RefusalsBeforeAnyRequest) {
    struct Case {
        const char* what;
        std::vector<uint8_t> present;  // the devices on the bus besides 50
        uint16_t projectLd;
        uint16_t cursor;
        uint16_t message;
    };
    const Case cases[] = {
        {"the Project LD is not the MD", {32, 33, 34, 40, 41}, 40, 33, 473},
        {"no device missing", {32, 33, 34, 35, 40, 41}, 32, 33, 472},
        {"two missing, the cursor on a present one", {32, 33, 40, 41}, 32, 33, 474},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<sim::Simulator::BusDevice> devices;
        for (uint8_t a : c.present) {
            sim::Simulator::BusDevice d;
            d.address = a;
            devices.push_back(d);
        }
        line.sim.setBusDevices(devices);
        busOnlineStep(kOnlineReadMasks, session());
        model().setHeader(ModelWord::ProjectLd, c.projectLd);
        const JobRun run = runJob(c.cursor, 3);
        EXPECT_EQ(run.messages, std::vector<uint16_t>{c.message});
        EXPECT_FALSE(session().flags & kBusJobPending);
        EXPECT_EQ(session().mode, 201);
        EXPECT_THAT(requestsSinceMark(), testing::Not(testing::Contains(96)));
    }
}

// The outcome of setting an address, or why it was refused, stays through
// the repaint that follows the function: its status step leaves the
// message lines alone once, the next one shows the bus again.
TEST_F(AddressJob, TheOutcomeStaysThroughTheRepaintThatFollows) {
    struct Case {
        const char* what;
        uint16_t projectLd;
    };
    const Case cases[] = {{"the address set", 32}, {"refused: the Project LD is not the MD", 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line.sim.setAddressJob({});
        model().setHeader(ModelWord::ProjectLd, c.projectLd);
        runJob(33);
        ASSERT_EQ(session().mode, 201);
        console.clearLogs();
        busOnlineStep(kOnlineShowStatus, session());
        EXPECT_FALSE(written(console, "not configured")) << screen();
        busOnlineStep(kOnlineShowStatus, session());
        EXPECT_TRUE(written(console, "Devices on the bus that are not configured: 50")) << screen();
    }
}

}  // namespace
