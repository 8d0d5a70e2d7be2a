// What the simulator's bus devices answer, taken in by the configurator
// online: the identification (99) and the bus diagnostics (105) shown in
// view 3's table through the field table, and every error stack (100) of
// a bus of each device kind decoded with the shipped bus message files.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "busonlinefixture.h"
#include "busstacks.h"
#include "screenwrites.h"
#include "buscfg/buscfg.h"
#include "buscfg/image.h"
#include "buscfg/messages.h"
#include "platform/memory_console.h"
#include "testsupport.h"
#include "ui/ui.h"

using namespace testing_support;

namespace {

// Big-endian words as reply bytes, zero-filled to the 32 bytes the
// simulator sends.
std::vector<uint8_t> replyOf(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes(32, 0);
    for (size_t i = 0; i < words.size() && 2 * i + 1 < bytes.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(words[i] >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(words[i] & 0xFF);
    }
    return bytes;
}

// The configurator online on the sample bus of tests/support/busstacks.h,
// every device present and active, each answering 100 with its stack.
class BusReplies : public BusOnlineFixture {
protected:
    void SetUp() override {
        BusOnlineFixture::SetUp();
        std::vector<sim::Simulator::BusDevice> devices;
        for (const SampleStackDevice& d : sampleStackDevices()) {
            bus.typedDevice(d.address, d.kindWord, d.type, d.manufacturer);
            sim::Simulator::BusDevice device;
            device.address = d.address;
            device.group = 32;  // in no group
            device.stack = d.stack();
            devices.push_back(device);
        }
        bus.model().setHeader(ModelWord::ManagementDevice, 32);
        ASSERT_NO_FATAL_FAILURE(openOnline(devices));
        g_busRepaint = 1;
    }

    // Starts the function of the mode (207, 209) with the cursor on the
    // device and shows its reply in view 3 until Esc: the rows written to
    // the screen meanwhile.
    std::vector<std::string> replyRows(uint16_t mode, uint16_t address) {
        cursorOn(address);
        session().mode = mode;
        busOnlineStep(kOnlineStartFunction, session());
        console.clearLogs();
        console.scriptEvent(keys::kEsc);
        busOnlineStep(kOnlineRunFunction, session());
        EXPECT_EQ(console.pendingEvents(), 0u);
        EXPECT_EQ(session().mode, 201);
        return writtenRows(console);
    }
};

// True when one of the rows shows the label with the value behind its
// colon.
testing::AssertionResult shows(const std::vector<std::string>& rows, const std::string& label,
                               const std::string& value) {
    const std::regex row(std::regex_replace(label, std::regex(R"([.()])"), R"(\$&)") + R"( *: *)" + value + "( |$)");
    for (const std::string& text : rows)
        if (std::regex_search(text, row)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no row \"" << label << " : " << value << "\" in\n"
                                       << testing::PrintToString(rows);
}

using Rows = std::vector<std::pair<const char*, const char*>>;

// The identification reply as the field table reads it: word 0 the words
// that follow, 1 the kind, 2 the type, then serial number high and low,
// release, version and six additional words; kind 1 with type 2-4 or 6-9
// has no version word, its additional words one word earlier.
TEST_F(BusReplies, TheDeviceIdentificationIsShownFieldByField) {
    struct Case {
        const char* what;
        std::vector<uint16_t> words;
        Rows rows;
    };
    const Case cases[] = {
        {"a whole reply",
         {12, 2, 3, 0x1234, 0x5678, 7, 9, 101, 102, 103, 104, 105, 106},
         {{"Manufacturer", "2"},
          {"Device type", "3"},
          {"Serial number high", "4660"},
          {"Serial number low", "22136"},
          {"Release number", "7"},
          {"Version number", "9"},
          {"Additional word 1", "101"},
          {"Additional word 5", "105"},
          {"Additional word 6", "106"}}},
        {"kind 1 and type 3: no version word",
         {10, 1, 3, 0x0102, 0x0304, 5, 11, 12, 13, 14, 15},
         {{"Manufacturer", "1"},
          {"Device type", "3"},
          {"Serial number high", "258"},
          {"Serial number low", "772"},
          {"Release number", "5"},
          {"Version number", "0"},
          {"Additional word 1", "11"},
          {"Additional word 5", "15"},
          {"Additional word 6", "0"}}},
        {"kind 1 and type 5 keeps its version word",
         {12, 1, 5, 1, 2, 3, 4, 21, 22, 23, 24, 25, 26},
         {{"Device type", "5"}, {"Version number", "4"}, {"Additional word 1", "21"}, {"Additional word 6", "26"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line.sim.setDeviceIdentification(replyOf(c.words));
        const std::vector<std::string> screen = replyRows(207, 33);
        EXPECT_EQ(g_busLastReplyCode, 0xE3);
        for (const auto& [label, value] : c.rows) {
            SCOPED_TRACE(label);
            EXPECT_TRUE(shows(screen, label, value));
        }
    }
}

// The CAN diagnostics: words 1-4 the bus loads, 5-10 the error counters.
TEST_F(BusReplies, TheBusDiagnosticsAreShownFieldByField) {
    line.sim.setBusDiagnostics(replyOf({10, 11, 12, 13, 14, 1015, 1016, 1017, 1018, 1019, 1020}));
    const std::vector<std::string> screen = replyRows(209, 33);
    EXPECT_EQ(g_busLastReplyCode, 0xE9);
    const Rows rows = {{"Actual bus load in percent", "11"},
                       {"Maximum bus load in percent", "12"},
                       {"Average bus load (10 Cycles)", "13"},
                       {"Max. avg. bus load (10 Cycles)", "14"},
                       {"Warning limit counter", "1015"},
                       {"Data overrun counter", "1016"},
                       {"Passive error counter", "1017"},
                       {"Warning limit counter (10 Cycles)", "1018"},
                       {"Data overrun counter (10 Cycles)", "1019"},
                       {"Passive error counter (10 Cycles)", "1020"}};
    for (const auto& [label, value] : rows) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(shows(screen, label, value));
    }
}

// Enter on each device reads its stack (100) and the session's decoder
// decodes it with the shipped files: every entry has its line, and every
// line has its text but that of the one code left without; view 3 shows
// the lines.
TEST_F(BusReplies, EveryStackOfTheBusDecodesWithTheShippedTexts) {
    for (const SampleStackDevice& device : sampleStackDevices()) {
        SCOPED_TRACE(device.what);
        cursorOn(device.address);
        mark();
        ASSERT_EQ(busOnlineStep(kOnlineErrorStack, session()), kOnlineSend | kOnlineCloseList);
        EXPECT_EQ(requestsSinceMark(), std::vector<int>{100});
        EXPECT_EQ(g_busLastReplyCode, 0xE4);
        ASSERT_EQ(session().replyLength, device.stack().size());

        // As view 3 decodes it: prepared, then every line.
        ukl_fstack(0, &session(), nullptr);
        ukl_fstack(static_cast<uint16_t>(-6), &session(), nullptr);
        const BusErrorStack& stack = busSessionErrorStack();
        // Each entry's text, its continuation lines (under the column
        // marks) joined to it.
        const std::string continuation = "     \xB3    \xB3   \xB3 ";
        std::vector<std::string> texts;
        for (int n = 1; n < stack.lineWords / 2; ++n) {
            const std::string line(stack.output + stack.lineTable[2 * n + 1], stack.lineTable[2 * n] & 0xFF);
            if (line.rfind(continuation, 0) == 0 && !texts.empty())
                texts.back() += " " + line.substr(continuation.size());
            else
                texts.push_back(line);
        }
        ASSERT_EQ(texts.size(), device.entries.size()) << testing::PrintToString(texts);
        for (size_t i = 0; i < texts.size(); ++i) {
            const BusStackEntry& entry = device.entries[i];
            SCOPED_TRACE(texts[i]);
            EXPECT_EQ(texts[i].rfind(busStackLineHead(entry), 0), 0u);
            const bool withoutText = entry.code == kStackCodeWithoutText;
            EXPECT_EQ(texts[i].find("--------------") != std::string::npos, withoutText);
            EXPECT_EQ(texts[i].find("<****>"), std::string::npos);
        }

        // View 3 shows the decoded lines; Esc ends the display.
        std::string screen;
        console.onWait([&](int) {
            if (screen.empty()) screen = console.screenText();
            console.scriptEvent(keys::kEsc);
        });
        busOnlineStep(kOnlineRunFunction, session());
        console.onWait({});
        EXPECT_EQ(session().mode, 201);
        for (int n = 1; n < stack.lineWords / 2; ++n) {
            const std::string line(stack.output + stack.lineTable[2 * n + 1], stack.lineTable[2 * n] & 0xFF);
            EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
        }
    }
}

// The sample stacks together use every code the simulator's stacks are
// documented to use (tests/sim/README.md), so that the test above decodes
// them all.
TEST(SampleBusStacks, HoldEveryCodeOfTheSimulatorsStacks) {
    struct Code {
        const char* files;
        uint16_t code, station;
    };
    const Code codes[] = {
        {"FS", 0x105, 0x01}, {"FS", 0x123, 0x45}, {"FS", 0x124, 0x01}, {"FS", 0x125, 0x01}, {"FS", 0x126, 0x01},
        {"FS", 0x127, 0x01}, {"FS", 0x128, 0x01}, {"FS", 0x129, 0x01}, {"FS", 0x130, 0x03}, {"ST", 0x21, 0x02},
        {"ST", 0x40, 0x01},  {"ST", 0x41, 0x01},  {"ST", 0x42, 0x01},  {"ST", 0x44, 0x04},  {"DIO", 0x10, 0x01},
        {"DIO", 0x10, 0x02}, {"DIO", 0x11, 0x01}, {"DIO", 0x12, 0x21}, {"DIO", 0x13, 0x01}, {"DIO", 0x14, 0x01},
        {"DIO", 0x15, 0x01}, {"DIO", 0x16, 0x01}, {"MFP", 0x50, 0x01}, {"MFP", 0x51, 0x01}, {"MFP", 0x52, 0x01},
    };
    for (const Code& c : codes) {
        SCOPED_TRACE(testing::Message() << c.files << " " << std::hex << c.code << "/" << c.station);
        bool found = false;
        for (const SampleStackDevice& d : sampleStackDevices()) {
            const bool logic = d.kindWord == buskind::kManagement || d.kindWord == buskind::kLogic;
            const bool generic = d.mark == kGenericStackMark;
            const std::string files = logic ? "FS ST" : generic ? "MFP" : "DIO";
            if (files.find(c.files) == std::string::npos) continue;
            for (const BusStackEntry& e : d.entries) found |= e.code == c.code && e.station == c.station;
        }
        EXPECT_TRUE(found);
    }
}

}  // namespace
